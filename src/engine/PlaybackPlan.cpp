/*
 * Builds the fixed plan from a PlaybackPlanInput. takeItems copies each track item's key, type,
 * beats and optional per-channel mix, and build() derives a LoopMarkerPlan from the beat counts,
 * then each block's content, cymbal flag and per-channel start levels. Lookups by item pointer
 * scan the blocks in order. cymbalAllowed uses only the input's mutes and solos and the level
 * passed in.
 */
#include "engine/PlaybackPlan.h"

#include <algorithm>
#include <utility>

#include "engine/ChannelGainRules.h"
#include "model/KVMixerState.h"
#include "model/VXBlockTypeMapper.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"

namespace korvane {

void PlaybackPlanInput::takeItems(const VXTrack& track) {
    items.clear();
    const std::size_t count = track.trackItemCount();
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto item = track.trackItemAtIndex(i);
        // Null items are skipped, so a block's index in the plan can differ from the item's index
        // in the track.
        if (!item) continue;
        Item facts{.item = item,
                   .key = item->key(),
                   .type = item->blockType(),
                   .beats = item->beatCount(),
                   .mixLevels = std::nullopt,
                   .files = {}};
        if (const KVMixerState* mix = item->blockMixerState()) {
            std::vector<double> levels;
            // Levels are read for channels 0 to channels - 1 as the field stands now; a count of 0
            // or below leaves the list empty.
            levels.reserve(static_cast<std::size_t>(std::max<std::int64_t>(channels, 0)));
            for (std::int64_t n = 0; n < channels; ++n)
                levels.push_back(mix->levelForChannel(static_cast<int>(n)));
            facts.mixLevels = std::move(levels);
        }
        items.push_back(std::move(facts));
    }
}

PlaybackPlan::PlaybackPlan(PlaybackPlanInput input, LoopMarkerPlan loop)
    : m_input(std::move(input)), m_loop(std::move(loop)) {}

std::shared_ptr<const PlaybackPlan> PlaybackPlan::build(PlaybackPlanInput input) {
    std::vector<std::int64_t> beats;
    beats.reserve(input.items.size());
    for (const auto& item : input.items) beats.push_back(static_cast<std::int64_t>(item.beats));
    LoopMarkerPlan loop(std::move(beats), input.beatsPerBar, input.framesPerBeat,
                        input.loopStartBar, input.loopEndBar);
    // Not make_shared: the constructor is private.
    std::shared_ptr<PlaybackPlan> plan(new PlaybackPlan(std::move(input), std::move(loop)));
    const PlaybackPlanInput& in = plan->m_input;
    plan->m_blocks.reserve(in.items.size());
    for (std::size_t i = 0; i < in.items.size(); ++i) {
        const PlaybackPlanInput::Item& item = in.items[i];
        Block block;
        block.item = item.item;
        block.files = item.files;
        // The move after the block decides ring-out: an ending last in the row rings out with no
        // end marker (End) but not with one (Wrap), and never in a preview.
        const auto move = plan->m_loop.after(i);
        block.content = Content{.key = item.key,
                                .type = item.type,
                                .beats = item.beats,
                                .ringsOut = item.type == kBlockTypeEnding && !in.preview &&
                                            (move == LoopMarkerPlan::Move::End ||
                                             move == LoopMarkerPlan::Move::Nothing)};
        // A fill that ends the track counts as followed by no ending.
        const bool endingNext = i + 1 < in.items.size() && in.items[i + 1].type == kBlockTypeEnding;
        block.cymbalAfter = VXBlockTypeMapper::blockTypeIsFill(item.type) && !endingNext;
        const bool spacer = item.type == kBlockTypeSpacer;
        for (std::int64_t n = 0; n < in.channels; ++n) {
            std::optional<double> level;
            if (item.mixLevels) {
                const auto at = static_cast<std::size_t>(n);
                // A mix shorter than the channel count gives the missing channels 0.0, not
                // nothing.
                level = at < item.mixLevels->size() ? (*item.mixLevels)[at] : 0.0;
            }
            block.levels.push_back(ChannelGainRules::blockLevel(in.blockLevelMixing, spacer,
                                                                n == in.click.index, level));
        }
        if (item.mixLevels) {
            // An empty mix counts as 0.0, which keeps the cymbal off in cymbalAllowed.
            block.firstChannelLevel = item.mixLevels->empty() ? 0.0 : item.mixLevels->front();
        }
        plan->m_blocks.push_back(std::move(block));
    }
    return plan;
}

std::optional<std::size_t> PlaybackPlan::indexOf(const VXTrackItem* item) const {
    if (item == nullptr) return std::nullopt;
    for (std::size_t i = 0; i < m_blocks.size(); ++i) {
        // Matched by pointer identity; if an item appears twice, the first index wins.
        if (m_blocks[i].item.get() == item) return i;
    }
    return std::nullopt;
}

const PlaybackPlan::Block* PlaybackPlan::blockFor(const VXTrackItem* item) const {
    const auto index = indexOf(item);
    // The pointer lives as long as this plan, since m_blocks is filled only in build.
    return index ? &m_blocks[*index] : nullptr;
}

bool PlaybackPlan::cymbalAllowed(std::optional<double> firstChannelLevel) const {
    if (m_input.cymbalMute || m_input.firstChannelMute) return false;
    // A missing level (no block mix) leaves the cymbal allowed; only an exact 0.0 stops it.
    if (firstChannelLevel && *firstChannelLevel == 0.0) return false;
    // With any channel soloed, the cymbal sounds only when the first channel is among the soloed
    // ones.
    if (m_input.anySolo && !m_input.firstChannelSolo) return false;
    return true;
}

}  // namespace korvane
