/*
 * Walks a track document object member by member and collects one readable line for each value the
 * lenient reader would default, convert or ignore, without changing the document. The Notes class
 * gathers the lines; its integer, real, boolean and text checks each look up one member, write a
 * line for a missing one only when given such a line, and otherwise compare the member's JSON kind
 * and value with what the values:: readers make of it. Blocks, comments and mixer channels are
 * walked in order and numbered from 1 into a place prefix such as "block 3 BlockMixerState channel
 * 2". trackDocumentNotes drives the walk from the top and hands the lines back by moving them out.
 */
#include "TrackDocumentNotes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string_view>

#include "model/KVMixerState.h"
#include "model/TrackDocument.h"
#include "model/TrackDocumentBounds.h"

namespace korvane {
namespace {

// Longest rendering of a value put into a note; a longer one is cut to at most 37 bytes and given
// "..." so it stays within 40.
constexpr std::size_t kShownValueLength = 40;
// The 32-bit limits held as 64-bit values, so std::clamp can take them together with a 64-bit
// read.
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// How the model narrows an integer member once it is read.
enum class IntegerRange {
    kInt32,    // saturates at the 32-bit limits
    kCount,    // a 32-bit count: negative reads as 0, beyond the limit as its largest value
    kInteger,  // kept as a 64-bit integer
};

// Renders a value as compact JSON for a note; the replace handler substitutes invalid UTF-8
// instead of failing, so a broken string can still be shown.
std::string shown(const Value& value) {
    std::string text = value.dump(-1, ' ', false, Value::error_handler_t::replace);
    if (text.size() <= kShownValueLength) return text;
    // Cut on a character boundary, never inside a UTF-8 sequence.
    std::size_t cut = kShownValueLength - 3;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + "...";
}

// NaN and the infinities get words of their own, so a note never depends on how the JSON dump
// writes a non-finite number.
std::string shownReal(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "infinity" : "-infinity";
    return Value(d).dump();
}

// Applies the model's narrowing to a read integer so a note can say what the value becomes, e.g.
// 5000000000 as kInt32 gives 2147483647 and -3 as kCount gives 0.
std::int64_t narrowed(std::int64_t value, IntegerRange range) {
    switch (range) {
        case IntegerRange::kInt32:
            return std::clamp(value, kInt32Min, kInt32Max);
        case IntegerRange::kCount:
            return std::clamp<std::int64_t>(value, 0, kInt32Max);
        case IntegerRange::kInteger:
            return value;
    }
    // Reached only with a value outside the three named ranges; the value is then left as read.
    return value;
}

// Accumulates note lines while one document is walked; each check reads a member and adds lines,
// none of them changes the document.
class Notes {
  public:
    // Moves the lines out, so this is meant to be called once, after the walk.
    std::vector<std::string> take() { return std::move(m_lines); }

    // An empty place gives the bare text, as for members of the document itself.
    void add(const std::string& where, const std::string& what) {
        m_lines.push_back(where.empty() ? what : where + ": " + what);
    }

    // Members that no reader looks at.
    void unknownMembers(const Value& object, std::initializer_list<std::string_view> known,
                        const std::string& where) {
        // Each member whose name is not in `known` gets a line of its own.
        for (const auto& [key, value] : object.items()) {
            if (std::find(known.begin(), known.end(), key) == known.end())
                add(where, "unknown member \"" + key + "\" ignored");
        }
    }

    // An integer member; `missing` is the line for a missing one (none when empty).
    void integer(const Value& object, const char* key, IntegerRange range, const std::string& where,
                 const std::string& missing) {
        const auto it = object.find(key);
        if (it == object.end() || it->is_null()) {
            if (!missing.empty()) add(where, missing);
            return;
        }
        const Value& value = *it;
        const std::int64_t read = narrowed(values::asInteger(value), range);
        const std::string readAs = "read as " + std::to_string(read);
        const std::string name = key;
        // For a whole number a line is written only when narrowing changed it; an unsigned value
        // is compared as unsigned, so one that narrowed to a negative or a smaller number counts
        // as changed. Example: BeatCount -4 as kCount reads as 0 and gives "BeatCount -4 is out of
        // range: read as 0".
        if (value.is_number_integer() || value.is_number_unsigned()) {
            const bool changed =
                value.is_number_unsigned()
                    ? read < 0 || static_cast<std::uint64_t>(read) != value.get<std::uint64_t>()
                    : read != value.get<std::int64_t>();
            if (changed) add(where, name + " " + shown(value) + " is out of range: " + readAs);
        } else if (value.is_number_float()) {
            const double d = value.get<double>();
            if (d != static_cast<double>(read))
                add(where, name + " " + shown(value) + " is not a whole number: " + readAs);
        } else if (value.is_string()) {
            // Text and true or false always give a line, even when they read as a usable number.
            add(where, name + " given as text " + shown(value) + ": " + readAs);
        } else if (value.is_boolean()) {
            add(where, name + " given as " + shown(value) + ": " + readAs);
        } else {
            // Any other kind, such as an array or object, is noted as reading 0.
            add(where, name + " is not a number: reads as 0");
        }
    }

