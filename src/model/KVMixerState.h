#pragma once

#include <memory>
#include <span>
#include <vector>

#include "model/KVMixerChannelState.h"
#include "platform/ValueReader.h"

namespace korvane {

class KVMixerStateDelegate;
class MetronomeState;

// Levels, mutes and solos of the channels of a genre: a track's master mix or one block's mix.
// Index 0 is the genre's first channel. The metronome channel's mute belongs to the engine and
// is read from the registered MetronomeState whenever it matters.
class KVMixerState {
  public:
    static constexpr int kChannelCount = 6;

    // Six default channels, then reset (which mutes the metronome channel).
    KVMixerState();
    // One channel per entry of the array form, padded with default channels to six; a missing
    // or non-array value gives six default channels. No reset.
    explicit KVMixerState(const Value& array);
    KVMixerState(const KVMixerState&) = delete;
    KVMixerState& operator=(const KVMixerState&) = delete;

    // A separate state with the first six channels of this one and no delegate.
    std::unique_ptr<KVMixerState> copy() const;

    // The array form. Stores the engine's metronome mute into the metronome channel first, so
    // the written state records the mute in force. thread: main
    Value asArray();

    // Store the value, then tell the delegate. Indices outside the channels are ignored.
    // thread: main
    void setLevel(double level, int channel);
    void setMute(bool mute, int channel);
    void setSolo(bool solo, int channel);

    // Indices outside the channels read as level 0.0, not muted, not soloed. thread: any
    double levelForChannel(int channel) const;
    // The engine's metronome mute for the metronome channel, the stored mute otherwise.
    // thread: any
    bool muteForChannel(int channel) const;
    // The same, asking `metronome` (the engine this mix plays in) instead of the registered
    // state. thread: any
    bool muteForChannel(int channel, const MetronomeState& metronome) const;
    bool soloForChannel(int channel) const;  // thread: any

    // Channels 0 to 5 back to their defaults with the metronome channel muted, then tells the
    // delegate. thread: main
    void reset();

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
