// Where playback starts, turns and ends under the loop markers, on a row of blocks in 4/4.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/LoopMarkerPlan.h"

namespace korvane {
namespace {

using Move = LoopMarkerPlan::Move;
// At 100 frames a beat, a block's frameStart is its beat offset times 100: block 2 of kFourBlocks
// starts at beat 16, frame 1600.
constexpr std::int64_t kFramesPerBeat = 100;

// Expected values of a LoopMarkerPlan::Block, compared field by field by same; trimmedEndBeats is
// how many beats are cut from the block's end.
struct Played {
    std::size_t index;
    std::int64_t startBeat;
    std::int64_t trimmedEndBeats;
    std::int64_t frameStart;
};

bool same(const std::optional<LoopMarkerPlan::Block>& block, const std::optional<Played>& want) {
    // Two absent values match, and one absent against one present never does, so a case expecting
    // nullopt fails on any block returned.
    if (!block || !want) return !block && !want;
    return block->index == want->index && block->startBeat == want->startBeat &&
           block->trimmedEndBeats == want->trimmedEndBeats && block->frameStart == want->frameStart;
}

struct EndsCase {
    std::string name;
    std::vector<std::int64_t> beats;
    std::int64_t startBar;
    std::int64_t endBar;
    std::optional<Played> first;
    std::optional<Played> last;
};

// GoogleTest prints a failing parameter through this, so a failure shows the case name.
void PrintTo(const EndsCase& c, std::ostream* os) { *os << c.name; }

class LoopMarkerEnds : public ::testing::TestWithParam<EndsCase> {};

TEST_P(LoopMarkerEnds, FirstAndLastBlockFollowTheMarkers) {
    const EndsCase& c = GetParam();
    // Bars hold 4 beats and count from 0, and -1 leaves a marker unset: start bar 3 is beat 12,
    // which lies 4 beats into block 1 (beats 8 to 16), hence startBeat 4 and frame 1200.
    const LoopMarkerPlan plan(c.beats, 4, kFramesPerBeat, c.startBar, c.endBar);
    EXPECT_TRUE(same(plan.first(), c.first));
    EXPECT_TRUE(same(plan.last(), c.last));
}

const std::vector<std::int64_t> kFourBlocks = {8, 8, 8, 8};  // two bars each

// In oneBarLoop, blocks of 16 and 8 beats with bars 1 to 2 play beats 4 to 8, so block 0 starts 4
// beats in at frame 400 and drops its last 8 beats; endInsideABlock stops at beat 20, cutting 4 of
// block 2's beats; start bar 8 is beat 32, the track's end, so there is no first block, and the
// largest bar numbers must give that same answer rather than wrapping round.
INSTANTIATE_TEST_SUITE_P(
    Markers, LoopMarkerEnds,
    ::testing::Values(
        EndsCase{"noMarkers", kFourBlocks, -1, -1, Played{0, 0, 0, 0}, Played{3, 0, 0, 2400}},
        EndsCase{"startOnABlockLine", kFourBlocks, 2, -1, Played{1, 0, 0, 800},
                 Played{3, 0, 0, 2400}},
        // Bar 3 is the second half of block 1; a one-bar loop plays only that bar of it.
        EndsCase{"startInsideABlock", kFourBlocks, 3, -1, Played{1, 4, 0, 1200},
                 Played{3, 0, 0, 2400}},
        EndsCase{"oneBarLoop", {16, 8}, 1, 2, Played{0, 4, 8, 400}, Played{0, 0, 8, 0}},
        EndsCase{"endInsideABlock", kFourBlocks, -1, 5, Played{0, 0, 0, 0}, Played{2, 0, 4, 1600}},
        EndsCase{"endPastTheTrack", kFourBlocks, -1, 99, Played{0, 0, 0, 0}, Played{3, 0, 0, 2400}},
        EndsCase{"startPastTheTrack", kFourBlocks, 8, -1, std::nullopt, Played{3, 0, 0, 2400}},
        EndsCase{"absurdBarsSaturate", kFourBlocks, std::numeric_limits<std::int64_t>::max(),
                 std::numeric_limits<std::int64_t>::max(), std::nullopt, Played{3, 0, 0, 2400}},
        EndsCase{"emptyTrack", {}, 1, 2, std::nullopt, std::nullopt}),
    [](const auto& info) { return info.param.name; });

struct MoveCase {
    std::string name;
    std::int64_t startBar;
    std::int64_t endBar;
    std::optional<std::size_t> newest;
    Move move;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class LoopMarkerMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(LoopMarkerMoves, WhatFollowsTheNewestBlock) {
    const MoveCase& c = GetParam();
    const LoopMarkerPlan plan(kFourBlocks, 4, kFramesPerBeat, c.startBar, c.endBar);
    EXPECT_EQ(plan.after(c.newest), c.move);
}

// A loop from bar 2 to 4 covers only block 1 (beats 8 to 16), so after it the plan wraps; a start
// at bar 5 (beat 20) falls in block 2, so after block 0 it jumps there, skipping block 1; an end
// at bar 6 (beat 24) makes block 2 the loop's last.
INSTANTIATE_TEST_SUITE_P(
    Markers, LoopMarkerMoves,
    ::testing::Values(MoveCase{"inOrder", -1, -1, 0, Move::Next},
                      MoveCase{"toTheLastBlock", -1, -1, 2, Move::Last},
                      MoveCase{"endOfTheTrackStops", -1, -1, 3, Move::End},
                      MoveCase{"nothingQueuedNoLoopStops", -1, -1, std::nullopt, Move::End},
                      MoveCase{"nothingQueuedWithALoopStartsIt", 2, 4, std::nullopt, Move::Wrap},
                      MoveCase{"pastTheLoopEndGoesBack", 2, 4, 1, Move::Wrap},
                      MoveCase{"endOfTheTrackWithALoopGoesBack", -1, 8, 3, Move::Wrap},
                      MoveCase{"beforeTheLoopJumpsToItsStart", 5, -1, 0, Move::First},
                      MoveCase{"insideTheLoop", 2, 8, 1, Move::Next},
                      MoveCase{"intoTheLoopsLastBlock", 2, 6, 1, Move::Last}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace korvane
