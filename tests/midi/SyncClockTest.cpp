// The clock's arithmetic on a simulated audio thread: a players' timeline that starts, pauses,
// jumps and wraps, cycles of several sizes, and the stretcher's uneven pulls of input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/midi/MidiMessages.h"
#include "platform/midi/SyncClock.h"

namespace korvane::test {
namespace {

struct Message {
    std::int64_t frame = 0;
    std::vector<std::uint8_t> bytes;
};

class RecordingSink final : public SyncClock::Sink {
  public:
    std::int64_t cycleStart = 0;
    std::vector<Message> messages;
    std::vector<std::int64_t> rolls;
    int halts = 0;

    void midi(std::uint32_t offset, const std::uint8_t* bytes, std::size_t size) noexcept override {
        messages.push_back({cycleStart + offset, std::vector<std::uint8_t>(bytes, bytes + size)});
    }
    void rolling(std::int64_t songFrame) noexcept override { rolls.push_back(songFrame); }
    void halted() noexcept override { ++halts; }

    std::vector<std::int64_t> ticks() const {
        std::vector<std::int64_t> frames;
        for (const Message& m : messages) {
            if (m.bytes == std::vector<std::uint8_t>{midi::kClock}) frames.push_back(m.frame);
        }
        return frames;
    }
    std::vector<std::uint8_t> statusBytes() const {
        std::vector<std::uint8_t> out;
        for (const Message& m : messages) {
            if (m.bytes[0] != midi::kClock) out.push_back(m.bytes[0]);
        }
        return out;
    }
};

// Two-bar blocks of 4/4 at 120 BPM (22 050 frames a beat), queued back to back from player
// time 0; the players' timeline moves `speed` content frames per output frame once started,
// pulled in `pull`-frame chunks as the stretcher would (1: smoothly).
struct Simulation {
    static constexpr double kFramesPerBeat = 22050.0;
    static constexpr std::int64_t kBlockFrames = 8 * 22050;

    SyncClock clock;
    SongSnapshot song;
    RecordingSink sink;
    std::uint32_t period = 256;
    double deviceRate = 44100.0;
    std::int64_t frame = 0;
    bool moving = false;
    std::int64_t startsAt = -1;  // frame where the players start moving
    double exactPlayer = 0.0;
    std::int64_t player = 0;
    std::int64_t pull = 1;

    Simulation() {
        song.session = 1;
        song.status = SongSnapshot::Status::Playing;
        song.hasStart = true;
        song.framesPerBeat = kFramesPerBeat;
        song.styleBpm = 120.0;
        song.meter = SyncMeter::forSignature(0, 4);
        song.segmentCount = 3;
        for (int i = 0; i < 3; ++i) {
            song.segments[static_cast<std::size_t>(i)] =
                SongSegment{i * kBlockFrames, kBlockFrames, i * kBlockFrames};
        }
    }

