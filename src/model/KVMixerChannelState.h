#pragma once

#include <atomic>

#include "platform/ValueReader.h"

namespace korvane {

// One channel of a mixer: level, solo and mute. The engine's timing thread reads these while the
// main thread edits them, so each field is atomic on its own.
class KVMixerChannelState {
  public:
    static constexpr double kDefaultLevel = 0.5;

    KVMixerChannelState() = default;
    // From a channel dictionary; missing keys read as level 0.0, not soloed, not muted.
    explicit KVMixerChannelState(const Value& dictionary);
    KVMixerChannelState(const KVMixerChannelState& other);
    KVMixerChannelState& operator=(const KVMixerChannelState& other);

    // "Level" (kept to single precision), "Solo", "Mute".
    Value asDictionary() const;

    // Back to level 0.5, not soloed, not muted. thread: main
    void reset();

    double level() const;         // thread: any
    bool solo() const;            // thread: any
    bool mute() const;            // thread: any
    void setLevel(double level);  // thread: main
    void setSolo(bool solo);      // thread: main
    void setMute(bool mute);      // thread: main

  private:
    // Relaxed: each field stands alone; no other data is published through them.
    std::atomic<double> m_level{kDefaultLevel};
    std::atomic<bool> m_solo{false};
    std::atomic<bool> m_mute{false};
};

}  // namespace korvane
