// Channel mixing and metering of KVAudioEngine: effective gains from the track's and the
// blocks' mixes, block-level mixing at block boundaries, and channel power.
#include <cmath>
#include <limits>

#include "engine/ChannelGainRules.h"
#include "engine/KVAudioEngine.h"
#include "model/KVMixerState.h"
#include "model/NotificationNames.h"
#include "model/VXBlockTypeMapper.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"
#include "platform/NotificationCenter.h"
#include "platform/ThreadRole.h"

namespace korvane {

KVMixerState* KVAudioEngine::currentMixerState() const {
    Lock lock(m_mutex);
    if (!m_currentTrack) return nullptr;
    if (!usesBlockLevelMixing()) return &m_currentTrack->mixerState();
    std::shared_ptr<VXTrackItem> item;
    if (auto current = m_scheduledBlocks.currentAudioBlock()) item = current->trackItem;
    if (!item) item = m_pendingTrackItem;
    if (!item) item = firstItem();
    if (item && item->blockMixerState() != nullptr) return item->blockMixerState();
    return &m_currentTrack->mixerState();
}

void KVAudioEngine::setUsesBlockLevelMixing(bool uses) {
    KORVANE_ASSERT_MAIN_THREAD();
    m_usesBlockLevelMixing = uses;
    {
        Lock lock(m_mutex);
        refreshQueuedLevelsLocked();
    }
    if (canPost()) m_notifications.post(kMixerStateChangedNotification, this);
}

bool KVAudioEngine::usesBlockLevelMixing() const {
    return m_usesBlockLevelMixing.load(std::memory_order_acquire);
}

void KVAudioEngine::setPlayerVolume(int player, double volume) {
    if (player < 0 || player >= kPlayerCount) return;
    m_graph->player(player).setVolume(static_cast<float>(volume));
}

void KVAudioEngine::setChannelFactor(int channel) {
    if (channel < 0 || channel >= kPlayerCount || !m_currentTrack) return;
    const KVMixerState& track = m_currentTrack->mixerState();
    m_graph->player(channel).setChannelGain(ChannelGainRules::channelFactor(
        track.muteForChannel(channel, click()), track.soloForChannel(channel), mixerHasSolo()));
}

void KVAudioEngine::setVolume(double level, int channelIndex, bool updateChannelState) {
    Lock lock(m_mutex);
    if (channelIndex == metronomeIndex()) {
        setPlayerVolume(channelIndex, isMetronomeMute() ? 0.0 : 1.0);
        return;
    }
    if (!m_currentTrack) return;
    if (updateChannelState) {
        if (KVMixerState* mix = currentMixerState()) mix->setLevel(level, channelIndex);
    }
    setPlayerVolume(channelIndex, level);
    setChannelFactor(channelIndex);
    // Blocks already queued with the same mix (a loop playing one block again) take the level
    // too, before their first frame.
    if (updateChannelState) refreshQueuedLevelsLocked();
}

void KVAudioEngine::setMute(bool mute, int channelIndex) {
    KORVANE_ASSERT_MAIN_THREAD();
    Lock lock(m_mutex);
    if (!m_currentTrack) return;
    KVMixerState& track = m_currentTrack->mixerState();
    if (channelIndex == metronomeIndex()) {
        setPlayerVolume(channelIndex, mute ? 0.0 : 1.0);
        track.setMute(mute, channelIndex);
        refreshPlanLocked();
        return;
    }
    track.setMute(mute, channelIndex);
    refreshPlanLocked();
    const KVMixerState* mix = currentMixerState();
    setPlayerVolume(channelIndex, mix != nullptr ? mix->levelForChannel(channelIndex) : 0.0);
    setChannelFactor(channelIndex);
}

void KVAudioEngine::setSolo(bool solo, bool affectAll, int channelIndex) {
    KORVANE_ASSERT_MAIN_THREAD();
    Lock lock(m_mutex);
    if (!m_currentTrack) return;
    m_currentTrack->mixerState().setSolo(solo, channelIndex);
    refreshPlanLocked();
    if (affectAll) updateSoloChannels();
}

void KVAudioEngine::updateSoloChannels() {
    Lock lock(m_mutex);
    if (!m_currentTrack) return;
    const KVMixerState* mix = currentMixerState();
    const int channels = static_cast<int>(numberOfChannels());
    const int metronome = metronomeIndex();
    for (int i = 0; i < channels; ++i) {
        if (i == metronome) continue;
        setPlayerVolume(i, mix != nullptr ? mix->levelForChannel(i) : 0.0);
        setChannelFactor(i);
    }
    if (metronome >= 0) setPlayerVolume(metronome, isMetronomeMute() ? 0.0 : 1.0);
}

bool KVAudioEngine::mixerHasSolo() const {
    Lock lock(m_mutex);
    if (!m_currentTrack) return false;
    const KVMixerState& track = m_currentTrack->mixerState();
    const int channels = static_cast<int>(numberOfChannels());
    for (int i = 0; i < channels; ++i) {
        if (track.soloForChannel(i)) return true;
    }
    return false;
}

void KVAudioEngine::setIsMetronomeMute(bool mute) {
    KORVANE_ASSERT_MAIN_THREAD();
    m_isMetronomeMute = mute;
    const int metronome = metronomeIndex();
    Lock lock(m_mutex);
    refreshPlanLocked();
    if (metronome < 0) return;
    if (m_currentTrack) {
        setMute(mute, metronome);
    } else {
        setPlayerVolume(metronome, mute ? 0.0 : 1.0);
    }
}

void KVAudioEngine::setIsCymbalMute(bool mute) {
    m_isCymbalMute = mute;
    Lock lock(m_mutex);
    refreshPlanLocked();
}

bool KVAudioEngine::isCymbalMute() const { return m_isCymbalMute.load(std::memory_order_acquire); }

void KVAudioEngine::updateTrackStates() {
    KORVANE_ASSERT_MAIN_THREAD();
    Lock lock(m_mutex);
    if (!m_currentTrack) return;
    const KVMixerState& track = m_currentTrack->mixerState();
    const int channels = static_cast<int>(numberOfChannels());
    const int metronome = metronomeIndex();
    for (int i = 0; i < channels; ++i) {
        if (i == metronome) {
            setIsMetronomeMute(track.muteForChannel(i, click()));
        } else {
            setMute(track.muteForChannel(i, click()), i);
        }
    }
    for (int i = 0; i < channels; ++i) setSolo(track.soloForChannel(i), false, i);
    updateSoloChannels();
}

void KVAudioEngine::reloadMixerState() {
    KORVANE_ASSERT_MAIN_THREAD();
    Lock lock(m_mutex);
    if (!m_currentTrack) return;
    if (usesBlockLevelMixing()) {
        if (auto newest = m_scheduledBlocks.lastScheduledItem()) {
            updateBlockLevelMixingForCurrentBlock(newest.get());
        } else {
            updateBlockLevelMixingForCurrentBlock(nullptr);
        }
        return;
    }
    const int channels = static_cast<int>(numberOfChannels());
    for (int i = 0; i < channels; ++i) {
        setVolume(m_currentTrack->mixerState().levelForChannel(i), i, true);
    }
}

void KVAudioEngine::updateBlockLevelMixingForCurrentBlock(const KVScheduledAudioBlock* block) {
    KORVANE_ASSERT_MAIN_THREAD();
    Lock lock(m_mutex);
    if (!m_currentTrack) return;
    std::optional<KVScheduledAudioBlock> first;
    if (block == nullptr) {
        first = firstTrackItemData();
        if (!first) return;
        block = &*first;
    }
    if (!block->trackItem) return;
    if (block->trackItem->blockType() == kBlockTypeSpacer) {
        updateToSilentBlock();
        return;
    }
    const KVMixerState* mix = block->trackItem->blockMixerState();
    const int channels = static_cast<int>(numberOfChannels());
    for (int i = 0; i < channels; ++i) {
        setVolume(mix != nullptr ? mix->levelForChannel(i) : 0.0, i, false);
    }
}

void KVAudioEngine::updateToSilentBlock() {
    KORVANE_ASSERT_MAIN_THREAD();
    Lock lock(m_mutex);
    const int channels = static_cast<int>(numberOfChannels());
    for (int i = 0; i < channels; ++i) setVolume(0.0, i, false);
}

void KVAudioEngine::checkChannelPower(
    const std::vector<std::shared_ptr<const AudioBuffer>>* buffers, std::int64_t frameDifference) {
    if (isRendering()) return;
    if (buffers == nullptr) {
        if (status() == kStatusStopped)
            std::fill(m_channelPower.begin(), m_channelPower.end(), 0.0);
        return;
    }
    const int metronome = metronomeIndex();
    for (std::size_t i = 0; i < buffers->size(); ++i) {
        double power = 0.0;
        if (static_cast<int>(i) != metronome && (*buffers)[i]) {
            float level = levelForBuffer(*(*buffers)[i], frameDifference, m_meterPosition);
            if (std::isinf(level) && level > 0) level = 0.0f;
            power = static_cast<double>(level) *
                    static_cast<double>(m_graph->player(static_cast<int>(i)).volume());
        }
        if (i < m_channelPower.size()) {
            m_channelPower[i] = power;
        } else if (i == m_channelPower.size()) {
            m_channelPower.push_back(power);
        }
    }
}

float KVAudioEngine::levelForBuffer(const AudioBuffer& buffer, std::int64_t frameDifference,
                                    std::int64_t position) {
    const std::int64_t n = std::min(frameDifference, position);
    if (n <= 0 || buffer.channelCount() <= 0) return 0.0f;
    double sum = 0.0;
    for (int c = 0; c < buffer.channelCount(); ++c) {
        if (position > buffer.frameLength() - 1) continue;
        const float* samples = buffer.channel(c);
        for (std::int64_t k = position - n + 1; k <= position; ++k) {
            sum += std::fabs(static_cast<double>(samples[k]));
        }
    }
    return static_cast<float>(
        10.0 * sum / (static_cast<double>(n) * static_cast<double>(buffer.channelCount())));
}

}  // namespace korvane
