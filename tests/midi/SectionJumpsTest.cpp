/*
 * Tests how section starts are found in one eight-bar 4/4 arrangement, and how next, previous and
 * block lookups move between those starts.
 */
#include <gtest/gtest.h>

#include "gear/SectionJumps.h"
#include "model/VXTrack.h"
#include "model/VXTrackComment.h"
#include "model/VXTrackItem.h"

namespace korvane::test {
namespace {

// Eight bars of 4/4 in blocks of 2, 2, 1 (4 beats), 3 (12 beats) bars; sections named at bars
// 3 and 6 (the 6th starts inside the last block), loop from bar 5.
std::shared_ptr<VXTrack> arrangement() {
    auto track = std::make_shared<VXTrack>();
    // The blocks follow one another, so they start at beats 0, 8, 16 and 20.
    for (const std::uint32_t beats : {8u, 8u, 4u, 12u}) {
        track->addTrackItem(std::make_shared<VXTrackItem>(0, 0, 0, beats));
    }
    // Bars here count from zero, so 2 and 5 are bars 3 and 6. The blank name and bar 20, past the
    // end, give no section.
    track->setComments({VXTrackComment("Verse", 2), VXTrackComment("  ", 3),
                        VXTrackComment("Chorus", 5), VXTrackComment("Past end", 20)});
    return track;
}

TEST(SectionJumps, SectionsStartAtTheTopTheLoopStartAndNamedBars) {
    const auto track = arrangement();
    // The second argument is the loop's bar, so 4 adds a section there; with 0 it falls on the top
    // and adds nothing.
    EXPECT_EQ(SectionJumps::sectionBars(*track, 4, 4), (std::vector<std::int64_t>{0, 2, 4, 5}));
    EXPECT_EQ(SectionJumps::sectionBars(*track, 0, 4), (std::vector<std::int64_t>{0, 2, 5}));
}

TEST(SectionJumps, NextAndPreviousFromAPosition) {
    const std::vector<std::int64_t> bars{0, 2, 4, 5};
    struct Case {
        double beat;
        std::optional<std::int64_t> next;
        std::optional<std::int64_t> previous;
    };
    // Beats are four to a bar. On a section start, or up to a beat past it, previous goes to the
    // section before: 8.9 is bar 2.225 and gives 0, while 9.5 (bar 2.375) gives 2.
    for (const Case& c :
         {Case{0.0, 2, 0}, Case{0.5, 2, 0}, Case{8.0, 4, 0}, Case{8.9, 4, 0}, Case{9.5, 4, 2},
          Case{17.0, 5, 2}, Case{21.0, std::nullopt, 4}, Case{30.0, std::nullopt, 5}}) {
        SCOPED_TRACE(c.beat);
        EXPECT_EQ(SectionJumps::nextBar(bars, c.beat, 4), c.next);
        EXPECT_EQ(SectionJumps::previousBar(bars, c.beat, 4), c.previous);
    }
}

TEST(SectionJumps, ABarIsReachedAtTheStartOfItsBlockAndForwardNeverGoesBack) {
    const auto track = arrangement();
    const auto& items = track->trackItems();
    struct Case {
        std::int64_t beat;
        std::optional<double> after;
        int item;  // -1: none
        std::int64_t start;
    };
    // The result may not start before `after`. At 24 after 21, the block holding beat 24 starts at
    // 20, so there is none. At 12 after 9.5, the block at 8 is too early and the one at 16 is
    // taken.
    for (const Case& c :
         {Case{0, std::nullopt, 0, 0}, Case{8, std::nullopt, 1, 8}, Case{20, std::nullopt, 3, 20},
          Case{24, std::nullopt, 3, 20}, Case{24, 21.0, -1, 0}, Case{16, 9.0, 2, 16},
          Case{12, 9.5, 2, 16}, Case{99, std::nullopt, 3, 20}, Case{-4, std::nullopt, 0, 0}}) {
        SCOPED_TRACE(c.beat);
        const SectionJumps::Block block = SectionJumps::blockAtBeat(*track, c.beat, c.after);
        if (c.item < 0) {
            EXPECT_EQ(block.item, nullptr);
            continue;
        }
        EXPECT_EQ(block.item, items[static_cast<std::size_t>(c.item)]);
        EXPECT_EQ(block.startBeat, c.start);
    }
}

}  // namespace
}  // namespace korvane::test
