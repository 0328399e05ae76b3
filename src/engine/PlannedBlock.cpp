#include "engine/PlannedBlock.h"

#include <utility>

namespace korvane {

PlannedBlockReader::PlannedBlockReader(EngineAssets& assets, std::function<void()> beforeRead)
    : m_assets(assets), m_beforeRead(std::move(beforeRead)) {}

void PlannedBlockReader::read(PlannedBlock& plan) const {
    // No engine lock here: the main thread and the render-time loop never wait for files.
    if (m_beforeRead) m_beforeRead();
    const KVScheduledAudioBlock& block = *plan.block;
    // The files the plan named, not what the track may have by now: what was read is checked
    // against the plan by its content.
    plan.audio.assign(static_cast<std::size_t>(plan.channels), PlannedBlock::ChannelAudio{});
    for (std::int64_t n = 0; n < plan.channels; ++n) {
        PlannedBlock::ChannelAudio& channel = plan.audio[static_cast<std::size_t>(n)];
        const auto at = static_cast<std::size_t>(n);
        const std::optional<std::filesystem::path> path =
            at < plan.files.size() ? plan.files[at] : std::nullopt;
        std::shared_ptr<const AudioBuffer> buffer;
        if (plan.isSpacer) {
            // Leading block-length silences, then the beats left over.
            std::int64_t remaining = plan.itemBeats;
            std::int64_t skip = block.startBeat;
            while (plan.blockBeats > 0 && remaining > plan.blockBeats) {
                if (auto piece = m_assets.silentBufferWithBeatCount(plan.blockBeats, skip, 0)) {
                    channel.leadingSilences.push_back(std::move(piece));
                }
                skip = 0;
                remaining -= plan.blockBeats;
            }
            buffer = m_assets.silentBufferWithBeatCount(remaining, skip, block.trimedEndBeats);
        } else {
            const bool stem = n != plan.metronome;
            const bool flip = stem && path && EngineAssets::validateFill(plan.content.type, *path);
            if (plan.ringsOut) {
                buffer = m_assets.ringOutBufferFromFile(path, block.startBeat, plan.itemBeats);
            } else {
                buffer = m_assets.bufferFromFile(path, block.startBeat, block.trimedEndBeats, flip,
                                                 plan.itemBeats, n == 0);
            }
            // A stem that stops before the block's end leaves the channel silent there.
            if (buffer && stem && plan.skip == 0) {
                m_assets.checkStemHoldsSlice(*path, block.startBeat, block.trimedEndBeats, flip,
                                             plan.itemBeats);
            }
        }
        if (!buffer) {
            buffer = m_assets.silentBufferWithBeatCount(plan.itemBeats, block.startBeat,
                                                        block.trimedEndBeats);
        }
        if (!buffer) buffer = std::make_shared<AudioBuffer>(2, 0);  // no silence file either
        channel.buffer = buffer;
    }
    if (plan.wantsCymbal) {
        plan.support = m_assets.cymbalBufferWithBeatCount(plan.itemBeats, block.startBeat,
                                                          block.trimedEndBeats);
    }
    if (!plan.support) {
        plan.support = m_assets.silentBufferWithBeatCount(plan.itemBeats, block.startBeat,
                                                          block.trimedEndBeats);
    }
}

}  // namespace korvane
