#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/EngineAssets.h"
#include "engine/KVScheduledAudioBlock.h"
#include "engine/PlaybackPlan.h"
#include "platform/audio/AudioBuffer.h"

namespace korvane {

// One block on its way from the plan to the players: what it needs read, decided under the
// engine's lock from the plan in force, and then the audio read for it without the lock.
struct PlannedBlock {
    struct ChannelAudio {
        std::vector<std::shared_ptr<const AudioBuffer>> leadingSilences;
        std::shared_ptr<const AudioBuffer> buffer;
    };
    std::shared_ptr<KVScheduledAudioBlock> block;
    bool interrupt = false;
    bool isPreview = false;
    std::int64_t channels = 0;
    std::int64_t itemBeats = 0;
    std::int64_t blockBeats = 0;
    std::int64_t metronome = -1;
    bool isSpacer = false;
    bool wantsCymbal = false;
    bool nextHasCymbal = false;
    std::int64_t skip = 0;
    // The track's final ending: its stems ring out past its last beat.
    bool ringsOut = false;
    // What the block was planned with; a read is kept only while the plan still says this.
    PlaybackPlan::Content content;
    // The file each channel reads (nothing: silence) and the level it starts at.
    std::vector<std::optional<std::filesystem::path>> files;
    std::vector<std::optional<float>> levels;
    // The block it follows (successors read ahead).
    std::shared_ptr<KVScheduledAudioBlock> after;
    std::vector<ChannelAudio> audio;
    std::shared_ptr<const AudioBuffer> support;
};

// Reads the audio of a planned block: stems or silences per channel, the cymbal or silence for
// the support player. Takes no engine lock, so no thread that keeps time waits for it.
class PlannedBlockReader {
  public:
    // `beforeRead` runs before each block is read (tests hold reads back); may be empty.
    PlannedBlockReader(EngineAssets& assets, std::function<void()> beforeRead);

    // thread: main or reader
    void read(PlannedBlock& plan) const;

  private:
    EngineAssets& m_assets;
    std::function<void()> m_beforeRead;
};

}  // namespace korvane
