/*
 * Tests TempoRounding's two conversions between a style tempo and a speed ratio. wholeBpm
 * multiplies the style tempo by the speed and shows the nearest whole tempo; a zero tempo, zero
 * speed or NaN speed gives 0. A sweep checks that every whole tempo between half and one and a
 * half times each style tempo from 40 to 240 reads back as itself, from a double and from a float.
 * speedToStore replaces a speed that lands on a whole tempo, even one narrowed to float, with the
 * exact double quotient, and keeps other speeds as given.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/TempoRounding.h"

namespace korvane {
namespace {

struct TempoCase {
    const char* name;
    std::uint64_t styleBpm;
    double speed;
    std::int64_t shown;
};

class TempoRoundingTest : public ::testing::TestWithParam<TempoCase> {};

// Rounding example: 100 × 1.125 = 112.5 shows 113, while 100 × 1.1249 = 112.49 shows 112.
TEST_P(TempoRoundingTest, ShowsTheNearestWholeTempo) {
    EXPECT_EQ(TempoRounding::wholeBpm(GetParam().styleBpm, GetParam().speed), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Tempi, TempoRoundingTest,
    ::testing::Values(
        // 100 BPM tapped on a 120 BPM style, kept as a 32-bit float: a hair below 100.
        TempoCase{"TappedTempoKeptAsFloat", 120, static_cast<double>(100.0f / 120.0f), 100},
        TempoCase{"TappedTempoKeptAsDouble", 120, 100.0 / 120.0, 100},
        TempoCase{"RecordedTempo", 90, 1.0, 90},
        TempoCase{"HandWrittenSpeed", 120, static_cast<double>(0.85f), 102},
        TempoCase{"HalfRoundsUp", 100, 1.125, 113},
        TempoCase{"JustBelowHalfRoundsDown", 100, 1.1249, 112}, TempoCase{"NoTempo", 0, 1.0, 0},
        TempoCase{"NoSpeed", 120, 0.0, 0},
        TempoCase{"NotANumber", 120, std::numeric_limits<double>::quiet_NaN(), 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Every whole tempo the tempo control can set reads back as itself, from a double or a float.
TEST(TempoRoundingRangeTest, EveryWholeTempoReadsBackAsItself) {
    // The tempo bounds are rounded themselves, e.g. style 45 gives lround(22.5) = 23 up to
    // lround(67.5) = 68; ASSERT_EQ stops at the first tempo that fails.
    for (std::uint64_t style = 40; style <= 240; ++style) {
        const auto slowest = static_cast<std::int64_t>(std::lround(0.5 * style));
        const auto fastest = static_cast<std::int64_t>(std::lround(1.5 * style));
        for (std::int64_t tempo = slowest; tempo <= fastest; ++tempo) {
            const double speed = static_cast<double>(tempo) / static_cast<double>(style);
            ASSERT_EQ(TempoRounding::wholeBpm(style, speed), tempo) << style << " " << tempo;
            // Narrowing to float moves the speed off the exact quotient, so this checks that the
            // rounding absorbs float error as well.
            ASSERT_EQ(TempoRounding::wholeBpm(style, static_cast<float>(speed)), tempo)
                << style << " " << tempo;
        }
    }
}

struct StoreCase {
    const char* name;
    std::uint64_t styleBpm;
    double speed;
    double stored;
};

class SpeedToStoreTest : public ::testing::TestWithParam<StoreCase> {};

// EXPECT_EQ compares the doubles exactly, so a snapped speed must equal the double quotient bit
// for bit: 600 × 0.85f is taken as 510 and stored as 510/600.
TEST_P(SpeedToStoreTest, StoresAWholeTempoExactly) {
    EXPECT_EQ(TempoRounding::speedToStore(GetParam().styleBpm, GetParam().speed),
              GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, SpeedToStoreTest,
    ::testing::Values(StoreCase{"FloatOfAWholeTempo", 120, static_cast<double>(100.0f / 120.0f),
                                100.0 / 120.0},
                      StoreCase{"WholeTempoAsIs", 120, 100.0 / 120.0, 100.0 / 120.0},
                      StoreCase{"HandWrittenFloat", 600, static_cast<double>(0.85f), 0.85},
                      // A tempo between whole ones is the musician's own: kept.
                      StoreCase{"BetweenWholeTempi", 120, 0.8333, 0.8333},
                      StoreCase{"NoStyleTempo", 0, 0.85, 0.85}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane
