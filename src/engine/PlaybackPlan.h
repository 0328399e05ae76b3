#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "engine/LoopMarkerPlan.h"
#include "model/ClickChannel.h"

namespace korvane {

class VXTrack;
class VXTrackItem;

// Everything a plan is made from, as plain values: the blocks of the track as they are now, the
// files each reads and the settings they play with. Filled on the main thread (see
// PlanInputFrom.h); nothing in it points into the live track but the blocks' identity.
struct PlaybackPlanInput {
    struct Item {
        // Identity only: the plan never reads the block's numbers through it.
        std::shared_ptr<VXTrackItem> item;
        int key = 0;
        int type = 0;
        std::uint32_t beats = 0;
        // The block's own mix, one level per channel; nothing when it has none.
        std::optional<std::vector<double>> mixLevels;
        // The file each channel reads for the block (nothing: silence).
        std::vector<std::optional<std::filesystem::path>> files;
        bool operator==(const Item&) const = default;
    };
    std::vector<Item> items;
    // Whether there is a track at all (one with no blocks still has its mix).
    bool hasTrack = false;
    std::int64_t channels = 0;
    std::int64_t beatsPerBar = 0;
    std::int64_t framesPerBeat = 0;
    // Beats of the style's standard block (spacers are queued in pieces of it).
    std::int64_t blockBeats = 0;
    std::int64_t loopStartBar = 0;
    std::int64_t loopEndBar = 0;
    double speed = 1.0;
    ClickChannel click;
    bool cymbalMute = false;
    bool blockLevelMixing = true;
    // A preview plays one block: nothing rings out.
    bool preview = false;
    // The first channel's mute and solo in the track's mix, and whether any channel is soloed:
    // the cymbal follows the first channel.
    bool firstChannelMute = false;
    bool firstChannelSolo = false;
    bool anySolo = false;
    // The track's own level on the first channel (the mix without block-level mixing).
    double trackFirstChannelLevel = 0.0;
    bool operator==(const PlaybackPlanInput&) const = default;

    // The blocks of `track` as they are now, with the other fields (and the files) left as they
    // are. thread: main
    void takeItems(const VXTrack& track);
};

// What the engine plays: the blocks in order with what decides their audio and their levels, the
// loop region and the settings, fixed when it is built. An edit builds a new plan that replaces
// this one whole; blocks read ahead are checked against the plan in force. thread: any
class PlaybackPlan {
  public:
    // What of a block decides the audio read for it.
    struct Content {
        int key = 0;
        int type = 0;
        std::uint32_t beats = 0;
        // The track's final ending: its stems ring out past its last beat.
        bool ringsOut = false;
        bool operator==(const Content&) const = default;
    };
    struct Block {
        std::shared_ptr<VXTrackItem> item;
        Content content;
        // A fill not followed by an ending: the block after it starts with a cymbal.
        bool cymbalAfter = false;
        // The level each channel takes at the block's first frame (nothing: left alone).
        std::vector<std::optional<float>> levels;
        // The block's mix level on the first channel (nothing: no mix).
        std::optional<double> firstChannelLevel;
        // The file each channel reads (nothing: silence).
        std::vector<std::optional<std::filesystem::path>> files;
    };

    // A pure function of its input.
    static std::shared_ptr<const PlaybackPlan> build(PlaybackPlanInput input);

    const PlaybackPlanInput& input() const { return m_input; }
    const std::vector<Block>& blocks() const { return m_blocks; }
    const LoopMarkerPlan& loop() const { return m_loop; }
    // Where `item` is in the plan; nothing when it is not in it.
    std::optional<std::size_t> indexOf(const VXTrackItem* item) const;
    // The plan's block for `item`, or null.
    const Block* blockFor(const VXTrackItem* item) const;
    // Whether the cymbal may sound on a block played with the mix level `level` on the first
    // channel.
    bool cymbalAllowed(std::optional<double> firstChannelLevel) const;

  private:
    PlaybackPlan(PlaybackPlanInput input, LoopMarkerPlan loop);

    PlaybackPlanInput m_input;
    LoopMarkerPlan m_loop;
    std::vector<Block> m_blocks;
};

}  // namespace korvane
