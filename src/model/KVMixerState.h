#pragma once

#include <memory>
#include <span>
#include <vector>

#include "model/ClickChannel.h"
#include "model/KVMixerChannelState.h"
#include "platform/ValueReader.h"

namespace korvane {

class KVMixerStateDelegate;

// Levels, mutes and solos of the channels of a genre: a track's master mix or one block's mix.
// Index 0 is the genre's first channel. It holds plain values: which channel is the click, and
// whether the click is heard, is told by whoever asks (the engine playing the mix).
class KVMixerState {
  public:
    static constexpr int kChannelCount = 6;

    // Six default channels, then reset with the click channel (muted) given; none by default.
    explicit KVMixerState(int clickChannel = -1);
    // One channel per entry of the array form, padded with default channels to six; a missing
    // or non-array value gives six default channels. No reset.
    explicit KVMixerState(const Value& array);
    KVMixerState(const KVMixerState&) = delete;
    KVMixerState& operator=(const KVMixerState&) = delete;

    // A separate state with the first six channels of this one and no delegate.
    std::unique_ptr<KVMixerState> copy() const;

    // The array form, as stored. thread: main
    Value asArray() const;

    // Store the value, then tell the delegate. Indices outside the channels are ignored.
    // thread: main
    void setLevel(double level, int channel);
    void setMute(bool mute, int channel);
    void setSolo(bool solo, int channel);

    // Indices outside the channels read as level 0.0, not muted, not soloed. thread: any
    double levelForChannel(int channel) const;
    // The stored mute. thread: any
    bool muteForChannel(int channel) const;
    // The click's own mute for the click channel, the stored mute otherwise. thread: any
    bool muteForChannel(int channel, const ClickChannel& click) const;
    bool soloForChannel(int channel) const;  // thread: any

    // Channels 0 to 5 back to their defaults with `clickChannel` muted (none for -1), then
    // tells the delegate. thread: main
    void reset(int clickChannel = -1);

    // The channels; their number is fixed when the state is made. thread: any
    std::span<const KVMixerChannelState> mixerChannelStates() const;
    std::span<KVMixerChannelState> mixerChannelStates();

    KVMixerStateDelegate* delegate() const;
    void setDelegate(KVMixerStateDelegate* delegate);

  private:
    const KVMixerChannelState* channelAt(int channel) const;
    KVMixerChannelState* channelAt(int channel);
    void notifyDelegate();

    std::vector<KVMixerChannelState> m_mixerChannelStates;
    KVMixerStateDelegate* m_delegate = nullptr;  // not owned
};

}  // namespace korvane
