#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/midi/TapTempo.h"

namespace korvane::test {
namespace {

struct TapCase {
    const char* name;
    std::vector<double> taps;       // seconds
    std::optional<double> bpm;      // after the last tap
    std::optional<double> speedAt;  // the speed factor for a 120 BPM style
};

class TapTempoCases : public ::testing::TestWithParam<TapCase> {};

TEST_P(TapTempoCases, GiveTheTempoOfTheirSpacing) {
    const TapCase& c = GetParam();
    TapTempo taps;
    std::optional<double> bpm;
    for (const double at : c.taps) bpm = taps.tap(at);
    ASSERT_EQ(bpm.has_value(), c.bpm.has_value());
    if (!c.bpm) return;
    EXPECT_NEAR(*bpm, *c.bpm, 1e-9);
    EXPECT_NEAR(TapTempo::speedFor(*bpm, 120.0), *c.speedAt, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TapTempoCases,
    ::testing::Values(
        TapCase{"threeTapsAreNotEnough", {0.0, 0.5, 1.0}, std::nullopt, std::nullopt},
        TapCase{"fourEvenTaps", {0.0, 0.5, 1.0, 1.5}, 120.0, 1.0},
        TapCase{"fasterTaps", {10.0, 10.4, 10.8, 11.2, 11.6}, 150.0, 1.25},
        TapCase{"unevenTapsAverage", {0.0, 0.45, 1.05, 1.5}, 120.0, 1.0},
        // 2.5 s after the last: the first three are forgotten and three taps do not count.
        TapCase{"aLongGapStartsAgain", {0.0, 0.5, 1.0, 3.5, 4.0, 4.5}, std::nullopt, std::nullopt},
        TapCase{"aGapOfTwoSecondsStillCounts", {0.0, 2.0, 4.0, 6.0}, 30.0, 0.5},
        TapCase{"afterAGapFourMoreCount", {0.0, 0.5, 1.0, 3.5, 4.0, 4.5, 5.0}, 120.0, 1.0},
        TapCase{"slowerThanTheRangeIsHeldAtHalf", {0.0, 1.5, 3.0, 4.5}, 40.0, 0.5},
        TapCase{"fasterThanTheRangeIsHeldAtOneAndAHalf", {0.0, 0.2, 0.4, 0.6}, 300.0, 1.5},
        TapCase{"wholeBeatsPerMinute", {0.0, 0.6, 1.2, 1.8}, 100.0, 100.0 / 120.0},
        TapCase{"roundedToAWholeTempo", {0.0, 0.49, 0.98, 1.47}, 60.0 / 0.49, 122.0 / 120.0},
        // Only the latest eight taps count: the player moved from 120 to 150.
        TapCase{"theLatestEightTapsCount",
                {0.0, 0.5, 1.0, 1.5, 2.0, 2.4, 2.8, 3.2, 3.6, 4.0, 4.4, 4.8, 5.2},
                150.0,
                1.25},
        TapCase{
            "aClockGoingBackStartsAgain", {5.0, 5.5, 6.0, 1.0, 1.5}, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TapTempo, AStyleWithoutATempoPlaysAtItsOwnSpeed) {
    EXPECT_EQ(TapTempo::speedFor(120.0, 0.0), 1.0);
    // The tempo control's range for 75 BPM is 38 to 113 (halves rounded away from zero).
    EXPECT_NEAR(TapTempo::speedFor(20.0, 75.0), 38.0 / 75.0, 1e-12);
    EXPECT_NEAR(TapTempo::speedFor(500.0, 75.0), 113.0 / 75.0, 1e-12);
}

}  // namespace
}  // namespace korvane::test
