/*
 * Keeps a mixer's channel states in a vector whose size is fixed at construction and is at least
 * six. Setters look the channel up with channelAt, store the value and then notify the delegate.
 * Readers use the same lookup and give neutral values for indices outside the channels. copy and
 * reset handle channels 0 to 5 only.
 */
#include "KVMixerState.h"

#include <cstddef>

#include "model/KVMixerStateDelegate.h"
#include "platform/ThreadRole.h"

namespace korvane {

// The six channels must exist before reset, which indexes 0 to 5 without checking.
KVMixerState::KVMixerState(int clickChannel) : m_mixerChannelStates(kChannelCount) {
    reset(clickChannel);
}

KVMixerState::KVMixerState(const Value& array) {
    if (array.is_array()) {
        m_mixerChannelStates.reserve(array.size());
        // Every array entry becomes a channel, even past six: eight entries give eight channels,
        // four give four plus two defaults.
        for (const Value& dictionary : array) m_mixerChannelStates.emplace_back(dictionary);
    }
    // Padding channels get the default level 0.5, while a dictionary without "Level" reads as 0.0.
    if (m_mixerChannelStates.size() < kChannelCount) m_mixerChannelStates.resize(kChannelCount);
}

std::unique_ptr<KVMixerState> KVMixerState::copy() const {
    // The new state starts with six channels and no delegate, so its reset notifies no one;
    // channels beyond six are not copied.
    auto result = std::make_unique<KVMixerState>();
    for (int i = 0; i < kChannelCount; ++i) {
        KVMixerChannelState& target = result->m_mixerChannelStates[i];
        const KVMixerChannelState& source = m_mixerChannelStates[i];
        target.setLevel(source.level());
        target.setMute(source.mute());
        target.setSolo(source.solo());
    }
    return result;
}

Value KVMixerState::asArray() const {
    Value array = Value::array();
    for (const KVMixerChannelState& channel : m_mixerChannelStates)
        array.push_back(channel.asDictionary());
    return array;
}

void KVMixerState::setLevel(double level, int channel) {
    KORVANE_ASSERT_MAIN_THREAD();
    KVMixerChannelState* state = channelAt(channel);
    if (state == nullptr) return;
    state->setLevel(level);
    notifyDelegate();
}

void KVMixerState::setMute(bool mute, int channel) {
    KORVANE_ASSERT_MAIN_THREAD();
    KVMixerChannelState* state = channelAt(channel);
    if (state == nullptr) return;
    state->setMute(mute);
    notifyDelegate();
}

void KVMixerState::setSolo(bool solo, int channel) {
    KVMixerChannelState* state = channelAt(channel);
    if (state == nullptr) return;
    state->setSolo(solo);
    notifyDelegate();
}

double KVMixerState::levelForChannel(int channel) const {
    const KVMixerChannelState* state = channelAt(channel);
    return state != nullptr ? state->level() : 0.0;
}

bool KVMixerState::muteForChannel(int channel) const {
    const KVMixerChannelState* state = channelAt(channel);
    return state != nullptr && state->mute();
}

bool KVMixerState::muteForChannel(int channel, const ClickChannel& click) const {
    // Requiring channel >= 0 keeps channel -1 from matching a click index of -1 (no click); it
    // falls through to the stored lookup and reads false.
    if (channel >= 0 && channel == click.index) return click.mute;
    return muteForChannel(channel);
}

bool KVMixerState::soloForChannel(int channel) const {
    const KVMixerChannelState* state = channelAt(channel);
    return state != nullptr && state->solo();
}

void KVMixerState::reset(int clickChannel) {
    KORVANE_ASSERT_MAIN_THREAD();
    // No bounds check is needed here, because both constructors leave at least six channels.
    for (int i = 0; i < kChannelCount; ++i) {
        KVMixerChannelState& channel = m_mixerChannelStates[i];
        channel.reset();
        // A clickChannel of -1, or any index from 6 up, matches no channel, so nothing is muted.
        if (i == clickChannel) channel.setMute(true);
    }
    // The whole reset sends one notification, not one per channel.
    notifyDelegate();
}

std::span<const KVMixerChannelState> KVMixerState::mixerChannelStates() const {
    return m_mixerChannelStates;
}

std::span<KVMixerChannelState> KVMixerState::mixerChannelStates() { return m_mixerChannelStates; }

KVMixerStateDelegate* KVMixerState::delegate() const { return m_delegate; }

void KVMixerState::setDelegate(KVMixerStateDelegate* delegate) { m_delegate = delegate; }

const KVMixerChannelState* KVMixerState::channelAt(int channel) const {
    // A negative index, or 6 in a six-channel state, gives nullptr, which callers treat as
    // "ignore" or as a neutral value.
    if (channel < 0 || static_cast<std::size_t>(channel) >= m_mixerChannelStates.size())
        return nullptr;
    return &m_mixerChannelStates[static_cast<std::size_t>(channel)];
}

KVMixerChannelState* KVMixerState::channelAt(int channel) {
    const auto* self = this;
    // The cast only removes the const added one line above, on an object that is not const.
    return const_cast<KVMixerChannelState*>(self->channelAt(channel));
}

void KVMixerState::notifyDelegate() {
    // The delegate is not owned and is called with no lifetime check, so it has to be unset before
    // it is destroyed.
    if (m_delegate != nullptr) m_delegate->mixerStateModified(*this);
}

}  // namespace korvane