    // A real-number member; returns the number read (0 when missing).
    double real(const Value& object, const char* key, const std::string& where,
                const std::string& missing) {
        // Returns the number read; numbers of any kind give no line here, since range checks are
        // left to the caller.
        const auto it = object.find(key);
        if (it == object.end() || it->is_null()) {
            if (!missing.empty()) add(where, missing);
            return 0.0;
        }
        const Value& value = *it;
        const double read = values::asReal(value);
        const std::string name = key;
        if (value.is_string()) {
            add(where, name + " given as text " + shown(value) + ": read as " + shownReal(read));
        } else if (value.is_boolean()) {
            add(where, name + " given as " + shown(value) + ": read as " + shownReal(read));
        } else if (!value.is_number()) {
            add(where, name + " is not a number: reads as 0");
        }
        return read;
    }

    // A missing, null or real true or false gives no line; numbers and text are shown with how
    // they were read, anything else as false.
    void boolean(const Value& object, const char* key, const std::string& where) {
        const auto it = object.find(key);
        if (it == object.end() || it->is_null() || it->is_boolean()) return;
        const std::string readAs = values::asBoolean(*it) ? "true" : "false";
        if (it->is_number() || it->is_string()) {
            add(where, std::string(key) + " given as " + shown(*it) + ": read as " + readAs);
        } else {
            add(where, std::string(key) + " is not true or false: reads as false");
        }
    }

    // Only the kind is checked; the content of a text member is never judged.
    void text(const Value& object, const char* key, const std::string& where,
              const std::string& missing) {
        const auto it = object.find(key);
        if (it == object.end() || it->is_null()) {
            if (!missing.empty()) add(where, missing);
        } else if (!it->is_string()) {
            add(where, std::string(key) + " is not text: ignored");
        }
    }

    // A mixer state's array form, present and an array.
    void mixer(const Value& array, const std::string& name) {
        // Channels are numbered from 1 in array order; a channel that is no object is noted and
        // its members are not checked. Only a short array is noted: one longer than kChannelCount
        // gets no line from this method.
        std::size_t number = 0;
        for (const Value& channel : array) {
            const std::string where = name + " channel " + std::to_string(++number);
            if (!channel.is_object()) {
                add(where, "not an object: level 0.0, not muted, not soloed");
                continue;
            }
            // A missing Level is noted because it reads as silent; a missing Solo or Mute gives no
            // line.
            real(channel, "Level", where, "no Level: reads as 0.0 (silent)");
            boolean(channel, "Solo", where);
            boolean(channel, "Mute", where);
            unknownMembers(channel, {"Level", "Solo", "Mute"}, where);
        }
        if (array.size() < static_cast<std::size_t>(KVMixerState::kChannelCount)) {
            add(name, std::to_string(array.size()) + " of " +
                          std::to_string(KVMixerState::kChannelCount) +
                          " channels given: the others are default channels");
        }
    }

    void block(const Value& item, const std::string& where) {
        // Block places still count such items, so later block numbers keep matching their
        // positions.
        if (!item.is_object()) return;  // left out, as the repairs note
        integer(item, "Key", IntegerRange::kInt32, where, "no Key: reads as 0");
        integer(item, "KeyVariation", IntegerRange::kInt32, where, "no KeyVariation: reads as 0");
        integer(item, "BlockType", IntegerRange::kInt32, where, "no BlockType: reads as 0");
        // BeatCount is read as a count, so a negative one reads as 0, while the other three
        // saturate at the 32-bit limits.
        integer(item, "BeatCount", IntegerRange::kCount, where, "no BeatCount: reads as 0");
        // Only a mix given as an array is checked channel by channel; a missing or wrongly typed
        // one falls back to the track's mix.
        const auto mix = item.find("BlockMixerState");
        if (mix == item.end() || mix->is_null()) {
            add(where, "no BlockMixerState: the track's mix is copied");
        } else if (!mix->is_array()) {
            add(where, "BlockMixerState is not an array: the track's mix is copied");
        } else {
            mixer(*mix, where + " BlockMixerState");
        }
        unknownMembers(item, {"Key", "KeyVariation", "BlockType", "BeatCount", "BlockMixerState"},
                       where);
    }

