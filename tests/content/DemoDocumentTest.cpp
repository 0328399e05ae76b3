/*
 * Builds demo documents from short arrangement strings with DemoDocument::build and checks the
 * resulting JSON. The checks cover block types, beat counts, keys and variations, section
 * comments, channel levels, mixer mutes and the loop marker. On refusal, build returns nothing and
 * fills the error string.
 */
#include <gtest/gtest.h>

#include <string>

#include "DemoDocument.h"

namespace korvane {
namespace {

// Only beats per bar and the stem-channel count vary between tests; style number 7 is checked to
// reach the document.
DemoDocument::Context context(int beatsPerBar, std::size_t channels) {
    return {"Demo", "Korvane", "Rock", 7, beatsPerBar, channels};
}

TEST(DemoDocumentTest, BuildsTheTrackTheArrangementDescribes) {
    std::string error;
    const auto document =
        DemoDocument::build("[Intro !drums] A fA | [Verse] B/2 end", context(3, 2), &error);
    ASSERT_TRUE(document) << error;
    const auto& items = (*document)["TrackItems"];
    ASSERT_EQ(items.size(), 4u);
    // Groove: key and variation agree; a fill of one bar; a stretched groove; the ending.
    EXPECT_EQ(items[0]["BeatCount"], 6);
    EXPECT_EQ(items[1]["BlockType"], 1);
    EXPECT_EQ(items[1]["BeatCount"], 3);
    EXPECT_EQ(items[2]["Key"], 1);
    EXPECT_EQ(items[2]["KeyVariation"], 1);
    EXPECT_EQ(items[2]["BeatCount"], 2);
    EXPECT_EQ(items[3]["BlockType"], 4);
    EXPECT_EQ(items[3]["KeyVariation"], 1) << "the ending keeps the groove's variation";
    // Comments sit on the bars where their sections start.
    const auto& comments = (*document)["TrackComments"];
    ASSERT_EQ(comments.size(), 2u);
    EXPECT_EQ(comments[1]["BarIndex"], 3);
    EXPECT_EQ(comments[1]["CommentKey"], "Verse");
    // "!drums" leaves only the first channel up; the metronome (channel 3 of 2 + 1) is muted.
    EXPECT_EQ(items[0]["BlockMixerState"][0]["Level"], 0.5);
    EXPECT_EQ(items[0]["BlockMixerState"][1]["Level"], 0.0);
    EXPECT_EQ(items[2]["BlockMixerState"][1]["Level"], 0.5);
    EXPECT_EQ((*document)["TrackMixer"][2]["Mute"], true);
    EXPECT_EQ((*document)["TrackMixer"][1]["Mute"], false);
    // With an ending the demo plays once.
    EXPECT_EQ((*document)["LoopMarkerEnd"], -1);
    EXPECT_EQ((*document)["Style"], 7);
}

TEST(DemoDocumentTest, LoopsOverWholeBarsWithoutAnEnding) {
    std::string error;
    const auto document = DemoDocument::build("A rest B", context(4, 1), &error);
    ASSERT_TRUE(document) << error;
    EXPECT_EQ((*document)["TrackItems"][1]["BlockType"], 5);
    // The loop spans 8 + 4 + 8 = 20 beats, five bars of 4, hence LoopMarkerEnd 5.
    EXPECT_EQ((*document)["TrackItems"][1]["BeatCount"], 4) << "a spacer of one bar";
    EXPECT_EQ((*document)["LoopMarkerEnd"], 5);
}

TEST(DemoDocumentTest, RefusesSectionsOffTheBarLineAndUnknownBlocks) {
    std::string error;
    // In 4/4, A/3 ends at beat 3, so [Verse] would start mid-bar; D names no known block, A/9 asks
    // for more than a block's 8 beats, and an empty arrangement is refused too.
    EXPECT_FALSE(DemoDocument::build("A/3 [Verse] A", context(4, 1), &error));
    EXPECT_NE(error.find("bar line"), std::string::npos) << error;
    EXPECT_FALSE(DemoDocument::build("A D", context(4, 1), &error));
    EXPECT_FALSE(DemoDocument::build("A/9", context(4, 1), &error));
    EXPECT_FALSE(DemoDocument::build("", context(4, 1), &error));
}

}  // namespace
}  // namespace korvane
