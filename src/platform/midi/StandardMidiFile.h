#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// A Standard MIDI File of format 1: a conductor track (tempo, time signature) and further
// tracks, each a list of events at ticks. Written whole for a DAW's ruler, and read back (tests
// and `check` compare what was written). Only what a tempo map needs is understood on reading:
// meta events by type and text, channel messages kept as bytes. thread: any
class StandardMidiFile {
  public:
    static constexpr int kDefaultTicksPerQuarter = 960;

    enum MetaType : std::uint8_t {
        kTrackName = 0x03,
        kMarker = 0x06,
        kEndOfTrack = 0x2f,
        kTempo = 0x51,
        kTimeSignature = 0x58,
    };

    struct Event {
        std::int64_t tick = 0;  // absolute, from the file's start
        // 0xff for a meta event (with `meta`), else the status byte of a channel message.
        std::uint8_t status = 0xff;
        std::uint8_t meta = 0;
        std::string data;  // a meta event's payload, or a channel message's data bytes
        bool operator==(const Event&) const = default;
    };
    struct Track {
        std::vector<Event> events;  // in tick order (stable for equal ticks)
        bool operator==(const Track&) const = default;
    };

    int ticksPerQuarter = kDefaultTicksPerQuarter;
    std::vector<Track> tracks;

    // Meta events as a tempo map uses them.
    static Event tempo(std::int64_t tick, std::uint32_t microsecondsPerQuarter);
    // `denominator` a power of two (4 for x/4, 8 for x/8).
    static Event timeSignature(std::int64_t tick, int numerator, int denominator);
    static Event marker(std::int64_t tick, std::string_view text);
    static Event trackName(std::string_view text);

    // The file's bytes; every track ends with its end-of-track event (added when missing).
    std::string bytes() const;
    // Reads a file of format 0 or 1 with ticks per quarter note; nothing, with the reason in
    // `why`, for anything else or a damaged file.
    static std::optional<StandardMidiFile> parse(std::string_view bytes,
                                                 std::string* why = nullptr);

    // For a meta event: the tempo in microseconds per quarter note, the signature as
    // numerator and denominator.
    static std::optional<std::uint32_t> tempoOf(const Event& event);
    static std::optional<std::pair<int, int>> timeSignatureOf(const Event& event);
};

}  // namespace korvane
