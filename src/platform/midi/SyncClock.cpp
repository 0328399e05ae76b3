#include "platform/midi/SyncClock.h"

#include <algorithm>
#include <cmath>

#include "platform/midi/MidiMessages.h"

namespace korvane {

namespace {

// How far the players may stray from the line before it is laid again, in content frames: well
// above the stretcher's uneven pulls of input, well below the smallest jump (a bar).
constexpr double kMinTolerance = 4096.0;

}  // namespace

std::int64_t SyncClock::frameOf(double playerFrame) const noexcept {
    return m_anchorFrame +
           static_cast<std::int64_t>(std::floor((playerFrame - m_anchorPlayer) / m_rate + 0.5));
}

std::int64_t SyncClock::songFrameAt(double syncBeat, const SongSnapshot& song) const noexcept {
    return static_cast<std::int64_t>(
        std::llround(std::max(syncBeat, 0.0) * song.framesPerBeat / m_rate));
}

void SyncClock::anchor(std::int64_t frame, double player) noexcept {
    if (m_anchored && m_state == State::Running) {
        m_reanchors.fetch_add(1, std::memory_order_relaxed);
    }
    m_anchorFrame = frame;
    m_anchorPlayer = player;
    m_anchored = true;
}

void SyncClock::send(Sink& sink, std::uint32_t offset, const std::uint8_t* bytes,
                     std::size_t size) noexcept {
    // Messages of one cycle go out in order, even where rounding put one a frame early.
    m_lastOffset = std::max(m_lastOffset, offset);
    if (m_sendsMidi.load(std::memory_order_relaxed)) sink.midi(m_lastOffset, bytes, size);
}

void SyncClock::stopRunning(Sink& sink, State next, std::uint32_t offset) noexcept {
    if (m_state == State::Running) {
        const std::uint8_t stop = midi::kStop;
        send(sink, offset, &stop, 1);
        sink.halted();
    } else if (m_state == State::Starting) {
        // Nothing was sent for this session: it may start again from where it is.
        m_runSession = 0;
        next = State::Idle;
    }
    m_state = next;
    m_anchored = false;
}

void SyncClock::beginSession(const Cycle& cycle, const SongSnapshot& song,
                             std::int64_t previousPlayer) noexcept {
    m_runSession = song.session;
    const int ticksPerBeat = std::max(song.meter.midiTicksPerBeat, 1);
    m_tickFrames = song.framesPerBeat / ticksPerBeat;
    const bool countsIn = m_countsIn.load(std::memory_order_relaxed);
    m_clockStart =
        static_cast<double>(song.musicStartPlayerFrame -
                            (countsIn ? std::max<std::int64_t>(song.countInFrames, 0) : 0));
    const double startBeat = song.beatAt(m_clockStart);
    // A clocked count-in before the top of the track becomes the song's first bars.
    m_countInBeats = std::max(0.0, -startBeat);
    m_songTick0 = std::llround((startBeat + m_countInBeats) * ticksPerBeat);
    std::int64_t tick = 0;
    const auto player = static_cast<double>(cycle.playerTime);
    if (static_cast<double>(previousPlayer) <= m_clockStart && m_clockStart <= player) {
        // The start was reached in this cycle: put it where the players passed it (the
        // stretcher pulls input ahead in chunks, so never before the cycle began).
        const std::int64_t end = cycle.firstFrame + cycle.frames;
        const auto back = static_cast<std::int64_t>(std::llround((player - m_clockStart) / m_rate));
        anchor(std::clamp(end - back, cycle.firstFrame, end - 1), m_clockStart);
    } else if (predicted(cycle.firstFrame) > m_clockStart + 0.5) {
        // Told late (the start has passed): join on the next sixteenth, which a Song Position
        // Pointer can name.
        tick = static_cast<std::int64_t>(
            std::ceil((predicted(cycle.firstFrame) - m_clockStart) / m_tickFrames));
        while ((m_songTick0 + tick) % SyncMeter::kTicksPerSixteenth != 0) ++tick;
    }
    m_nextTick = tick;
    m_startsFromTop = m_songTick0 + tick == 0;
    m_state = State::Starting;
}

void SyncClock::emitTicks(const Cycle& cycle, const SongSnapshot& song, Sink& sink) noexcept {
    const std::int64_t end = cycle.firstFrame + cycle.frames;
    const std::optional<std::int64_t> songEnd = song.endPlayerFrame();
    for (;;) {
        const double player = tickPlayer(m_nextTick);
        // The tick on the song's end would begin a bar that is never played.
        if (songEnd && player >= static_cast<double>(*songEnd) - 0.5) break;
        const std::int64_t frame = frameOf(player);
        if (frame >= end) break;
        const auto offset =
            static_cast<std::uint32_t>(std::max<std::int64_t>(frame - cycle.firstFrame, 0));
        if (m_state == State::Starting) {
            const std::int64_t songTick = m_songTick0 + m_nextTick;
            if (m_startsFromTop) {
                const std::uint8_t start = midi::kStart;
                send(sink, offset, &start, 1);
            } else {
                const auto position = midi::songPosition(songTick / SyncMeter::kTicksPerSixteenth);
                send(sink, offset, position.data(), position.size());
                const std::uint8_t resume = midi::kContinue;
                send(sink, offset, &resume, 1);
            }
            m_state = State::Running;
            const int ticksPerBeat = std::max(song.meter.midiTicksPerBeat, 1);
            sink.rolling(songFrameAt(static_cast<double>(songTick) / ticksPerBeat, song));
        }
        const std::uint8_t clock = midi::kClock;
        send(sink, offset, &clock, 1);
        ++m_nextTick;
    }
}

void SyncClock::endSong(const Cycle& cycle, const SongSnapshot& song, Sink& sink) noexcept {
    const std::optional<std::int64_t> songEnd = song.endPlayerFrame();
    if (!songEnd || !m_anchored) return;
    const std::int64_t at = frameOf(static_cast<double>(*songEnd));
    if (at >= cycle.firstFrame + cycle.frames) return;
    if (m_state == State::Starting) {
        // Started past the end: nothing of this session is clocked.
        m_state = State::Idle;
        return;
    }
    if (m_state != State::Running) return;
    // Idle with the session kept: the ring-out plays on, the clock does not start again.
    stopRunning(sink, State::Idle,
                static_cast<std::uint32_t>(std::max<std::int64_t>(at - cycle.firstFrame, 0)));
}

void SyncClock::updatePosition(const Cycle& cycle, const SongSnapshot& song, Sink& sink) noexcept {
    m_position.meter = song.meter;
    m_position.bpm = song.styleBpm * song.speed;
    const bool rolling = m_state == State::Running;
    if (!m_anchored || song.framesPerBeat <= 0.0) {
        m_position.rolling = false;
        m_positionKnown = false;
        return;
    }
    const double next = predicted(cycle.firstFrame + cycle.frames);
    m_position.valid = true;
    m_position.beat = std::max(0.0, song.beatAt(next) + m_countInBeats);
    // A loop wrap moves the song back: the transport goes there too.
    if (rolling && m_position.rolling && m_positionKnown &&
        song.wrapsBetween(m_positionPlayer, next)) {
        sink.rolling(songFrameAt(m_position.beat, song));
    }
    m_position.rolling = rolling;
    m_positionPlayer = next;
    m_positionKnown = true;
}

void SyncClock::process(const Cycle& cycle, const SongSnapshot& song, Sink& sink) noexcept {
    if (cycle.frames == 0 || !(cycle.deviceRate > 0.0)) {
        m_cycles.fetch_add(1, std::memory_order_release);
        return;
    }
    m_lastOffset = 0;
    const std::int64_t end = cycle.firstFrame + cycle.frames;
    const double rate = song.speed * kContentRate / cycle.deviceRate;
    const bool gap = m_expectedFrame >= 0 && cycle.firstFrame != m_expectedFrame;
    m_expectedFrame = end;
    const std::int64_t movedBy = cycle.playerTime - m_lastPlayer;
    m_lastPlayer = cycle.playerTime;
    if (gap) m_anchored = false;

    // Endings: a halt asked for, a jump or stop (a new session or a rewound timeline), a pause.
    const double tolerance = std::max(song.framesPerBeat / 4.0, kMinTolerance);
    const auto player = static_cast<double>(cycle.playerTime);
    if (m_haltRequested.exchange(false, std::memory_order_acq_rel) &&
        (m_state == State::Running || m_state == State::Starting)) {
        stopRunning(sink, State::Halted);
    }
    if (m_state == State::Running || m_state == State::Starting) {
        if (movedBy < 0 || song.session != m_runSession ||
            song.status == SongSnapshot::Status::Stopped) {
            stopRunning(sink, State::Idle);
        } else if (song.status == SongSnapshot::Status::Paused) {
            stopRunning(sink, State::Paused);
        } else if (movedBy == 0 && m_anchored && predicted(end) - player > tolerance) {
            // The players hold and the engine has not said so yet: a pause. (A cycle or two
            // without input pulled is the stretcher's way, or a render skipped.)
            stopRunning(sink, State::Paused);
        }
    }
    if ((m_state == State::Paused || m_state == State::Halted) &&
        (song.session != m_runSession || song.status == SongSnapshot::Status::Stopped)) {
        m_state = State::Idle;
    }
    // Back in the graph after a halt with the same session: it may go on from here.
    if (m_state == State::Halted && gap) m_state = State::Paused;

    // Follow the players: keep the line through them, continuous across a speed change.
    if (m_anchored && rate != m_rate) {
        const double at = predicted(cycle.firstFrame);
        m_anchorFrame = cycle.firstFrame;
        m_anchorPlayer = at;
    }
    m_rate = rate;
    if (movedBy > 0 && (!m_anchored || std::abs(predicted(end) - player) > tolerance)) {
        anchor(end, player);
    }

    if (movedBy > 0 && song.playing()) {
        if (m_state == State::Idle && song.hasStart && song.session != m_runSession &&
            song.framesPerBeat > 0.0) {
            beginSession(cycle, song, cycle.playerTime - movedBy);
        } else if (m_state == State::Paused) {
            const auto resumed =
                static_cast<std::int64_t>(std::llround(static_cast<double>(movedBy) / m_rate));
            const auto offset = static_cast<std::uint32_t>(
                std::clamp<std::int64_t>(cycle.frames - resumed, 0, cycle.frames - 1));
            // The players went on from where they held, at that frame.
            anchor(cycle.firstFrame + offset, static_cast<double>(cycle.playerTime - movedBy));
            const std::uint8_t resume = midi::kContinue;
            send(sink, offset, &resume, 1);
            m_state = State::Running;
            const double beat = song.beatAt(predicted(cycle.firstFrame + offset)) + m_countInBeats;
            sink.rolling(songFrameAt(beat, song));
        }
    }
    if ((m_state == State::Starting || m_state == State::Running) && m_anchored) {
        emitTicks(cycle, song, sink);
        endSong(cycle, song, sink);
    }
    updatePosition(cycle, song, sink);
    m_cycles.fetch_add(1, std::memory_order_release);
}

}  // namespace korvane