    void comment(const Value& comment, const std::string& where) {
        if (!comment.is_object()) {
            add(where, "not an object: read as an empty comment on bar 0");
            return;
        }
        text(comment, "CommentKey", where, "");
        // BarIndex is read as a count, so a negative bar reads as 0.
        integer(comment, "BarIndex", IntegerRange::kCount, where, "no BarIndex: reads as bar 0");
        unknownMembers(comment, {"CommentKey", "BarIndex"}, where);
    }

  private:
    std::vector<std::string> m_lines;
};

// A member that must hold an array; returns it, or nothing after noting why not.
const Value* arrayMember(Notes& notes, const Value& document, const char* key,
                         const std::string& missing, const std::string& notArray) {
    // The returned pointer points into `document` and is valid only while it lives; an empty
    // `missing` lets an optional member be absent without a line.
    const auto it = document.find(key);
    if (it == document.end() || it->is_null()) {
        if (!missing.empty()) notes.add("", missing);
        return nullptr;
    }
    if (!it->is_array()) {
        notes.add("", notArray);
        return nullptr;
    }
    return &*it;
}

}  // namespace

// A document that is no object gives that single line and nothing else is checked.
std::vector<std::string> trackDocumentNotes(const Value& document) {
    Notes notes;
    if (!document.is_object()) {
        notes.add("", "not a JSON object");
        return notes.take();
    }
    if (const Value* items = arrayMember(notes, document, "TrackItems", "no TrackItems",
                                         "TrackItems is not an array: ignored")) {
        std::size_t number = 0;
        // Every entry is numbered, objects or not, so "block N" is the Nth entry of TrackItems.
        for (const Value& item : *items) notes.block(item, "block " + std::to_string(++number));
    }
    // Name and author are optional: a line only when one is present and not text.
    notes.text(document, "TrackName", "", "");
    notes.text(document, "TrackAuthor", "", "");
    if (const Value* comments = arrayMember(notes, document, "TrackComments", "",
                                            "TrackComments is not an array: ignored")) {
        std::size_t number = 0;
        for (const Value& comment : *comments)
            notes.comment(comment, "comment " + std::to_string(++number));
    }
    if (const Value* mixer =
            arrayMember(notes, document, "TrackMixer", "no TrackMixer: six default channels",
                        "TrackMixer is not an array: six default channels")) {
        notes.mixer(*mixer, "TrackMixer");
    }
    notes.text(document, "Genre", "", "no Genre");
    // Style is kept as a 64-bit integer, so only a wrong kind or a fraction is noted, never a
    // range.
    notes.integer(document, "Style", IntegerRange::kInteger, "", "no Style: reads as 0");

    // Loop markers count only as a pair: both present get kind checks, one alone is noted as not
    // applied, none is noted as the default loop.
    const bool hasStart =
        document.contains("LoopMarkerStart") && !document.at("LoopMarkerStart").is_null();
    const bool hasEnd =
        document.contains("LoopMarkerEnd") && !document.at("LoopMarkerEnd").is_null();
    if (hasStart && hasEnd) {
        notes.integer(document, "LoopMarkerStart", IntegerRange::kInteger, "", "");
        notes.integer(document, "LoopMarkerEnd", IntegerRange::kInteger, "", "");
    } else if (hasStart || hasEnd) {
        notes.add("", std::string(hasStart ? "no LoopMarkerEnd" : "no LoopMarkerStart") +
                          ": the loop markers are not applied");
    } else {
        notes.add("", "no loop markers: the player's default loop applies");
    }

    // The speed is read even when missing (then 0.0 with the missing line), but the checks below
    // run only when a speed was given.
    const double speed = notes.real(document, "PlaybackSpeed", "",
                                    "no PlaybackSpeed: read as 1 (the recorded tempo)");
    const auto it = document.find("PlaybackSpeed");
    if (it != document.end() && !it->is_null()) {
        const double taken = trackbounds::speed(speed);
        if (!TrackDocument::isValidSpeed(speed)) {
            notes.add("", "PlaybackSpeed " + shownReal(speed) +
                              " is no valid speed: read as 1 (the recorded tempo)");
        } else if (taken != static_cast<double>(TrackDocument::singlePrecision(speed))) {
            notes.add("", "PlaybackSpeed " + shownReal(speed) + " is outside the tempo range " +
                              shownReal(trackbounds::kMinSpeed) + " to " +
                              shownReal(trackbounds::kMaxSpeed) + ": read as " + shownReal(taken));
        }
    }

    // Unknown top-level members are noted last, after every known member.
    notes.unknownMembers(document,
                         {"TrackItems", "TrackName", "TrackAuthor", "TrackComments", "TrackMixer",
                          "Genre", "Style", "LoopMarkerStart", "LoopMarkerEnd", "PlaybackSpeed"},
                         "");
    return notes.take();
}

}  // namespace korvane
