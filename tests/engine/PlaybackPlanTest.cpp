// The plan the engine plays: what each block reads and how loud it starts, fixed when built.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "engine/PlaybackPlan.h"
#include "model/KVMixerState.h"
#include "model/VXBlockTypeMapper.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"

namespace korvane {
namespace {

using Levels = std::vector<std::optional<float>>;

// Three channels, the last the click; a 4/4 track played once.
PlaybackPlanInput inputFor(const VXTrack& track) {
    PlaybackPlanInput input;
    input.channels = 3;
    input.beatsPerBar = 4;
    input.framesPerBeat = 100;
    input.blockBeats = 8;
    input.loopStartBar = -1;
    input.loopEndBar = -1;
    input.click = ClickChannel{2, true};
    input.takeItems(track);
    return input;
}

std::shared_ptr<VXTrackItem> block(int type, std::uint32_t beats, double drums) {
    auto item = std::make_shared<VXTrackItem>(1, 0, type, beats);
    auto mix = std::make_unique<KVMixerState>();
    mix->setLevel(drums, 0);
    mix->setLevel(0.25, 1);
    item->setBlockMixerState(std::move(mix));
    return item;
}

TEST(PlaybackPlan, EachBlockKnowsItsContentCymbalAndLevels) {
    VXTrack track;
    track.setTrackItems({block(kBlockTypeNormal, 8, 0.5), block(kBlockTypeFillA, 1, 0.75),
                         block(kBlockTypeNormal, 8, 0.5), block(kBlockTypeFillB, 1, 1.0),
                         block(kBlockTypeEnding, 4, 0.0), block(kBlockTypeSpacer, 2, 0.5)});
    // The spacer comes after the ending here, so the ending is not the last block: a second
    // track ends on its ending.
    struct Expected {
        bool cymbalAfter;
        bool ringsOut;
        Levels levels;
    };
    const Expected expected[] = {
        {false, false, {0.5f, 0.25f, std::nullopt}},
        {true, false, {0.75f, 0.25f, std::nullopt}},  // a fill before a groove: a cymbal
        {false, false, {0.5f, 0.25f, std::nullopt}},
        {false, false, {1.0f, 0.25f, std::nullopt}},  // a fill before the ending: none
        {false, false, {0.0f, 0.25f, std::nullopt}},  // an ending that does not end the track
        {false, false, {0.0f, 0.0f, std::nullopt}},   // a spacer is silent
    };
    const auto plan = PlaybackPlan::build(inputFor(track));
    ASSERT_EQ(plan->blocks().size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const PlaybackPlan::Block& b = plan->blocks()[i];
        EXPECT_EQ(b.item, track.trackItems()[i]) << i;
        EXPECT_EQ(plan->indexOf(track.trackItems()[i].get()), i);
        EXPECT_EQ(b.content.beats, track.trackItems()[i]->beatCount()) << i;
        EXPECT_EQ(b.cymbalAfter, expected[i].cymbalAfter) << i;
        EXPECT_EQ(b.content.ringsOut, expected[i].ringsOut) << i;
        EXPECT_EQ(b.levels, expected[i].levels) << i;
    }
    EXPECT_EQ(plan->indexOf(nullptr), std::nullopt);
    const VXTrackItem stranger(1, 0, kBlockTypeNormal, 8);
    EXPECT_EQ(plan->blockFor(&stranger), nullptr);

    // Played once, a track's final ending rings out; looping back over it, it does not.
    VXTrack ending;
    ending.setTrackItems({block(kBlockTypeNormal, 8, 0.5), block(kBlockTypeEnding, 4, 0.5)});
    PlaybackPlanInput input = inputFor(ending);
    EXPECT_TRUE(PlaybackPlan::build(input)->blocks()[1].content.ringsOut);
    input.loopStartBar = 0;
    input.loopEndBar = 3;
    EXPECT_FALSE(PlaybackPlan::build(input)->blocks()[1].content.ringsOut);
    // Without block-level mixing no block sets a level.
    input.blockLevelMixing = false;
    const auto unmixed = PlaybackPlan::build(input);
    for (const auto& b : unmixed->blocks()) EXPECT_EQ(b.levels, Levels(3, std::nullopt));
}

// An edit of the track changes nothing in a plan already built; the next plan has it.
TEST(PlaybackPlan, ABuiltPlanKeepsWhatItWasBuiltFrom) {
    VXTrack track;
    track.setTrackItems({block(kBlockTypeNormal, 8, 0.5), block(kBlockTypeNormal, 8, 0.5)});
    const PlaybackPlanInput before = inputFor(track);
    const auto plan = PlaybackPlan::build(before);

    track.trackItems()[1]->setKey(7);
    track.trackItems()[1]->setBeatCount(4);
    track.trackItems()[0]->blockMixerState()->setLevel(0.125, 0);
    track.addTrackItem(block(kBlockTypeFillC, 1, 0.5));

    ASSERT_EQ(plan->blocks().size(), 2u);
    EXPECT_EQ(plan->blocks()[1].content.key, 1);
    EXPECT_EQ(plan->blocks()[1].content.beats, 8u);
    EXPECT_EQ(plan->blocks()[0].levels[0], 0.5f);
    EXPECT_EQ(plan->loop().block(1)->frameStart, 800);

    const PlaybackPlanInput after = inputFor(track);
    EXPECT_FALSE(after == before);
    const auto next = PlaybackPlan::build(after);
    ASSERT_EQ(next->blocks().size(), 3u);
    EXPECT_EQ(next->blocks()[1].content.key, 7);
    EXPECT_EQ(next->blocks()[1].content.beats, 4u);
    EXPECT_EQ(next->blocks()[0].levels[0], 0.125f);
    // The same input builds the same plan.
    EXPECT_TRUE(PlaybackPlan::build(after)->input() == next->input());
}

TEST(PlaybackPlan, TheCymbalFollowsTheFirstChannel) {
    struct Case {
        const char* what;
        bool cymbalMute, firstMute, firstSolo, anySolo;
        std::optional<double> level;
        bool allowed;
    };
    const Case cases[] = {
        {"heard", false, false, false, false, 0.5, true},
        {"no mix", false, false, false, false, std::nullopt, true},
        {"cymbals off", true, false, false, false, 0.5, false},
        {"first channel muted", false, true, false, false, 0.5, false},
        {"first channel at zero", false, false, false, false, 0.0, false},
        {"another channel soloed", false, false, false, true, 0.5, false},
        {"the first channel soloed", false, false, true, true, 0.5, true},
    };
    for (const Case& c : cases) {
        PlaybackPlanInput input;
        input.cymbalMute = c.cymbalMute;
        input.firstChannelMute = c.firstMute;
        input.firstChannelSolo = c.firstSolo;
        input.anySolo = c.anySolo;
        EXPECT_EQ(PlaybackPlan::build(input)->cymbalAllowed(c.level), c.allowed) << c.what;
    }
}

}  // namespace
}  // namespace korvane
