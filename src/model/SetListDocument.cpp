/*
 * Reads and writes set list documents as JSON. Reading refuses a file, with a DocumentReadFailure,
 * when it is too large, not UTF-8, not JSON, nested too deeply, not an object, or holds more than
 * kMaxSongs songs. Any other file yields a document, and its notes describe each field that was
 * repaired or dropped. songOf repairs the song entries one by one, and text writes them back under
 * the same keys.
 */
#include "model/SetListDocument.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "model/AtomicFile.h"
#include "model/BoundedFile.h"

namespace korvane {
namespace {

using Reason = DocumentReadFailure::Reason;

void fail(DocumentReadFailure* failure, Reason reason, std::string detail) {
    if (failure != nullptr) *failure = DocumentReadFailure{reason, std::move(detail)};
}

std::string tooLarge(std::uint64_t bytes) {
    return std::to_string(bytes) + " bytes, more than the " +
           std::to_string(SetListDocument::kMaxBytes) + " a set list may have";
}

// A whole number as written (a number, or text of digits); nothing for anything else.
std::optional<std::int64_t> wholeNumber(const Value& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // Floats are rounded to the nearest whole number, so 120.6 reads as 121; the 1e15 bound
        // keeps the rounding within int64. Strings, booleans and other types give nothing.
        if (std::isfinite(number) && std::fabs(number) < 1e15)
            return static_cast<std::int64_t>(std::llround(number));
        return std::nullopt;
    }
    return std::nullopt;
}

// One song entry, repaired; nothing for an entry that names no document.
std::optional<SetListSong> songOf(const Value& entry, std::size_t number,
                                  std::vector<std::string>& notes) {
    // Notes name songs by their 1-based position in the file, counting entries that were left out.
    const std::string name = "song " + std::to_string(number);
    if (!entry.is_object()) {
        notes.push_back(name + " is no object: left out");
        return std::nullopt;
    }
    const auto path = entry.find("Path");
    if (path == entry.end() || !path->is_string() || path->get<std::string>().empty()) {
        notes.push_back(name + " names no document (\"Path\"): left out");
        return std::nullopt;
    }
    SetListSong song;
    song.path = path->get<std::string>();
    // An absent or null key leaves the song's default without a note; only present but unusable
    // values are noted.
    if (const auto tempo = entry.find("Tempo"); tempo != entry.end() && !tempo->is_null()) {
        const std::optional<std::int64_t> bpm = wholeNumber(*tempo);
        // A zero, negative or non-numeric tempo leaves bpm empty, so the document's own tempo
        // plays. A tempo outside the allowed range is clamped to the nearer end and noted.
        if (!bpm || *bpm <= 0) {
            notes.push_back(name + ": Tempo is no tempo: the document's own tempo plays");
        } else if (*bpm < SetListDocument::kSlowestBpm || *bpm > SetListDocument::kFastestBpm) {
            song.bpm = std::clamp(*bpm, SetListDocument::kSlowestBpm, SetListDocument::kFastestBpm);
            notes.push_back(name + ": Tempo " + std::to_string(*bpm) + " read as " +
                            std::to_string(*song.bpm));
        } else {
            song.bpm = bpm;
        }
    }
    if (const auto countIn = entry.find("CountIn"); countIn != entry.end() && !countIn->is_null()) {
        const std::optional<std::int64_t> bars = wholeNumber(*countIn);
        if (!bars) {
            notes.push_back(name + ": CountIn is no number: read as 0");
        } else if (*bars < 0 || *bars > SetList::kMaxCountInBars) {
            song.countInBars =
                static_cast<int>(std::clamp<std::int64_t>(*bars, 0, SetList::kMaxCountInBars));
            notes.push_back(name + ": CountIn " + std::to_string(*bars) + " read as " +
                            std::to_string(song.countInBars));
        } else {
            song.countInBars = static_cast<int>(*bars);
        }
    }
    if (const auto end = entry.find("End"); end != entry.end() && !end->is_null()) {
        if (end->is_string() && end->get<std::string>() == "segue") {
            song.end = SetListSong::End::kSegue;
        } else if (!end->is_string() || end->get<std::string>() != "stop") {
            notes.push_back(name + ": End is neither \"stop\" nor \"segue\": read as stop");
        }
    }
    if (const auto program = entry.find("Program"); program != entry.end() && !program->is_null()) {
        const std::optional<std::int64_t> value = wholeNumber(*program);
        // Out-of-range values are dropped rather than clamped, so 0 or 129 sends no program.
        if (!value || *value < SetList::kLowestProgram || *value > SetList::kHighestProgram) {
            notes.push_back(name + ": Program is not from 1 to 128: none is sent");
        } else {
            song.program = static_cast<int>(*value);
        }
    }
    return song;
}

}  // namespace

