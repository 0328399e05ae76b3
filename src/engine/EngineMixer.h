#pragma once

#include <atomic>
#include <functional>

namespace korvane {

class AudioGraph;
class EngineAssets;
class KVMixerState;
class VXTrack;
struct KVScheduledAudioBlock;

// The channels' gains on the players: each channel's level from the mix in force times its
// mute and solo factor from the track's mix; the click is full or silent. Main thread only,
// and it takes no engine lock: the render-time loop reads the plan, never these mixes.
class EngineMixer {
  public:
    struct Hooks {
        // The mix whose levels apply now: the block playing's, or the track's. thread: main
        std::function<KVMixerState*()> currentMix;
        // A mute or solo changed in the track's mix: the plan follows. thread: main
        std::function<void()> mutesChanged;
        // A level of the mix in force changed: blocks already queued with it follow. thread: main
        std::function<void()> levelsChanged;
    };

    EngineMixer(AudioGraph& graph, const EngineAssets& assets, Hooks hooks);

    // The track whose mix gives the mutes and solos; null for none. thread: main
    void setTrack(VXTrack* track) { m_track = track; }

    // Sets a channel's player to `level`; with `store`, the mix in force keeps it too.
    // thread: main
    void setVolume(double level, int channel, bool store);
    void setMute(bool mute, int channel);
    void setSolo(bool solo, bool affectAll, int channel);
    void updateSoloChannels();
    bool hasSolo() const;
    // The click's mute: its player full or silent, and the track's mix says so. thread: main
    void setClickMute(bool mute);
    bool isClickMute() const { return m_clickMute.load(std::memory_order_acquire); }  // any
    // Mutes and solos from the track's mix, on every channel. thread: main
    void updateTrackStates();
    // The levels of `block` (a spacer silences every channel) now, not stored. thread: main
    void applyBlockLevels(const KVScheduledAudioBlock& block);
    void silenceBlockLevels();
    // Every channel's level from the track's mix, stored. thread: main
    void applyTrackLevels();

  private:
    void setPlayerVolume(int player, double volume);
    void setChannelFactor(int channel);
    int channels() const;
    int click() const;

    AudioGraph& m_graph;
    const EngineAssets& m_assets;
    Hooks m_hooks;
    VXTrack* m_track = nullptr;
    std::atomic<bool> m_clickMute{true};
};

}  // namespace korvane
