// The rules that make a channel's gain: a level from the block or the fader, times a factor from
// mutes and solos.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "engine/ChannelGainRules.h"
#include "model/KVMixerState.h"

namespace korvane {
namespace {

// Each case gives one channel's mute and solo state, whether any channel is soloed, and the factor
// channelFactor must return for them.
struct FactorCase {
    std::string name;
    bool mute;
    bool solo;
    bool anySolo;
    float factor;
};

// Lets gtest print a case by its name in failure messages instead of dumping its bytes.
void PrintTo(const FactorCase& c, std::ostream* os) { *os << c.name; }

class ChannelFactorTest : public ::testing::TestWithParam<FactorCase> {};

TEST_P(ChannelFactorTest, MutesAndSolosSilenceOrPass) {
    const FactorCase& c = GetParam();
    EXPECT_EQ(ChannelGainRules::channelFactor(c.mute, c.solo, c.anySolo), c.factor);
}

// The cases show the order of the rules: a mute gives 0 even on a soloed channel, and once any
// channel is soloed, an unsoloed one gives 0. The lambda names each instance after its case, so
// the names must stay unique identifiers.
INSTANTIATE_TEST_SUITE_P(Rules, ChannelFactorTest,
                         ::testing::Values(FactorCase{"Plain", false, false, false, 1.0f},
                                           FactorCase{"Muted", true, false, false, 0.0f},
                                           FactorCase{"MutedBeatsSolo", true, true, true, 0.0f},
                                           FactorCase{"Soloed", false, true, true, 1.0f},
                                           FactorCase{"OtherSoloed", false, false, true, 0.0f}),
                         [](const auto& info) { return info.param.name; });

struct LevelCase {
    std::string name;
    bool blockLevelMixing;
    bool spacer;
    bool metronome;
    bool hasMix;
    // An empty level means blockLevel leaves the channel's level alone, as for the metronome, or
    // whenever block-level mixing is off, even on a spacer.
    std::optional<float> level;
};

void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

class BlockLevelTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(BlockLevelTest, ABlockSetsItsMixOrLeavesTheLevelAlone) {
    const LevelCase& c = GetParam();
    KVMixerState mix;
    // 0.75 is stored under index 1, the same index the call below passes. It is exact in float, so
    // the BlockMix case can compare with EXPECT_EQ.
    mix.setLevel(0.75, 1);
    EXPECT_EQ(ChannelGainRules::blockLevel(c.blockLevelMixing, c.spacer, c.metronome,
                                           c.hasMix ? &mix : nullptr, 1),
              c.level);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, BlockLevelTest,
    ::testing::Values(LevelCase{"BlockMix", true, false, false, true, 0.75f},
                      LevelCase{"NoMixIsSilent", true, false, false, false, 0.0f},
                      LevelCase{"SpacerIsSilent", true, true, false, true, 0.0f},
                      LevelCase{"MetronomeKeepsItsOwn", true, false, true, true, std::nullopt},
                      LevelCase{"TrackMixKeepsTheFader", false, false, false, true, std::nullopt},
                      LevelCase{"TrackMixSpacer", false, true, false, true, std::nullopt}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace korvane
