#pragma once

#include <atomic>

#include "model/MetronomeState.h"

namespace korvane {

// Stands in for the engine's metronome while it lives: registers itself, unregisters on exit.
class FakeMetronomeState : public MetronomeState {
  public:
    FakeMetronomeState(int index, bool mute) : m_index(index), m_mute(mute) { setShared(this); }
    ~FakeMetronomeState() override { setShared(nullptr); }
    FakeMetronomeState(const FakeMetronomeState&) = delete;
    FakeMetronomeState& operator=(const FakeMetronomeState&) = delete;

    int metronomeIndex() const override { return m_index.load(); }
    bool isMetronomeMute() const override { return m_mute.load(); }
    void set(int index, bool mute) {
        m_index = index;
        m_mute = mute;
    }

  private:
    std::atomic<int> m_index;
    std::atomic<bool> m_mute;
};

}  // namespace korvane
