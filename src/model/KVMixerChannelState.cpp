/*
 * Implements one mixer channel's state over three relaxed atomics. Copying and assigning go
 * through the atomic load and store accessors, because std::atomic members cannot be copied. It
 * reads from and writes to the dictionary form used in documents.
 */
#include "KVMixerChannelState.h"

#include "platform/ThreadRole.h"

namespace korvane {
namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;
}  // namespace

KVMixerChannelState::KVMixerChannelState(const Value& dictionary)
    : m_level(static_cast<float>(values::real(dictionary, "Level"))),
      m_solo(values::boolean(dictionary, "Solo")),
      m_mute(values::boolean(dictionary, "Mute")) {}

KVMixerChannelState::KVMixerChannelState(const KVMixerChannelState& other)
    : m_level(other.level()), m_solo(other.solo()), m_mute(other.mute()) {}

KVMixerChannelState& KVMixerChannelState::operator=(const KVMixerChannelState& other) {
    // Assignment stores field by field; a reader on another thread can see a channel that is only
    // partly assigned.
    setLevel(other.level());
    setSolo(other.solo());
    setMute(other.mute());
    return *this;
}

Value KVMixerChannelState::asDictionary() const {
    // The level is narrowed to float first, so the dictionary holds the single-precision value,
    // not the exact double.
    return Value{{"Level", static_cast<float>(level())}, {"Solo", solo()}, {"Mute", mute()}};
}

void KVMixerChannelState::reset() {
    KORVANE_ASSERT_MAIN_THREAD();
    setLevel(kDefaultLevel);
    setSolo(false);
    setMute(false);
}

double KVMixerChannelState::level() const { return m_level.load(kRelaxed); }
bool KVMixerChannelState::solo() const { return m_solo.load(kRelaxed); }
bool KVMixerChannelState::mute() const { return m_mute.load(kRelaxed); }
void KVMixerChannelState::setLevel(double level) { m_level.store(level, kRelaxed); }
void KVMixerChannelState::setSolo(bool solo) { m_solo.store(solo, kRelaxed); }
void KVMixerChannelState::setMute(bool mute) { m_mute.store(mute, kRelaxed); }

}  // namespace korvane