    void runFrames(std::int64_t frames) {
        const std::int64_t until = frame + frames;
        while (frame < until) {
            const std::int64_t end = frame + period;
            const double perFrame = song.speed * SyncClock::kContentRate / deviceRate;
            if (startsAt >= 0 && startsAt < end) {
                moving = true;
                exactPlayer += static_cast<double>(end - std::max(startsAt, frame)) * perFrame;
                startsAt = -1;
            } else if (moving) {
                exactPlayer += static_cast<double>(period) * perFrame;
            }
            // Input is pulled ahead in whole chunks, never behind what has played.
            while (player < static_cast<std::int64_t>(exactPlayer)) player += pull;
            sink.cycleStart = frame;
            clock.process(SyncClock::Cycle{frame, period, deviceRate, player}, song, sink);
            frame = end;
        }
    }
    void rewindPlayers() {
        exactPlayer = 0.0;
        player = 0;
        moving = false;
    }
};

std::int64_t spread(const std::vector<std::int64_t>& frames) {
    std::int64_t smallest = INT64_MAX;
    std::int64_t largest = 0;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        smallest = std::min(smallest, frames[i] - frames[i - 1]);
        largest = std::max(largest, frames[i] - frames[i - 1]);
    }
    return largest - smallest;
}

struct SpacingCase {
    const char* name;
    double speed;
    std::uint32_t period;
    std::int64_t pull;
    double deviceRate;
    double spacing;  // frames between ticks
};

class SyncClockSpacing : public ::testing::TestWithParam<SpacingCase> {};

TEST_P(SyncClockSpacing, TicksAreEvenToTheFrameFromStartOn) {
    const SpacingCase& c = GetParam();
    Simulation sim;
    sim.song.speed = c.speed;
    sim.period = c.period;
    sim.pull = c.pull;
    sim.deviceRate = c.deviceRate;
    sim.startsAt = 1000;
    sim.runFrames(static_cast<std::int64_t>(c.deviceRate * 20));
    const auto ticks = sim.sink.ticks();
    ASSERT_GT(ticks.size(), 100u);
    EXPECT_EQ(sim.sink.statusBytes().front(), midi::kStart);
    EXPECT_LE(spread(ticks), 1);
    const double mean =
        static_cast<double>(ticks.back() - ticks.front()) / static_cast<double>(ticks.size() - 1);
    EXPECT_NEAR(mean, c.spacing, 0.01);
    EXPECT_EQ(sim.clock.reanchors(), 0u);
    // Start and the first tick at the moment the players start (the chunked pulls blur it).
    EXPECT_NEAR(static_cast<double>(ticks.front()), 1000.0,
                static_cast<double>(c.pull) / c.speed + 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SyncClockSpacing,
    ::testing::Values(SpacingCase{"normalSpeed", 1.0, 256, 1, 44100.0, 918.75},
                      SpacingCase{"faster", 1.25, 256, 1, 44100.0, 735.0},
                      SpacingCase{"fasterStretcherPulls", 1.25, 512, 1024, 44100.0, 735.0},
                      SpacingCase{"slowerOddPeriod", 0.8, 1000, 700, 44100.0, 1148.4375},
                      SpacingCase{"server48k", 1.25, 128, 333, 48000.0, 800.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SyncClock, PauseSendsStopAndResumeContinuesOnTheSameGrid) {
    Simulation sim;
    sim.startsAt = 0;
    sim.runFrames(44100);
    const auto before = sim.sink.ticks();
    // Pause: the players hold, the engine reports it.
    sim.song.status = SongSnapshot::Status::Paused;
    sim.moving = false;
    const std::int64_t pausedAt = sim.frame;  // also the player time: speed 1 from frame 0
    sim.runFrames(10000);
    EXPECT_EQ(sim.sink.statusBytes(), (std::vector<std::uint8_t>{midi::kStart, midi::kStop}));
    EXPECT_EQ(sim.sink.ticks().size(), before.size());
    // Resume at a frame in the middle of a cycle.
    sim.song.status = SongSnapshot::Status::Playing;
    sim.startsAt = sim.frame + 100;
    const std::int64_t resumedAt = sim.startsAt;
    sim.runFrames(44100);
    EXPECT_EQ(sim.sink.statusBytes(),
              (std::vector<std::uint8_t>{midi::kStart, midi::kStop, midi::kContinue}));
    const auto after = sim.sink.ticks();
    ASSERT_GT(after.size(), before.size());
    // The first tick after the resume is as far into the music as it was still to go.
    const double next = static_cast<double>(before.size()) * 918.75;
    EXPECT_NEAR(static_cast<double>(after[before.size()]),
                static_cast<double>(resumedAt) + next - static_cast<double>(pausedAt), 1.0);
    EXPECT_EQ(sim.sink.halts, 1);
    EXPECT_EQ(sim.sink.rolls.size(), 2u);
}

TEST(SyncClock, AJumpSendsStopThenSongPositionAndContinue) {
    Simulation sim;
    sim.startsAt = 0;
    sim.runFrames(44100);
    // The engine stops and starts again at the second block: a new session whose first block
    // is the track's beat 8, from player time 0 again.
    sim.rewindPlayers();
    sim.song.session = 2;
    sim.song.segments[0] = SongSegment{0, Simulation::kBlockFrames, Simulation::kBlockFrames};
    sim.song.segments[1] = SongSegment{Simulation::kBlockFrames, Simulation::kBlockFrames,
                                       2 * Simulation::kBlockFrames};
    sim.song.segmentCount = 2;
    sim.song.musicStartPlayerFrame = 0;
    sim.startsAt = sim.frame + 4410;
    sim.runFrames(44100);
    const auto& m = sim.sink.messages;
    std::vector<std::vector<std::uint8_t>> status;
    for (const Message& message : m) {
        if (message.bytes[0] != midi::kClock) status.push_back(message.bytes);
    }
    // Beat 8 is sixteenth 32: 0x20, 0x00.
    ASSERT_EQ(status.size(), 4u);
    EXPECT_EQ(status[0], std::vector<std::uint8_t>{midi::kStart});
    EXPECT_EQ(status[1], std::vector<std::uint8_t>{midi::kStop});
    EXPECT_EQ(status[2], (std::vector<std::uint8_t>{midi::kSongPosition, 0x20, 0x00}));
    EXPECT_EQ(status[3], std::vector<std::uint8_t>{midi::kContinue});
}

TEST(SyncClock, TheCountInIsClockedOnlyWhenAsked) {
    for (const bool countsIn : {false, true}) {
        SCOPED_TRACE(countsIn ? "clocked count-in" : "count-in not clocked");
        Simulation sim;
        sim.clock.setCountsIn(countsIn);
        // One bar of count-in from player time 0, the track's first block after it.
        const std::int64_t bar = 4 * 22050;
        for (int i = 0; i < 3; ++i) {
            sim.song.segments[static_cast<std::size_t>(i)].playerStart += bar;
        }
        sim.song.musicStartPlayerFrame = bar;
        sim.song.countInFrames = bar;
        sim.startsAt = 0;
        sim.runFrames(3 * bar);
        auto ticks = sim.sink.ticks();
        ticks.erase(std::remove_if(ticks.begin(), ticks.end(),
                                   [&](std::int64_t f) { return f >= 3 * bar; }),
                    ticks.end());
        ASSERT_FALSE(ticks.empty());
        EXPECT_EQ(sim.sink.statusBytes().front(), midi::kStart);
        EXPECT_EQ(ticks.front(), countsIn ? 0 : bar);
        // A clocked count-in is the song's first bar: the position reads bar 2 at the music.
        EXPECT_EQ(ticks.size(), countsIn ? 3u * 96u : 2u * 96u);
    }
}

TEST(SyncClock, ASpeedChangeKeepsThePhaseAndTheLoopWrapMovesTheTransport) {
    Simulation sim;
    // The second block wraps back to the top of the track (a two-bar loop).
    sim.song.segments[1].frameStart = 0;
    sim.song.segments[2].frameStart = 0;
    sim.startsAt = 0;
    sim.runFrames(4 * 22050);  // one bar
    sim.song.speed = 1.25;
    sim.runFrames(44100 * 6);
    const auto ticks = sim.sink.ticks();
    // Before the change ticks are 918 or 919 apart; after it exactly 735; none in between
    // further apart than the slower one.
    std::int64_t largest = 0;
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        largest = std::max(largest, ticks[i] - ticks[i - 1]);
    }
    EXPECT_LE(largest, 919);
    EXPECT_EQ(ticks.back() - ticks[ticks.size() - 2], 735);
    // Start, then one relocation per loop wrap, to where the next cycle begins: a few frames
    // into the top of the loop.
    EXPECT_GE(sim.sink.rolls.size(), 2u);
    EXPECT_LT(sim.sink.rolls[1], static_cast<std::int64_t>(sim.period));
    EXPECT_EQ(sim.clock.reanchors(), 0u);
    const SyncClock::Position position = sim.clock.nextPosition();
    EXPECT_TRUE(position.rolling);
    EXPECT_DOUBLE_EQ(position.bpm, 150.0);
    EXPECT_LT(position.beat, 8.0);
}

TEST(SyncClock, AHaltStopsAtOnceAndALateStartJoinsOnASixteenth) {
    Simulation sim;
    sim.startsAt = 0;
    sim.runFrames(44100);
    sim.clock.requestHalt();
    sim.runFrames(256);
    EXPECT_EQ(sim.sink.statusBytes(), (std::vector<std::uint8_t>{midi::kStart, midi::kStop}));

    // A session told to the clock only after its music began.
    Simulation late;
    late.song.hasStart = false;
    late.startsAt = 0;
    late.runFrames(10000);
    late.song.hasStart = true;
    late.runFrames(20000);
    ASSERT_FALSE(late.sink.messages.empty());
    const Message& first = late.sink.messages.front();
    ASSERT_EQ(first.bytes.size(), 3u);
    EXPECT_EQ(first.bytes[0], midi::kSongPosition);
    // The join is at the first sixteenth after frame 10 000: beat 0.5, sixteenth 2.
    EXPECT_EQ(first.bytes[1], 2);
    EXPECT_EQ(late.sink.ticks().front(), 11025);
}

TEST(SyncClock, AnEndingSongStopsOnItsLastBeatAndItsRingOutAddsNoTicks) {
    struct Case {
        const char* name;
        double speed;
        std::int64_t pull;
    };
    for (const Case& c : {Case{"normalSpeed", 1.0, 1}, Case{"fasterStretcherPulls", 1.25, 1024},
                          Case{"slower", 0.8, 700}}) {
        SCOPED_TRACE(c.name);
        Simulation sim;
        sim.song.speed = c.speed;
        sim.pull = c.pull;
        sim.song.ends = true;
        sim.song.endFrame = 3 * Simulation::kBlockFrames;
        sim.startsAt = 1000;
        // The players go on a whole bar past the last beat: the ending rings out.
        const double songFrames = 3.0 * Simulation::kBlockFrames / c.speed;
        sim.runFrames(static_cast<std::int64_t>(songFrames + 4 * 22050 / c.speed) + 1000);
        EXPECT_EQ(sim.sink.ticks().size(), 3u * 8u * 24u);
        EXPECT_EQ(sim.sink.statusBytes(), (std::vector<std::uint8_t>{midi::kStart, midi::kStop}));
        const Message& stop = sim.sink.messages.back();
        EXPECT_EQ(stop.bytes, std::vector<std::uint8_t>{midi::kStop});
        EXPECT_NEAR(static_cast<double>(stop.frame), 1000.0 + songFrames,
                    static_cast<double>(c.pull) / c.speed + 1.0);
        EXPECT_EQ(sim.sink.halts, 1);
        EXPECT_FALSE(sim.clock.nextPosition().rolling);
    }
}

TEST(SyncMeter, ClockCountsQuarterNotesInEverySignature) {
    struct Case {
        int code;
        int beatsPerBar;
        int ticks;
        int jackBeats;
        int beatType;
    };
    for (const Case& c : {Case{0, 4, 24, 1, 4}, Case{1, 6, 12, 1, 8}, Case{2, 3, 24, 1, 4},
                          Case{3, 4, 36, 3, 8}, Case{4, 5, 24, 1, 4}, Case{6, 7, 24, 1, 4}}) {
        SCOPED_TRACE(c.code);
        const SyncMeter meter = SyncMeter::forSignature(c.code, c.beatsPerBar);
        EXPECT_EQ(meter.midiTicksPerBeat, c.ticks);
        EXPECT_EQ(meter.jackBeatsPerBeat, c.jackBeats);
        EXPECT_EQ(meter.beatType, c.beatType);
        // Every bar is a whole number of sixteenths, so a Song Position can name its start.
        EXPECT_EQ(meter.midiTicksPerBeat * c.beatsPerBar % SyncMeter::kTicksPerSixteenth, 0);
    }
}

}  // namespace
}  // namespace korvane::test
