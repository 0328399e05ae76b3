#pragma once

namespace korvane {

class KVMixerState;

// Told when a mixer state's level, mute or solo was set, or the state was reset.
class KVMixerStateDelegate {
  public:
    virtual ~KVMixerStateDelegate() = default;
    virtual void mixerStateModified(KVMixerState& mixerState) = 0;

  protected:
    KVMixerStateDelegate() = default;
    KVMixerStateDelegate(const KVMixerStateDelegate&) = default;
    KVMixerStateDelegate& operator=(const KVMixerStateDelegate&) = default;
};

}  // namespace korvane
