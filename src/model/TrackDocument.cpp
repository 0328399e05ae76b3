/*
 * Turns a track plus the player's settings into one JSON object or text, and turns a file, text or
 * parsed value back into a TrackDocument. Reading runs read, then parse, then fromValue, and each
 * can refuse with a DocumentReadFailure reason: size, UTF-8, JSON syntax and nesting depth, then
 * object shape, block count and total beats. fromValue builds the track from a repaired copy of
 * the object, gathering notes on what was changed, and reads genre, style, loop markers and speed
 * alongside. fitToStyle runs later, once the caller knows the style's beats per block.
 */
#include "TrackDocument.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "model/BoundedFile.h"
#include "model/TrackDocumentBounds.h"
#include "model/TrackDocumentNotes.h"

namespace korvane {
namespace {

// Parse error messages keep only what follows the first occurrence of this, dropping the bracketed
// part before it.
constexpr std::string_view kParseErrorPrefix = "] ";

void fail(DocumentReadFailure* failure, DocumentReadFailure::Reason reason, std::string detail) {
    // A null failure pointer lets a caller ask only whether reading worked.
    if (failure != nullptr) *failure = DocumentReadFailure{reason, std::move(detail)};
}

std::string tooLarge(std::uint64_t bytes) {
    return std::to_string(bytes) + " bytes, more than the " +
           std::to_string(trackbounds::kMaxDocumentBytes) + " a track document may have";
}

bool hasMember(const Value& object, const char* key) {
    const auto it = object.find(key);
    // A member that holds null counts as absent.
    return it != object.end() && !it->is_null();
}

}  // namespace

Value TrackDocument::contents(VXTrack& track, const Settings& settings, SpeedPrecision precision) {
    // Settings members overwrite any members of the same name in the track's dictionary.
    Value document = track.asDictionary();
    document["Genre"] = settings.genreName;
    document["Style"] = settings.styleNumber;
    document["LoopMarkerStart"] = settings.loopStartBar;
    document["LoopMarkerEnd"] = settings.loopEndBar;
    // The JSON number then holds exactly the float's value (1.1f is 1.100000023841858).
    document["PlaybackSpeed"] = precision == SpeedPrecision::kSingle
                                    ? static_cast<double>(singlePrecision(settings.playbackSpeed))
                                    : settings.playbackSpeed;
    return document;
}

std::string TrackDocument::text(VXTrack& track, const Settings& settings,
                                SpeedPrecision precision) {
    // Replacing bad UTF-8 keeps a save from throwing on text that came from elsewhere.
    return contents(track, settings, precision)
               .dump(2, ' ', false, Value::error_handler_t::replace) +
           "\n";
}

std::optional<TrackDocument> TrackDocument::read(const std::filesystem::path& path,
                                                 DocumentReadFailure* failure) {
    // No bytes with sizeOver set means the file is above the limit; no bytes without it means the
    // read failed and error says why.
    const boundedfile::Contents file = boundedfile::read(path, trackbounds::kMaxDocumentBytes);
    if (!file.bytes) {
        fail(failure,
             file.sizeOver ? DocumentReadFailure::Reason::kBeyondLimits
                           : DocumentReadFailure::Reason::kUnreadable,
             file.sizeOver ? tooLarge(*file.sizeOver)
                           : "cannot read " + path.string() + ": " + file.error);
        return std::nullopt;
    }
    return parse(*file.bytes, failure);
}

std::optional<TrackDocument> TrackDocument::parse(std::string_view text,
                                                  DocumentReadFailure* failure) {
    // Checked here as well because parse is also called directly with text that was never read
    // from a file.
    if (text.size() > trackbounds::kMaxDocumentBytes) {
        fail(failure, DocumentReadFailure::Reason::kBeyondLimits, tooLarge(text.size()));
        return std::nullopt;
    }
    if (!boundedfile::isUtf8(text)) {
        fail(failure, DocumentReadFailure::Reason::kNotText, "not UTF-8 text");
        return std::nullopt;
    }
    Value document;
    bool tooDeep = false;
    // Deep nesting is refused while parsing: printing or copying it would recurse that deep.
    const Value::parser_callback_t depthCheck = [&tooDeep](int depth, Value::parse_event_t,
                                                           Value&) {
        if (depth > trackbounds::kMaxNesting) tooDeep = true;
        // Once tooDeep is set the callback keeps returning false, so the parser discards values;
        // the flag, checked after parsing, decides the failure.
        return !tooDeep;
    };
    try {
        document = Value::parse(text, depthCheck);
    } catch (const Value::exception& error) {  // syntax errors, and numbers beyond a double
        std::string detail = error.what();
        if (const auto at = detail.find(kParseErrorPrefix); at != std::string::npos)
            detail.erase(0, at + kParseErrorPrefix.size());
        fail(failure, DocumentReadFailure::Reason::kNotJson, "not JSON: " + detail);
        return std::nullopt;
    }
    if (tooDeep) {
        fail(failure, DocumentReadFailure::Reason::kBeyondLimits,
             "nested more than " + std::to_string(trackbounds::kMaxNesting) + " levels deep");
        return std::nullopt;
    }
    return fromValue(document, failure);
}

std::optional<TrackDocument> TrackDocument::fromValue(const Value& object,
                                                      DocumentReadFailure* failure) {
    if (!object.is_object()) {
        fail(failure, DocumentReadFailure::Reason::kNotAnObject,
             std::string("the JSON is not an object but ") + object.type_name());
        return std::nullopt;
    }
    // The block count is checked on the raw object, before any copy or repair is made.
    if (auto refused = trackbounds::refusal(object)) {
        fail(failure, DocumentReadFailure::Reason::kBeyondLimits, *refused);
        return std::nullopt;
    }
    TrackDocument document;
    // These notes come first; repaired appends its own after them and fills m_blockNumbers with
    // each kept block's position in the document.
    document.m_notes = trackDocumentNotes(object);
    document.m_track = std::make_unique<VXTrack>(
        trackbounds::repaired(object, document.m_notes, document.m_blockNumbers));
    // Beats are counted after repair, so clamped block lengths and dropped blocks are what gets
    // measured.
    if (auto refused = trackbounds::beatsRefusal(*document.m_track)) {
        fail(failure, DocumentReadFailure::Reason::kBeyondLimits, *refused);
        return std::nullopt;
    }
    // Taken before fix, which gives an empty track its default block, so the note below reports
    // the track as written.
    const bool hadNoBlocks = document.m_track->trackItems().empty();
    document.m_track->fix();
    document.m_genreName = values::text(object, "Genre");
    document.m_styleNumber = values::integer(object, "Style");
    if (hasMember(object, "LoopMarkerStart") && hasMember(object, "LoopMarkerEnd")) {
        const LoopMarkers markers{values::integer(object, "LoopMarkerStart"),
                                  values::integer(object, "LoopMarkerEnd")};
        // −1 is the player's own "from the first block" and 0 at the end its "last bar".
        if (markers.endBar > 0 && markers.startBar > markers.endBar) {
            document.m_notes.push_back("loop markers from bar " + std::to_string(markers.startBar) +
                                       " to bar " + std::to_string(markers.endBar) +
                                       " make no loop: the player's default loop applies");
        } else {
            document.m_loopMarkers = markers;
        }
    }
    // Stored as read, 0.0 when missing; m_speedFactor takes the checked value.
    document.m_playbackSpeed = values::real(object, "PlaybackSpeed");
    // A missing member gives nullopt, so speed returns the default instead of judging 0.0.
    document.m_speedFactor = trackbounds::speed(hasMember(object, "PlaybackSpeed")
                                                    ? std::optional(document.m_playbackSpeed)
                                                    : std::nullopt);
    if (hadNoBlocks) {
        document.m_notes.push_back("no blocks: one " + std::to_string(VXTrack::kDefaultBeatCount) +
                                   "-beat normal block added");
    }
    return document;
}

std::optional<std::string> TrackDocument::fitToStyle(std::uint32_t beatsPerBlock) {
    if (!m_track) return std::nullopt;
    return trackbounds::fitToStyle(*m_track, beatsPerBlock, m_notes, m_blockNumbers);
}

bool TrackDocument::isValidSpeed(double speed) {
    // Judged as a float: 1e300 is a finite double but becomes infinity here and is refused.
    const float single = singlePrecision(speed);
    return std::isfinite(single) && single > 0.0f;
}

float TrackDocument::singlePrecision(double value) {
    constexpr double kLargest = std::numeric_limits<float>::max();
    // Converting a double beyond the float range is undefined, so those become infinities here.
    if (std::isfinite(value) && std::fabs(value) > kLargest)
        return value > 0 ? std::numeric_limits<float>::infinity()
                         : -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

}  // namespace korvane
