/*
 * Sets each channel's player gains in the audio graph from the track's mixer state and from the
 * mix in force. Each player gets two separate settings. One is a volume taken from a level. The
 * other is a channel gain that ChannelGainRules computes from the channel's mute, its solo and
 * whether any channel is soloed. The click channel skips both: its volume is simply 1 or 0 from
 * the click mute. Stored level changes and the track's mute and solo changes are reported through
 * the hooks.
 */
#include "engine/EngineMixer.h"

#include <utility>

#include "engine/ChannelGainRules.h"
#include "engine/EngineAssets.h"
#include "engine/KVScheduledAudioBlock.h"
#include "model/KVMixerState.h"
#include "model/VXBlockTypeMapper.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"
#include "platform/ThreadRole.h"
#include "platform/audio/graph/AudioGraph.h"

namespace korvane {

EngineMixer::EngineMixer(AudioGraph& graph, const EngineAssets& assets, Hooks hooks)
    : m_graph(graph), m_assets(assets), m_hooks(std::move(hooks)) {}

int EngineMixer::channels() const { return static_cast<int>(m_assets.numberOfChannels()); }

// A negative index is treated below as having no click channel.
int EngineMixer::click() const { return static_cast<int>(m_assets.metronomeIndex()); }

void EngineMixer::setPlayerVolume(int player, double volume) {
    // Indices outside the graph's players are ignored.
    if (player < 0 || player >= m_graph.playerCount()) return;
    m_graph.player(player).setVolume(static_cast<float>(volume));
}

void EngineMixer::setChannelFactor(int channel) {
    if (channel < 0 || channel >= m_graph.playerCount() || m_track == nullptr) return;
    const KVMixerState& track = m_track->mixerState();
    const ClickChannel clickChannel{click(), isClickMute()};
    // The gain is separate from the volume, so a muted or unsoloed channel keeps its level and
    // gets it back when the factor changes.
    m_graph.player(channel).setChannelGain(ChannelGainRules::channelFactor(
        track.muteForChannel(channel, clickChannel), track.soloForChannel(channel), hasSolo()));
}

void EngineMixer::setVolume(double level, int channel, bool store) {
    KORVANE_ASSERT_MAIN_THREAD();
    // The click ignores `level` and `store`, so block levels and silencing never change it; its
    // volume follows only the click mute.
    if (channel == click()) {
        setPlayerVolume(channel, isClickMute() ? 0.0 : 1.0);
        return;
    }
    // Without a track, only the click is touched, so silenceBlockLevels then changes nothing else.
    if (m_track == nullptr) return;
    if (store) {
        if (KVMixerState* mix = m_hooks.currentMix()) mix->setLevel(level, channel);
    }
    setPlayerVolume(channel, level);
    // The factor is applied again after the volume, so the mute and solo stay on top of the new
    // level.
    setChannelFactor(channel);
    // Blocks already queued with the same mix (a loop playing one block again) take the level
    // too, before their first frame.
    if (store) m_hooks.levelsChanged();
}

void EngineMixer::setMute(bool mute, int channel) {
    KORVANE_ASSERT_MAIN_THREAD();
    if (m_track == nullptr) return;
    KVMixerState& track = m_track->mixerState();
    // For the click, the mute becomes its volume directly and no channel gain is computed, though
    // the track's mix still records it.
    if (channel == click()) {
        setPlayerVolume(channel, mute ? 0.0 : 1.0);
        track.setMute(mute, channel);
        m_hooks.mutesChanged();
        return;
    }
    track.setMute(mute, channel);
    m_hooks.mutesChanged();
    const KVMixerState* mix = m_hooks.currentMix();
    // The volume returns to the level of the mix in force (0 without one), and the mute takes
    // effect through the channel gain.
    setPlayerVolume(channel, mix != nullptr ? mix->levelForChannel(channel) : 0.0);
    setChannelFactor(channel);
}

void EngineMixer::setSolo(bool solo, bool affectAll, int channel) {
    KORVANE_ASSERT_MAIN_THREAD();
    if (m_track == nullptr) return;
    m_track->mixerState().setSolo(solo, channel);
    m_hooks.mutesChanged();
    // One solo changes every channel's factor through hasSolo, so affectAll sweeps all channels;
    // callers setting many solos pass false and sweep once.
    if (affectAll) updateSoloChannels();
}

void EngineMixer::updateSoloChannels() {
    KORVANE_ASSERT_MAIN_THREAD();
    if (m_track == nullptr) return;
    const KVMixerState* mix = m_hooks.currentMix();
    const int count = channels();
    const int clickChannel = click();
    for (int i = 0; i < count; ++i) {
        if (i == clickChannel) continue;
        setPlayerVolume(i, mix != nullptr ? mix->levelForChannel(i) : 0.0);
        setChannelFactor(i);
    }
    if (clickChannel >= 0) setPlayerVolume(clickChannel, isClickMute() ? 0.0 : 1.0);
}

bool EngineMixer::hasSolo() const {
    if (m_track == nullptr) return false;
    const KVMixerState& track = m_track->mixerState();
    const int count = channels();
    for (int i = 0; i < count; ++i) {
        // The scan includes the click channel, so a soloed click counts in every channel's factor.
        if (track.soloForChannel(i)) return true;
    }
    return false;
}

void EngineMixer::setClickMute(bool mute) {
    KORVANE_ASSERT_MAIN_THREAD();
    // The flag is stored before mutesChanged runs, so anything the hook reads through isClickMute
    // sees the new value.
    m_clickMute.store(mute, std::memory_order_release);
    const int clickChannel = click();
    m_hooks.mutesChanged();
    if (clickChannel < 0) return;
    if (m_track != nullptr) {
        setMute(mute, clickChannel);
    } else {
        setPlayerVolume(clickChannel, mute ? 0.0 : 1.0);
    }
}

void EngineMixer::updateTrackStates() {
    KORVANE_ASSERT_MAIN_THREAD();
    if (m_track == nullptr) return;
    const KVMixerState& track = m_track->mixerState();
    const int count = channels();
    const int clickChannel = click();
    for (int i = 0; i < count; ++i) {
        const bool muted = track.muteForChannel(i, ClickChannel{clickChannel, isClickMute()});
        if (i == clickChannel) {
            // The click goes through setClickMute so the atomic flag follows the track's mix, not
            // only the player volume.
            setClickMute(muted);
        } else {
            setMute(muted, i);
        }
    }
    // Solos are stored without their own sweeps; the single updateSoloChannels after them
    // recomputes every factor once.
    for (int i = 0; i < count; ++i) setSolo(track.soloForChannel(i), false, i);
    updateSoloChannels();
}

void EngineMixer::applyBlockLevels(const KVScheduledAudioBlock& block) {
    KORVANE_ASSERT_MAIN_THREAD();
    if (m_track == nullptr || !block.trackItem) return;
    if (block.trackItem->blockType() == kBlockTypeSpacer) {
        silenceBlockLevels();
        return;
    }
    const KVMixerState* mix = block.trackItem->blockMixerState();
    const int count = channels();
    for (int i = 0; i < count; ++i) {
        // With store false, the block's levels drive the players without being written into the
        // current mix or firing levelsChanged.
        setVolume(mix != nullptr ? mix->levelForChannel(i) : 0.0, i, false);
    }
}

void EngineMixer::silenceBlockLevels() {
    KORVANE_ASSERT_MAIN_THREAD();
    const int count = channels();
    for (int i = 0; i < count; ++i) setVolume(0.0, i, false);
}

void EngineMixer::applyTrackLevels() {
    KORVANE_ASSERT_MAIN_THREAD();
    if (m_track == nullptr) return;
    const int count = channels();
    // Each level is written through currentMix, and levelsChanged fires once per channel.
    for (int i = 0; i < count; ++i) setVolume(m_track->mixerState().levelForChannel(i), i, true);
}

}  // namespace korvane
