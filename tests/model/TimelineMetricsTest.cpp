// Geometry of the timeline: bar labels, tap zones, drag steps, scrubbing, clock text and widths.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "model/TimelineMetrics.h"

namespace korvane {
namespace {

// With a style beat count of 8 a bar has 4 beats and with 6 it has 3, so 12 beats at 4 a bar are
// bars 0 to 2 and 7 beats at 3 a bar also end on bar 2. The label count never drops below 100,
// even for three bars or an empty track.
TEST(TimelineMetricsTest, BarLabelCount) {
    struct Case {
        const char* name;
        bool tablet;
        std::uint32_t styleBeats;
        bool zoomed;
        std::uint64_t beats;
        double contentWidth;
        int labels;
        int lastBar;
    };
    const Case cases[] = {
        {"3 bars still get 100", true, 8, false, 12, 1024.0, 100, 2},
        {"360 bars of 4/4", true, 8, false, 1440, 86880.0, 367, 359},
        {"wide strip zoomed wants more", true, 8, true, 400, 30000.0, 202, 99},
        {"no style counts 6 beats a bar", false, 0, false, 13, 568.0, 100, 2},
        {"3/4 bars of 3 beats", true, 6, false, 7, 1024.0, 100, 2},
        {"empty track has bar 1", true, 8, false, 0, 1024.0, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimelineMetrics metrics(c.tablet);
        // A phone with style beat count 0 uses 6 beats a bar, so its 13 beats give bars 0, 1 and
        // 2.
        metrics.setStyleBeatCount(c.styleBeats);
        metrics.setZoomed(c.zoomed);
        const int count = metrics.barLabelCount(c.beats, c.contentWidth, 1024.0);
        EXPECT_EQ(count, c.labels);
        // lastBarIndex is given the count barLabelCount just returned, as a caller would pass it.
        // For example, 1440 beats at 4 a bar are 360 bars, so the last index is 359.
        EXPECT_EQ(metrics.lastBarIndex(c.beats, count), c.lastBar);
    }
}

// On a tablet the left zone ends before 24 points: 23 is Left and 24 is Body. On a phone, 20
// points from the right edge is Right only on the last block, which is 12 points wider than the
// others.
TEST(TimelineMetricsTest, TapZones) {
    struct Case {
        const char* name;
        bool tablet;
        double x;
        double width;
        bool last;
        BlockZone zone;
    };
    // A phone block of 8 beats is 240 points wide, the last one 252.
    const Case cases[] = {
        {"phone 5 from the left", false, 5.0, 240.0, false, BlockZone::Left},
        {"phone last block 20 from the right", false, 232.0, 252.0, true, BlockZone::Right},
        {"phone other block 20 from the right", false, 220.0, 240.0, false, BlockZone::Body},
        {"tablet 23 from the left", true, 23.0, 480.0, false, BlockZone::Left},
        {"tablet 24 from the left", true, 24.0, 480.0, false, BlockZone::Body},
        {"tablet 10 from the right", true, 470.0, 480.0, false, BlockZone::Right},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TimelineMetrics(c.tablet).zoneAt(c.x, c.width, c.last), c.zone);
    }
}

// An unzoomed tablet beat is 60 points, so a move of 59 gives no step and 61 gives one, signed by
// direction. Zoomed, a beat is 75 points, so 70 still gives 0 and 76 gives 1.
TEST(TimelineMetricsTest, DragSteps) {
    struct Case {
        const char* name;
        bool zoomed;
        double from;
        double to;
        int step;
    };
    const Case cases[] = {
        {"less than a beat right", false, 100.0, 159.0, 0},
        {"less than a beat left", false, 100.0, 41.0, 0},
        {"past a beat right", false, 100.0, 161.0, 1},
        {"past a beat left", false, 100.0, 39.0, -1},
        {"zoomed beat is 75", true, 100.0, 170.0, 0},
        {"zoomed past 75", true, 100.0, 176.0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimelineMetrics metrics(true);
        metrics.setZoomed(c.zoomed);
        EXPECT_EQ(metrics.dragStep(c.from, c.to), c.step);
    }
}

// On a 1024-point tablet the scrub area runs from 364 (fraction 0) to 984 (fraction 1), which is
// 620 points. Past the right end the fraction is not clamped: 1024 gives 660/620. At 340, 24
// points left of the area, it is held at 0, but 300 gives -1. On phones, 0.5 lies half of 413 or
// 325 points left of the screen's right edge.
TEST(TimelineMetricsTest, ScrubFraction) {
    struct Case {
        const char* name;
        bool tablet;
        double screen;
        double x;
        double fraction;
    };
    const Case cases[] = {
        {"tablet left end", true, 1024.0, 364.0, 0.0},
        {"tablet right end", true, 1024.0, 984.0, 1.0},
        {"tablet inside the margin", true, 1024.0, 340.0, 0.0},
        {"tablet far right goes past 1", true, 1024.0, 1024.0, 660.0 / 620.0},
        {"tablet left of the area", true, 1024.0, 300.0, -1.0},
        {"wide phone middle", false, 568.0, 568.0 - 413.0 / 2, 0.5},
        {"small phone middle", false, 480.0, 480.0 - 325.0 / 2, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(TimelineMetrics(c.tablet).scrubFraction(c.x, c.screen, c.screen),
                         c.fraction);
    }
}

// The text is minutes, seconds and hundredths. 10 beats × 0.5 s = 5 s gives "00:05:00"; double
// speed halves that to 2.5 s, "00:02:50". 4000 s stays 66 minutes rather than rolling over into
// hours.
TEST(TimelineMetricsTest, ElapsedTime) {
    struct Case {
        const char* name;
        double beats;
        double secondsPerBeat;
        double speed;
        const char* text;
    };
    const Case cases[] = {
        {"10 beats at half a second", 10.0, 0.5, 1.0, "00:05:00"},
        {"at double speed", 10.0, 0.5, 2.0, "00:02:50"},
        {"minutes not wrapped", 8000.0, 0.5, 1.0, "66:40:00"},
        {"zero", 0.0, 0.5, 1.0, "00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TimelineMetrics::elapsedTime(c.beats, c.secondsPerBeat, c.speed), c.text);
    }
}

// Unzoomed, a tablet beat is 60 points and the last block is 24 points wider, so {8, 4, 2} gives
// edges 0, 480, 720 and 720 + 120 + 24 = 864. Zoomed, a beat is 75 points: 600, then 600 + 300 +
// 24 = 924, and the play head at 10 beats is at 750.
TEST(TimelineMetricsTest, BlockWidths) {
    TimelineMetrics metrics(true);
    EXPECT_EQ(metrics.blockEdges({8, 4, 2}), (std::vector<double>{0, 480, 720, 864}));
    metrics.setZoomed(true);
    EXPECT_EQ(metrics.blockEdges({8, 4}), (std::vector<double>{0, 600, 924}));
    EXPECT_DOUBLE_EQ(metrics.playHeadX(10.0), 750.0);
    // For this track width of 924 on a 1024-point screen, the content width adds 480 points after
    // the blocks.
    EXPECT_DOUBLE_EQ(metrics.contentWidth(924.0, 1024.0), 924.0 + 480.0);
    EXPECT_DOUBLE_EQ(metrics.editZoom(6), 1.0);
    EXPECT_DOUBLE_EQ(TimelineMetrics(false).editZoom(2), 1.3);
}

}  // namespace
}  // namespace korvane
