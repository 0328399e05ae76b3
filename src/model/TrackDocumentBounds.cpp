/*
 * Holds the limits and repairs applied to a track document before and after its track is built.
 * refusal and beatsRefusal give a one-line reason when a document has too many blocks or beats.
 * repaired works on a copy of the object: it holds codes, beat counts and mixer levels to their
 * ranges and drops entries that are not blocks, with a note for each change. fitToStyle later
 * shortens spacers to what the style allows, notes blocks longer than their stems and ends with
 * the beat check again; speed turns the written speed into the one the player uses.
 */
#include "TrackDocumentBounds.h"

#include <algorithm>
#include <cmath>

#include "model/KVMixerChannelState.h"
#include "model/KVMixerState.h"
#include "model/TrackDocument.h"
#include "model/VXBlockTypeMapper.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"

namespace korvane::trackbounds {
namespace {

std::string shown(double value) {
    // NaN and infinities are spelled out here because JSON has no number form for them.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "infinity" : "-infinity";
    return Value(value).dump();
}

bool present(const Value& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && !it->is_null();
}

// An integer member that must lie in [0, count): set to 0 and noted when it does not.
void holdCode(Value& object, const char* key, std::int64_t count, const std::string& where,
              const std::string& what, std::vector<std::string>& notes) {
    if (!present(object, key)) return;
    const std::int64_t read = values::integer(object, key);
    // Example: with a count of 12, 11 is kept while 12 or -1 becomes 0.
    if (read >= 0 && read < count) return;
    object[key] = 0;
    notes.push_back(where + ": " + what + " " + std::to_string(read) + " is unknown: read as 0");
}

// The levels of a mix in its array form.
void holdLevels(Value& mix, const std::string& where, std::vector<std::string>& notes) {
    if (!mix.is_array()) return;
    std::size_t number = 0;
    for (Value& channel : mix) {
        ++number;
        // Channels that are not objects or have no Level are left as they are; number still counts
        // them, so notes match the array position.
        if (!channel.is_object() || !present(channel, "Level")) continue;
        const double written = values::real(channel, "Level");
        // The level is judged as the player's float: a double beyond the float range is not finite
        // there and gets the default level, while a finite one outside 0 to 1 is clamped, so 1.5
        // becomes 1.
        const float level = TrackDocument::singlePrecision(written);
        double kept = written;
        if (!std::isfinite(level)) {
            kept = KVMixerChannelState::kDefaultLevel;
        } else if (level < 0.0f || level > 1.0f) {
            kept = std::clamp(written, 0.0, 1.0);
        } else {
            continue;
        }
        channel["Level"] = kept;
        notes.push_back(where + " channel " + std::to_string(number) + ": Level " + shown(written) +
                        " is outside 0 to 1: read as " + shown(kept));
    }
}

}  // namespace

std::optional<std::string> refusal(const Value& document) {
    const auto items = document.find("TrackItems");
    if (items != document.end() && items->is_array() && items->size() > kMaxBlocks) {
        return std::to_string(items->size()) + " blocks, more than the " +
               std::to_string(kMaxBlocks) + " a track may have";
    }
    return std::nullopt;
}

Value repaired(const Value& document, std::vector<std::string>& notes,
               std::vector<std::size_t>& numbers) {
    numbers.clear();
    // Works on a copy, so the caller's object, which is also read for genre, style and speed,
    // stays as written.
    Value copy = document;
    if (auto mixer = copy.find("TrackMixer"); mixer != copy.end())
        holdLevels(*mixer, "TrackMixer", notes);
    auto items = copy.find("TrackItems");
    if (items == copy.end() || !items->is_array()) return copy;
    Value kept = Value::array();
    std::size_t number = 0;
    for (Value& item : *items) {
        // Numbered from 1 over all entries, dropped ones included, so both the notes and the
        // numbers entries match the document.
        const std::string where = "block " + std::to_string(++number);
        if (!item.is_object()) {
            notes.push_back(where + ": not a block: left out");
            continue;
        }
        holdCode(item, "BlockType", kBlockTypeCount, where, "BlockType", notes);
        holdCode(item, "Key", kKeyCount, where, "Key", notes);
        holdCode(item, "KeyVariation", kVariationCount, where, "KeyVariation", notes);
        const std::int64_t beats = values::integer(item, "BeatCount");
        if (beats <= 0) {
            notes.push_back(where + ": " + std::to_string(beats) + " beats take no time: left out");
            continue;
        }
        if (beats > std::int64_t{kMaxBlockBeats}) {
            item["BeatCount"] = kMaxBlockBeats;
            notes.push_back(where + ": " + std::to_string(beats) +
                            " beats is longer than a block can be: read as " +
                            std::to_string(kMaxBlockBeats));
        }
        if (auto mix = item.find("BlockMixerState"); mix != item.end())
            holdLevels(*mix, where + " BlockMixerState", notes);
        kept.push_back(std::move(item));
        // numbers[i] is the document number of the i-th kept block, which fitToStyle uses for its
        // notes.
        numbers.push_back(number);
    }
    *items = std::move(kept);
    return copy;
}

std::optional<std::string> beatsRefusal(const VXTrack& track) {
    const std::uint64_t beats = track.beatsInTrack();
    if (beats <= kMaxTotalBeats) return std::nullopt;
    return std::to_string(beats) + " beats, more than the " + std::to_string(kMaxTotalBeats) +
           " a track may have";
}

std::optional<std::string> fitToStyle(VXTrack& track, std::uint32_t beatsPerBlock,
                                      std::vector<std::string>& notes,
                                      const std::vector<std::size_t>& numbers) {
    if (beatsPerBlock == 0) return beatsRefusal(track);
    // The track state is saved here and put back after the loop, so the spacer repairs leave it as
    // it was read.
    const int state = track.trackState();
    std::size_t index = 0;
    for (const auto& item : track.trackItems()) {
        // Falls back to index + 1 when numbers is shorter, such as for a block that fix added to
        // an empty track.
        const std::size_t number = index < numbers.size() ? numbers[index] : index + 1;
        ++index;
        const std::uint32_t beats = item->beatCount();
        const std::string where = "block " + std::to_string(number) + ": ";
        if (item->blockType() != kBlockTypeSpacer) {
            // Kept as arranged (a switch between time signatures leaves such blocks): it plays
            // its stems, then silence until its last beat, in the app and in a rendering alike.
            if (beats > beatsPerBlock) {
                notes.push_back(
                    where + std::to_string(beats) + " beats, but the style's stems hold " +
                    std::to_string(beatsPerBlock) + ": beats " + std::to_string(beatsPerBlock + 1) +
                    " to " + std::to_string(beats) + " are silent");
            }
            continue;
        }
        // A spacer may last at most kMaxSpacerBlocks standard blocks of this style.
        const std::uint32_t longest = beatsPerBlock * kMaxSpacerBlocks;
        if (beats <= longest) continue;
        // Unhooked while it is repaired: reading a document is no edit.
        VXTrack* owner = item->delegate();
        item->setDelegate(nullptr);
        item->setBeatCount(longest);
        item->setDelegate(owner);
        notes.push_back(where + std::to_string(beats) + " beats, but the style's spacers hold " +
                        std::to_string(longest) + ": read as " + std::to_string(longest));
    }
    track.setTrackState(state);
    // A shortened spacer lowers the total, so the beat check runs again on the fitted track.
    return beatsRefusal(track);
}

double speed(std::optional<double> written) {
    if (!written || !TrackDocument::isValidSpeed(*written)) return kDefaultSpeed;
    // A valid speed is rounded to a float first, then held between kMinSpeed and kMaxSpeed.
    return std::clamp(static_cast<double>(TrackDocument::singlePrecision(*written)), kMinSpeed,
                      kMaxSpeed);
}

}  // namespace korvane::trackbounds
