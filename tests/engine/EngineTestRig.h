#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "audio/AudioTestSupport.h"
#include "engine/KVAudioEngine.h"
#include "model/GenreCatalogue.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"
#include "platform/NotificationCenter.h"
#include "platform/StorageRoots.h"
#include "platform/UserSettings.h"
#include "platform/VirtualTimeRunLoop.h"
#include "platform/audio/AudioBuffer.h"

namespace korvane::test {

// Content whose samples say where they come from: every stem is a constant level that names
// its channel and stem index, so the mix at any frame tells which blocks are sounding.
// One beat is 4 410 frames (a tenth of a second); a block of the 4/4 style holds 8 beats, and
// every file holds one block, as the shipped content does.
struct EngineContent {
    static constexpr std::int64_t kFramesPerBeat = 4410;
    static constexpr float kCountInLevel = 0.25f;
    static constexpr float kCymbalLevel = 0.375f;
    static constexpr float kMetronomeLevel = 0.875f;
    // Stem 5 of the first channel (groove C) is a square wave of this amplitude instead.
    static constexpr float kSquareAmplitude = 0.5f;
    static constexpr std::uint32_t kSquareStem = 5;

    // Level of stem `stem` (1 to 13) on channel 0 or 1.
    static float stemLevel(int channel, std::uint32_t stem);

    // The genre descriptor of this content: a 4/4 style 301 and a 3/4 style 302 of one genre
    // with two instrument channels, a metronome and a cymbal.
    static Value descriptor();

    explicit EngineContent(std::uint64_t cymbalSeed = 1);
    const VXGenre& genre() const;
    const VXStyle& style(std::size_t index = 0) const;

    ::korvane::testing::ScratchFolder scratch;
    StorageRoots roots;
    std::ostringstream warnings;
    std::unique_ptr<GenreCatalogue> catalogue;
};

// An engine on the offline back end whose main queue is a virtual-time loop following the audio
// rendered: chunks of 441 frames, a render-time step every 882 frames of audio.
class EngineRig {
  public:
    static constexpr int kChunkFrames = 441;
    // Output frame at which the first block begins after `load` and `play` at time 0: setting
    // the track stops the graph, so the players start 0.1 s after the graph restarts, counted
    // from the latest render (the chunk at 3 969) when that 0.1 s has passed.
    static constexpr std::int64_t kStartFrame = 3969 + 4410;

    explicit EngineRig(AudioBackendFactory::Kind backend = AudioBackendFactory::Kind::Offline,
                       std::function<void()> beforeBlockRead = {});
    ~EngineRig();
    // Another engine on the same content, settings and loop.
    std::unique_ptr<KVAudioEngine> makeEngine(
        AudioBackendFactory::Kind backend = AudioBackendFactory::Kind::Offline,
        std::function<void()> beforeBlockRead = {});

    // A track of normal blocks (or the given types) with the given lengths; keys pick stems.
    struct Block {
        std::uint32_t beats = 8;
        int key = 0;
        int type = 0;
    };
    std::shared_ptr<VXTrack> makeTrack(const std::vector<Block>& blocks);
    // Selects the 4/4 style and the track.
    void load(const std::shared_ptr<VXTrack>& track);

    // Renders `frames` more frames (silence while the graph is stopped) and appends them to
    // `output`.
    void render(std::int64_t frames);
    std::int64_t rendered() const { return output.frameLength(); }
    float at(std::int64_t frame) const { return output.channel(0)[frame]; }

    EngineContent content;
    VirtualTimeRunLoop loop;
    NotificationCenter notifications;
    std::unique_ptr<UserSettings> settings;
    std::unique_ptr<KVAudioEngine> engine;
    AudioBuffer output{2, 44100 * 60};
};

}  // namespace korvane::test
