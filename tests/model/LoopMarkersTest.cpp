// The loop-marker rules of the ruler: taps on bar labels, markers read from the engine, length
// changes and removing the limits.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "model/LoopMarkers.h"

namespace korvane {
namespace {

using Texts = std::vector<std::string>;

std::string pair(std::int64_t start, std::int64_t end) {
    return std::to_string(start) + "," + std::to_string(end);
}

// Loop taps: a script of l<i> / r<i> taps on bar labels of a track whose last bar is 5
// (T = 4), starting from the whole track; each step shows the markers and what the service got.
TEST(LoopMarkersTest, LoopTaps) {
    struct Case {
        const char* name;
        std::string taps;
        std::string markers;
        Texts service;
    };
    const Case cases[] = {
        {"end at the last bar tapped again clears it, then sets it",
         "r4 r4",
         "0..4",
         {"0,-1", "0,5"}},
        {"end on another bar", "r2", "0..2", {"0,3"}},
        {"end beyond the track is the last bar", "r2 r9", "0..4", {"0,3", "0,5"}},
        {"end tapped again moves it to the last bar", "r2 r2", "0..4", {"0,3", "0,5"}},
        {"start after the end is ignored", "r2 l3", "0..2", {"0,3"}},
        {"end before the start is ignored", "l3 r2", "3..4", {"3,5"}},
        {"single bar loop", "l2 r2", "2..2", {"2,5", "2,3"}},
        {"start tapped again goes to the first bar", "l2 l2", "0..4", {"2,5", "0,5"}},
        {"start may sit on the end", "r2 l2", "2..2", {"0,3", "2,3"}},
        {"no end: any start is allowed", "r4 l4", "4..-", {"0,-1", "4,-1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texts told;
        LoopMarkers loops(
            [&](std::int64_t start, std::int64_t end) { told.push_back(pair(start, end)); });
        loops.setLabelCount(100);
        loops.setLastBar(4);
        loops.layoutLoops(0, 5);
        EXPECT_TRUE(told.empty());  // the first layout reads the engine and tells nobody
        std::istringstream taps(c.taps);
        std::string tap;
        while (taps >> tap) {
            const int index = std::stoi(tap.substr(1));
            const bool taken = tap[0] == 'l' ? loops.leftPressed(index) : loops.rightPressed(index);
            if (taken) loops.layoutLoops(0, 5);
        }
        const std::string end = loops.end() ? std::to_string(*loops.end()) : "-";
        EXPECT_EQ(std::to_string(loops.start().value_or(-1)) + ".." + end, c.markers);
        EXPECT_EQ(told, c.service);
    }
}

TEST(LoopMarkersTest, LoopsTakenFromTheEngine) {
    struct Case {
        const char* name;
        std::int64_t engineStart;
        std::int64_t engineEnd;
        int start;
        int end;
    };
    const Case cases[] = {
        {"bars 3 to 5", 2, 5, 2, 4},
        {"no start", -1, 5, 0, 4},
        {"no end", 0, -1, 0, -1},
        {"end 0 is the last bar", 0, 0, 0, 7},
        {"end beyond the track is the last bar", 0, 20, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        LoopMarkers loops([&](std::int64_t, std::int64_t) { ++calls; });
        loops.setLabelCount(100);
        loops.setLastBar(7);
        EXPECT_TRUE(loops.layoutLoops(c.engineStart, c.engineEnd));
        EXPECT_EQ(loops.start().value_or(-1), c.start);
        EXPECT_EQ(loops.end().value_or(-1), c.end);
        EXPECT_EQ(calls, 0);
        EXPECT_FALSE(loops.layoutLoops(c.engineStart, c.engineEnd));
        EXPECT_EQ(calls, 1);
    }
}

TEST(LoopMarkersTest, LoopsFollowLengthChanges) {
    LoopMarkers loops(nullptr);
    loops.setLabelCount(100);
    loops.setLastBar(4);
    loops.layoutLoops(1, 5);
    // The last bar removed: the end on it follows to the new last bar.
    loops.setLastBar(3);
    EXPECT_TRUE(loops.trackLengthChanged());
    EXPECT_EQ(loops.end().value_or(-1), 3);
    EXPECT_EQ(loops.start().value_or(-1), 1);
    // An end well inside the track stays where it is when the track grows by a block...
    loops.rightPressed(1);
    loops.setLastBar(5);
    EXPECT_FALSE(loops.trackLengthChanged());
    EXPECT_EQ(loops.end().value_or(-1), 1);
    // ...but an added block takes it to the new last bar.
    EXPECT_TRUE(loops.didAddTrackItem());
    EXPECT_EQ(loops.end().value_or(-1), 5);
    EXPECT_FALSE(loops.didAddTrackItem());
    // A start at or after the last bar goes back to the first.
    loops.leftPressed(5);
    loops.setLastBar(2);
    EXPECT_TRUE(loops.trackLengthChanged());
    EXPECT_EQ(loops.start().value_or(-1), 0);
    EXPECT_EQ(loops.end().value_or(-1), 2);
    loops.trackChanged();
    EXPECT_FALSE(loops.initialLoopsDone());
}

TEST(LoopMarkersTest, RemovingTheLimitsTellsTheService) {
    struct Case {
        const char* name;
        int labels;
        int lastBar;
        std::string told;
    };
    // The end told is the number of the track's last bar, as the ruler shows it; the labels
    // beyond the track (the ruler keeps them after a shorter rebuild) are not part of it.
    const Case cases[] = {
        {"labels beyond the track", 120, 30, "0,31"},
        {"the builder's longest track", 360, 359, "0,360"},
        {"rebuilt to two bars", 714, 1, "0,2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texts heard;
        LoopMarkers loops(
            [&](std::int64_t start, std::int64_t end) { heard.push_back(pair(start, end)); });
        loops.setLabelCount(c.labels);
        loops.setLastBar(c.lastBar);
        loops.layoutLoops(3, 6);
        loops.removeLimits();
        EXPECT_EQ(loops.start().value_or(-1), 0);
        EXPECT_EQ(loops.end().value_or(-1), c.lastBar);
        EXPECT_EQ(heard, Texts{c.told});
    }
}

}  // namespace
}  // namespace korvane
