#include "MetronomeState.h"

#include <atomic>

namespace korvane {
namespace {

// Release on store and acquire on load so a reader sees the engine fully built.
std::atomic<const MetronomeState*> g_shared{nullptr};

}  // namespace

void MetronomeState::setShared(const MetronomeState* state) {
    g_shared.store(state, std::memory_order_release);
}

const MetronomeState* MetronomeState::shared() { return g_shared.load(std::memory_order_acquire); }

int MetronomeState::sharedMetronomeIndex() {
    const MetronomeState* state = shared();
    return state != nullptr ? state->metronomeIndex() : -1;
}

bool MetronomeState::sharedIsMetronomeMute() {
    const MetronomeState* state = shared();
    return state != nullptr && state->isMetronomeMute();
}

}  // namespace korvane
