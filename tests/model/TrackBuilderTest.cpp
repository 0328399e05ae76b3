/*
 * Checks TrackBuilder, which cuts a track's blocks into named sections at its bar comments, lets
 * sections be copied, pasted and deleted, and writes the result back into the same track. The
 * helpers build a VXTrack whose block i has key i, then read back the section names and each
 * section's keys, so every case compares names and block membership. A builder comes from
 * createWith with a track, a beats-per-bar count and a log stream. Edits reach the track's items
 * and comments only through buildTrack. Bar indices are written from each section's whole bars,
 * and pasting stops at 360 bars.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/TrackBuilder.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"

namespace korvane {
namespace {

struct Comment {
    const char* text;  // null: a comment without text
    // The bar index the comment is stored with, before the builder orders, merges or drops it.
    std::uint32_t bar;
};

// A track of blocks of these lengths (block i has key i, so blocks can be told apart) and
// comments in this stored order.
std::shared_ptr<VXTrack> trackOf(const std::vector<std::uint32_t>& beats,
                                 const std::vector<Comment>& comments = {}) {
    auto track = std::make_shared<VXTrack>();
    std::vector<std::shared_ptr<VXTrackItem>> items;
    // Only key and beat count vary; key variation and block type stay 0.
    for (std::size_t i = 0; i < beats.size(); ++i)
        items.push_back(
            std::make_shared<VXTrackItem>(static_cast<std::int32_t>(i), 0, 0, beats[i]));
    track->setTrackItems(std::move(items));
    std::vector<VXTrackComment> list;
    for (const Comment& c : comments)
        list.emplace_back(c.text ? std::optional<std::string>(c.text) : std::nullopt, c.bar);
    track->setComments(std::move(list));
    return track;
}

std::vector<std::string> namesOf(const TrackBuilder& builder) {
    std::vector<std::string> names;
    // A comment without text reads back as "", so names can be compared as plain strings.
    for (const VXTrackComment& c : builder.comments()) names.push_back(c.comment().value_or(""));
    return names;
}

// Block keys per section.
std::vector<std::vector<int>> keysOf(const TrackBuilder& builder) {
    std::vector<std::vector<int>> keys;
    for (const auto& section : builder.sections()) {
        keys.emplace_back();
        for (const auto& item : section) keys.back().push_back(item->key());
    }
    return keys;
}

struct CutCase {
    const char* name;
    std::uint32_t beatsPerBar;
    std::vector<std::uint32_t> beats;
    std::vector<Comment> comments;
    // Expected section names and the block keys of each section, both in row order.
    std::vector<std::string> names;
    std::vector<std::vector<int>> keys;
};

class TrackBuilderCut : public testing::TestWithParam<CutCase> {};

TEST_P(TrackBuilderCut, SectionsFollowTheBarComments) {
    const CutCase& c = GetParam();
    std::ostringstream log;
    const auto builder =
        TrackBuilder::createWith(trackOf(c.beats, c.comments), c.beatsPerBar, &log);
    ASSERT_TRUE(builder);
    EXPECT_EQ(namesOf(*builder), c.names);
    EXPECT_EQ(keysOf(*builder), c.keys);
}

// With 4 beats a bar an 8-beat block spans 2 bars, so Intro takes blocks 0 and 1 and the Verse at
// bar 4 starts with block 2. With no comment on bar 0 the first section is Start. In the boundary
// case block 1 starts at beat 6, bar 1.5, so Bridge takes it and block 0 stays in Start. Blank and
// textless comments are skipped, a second comment on bar 4 loses to the first, sections follow bar
// order rather than stored order, and bar 40 lies past the 4 bars of 16 beats.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackBuilderCut,
    testing::Values(CutCase{"NoComments", 4, {8, 8, 8}, {}, {"Start"}, {{0, 1, 2}}},
                    CutCase{"IntroAndVerse",
                            4,
                            {8, 8, 8, 8},
                            {{"Intro", 0}, {"Verse", 4}},
                            {"Intro", "Verse"},
                            {{0, 1}, {2, 3}}},
                    CutCase{"BlockOverBoundaryStaysWithItsStart",
                            4,
                            {6, 6},
                            {{"Bridge", 1}},
                            {"Start", "Bridge"},
                            {{0}, {1}}},
                    CutCase{"CommentPastTheEndIsDropped",
                            4,
                            {8, 8},
                            {{"Intro", 0}, {"Outro", 40}},
                            {"Intro"},
                            {{0, 1}}},
                    CutCase{"FirstCommentOfABarWinsAndSpacesAreIgnored",
                            4,
                            {8, 8, 8},
                            {{"Chorus", 4}, {"   ", 2}, {"Second", 4}, {nullptr, 0}, {"Verse", 2}},
                            {"Start", "Verse", "Chorus"},
                            {{0}, {1}, {2}}},
                    CutCase{"StoredOutOfOrder",
                            2,
                            {4, 4, 4},
                            {{"C", 4}, {"A", 0}, {"B", 2}},
                            {"A", "B", "C"},
                            {{0}, {1}, {2}}}),
    [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

// Both a null track and zero beats a bar are refused, and no builder is made.
TEST(TrackBuilder, RefusesAMissingTrackOrZeroBeatsPerBar) {
    std::ostringstream log;
    EXPECT_FALSE(TrackBuilder::createWith(nullptr, 4, &log));
    EXPECT_FALSE(TrackBuilder::createWith(trackOf({8}), 0, &log));
}

// With no comments the single section is named Start. buildTrack returns the same track object and
// writes that name back at bar 0, and every other dictionary member stays as it was.
TEST(TrackBuilder, ClosingUnchangedNamesTheStartAndKeepsTheBlocks) {
    std::ostringstream log;
    const auto track = trackOf({8, 8});
    const Value before = track->asDictionary();
    auto builder = TrackBuilder::createWith(track, 4, &log);
    ASSERT_TRUE(builder);
    EXPECT_EQ(builder->buildTrack(), track);
    Value expected = before;
    expected["TrackComments"] = Value::array({{{"CommentKey", "Start"}, {"BarIndex", 0}}});
    EXPECT_EQ(track->asDictionary(), expected);
}

TEST(TrackBuilder, CopyAboveAndBelowDuplicatesTheBlocks) {
    std::ostringstream log;
    const auto track = trackOf({8, 8, 4}, {{"Intro", 0}, {"Verse", 2}});
    auto builder = TrackBuilder::createWith(track, 4, &log);
    ASSERT_TRUE(builder);
    // A paste before any copy reports NothingCopied and adds no row.
    EXPECT_EQ(builder->pasteAt(0), TrackBuilder::PasteResult::NothingCopied);
    builder->copySection(1);  // Verse: blocks 1 and 2 (8 + 4 beats)
    ASSERT_TRUE(builder->hasCopy());
    EXPECT_EQ(builder->pasteAt(0), TrackBuilder::PasteResult::Pasted);  // above Intro
    // After the first paste there are three rows, so position 3 is below the last one.
    EXPECT_EQ(builder->pasteAt(3), TrackBuilder::PasteResult::Pasted);  // below the last row
    EXPECT_EQ(namesOf(*builder), (std::vector<std::string>{"Verse", "Intro", "Verse", "Verse"}));
    EXPECT_EQ(keysOf(*builder), (std::vector<std::vector<int>>{{1, 2}, {0}, {1, 2}, {1, 2}}));
    // Pastes are separate blocks, not the copied ones.
    EXPECT_NE(builder->sections()[0][0], builder->sections()[2][0]);
    EXPECT_NE(builder->sections()[3][0], builder->sections()[2][0]);

    // The sections are flattened in row order, giving keys 1, 2, 0, 1, 2, 1, 2 with beats 8, 4, 8,
    // 8, 4, 8, 4.
    builder->buildTrack();
    // 12 + 8 + 12 + 12 beats: each section counts its whole bars on its own (12 / 4 = 3).
    Value expected = trackOf({8, 4, 8, 8, 4, 8, 4})->asDictionary();
    const int keys[] = {1, 2, 0, 1, 2, 1, 2};
    for (std::size_t i = 0; i < 7; ++i) expected["TrackItems"][i]["Key"] = keys[i];
    // Bar indices add up: Verse at 0, Intro at 0 + 3 = 3, Verse at 3 + 2 = 5, Verse at 5 + 3 = 8.
    expected["TrackComments"] = Value::array({{{"CommentKey", "Verse"}, {"BarIndex", 0}},
                                              {{"CommentKey", "Intro"}, {"BarIndex", 3}},
                                              {{"CommentKey", "Verse"}, {"BarIndex", 5}},
                                              {{"CommentKey", "Verse"}, {"BarIndex", 8}}});
    EXPECT_EQ(track->asDictionary(), expected);
}

// Block 0 holds 6 beats, which is 1.5 bars, and its section counts only the one whole bar, so B is
// written at bar 1 rather than 2.
TEST(TrackBuilder, SectionsCountTheirWholeBarsSeparately) {
    std::ostringstream log;
    const auto track = trackOf({6, 6}, {{"B", 1}});
    auto builder = TrackBuilder::createWith(track, 4, &log);
    ASSERT_TRUE(builder);
    builder->buildTrack();
    ASSERT_EQ(track->comments().size(), 2u);
    EXPECT_EQ(track->comments()[0].barIndex(), 0u);
    EXPECT_EQ(track->comments()[1].barIndex(), 1u);
}

TEST(TrackBuilder, PastingStopsAt360Bars) {
    // 4 beats a bar, 1436 beats: a 4-beat section still fits (exactly 1440), an 8-beat one not.
    std::vector<std::uint32_t> beats(178, 8);
    // 178 × 8 = 1424, plus 8 and 4 gives 1436. Bar 356 is beat 1424, the 8-beat block, and bar 358
    // is beat 1432, the 4-beat block.
    beats.push_back(8);
    beats.push_back(4);
    std::ostringstream log;
    const auto track = trackOf(beats, {{"Body", 0}, {"Eight", 356}, {"Four", 358}});
    auto builder = TrackBuilder::createWith(track, 4, &log);
    ASSERT_TRUE(builder);
    ASSERT_EQ(namesOf(*builder), (std::vector<std::string>{"Body", "Eight", "Four"}));
    EXPECT_EQ(builder->totalBeats(), 1436u);
    // createWith logs its progress as total beats over the beat limit.
    EXPECT_NE(log.str().find("Track Builder Progress: 1436 / 1440\n"), std::string::npos);

    builder->copySection(1);
    // 1436 + 8 = 1444 is past 1440, so no row is inserted.
    EXPECT_EQ(builder->pasteAt(3), TrackBuilder::PasteResult::LimitReached);
    EXPECT_EQ(builder->sectionCount(), 3u);
    builder->copySection(2);
    // 1436 + 4 = 1440 lands exactly on the limit and is allowed; a second 4-beat paste would reach
    // 1444.
    EXPECT_EQ(builder->pasteAt(3), TrackBuilder::PasteResult::Pasted);
    EXPECT_EQ(builder->totalBeats(), 1440u);
    EXPECT_EQ(builder->pasteAt(3), TrackBuilder::PasteResult::LimitReached);
    EXPECT_EQ(builder->sectionCount(), 4u);
}

TEST(TrackBuilder, TheLastSectionCannotBeDeleted) {
    std::ostringstream log;
    auto builder =
        TrackBuilder::createWith(trackOf({8, 8, 8}, {{"A", 0}, {"B", 2}, {"C", 4}}), 4, &log);
    ASSERT_TRUE(builder);
    // An index past the rows gives NoSuchRow, and once one section is left it cannot be removed.
    EXPECT_EQ(builder->deleteSection(7), TrackBuilder::DeleteResult::NoSuchRow);
    EXPECT_EQ(builder->deleteSection(0), TrackBuilder::DeleteResult::Deleted);
    EXPECT_EQ(builder->deleteSection(0), TrackBuilder::DeleteResult::Deleted);
    EXPECT_EQ(namesOf(*builder), std::vector<std::string>{"C"});
    EXPECT_EQ(builder->deleteSection(0), TrackBuilder::DeleteResult::LastSection);
    EXPECT_EQ(builder->sectionCount(), 1u);
}

TEST(TrackBuilder, ADeletedSectionStaysPasteable) {
    std::ostringstream log;
    auto builder = TrackBuilder::createWith(trackOf({8, 4}, {{"A", 0}, {"B", 2}}), 4, &log);
    ASSERT_TRUE(builder);
    // The copy is held apart from the rows, so deleting the copied section still leaves it
    // pasteable, with its key 1.
    builder->copySection(1);
    ASSERT_EQ(builder->deleteSection(1), TrackBuilder::DeleteResult::Deleted);
    EXPECT_EQ(builder->pasteAt(0), TrackBuilder::PasteResult::Pasted);
    EXPECT_EQ(namesOf(*builder), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(keysOf(*builder), (std::vector<std::vector<int>>{{1}, {0}}));
}

}  // namespace
}  // namespace korvane
