// Channel mixing and metering of KVAudioEngine: the mix in force, handed to the mixer for the
// players' gains, and the channels' power measured at each step.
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

// Chooses the mixer state for the current position: the track's own state unless block-level
// mixing is on. Otherwise it uses the item of the audio block now playing, else the pending item,
// else the first item, and falls back to the track's state when that item has no block mixer
// state. Returns null with no current track.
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
    // Levels of blocks already queued on the players are re-sent under the lock, and the change is
    // posted after the lock is released.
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

void KVAudioEngine::setVolume(double level, int channelIndex, bool updateChannelState) {
    m_mixer.setVolume(level, channelIndex, updateChannelState);
}

void KVAudioEngine::setMute(bool mute, int channelIndex) { m_mixer.setMute(mute, channelIndex); }

void KVAudioEngine::setSolo(bool solo, bool affectAll, int channelIndex) {
    m_mixer.setSolo(solo, affectAll, channelIndex);
}

void KVAudioEngine::updateSoloChannels() { m_mixer.updateSoloChannels(); }

bool KVAudioEngine::mixerHasSolo() const { return m_mixer.hasSolo(); }

void KVAudioEngine::setIsMetronomeMute(bool mute) { m_mixer.setClickMute(mute); }

void KVAudioEngine::setIsCymbalMute(bool mute) {
    m_isCymbalMute = mute;
    Lock lock(m_mutex);
    // Only rebuilds the playback plan under the lock; unlike setUsesBlockLevelMixing, levels of
    // blocks already queued are not re-sent here.
    refreshPlanLocked();
}

bool KVAudioEngine::isCymbalMute() const { return m_isCymbalMute.load(std::memory_order_acquire); }

void KVAudioEngine::updateTrackStates() { m_mixer.updateTrackStates(); }

void KVAudioEngine::reloadMixerState() {
    KORVANE_ASSERT_MAIN_THREAD();
    if (!m_currentTrack) return;
    if (!usesBlockLevelMixing()) {
        m_mixer.applyTrackLevels();
        return;
    }
    // The newest scheduled block is read under the lock and applied after release; with none, the
    // first track item stands in below.
    std::shared_ptr<KVScheduledAudioBlock> newest;
    {
        Lock lock(m_mutex);
        newest = m_scheduledBlocks.lastScheduledItem();
    }
    updateBlockLevelMixingForCurrentBlock(newest.get());
}

void KVAudioEngine::updateBlockLevelMixingForCurrentBlock(const KVScheduledAudioBlock* block) {
    KORVANE_ASSERT_MAIN_THREAD();
    if (!m_currentTrack) return;
    std::optional<KVScheduledAudioBlock> first;
    // The first item's data lives in the local optional until applyBlockLevels returns; no first
    // item leaves the levels unchanged.
    if (block == nullptr) {
        first = firstTrackItemData();
        if (!first) return;
        block = &*first;
    }
    m_mixer.applyBlockLevels(*block);
}

void KVAudioEngine::updateToSilentBlock() { m_mixer.silenceBlockLevels(); }

void KVAudioEngine::checkChannelPower(
    const std::vector<std::shared_ptr<const AudioBuffer>>* buffers, std::int64_t frameDifference) {
    // Null buffers zero the meters only once stopped; in any other status they stay as they are.
    // Otherwise each channel n is weighted by player n's current volume.
    if (isRendering()) return;
    if (buffers == nullptr) {
        if (status() == kStatusStopped) m_meter.silence();
        return;
    }
    m_meter.measure(*buffers, frameDifference, m_meterPosition, metronomeIndex(),
                    [this](int n) { return static_cast<double>(m_graph->player(n).volume()); });
}

float KVAudioEngine::levelForBuffer(const AudioBuffer& buffer, std::int64_t frameDifference,
                                    std::int64_t position) {
    return ChannelMeter::levelForBuffer(buffer, frameDifference, position);
}

}  // namespace korvane
