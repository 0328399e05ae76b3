#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/VXTrack.h"
#include "platform/ValueReader.h"

namespace korvane {

// Why a document gave nothing.
struct DocumentReadFailure {
    enum class Reason {
        kUnreadable,    // the file could not be read
        kNotText,       // the bytes are not UTF-8 text
        kNotJson,       // the text is not JSON
        kNotAnObject,   // the JSON is not one object
        kBeyondLimits,  // larger than a track document may be (bytes, nesting, blocks, beats)
    };
    Reason reason = Reason::kUnreadable;
    std::string detail;  // one line, for a person
};

// A track document (.kvd): one JSON object holding a track's dictionary plus the genre name,
// style number, loop markers and speed it was made with. Writes the text of the current track
// and reads a document back into a repaired track and the values the player takes from it.
// Used on the main thread; the parsed track belongs to the caller. A caller applies what it read
// in this order: the style (which brings its genre), then the track, the speed, and last the loop
// markers, so that bars are counted in the document's own style.
class TrackDocument {
  public:
    // "PlaybackSpeed" is a 64-bit double in saved documents and a 32-bit float in the autosave.
    enum class SpeedPrecision { kDouble, kSingle };

    // What the player holds besides the track when the document is written.
    struct Settings {
        std::string genreName;
        std::uint64_t styleNumber = 0;
        std::int64_t loopStartBar = 0;
        std::int64_t loopEndBar = 0;
        double playbackSpeed = 1.0;
    };

    struct LoopMarkers {
        std::int64_t startBar = 0;
        std::int64_t endBar = 0;  // 0 stands for the last bar of the track
    };

    // The document object: the track dictionary with "Genre", "Style", "LoopMarkerStart",
    // "LoopMarkerEnd" and "PlaybackSpeed" added.
    static Value contents(VXTrack& track, const Settings& settings, SpeedPrecision precision);
    // The same as UTF-8 JSON text. Text in the track that is not UTF-8 is written with U+FFFD
    // in its place rather than failing the save.
    static std::string text(VXTrack& track, const Settings& settings, SpeedPrecision precision);

    // Reads the file as a document. Nothing, and the reason in `failure` when given, for a file
    // that cannot be read, is not UTF-8 text, not JSON or not a JSON object.
    static std::optional<TrackDocument> read(const std::filesystem::path& path,
                                             DocumentReadFailure* failure = nullptr);
    // The same for text already in hand.
    static std::optional<TrackDocument> parse(std::string_view text,
                                              DocumentReadFailure* failure = nullptr);
    // The same for a parsed value; only an object gives a document.
    static std::optional<TrackDocument> fromValue(const Value& object,
                                                  DocumentReadFailure* failure = nullptr);

    TrackDocument(TrackDocument&&) = default;
    TrackDocument& operator=(TrackDocument&&) = default;

    // The track, built from the document and repaired (an empty track gets one 8-beat block);
    // saved state. Null once taken.
    VXTrack* track() const { return m_track.get(); }
    std::unique_ptr<VXTrack> takeTrack() { return std::move(m_track); }

    // "Genre": the genre name written with the track. It is not used to choose the genre; the
    // style decides that. Absent when missing or not text.
    const std::optional<std::string>& genreName() const { return m_genreName; }
    // "Style", read as an integer (text by its leading digits); 0 when missing. Look it up with
    // GenreCatalogue::styleByNumber; no style has a number outside the catalogue.
    std::int64_t styleNumber() const { return m_styleNumber; }
    // "LoopMarkerStart" and "LoopMarkerEnd", only when the document has both and they make a
    // loop (the start not after an end other than 0).
    const std::optional<LoopMarkers>& loopMarkers() const { return m_loopMarkers; }
    // "PlaybackSpeed" as written (0.0 when missing, which is no valid speed).
    double playbackSpeed() const { return m_playbackSpeed; }
    // The speed as the player takes it: the written number as a 32-bit float, held to the
    // tempo control's range; the recorded tempo (1.0) for a missing or unusable number.
    float speedFactor() const { return static_cast<float>(m_speedFactor); }
    // True when the speed as a 32-bit float is finite and above zero.
    static bool isValidSpeed(double speed);
    // The nearest 32-bit float; beyond the float range it is an infinity, never undefined.
    static float singlePrecision(double value);

    // What reading the document repaired, defaulted or ignored, one line each, member by member;
    // empty for a document as the application writes it.
    const std::vector<std::string>& notes() const { return m_notes; }

    // Fits the track to the document's style (`beatsPerBlock` beats per standard block):
    // spacers beyond what the engine queues are shortened, blocks beyond their stems noted.
    // Gives a refusal when the track is longer than a track may be. Call once the style is
    // known, before the track is taken. thread: main
    std::optional<std::string> fitToStyle(std::uint32_t beatsPerBlock);

  private:
    TrackDocument() = default;

    std::unique_ptr<VXTrack> m_track;
    std::optional<std::string> m_genreName;
    std::int64_t m_styleNumber = 0;
    std::optional<LoopMarkers> m_loopMarkers;
    double m_playbackSpeed = 0.0;
    double m_speedFactor = 1.0;
    std::vector<std::string> m_notes;
    std::vector<std::size_t> m_blockNumbers;  // each block's number in the document
};

}  // namespace korvane
