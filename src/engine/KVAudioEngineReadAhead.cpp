// Read ahead and commit late for KVAudioEngine: blocks read ahead wait off the players, are
// checked against the plan in force, go to the players on the grid when due, and follow level
// edits while queued; completion bookkeeping.
#include <algorithm>
#include <limits>

#include "engine/BlockReader.h"
#include "engine/ChannelGainRules.h"
#include "engine/KVAudioEngine.h"
#include "engine/Saturating.h"
#include "model/KVMixerState.h"
#include "model/NotificationNames.h"
#include "model/VXBlockTypeMapper.h"
#include "model/VXStyle.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/ThreadRole.h"
#include "platform/Uuid.h"

namespace korvane {

namespace {

// Level of the support player (cymbals) for every block.
constexpr float kSupportLevel = 0.5f;

}  // namespace

std::shared_ptr<KVScheduledAudioBlock> KVAudioEngine::newestBlockLocked() const {
    if (!m_ready.empty()) return m_ready.back().block;
    return m_scheduledBlocks.lastScheduledItem();
}

std::optional<KVScheduledAudioBlock> KVAudioEngine::expectedAfterLocked(
    const KVScheduledAudioBlock& block) {
    using Move = LoopMarkerPlan::Move;
    const PlaybackPlan& plan = *m_plan;
    const LoopMarkerPlan& loop = plan.loop();
    std::optional<std::size_t> index;
    if (block.trackItem) index = plan.indexOf(block.trackItem.get());
    const Move move = loop.after(index);
    if (!index || *index + 1 >= plan.blocks().size()) {
        if (move == Move::End) return std::nullopt;
        return scheduledFrom(loop.first(), plan);
    }
    switch (move) {
        case Move::Wrap:
        case Move::First:
            return scheduledFrom(loop.first(), plan);
        case Move::Next:
            return scheduledFrom(loop.block(*index + 1), plan);
        case Move::Last:
            return scheduledFrom(loop.last(), plan);
        case Move::End:
        case Move::Nothing:
            break;
    }
    return std::nullopt;
}

void KVAudioEngine::validateReadyLocked() {
    // A rendering plays a document nobody edits, and its loop handler moves the markers as
    // blocks are chosen: what it read stays.
    if (m_ready.empty() || isRendering() || m_loopWrapHandler) return;
    std::shared_ptr<KVScheduledAudioBlock> before = m_scheduledBlocks.lastScheduledItem();
    for (std::size_t i = 0; i < m_ready.size(); ++i) {
        const KVScheduledAudioBlock& block = *m_ready[i].block;
        bool matches = false;
        if (before) {
            const auto expected = expectedAfterLocked(*before);
            matches = expected && expected->trackItem == block.trackItem &&
                      expected->frameStart == block.frameStart &&
                      expected->startBeat == block.startBeat &&
                      expected->trimedEndBeats == block.trimedEndBeats &&
                      contentNowLocked(block.trackItem.get()) == m_ready[i].content;
        }
        if (!matches) {
            dropReadyFromLocked(i, before);
            return;
        }
        before = m_ready[i].block;
    }
}

std::optional<PlaybackPlan::Content> KVAudioEngine::contentNowLocked(
    const VXTrackItem* item) const {
    const PlaybackPlan::Block* planned = m_plan->blockFor(item);
    if (planned == nullptr) return std::nullopt;
    PlaybackPlan::Content content = planned->content;
    content.ringsOut = content.ringsOut && !isPreviewMode();
    return content;
}

void KVAudioEngine::dropReadyFromLocked(std::size_t index,
                                        const std::shared_ptr<KVScheduledAudioBlock>& before) {
    m_blocksReadAgain.fetch_add(static_cast<std::int64_t>(m_ready.size() - index),
                                std::memory_order_relaxed);
    m_ready.erase(m_ready.begin() + static_cast<std::ptrdiff_t>(index), m_ready.end());
    m_shouldStop = false;
    if (!before) return;
    // The block before asks again, from its own end on the grid.
    before->hasScheduledNext = false;
    m_nextPlayerFrame = Saturating::add(before->playerStart, before->frameCount);
    const PlaybackPlan::Block* planned = m_plan->blockFor(before->trackItem.get());
    m_nextBlockHasCymbal = planned != nullptr ? planned->cymbalAfter : before->cymbalAfter;
}

void KVAudioEngine::commitDueLocked(std::int64_t played) {
    const double lead =
        kCommitLeadSeconds * static_cast<double>(kContentRate) * std::max(speedFactor(), 0.5);
    while (!m_ready.empty()) {
        const std::int64_t start = m_ready.front().block->playerStart;
        if (static_cast<double>(start - played) > lead) return;
        BlockPlan plan = std::move(m_ready.front());
        m_ready.pop_front();
        if (!queueLocked(plan)) {
            // A player's queue is full: what follows is read again when there is room.
            dropReadyFromLocked(0, m_scheduledBlocks.lastScheduledItem());
            return;
        }
    }
}

void KVAudioEngine::refreshQueuedLevelsLocked() { sendQueuedLevelsLocked(refreshPlanLocked()); }

void KVAudioEngine::sendQueuedLevelsLocked(const PlaybackPlan& plan) {
    for (const auto& block : m_scheduledBlocks.blocks()) {
        if (!block->trackItem || block->serial == 0) continue;
        const PlaybackPlan::Block* planned = plan.blockFor(block->trackItem.get());
        if (planned == nullptr) continue;  // out of the track: it keeps what it was queued with
        for (std::size_t n = 0; n < block->levels.size() && n < planned->levels.size(); ++n) {
            const std::optional<float> level = planned->levels[n];
            if (!level || level == block->levels[n]) continue;
            block->levels[n] = level;
            m_graph->player(static_cast<int>(n)).setQueuedLevel(block->serial, *level);
        }
    }
}

std::optional<KVAudioEngine::Request> KVAudioEngine::readRequestLocked(std::int64_t played) {
    // Also before the players start and while paused: the window bounds how much is read.
    if (m_readInFlight || m_shouldStop || m_scheduledBlocks.empty()) return std::nullopt;
    const auto newest = newestBlockLocked();
    if (!newest || newest->hasScheduledNext) return std::nullopt;
    const double ahead =
        kReadAheadSeconds * static_cast<double>(kContentRate) * std::max(speedFactor(), 0.5);
    const std::int64_t end = Saturating::add(newest->playerStart, newest->frameCount);
    // Always the block after the one playing; more while little is read ahead.
    if (played < newest->playerStart && static_cast<double>(end - played) >= ahead) {
        return std::nullopt;
    }
    newest->hasScheduledNext = true;
    m_readInFlight = true;
    return Request{false, newest->sessionId, ++m_requestSerial};
}

void KVAudioEngine::postRead(const Request& request) {
    std::weak_ptr<KVAudioEngine*> weak = m_self;
    m_reader->read([weak, request] {
        if (auto self = weak.lock()) {
            (*self)->scheduleSuccessor(request.interrupt, request.sessionId, request.serial);
        }
    });
}

void KVAudioEngine::readBlock(BlockPlan& plan) { m_blockReader.read(plan); }

bool KVAudioEngine::commitBlock(BlockPlan& plan, const std::string& sessionId) {
    Lock lock(m_mutex);
    if (sessionId != m_sessionId && !plan.isPreview) {
        // Stopped while the files were read.
        m_staleBlocksDiscarded.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    placeLocked(plan);
    return queueLocked(plan);
}

void KVAudioEngine::placeLocked(BlockPlan& plan) {
    KVScheduledAudioBlock& block = *plan.block;
    // On the grid: right after the block before, or from the players' present position when
    // interrupting. A resumed block's frame 0 lies `skip` frames before its first buffer.
    const std::int64_t bufferStart =
        plan.interrupt ? m_graph->player(0).playerTime() : m_nextPlayerFrame;
    block.playerStart = Saturating::subtract(bufferStart, plan.skip);
    m_nextBlockHasCymbal = plan.nextHasCymbal;
    m_nextPlayerFrame = Saturating::add(block.playerStart, block.frameCount);
    if (plan.skip != 0) {
        m_framesConsumedOnCurrentBlock = plan.skip;
        m_assets.setFramesToSkip(0);
    }
}

bool KVAudioEngine::queueLocked(BlockPlan& plan) {
    KVScheduledAudioBlock& block = *plan.block;
    const std::int64_t bufferStart = Saturating::add(block.playerStart, plan.skip);
    block.serial = m_blockSerial + 1;
    block.buffers.clear();
    for (auto& channel : plan.audio) block.buffers.push_back(channel.buffer);
    // The block ends when its longest buffer has played (a ring-out may differ by channel).
    std::int64_t ender = 0;
    for (std::int64_t n = 1; n < plan.channels; ++n) {
        if (plan.audio[static_cast<std::size_t>(n)].buffer->frameLength() >
            plan.audio[static_cast<std::size_t>(ender)].buffer->frameLength()) {
            ender = n;
        }
    }

    // Levels as the plan in force has them (a block outside it keeps those it was planned
    // with); later edits follow through `sendQueuedLevelsLocked`.
    const PlaybackPlan::Block* planned = m_plan->blockFor(block.trackItem.get());
    const std::vector<std::optional<float>>& levels =
        planned != nullptr ? planned->levels : plan.levels;
    block.levels.assign(static_cast<std::size_t>(plan.channels), std::nullopt);
    std::vector<ScheduledBuffer> parts;
    for (std::int64_t n = 0; n < plan.channels; ++n) {
        PlannedBlock::ChannelAudio& channel = plan.audio[static_cast<std::size_t>(n)];
        const auto index = static_cast<std::size_t>(n);
        const std::optional<float> level = index < levels.size() ? levels[index] : std::nullopt;
        block.levels[index] = level;
        std::int64_t at = bufferStart;
        bool first = true;
        const auto add = [&](std::shared_ptr<const AudioBuffer> buffer,
                             PlayerNode::Completion completion) {
            const std::int64_t frames = buffer->frameLength();
            parts.push_back(ScheduledBuffer{.player = static_cast<int>(n),
                                            .buffer = std::move(buffer),
                                            .playerSampleTime = at,
                                            .interrupt = plan.interrupt && first,
                                            .level = first ? level : std::nullopt,
                                            .tag = first ? block.serial : 0,
                                            .completion = std::move(completion)});
            at = Saturating::add(at, frames);
            first = false;
        };
        for (const auto& piece : channel.leadingSilences) add(piece, {});
        add(channel.buffer, n == ender ? blockEndedFor(plan.block->sessionId, block.serial)
                                       : PlayerNode::Completion{});
    }
    if (plan.support) {
        parts.push_back(ScheduledBuffer{.player = kSupportPlayer,
                                        .buffer = plan.support,
                                        .playerSampleTime = bufferStart,
                                        .interrupt = plan.interrupt,
                                        .level = kSupportLevel,
                                        .tag = 0,
                                        .completion = {}});
    }
    if (!m_graph->scheduleTogether(std::move(parts))) return false;  // a player's queue is full
    if (bufferStart < m_graph->player(0).playerTime()) {
        m_lateBlocks.fetch_add(1, std::memory_order_relaxed);
    }
    m_blockSerial = block.serial;
    m_scheduledBlocks.addAudioBlock(plan.block);
    return true;
}

PlayerNode::Completion KVAudioEngine::blockEndedFor(const std::string& sessionId,
                                                    std::uint64_t serial) {
    std::weak_ptr<KVAudioEngine*> weak = m_self;
    return [weak, sessionId, serial](BufferOutcome outcome) {
        if (outcome != BufferOutcome::Consumed) return;
        if (auto self = weak.lock()) (*self)->handleBlockEnded(sessionId, serial);
    };
}

void KVAudioEngine::handleBlockEnded(const std::string& sessionId, std::uint64_t serial) {
    KORVANE_ASSERT_MAIN_THREAD();
    std::optional<std::string> ends;
    {
        Lock lock(m_mutex);
        if (status() == kStatusStopped) return;
        if (sessionId != m_sessionId && !isPreviewMode()) return;
        m_lastEndedSerial = std::max(m_lastEndedSerial, serial);
        if (m_shouldStop && serial == m_blockSerial && m_ready.empty()) {
            m_shouldStop = false;
            ends = m_sessionId;
        }
    }
    // The next block's levels took effect at its first frame; the mixer screen follows.
    if (usesBlockLevelMixing() && !isPreviewMode() && !isRendering()) {
        postSoon([](KVAudioEngine& engine) {
            engine.m_notifications.post(kMixerStateChangedNotification, &engine);
        });
    }
    if (ends) {
        // Tied to this session: a stop and a new play within the half second must not be
        // ended by the old track's stop.
        postLater(0.5, [session = *ends](KVAudioEngine& engine) {
            if (engine.sessionId() != session) return;
            const bool preview = engine.isPreviewMode();
            engine.stop(false, preview);
            if (preview) {
                engine.m_notifications.post(kPreviewEndedNotification, &engine);
                engine.m_isPreviewMode = false;
            }
        });
    }
}

}  // namespace korvane
