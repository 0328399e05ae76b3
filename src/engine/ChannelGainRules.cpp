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
    if (isMetronome || !blockLevelMixing) return std::nullopt;
    if (isSpacer || blockMix == nullptr) return 0.0f;
    return static_cast<float>(blockMix->levelForChannel(channel));
}

}  // namespace korvane
