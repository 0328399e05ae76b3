/*
 * Pure gain rules: mutes and solos give a channel a factor of 0 or 1, and a block's level on a
 * channel is either left alone, silenced or taken from its mix.
 */
#include "engine/ChannelGainRules.h"

#include "model/KVMixerState.h"

namespace korvane {

float ChannelGainRules::channelFactor(bool mute, bool solo, bool anySolo) {
    if (mute) return 0.0f;
    if (anySolo && !solo) return 0.0f;
    return 1.0f;
}

std::optional<float> ChannelGainRules::blockLevel(bool blockLevelMixing, bool isSpacer,
                                                  bool isMetronome, const KVMixerState* blockMix,
                                                  int channel) {
    return blockLevel(
        blockLevelMixing, isSpacer, isMetronome,
        blockMix != nullptr ? std::optional(blockMix->levelForChannel(channel)) : std::nullopt);
}

std::optional<float> ChannelGainRules::blockLevel(bool blockLevelMixing, bool isSpacer,
                                                  bool isMetronome,
                                                  std::optional<double> mixLevel) {
    // Checked first, so a metronome or spacer on a channel without block-level mixing still leaves
    // the level alone.
    if (isMetronome || !blockLevelMixing) return std::nullopt;
    if (isSpacer || !mixLevel) return 0.0f;
    return static_cast<float>(*mixLevel);
}

}  // namespace korvane
