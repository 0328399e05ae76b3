#pragma once

#include <optional>

namespace korvane {

class KVMixerState;

// How a channel's player gain is made: a level (the block's mix, or the track's fader) times a
// channel factor (mutes and solos). Blocks queue their level with their buffers; the factor
// follows the mixer at once. Pure rules, no state.
class ChannelGainRules {
  public:
    // 0 for a muted channel, 0 for an unsoloed one while any channel is soloed, else 1.
    static float channelFactor(bool mute, bool solo, bool anySolo);
    // The level a block sets on `channel` from its first frame: silence for a spacer, the
    // block's mix (silence without one) with block-level mixing. Nothing where the block leaves
    // the level alone: the metronome, and every channel without block-level mixing.
    static std::optional<float> blockLevel(bool blockLevelMixing, bool isSpacer, bool isMetronome,
                                           const KVMixerState* blockMix, int channel);
    // The same from the level the block's mix has on the channel (nothing: the block has none).
    static std::optional<float> blockLevel(bool blockLevelMixing, bool isSpacer, bool isMetronome,
                                           std::optional<double> mixLevel);
};

}  // namespace korvane
