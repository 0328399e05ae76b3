#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/midi/SongSnapshot.h"
#include "platform/midi/SyncMeter.h"

namespace korvane {

// MIDI beat clock and the song position for the JACK transport, worked out in each process
// cycle from the audio frame clock. The players' timeline tells where the music is; a line
// through it (an anchor frame, an anchor player time and the speed) places every tick at an
// exact frame, so at a steady tempo ticks are evenly spaced to the frame whatever the cycle
// size. The line is laid again only when the music leaves it: a start, a pause, a jump, a
// speed change (kept continuous) or a loop wrap of the song position. A song that ends stops
// the clock on its last beat's end; an ending's ring-out after it adds no beats.
//
// MIDI clock counts quarter notes (24 ticks each), so a style beat is 12 ticks in 6/8 (an
// eighth) and 36 in 12/8 (a dotted quarter): every receiver reads clock that way.
class SyncClock {
  public:
    // Content frames per second on the players' timeline.
    static constexpr double kContentRate = 44100.0;

    struct Cycle {
        std::int64_t firstFrame = 0;  // frame time of the cycle's first frame
        std::uint32_t frames = 0;
        double deviceRate = 44100.0;
        std::int64_t playerTime = 0;  // the players' timeline after this cycle's render
    };

    // Where the cycle's results go. thread: audio
    class Sink {
      public:
        virtual ~Sink() = default;
        // A MIDI message at `offset` frames into the cycle; offsets never decrease in a cycle.
        virtual void midi(std::uint32_t offset, const std::uint8_t* bytes,
                          std::size_t size) noexcept = 0;
        // The song (re)started rolling at `songFrame` (frames from the top at this tempo):
        // a start, a resume, a jump or a loop wrap.
        virtual void rolling(std::int64_t songFrame) noexcept = 0;
        virtual void halted() noexcept = 0;
    };

    // The song position at the start of the next cycle, as the JACK transport shows it.
    struct Position {
        bool valid = false;
        bool rolling = false;
        double beat = 0.0;  // style beats from the top (after a clocked count-in, from it)
        double bpm = 0.0;   // style beats per minute at the current speed
        SyncMeter meter;
    };

    // Whether the clock starts with the count-in (it then counts the count-in bars as the
    // song's first bars) or with the music. thread: any
    void setCountsIn(bool countsIn) { m_countsIn.store(countsIn, std::memory_order_relaxed); }
    // Whether MIDI messages are sent at all (the position is kept either way). thread: any
    void setSendsMidi(bool sends) { m_sendsMidi.store(sends, std::memory_order_relaxed); }

    // One cycle. thread: audio
    void process(const Cycle& cycle, const SongSnapshot& song, Sink& sink) noexcept;
    // Sends Stop in the next cycle if running (the client is about to leave the graph), and
    // counts the cycles that passed, so the caller can wait for one. thread: any
    void requestHalt() { m_haltRequested.store(true, std::memory_order_release); }
    std::uint64_t cyclesDone() const { return m_cycles.load(std::memory_order_acquire); }

    // thread: audio
    Position nextPosition() const noexcept { return m_position; }
    // Times the line was laid again while running, jumps and wraps included. thread: any
    std::uint64_t reanchors() const { return m_reanchors.load(std::memory_order_relaxed); }

  private:
    // Halted: stopped for the client leaving the graph; it resumes only after coming back.
    enum class State { Idle, Starting, Running, Paused, Halted };

    double predicted(std::int64_t frame) const noexcept {
        return m_anchorPlayer + static_cast<double>(frame - m_anchorFrame) * m_rate;
    }
    std::int64_t frameOf(double playerFrame) const noexcept;
    double tickPlayer(std::int64_t tick) const noexcept {
        return m_clockStart + static_cast<double>(tick) * m_tickFrames;
    }
    std::int64_t songFrameAt(double syncBeat, const SongSnapshot& song) const noexcept;
    void anchor(std::int64_t frame, double player) noexcept;
    void send(Sink& sink, std::uint32_t offset, const std::uint8_t* bytes,
              std::size_t size) noexcept;
    void stopRunning(Sink& sink, State next, std::uint32_t offset = 0) noexcept;
    void endSong(const Cycle& cycle, const SongSnapshot& song, Sink& sink) noexcept;
    void beginSession(const Cycle& cycle, const SongSnapshot& song,
                      std::int64_t previousPlayer) noexcept;
    void emitTicks(const Cycle& cycle, const SongSnapshot& song, Sink& sink) noexcept;
    void updatePosition(const Cycle& cycle, const SongSnapshot& song, Sink& sink) noexcept;

    std::atomic<bool> m_countsIn{false};
    std::atomic<bool> m_sendsMidi{true};
    std::atomic<bool> m_haltRequested{false};
    std::atomic<std::uint64_t> m_cycles{0};
    std::atomic<std::uint64_t> m_reanchors{0};

    // Audio side.
    State m_state = State::Idle;
    std::uint64_t m_runSession = 0;
    std::int64_t m_expectedFrame = -1;
    std::uint32_t m_lastOffset = 0;  // of the latest message in this cycle
    std::int64_t m_lastPlayer = 0;
    bool m_anchored = false;
    std::int64_t m_anchorFrame = 0;
    double m_anchorPlayer = 0.0;
    double m_rate = 1.0;  // player frames per device frame
    double m_clockStart = 0.0;
    double m_tickFrames = 918.75;
    double m_countInBeats = 0.0;
    std::int64_t m_songTick0 = 0;
    std::int64_t m_nextTick = 0;
    bool m_startsFromTop = true;
    double m_positionPlayer = 0.0;
    bool m_positionKnown = false;
    Position m_position;
};

}  // namespace korvane