std::optional<SetListDocument> SetListDocument::read(const std::filesystem::path& path,
                                                     DocumentReadFailure* failure) {
    const boundedfile::Contents file = boundedfile::read(path, SetListDocument::kMaxBytes);
    if (!file.bytes) {
        // sizeOver is set when the file exceeded kMaxBytes, so that case is reported as beyond
        // limits, with the size. Otherwise the read error text is passed on.
        fail(failure, file.sizeOver ? Reason::kBeyondLimits : Reason::kUnreadable,
             file.sizeOver ? tooLarge(*file.sizeOver)
                           : "cannot read " + path.string() + ": " + file.error);
        return std::nullopt;
    }
    return parse(*file.bytes, failure);
}

std::optional<SetListDocument> SetListDocument::parse(std::string_view text,
                                                      DocumentReadFailure* failure) {
    // The size is checked again here because parse can be given text directly, not only through
    // read.
    if (text.size() > kMaxBytes) {
        fail(failure, Reason::kBeyondLimits, tooLarge(text.size()));
        return std::nullopt;
    }
    if (!boundedfile::isUtf8(text)) {
        fail(failure, Reason::kNotText, "not UTF-8 text");
        return std::nullopt;
    }
    Value object;
    bool tooDeep = false;
    const Value::parser_callback_t depthCheck = [&tooDeep](int depth, Value::parse_event_t,
                                                           Value&) {
        // Once the flag is set, every later event returns false as well. A false return drops
        // values rather than failing the parse, so depth is reported from the flag after parsing.
        if (depth > kMaxNesting) tooDeep = true;
        return !tooDeep;
    };
    try {
        object = Value::parse(text, depthCheck);
    } catch (const Value::exception& parseError) {
        std::string detail = parseError.what();
        // Drops the library's bracketed error id so that the detail starts with the parser's own
        // message.
        if (const auto at = detail.find("] "); at != std::string::npos) detail.erase(0, at + 2);
        fail(failure, Reason::kNotJson, "not JSON: " + detail);
        return std::nullopt;
    }
    if (tooDeep) {
        fail(failure, Reason::kBeyondLimits,
             "nested more than " + std::to_string(kMaxNesting) + " levels deep");
        return std::nullopt;
    }
    if (!object.is_object()) {
        fail(failure, Reason::kNotAnObject,
             std::string("the JSON is not an object but ") + object.type_name());
        return std::nullopt;
    }
    SetListDocument document;
    if (const auto name = object.find("Name"); name != object.end() && name->is_string()) {
        document.m_set.name = name->get<std::string>();
    } else if (name != object.end()) {
        document.m_notes.push_back("Name is no text: the set has no name");
    }
    const auto songs = object.find("Songs");
    // A missing or non-array Songs is not a failure: the document is returned as an empty set,
    // with a note.
    if (songs == object.end() || !songs->is_array()) {
        document.m_notes.push_back("no list of Songs: the set is empty");
        return document;
    }
    // Too many songs refuses the whole document rather than keeping the first kMaxSongs.
    if (songs->size() > SetList::kMaxSongs) {
        fail(failure, Reason::kBeyondLimits,
             std::to_string(songs->size()) + " songs, more than the " +
                 std::to_string(SetList::kMaxSongs) + " a set may have");
        return std::nullopt;
    }
    std::size_t number = 0;
    for (const Value& entry : *songs) {
        if (auto song = songOf(entry, ++number, document.m_notes))
            document.m_set.songs.push_back(std::move(*song));
    }
    return document;
}

std::string SetListDocument::text(const SetList& set) {
    Value songs = Value::array();
    for (const SetListSong& song : set.songs) {
        Value entry{{"Path", song.path},
                    {"CountIn", song.countInBars},
                    {"End", SetList::endName(song.end)}};
        // Tempo and Program are written only when set, so reading the file back leaves them empty.
        // CountIn and End are always written.
        if (song.bpm) entry["Tempo"] = *song.bpm;
        if (song.program) entry["Program"] = *song.program;
        songs.push_back(std::move(entry));
    }
    const Value document{{"Name", set.name}, {"Songs", std::move(songs)}};
    // The output uses a two-space indent, keeps non-ASCII characters as they are, and replaces
    // invalid UTF-8 instead of throwing; a trailing newline ends the file.
    return document.dump(2, ' ', false, Value::error_handler_t::replace) + "\n";
}

bool SetListDocument::write(const std::filesystem::path& path, const SetList& set,
                            std::string* error) {
    return atomicfile::write(path, text(set), error);
}

}  // namespace korvane
