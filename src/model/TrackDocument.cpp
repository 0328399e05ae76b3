#include "TrackDocument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "model/TrackDocumentNotes.h"

namespace korvane {
namespace {

constexpr std::string_view kParseErrorPrefix = "] ";

void fail(DocumentReadFailure* failure, DocumentReadFailure::Reason reason, std::string detail) {
    if (failure != nullptr) *failure = DocumentReadFailure{reason, std::move(detail)};
}

// The whole file, or nothing with the reason. Only regular files are read, so a pipe or device
// named like a document cannot block the caller.
std::optional<std::string> readFile(const std::filesystem::path& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::optional<std::string> contents;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        error = "not a regular file";
    } else {
        std::string bytes;
        bytes.reserve(static_cast<std::size_t>(info.st_size));
        char buffer[16384];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                error = std::strerror(errno);
                break;
            }
            if (got == 0) {
                contents = std::move(bytes);
                break;
            }
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return contents;
}

bool isUtf8(std::string_view text) {
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

bool hasMember(const Value& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && !it->is_null();
}

}  // namespace

Value TrackDocument::contents(VXTrack& track, const Settings& settings, SpeedPrecision precision) {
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
    std::string error;
    const std::optional<std::string> bytes = readFile(path, error);
    if (!bytes) {
        fail(failure, DocumentReadFailure::Reason::kUnreadable,
             "cannot read " + path.string() + ": " + error);
        return std::nullopt;
    }
    return parse(*bytes, failure);
}

std::optional<TrackDocument> TrackDocument::parse(std::string_view text,
                                                  DocumentReadFailure* failure) {
    if (!isUtf8(text)) {
        fail(failure, DocumentReadFailure::Reason::kNotText, "not UTF-8 text");
        return std::nullopt;
    }
    Value document;
    try {
        document = Value::parse(text);
    } catch (const Value::exception& error) {  // syntax errors, and numbers beyond a double
        std::string detail = error.what();
        if (const auto at = detail.find(kParseErrorPrefix); at != std::string::npos)
            detail.erase(0, at + kParseErrorPrefix.size());
        fail(failure, DocumentReadFailure::Reason::kNotJson, "not JSON: " + detail);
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
    TrackDocument document;
    document.m_track = std::make_unique<VXTrack>(object);
    const bool hadNoBlocks = document.m_track->trackItems().empty();
    document.m_track->fix();
    document.m_genreName = values::text(object, "Genre");
    document.m_styleNumber = values::integer(object, "Style");
    if (hasMember(object, "LoopMarkerStart") && hasMember(object, "LoopMarkerEnd")) {
        document.m_loopMarkers = LoopMarkers{values::integer(object, "LoopMarkerStart"),
                                             values::integer(object, "LoopMarkerEnd")};
    }
    document.m_playbackSpeed = values::real(object, "PlaybackSpeed");
    document.m_notes = trackDocumentNotes(object);
    if (hadNoBlocks) {
        document.m_notes.push_back("no blocks: one " + std::to_string(VXTrack::kDefaultBeatCount) +
                                   "-beat normal block added");
    }
    return document;
}

bool TrackDocument::isValidSpeed(double speed) {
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
