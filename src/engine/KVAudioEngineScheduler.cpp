// The block scheduler of KVAudioEngine: block data from the loop markers, the choice of the
// next block, reading and queueing blocks, count-ins and completion bookkeeping.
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

std::int64_t multiplySaturating(std::int64_t a, std::int64_t b) {
    return Saturating::multiply(a, b);
}

// Level of the support player (cymbals) for every block; the count-in plays at full level.
constexpr float kSupportLevel = 0.5f;
constexpr float kCountInLevel = 1.0f;

}  // namespace

std::vector<std::shared_ptr<VXTrackItem>> KVAudioEngine::itemsSnapshot() const {
    std::vector<std::shared_ptr<VXTrackItem>> items;
    if (!m_currentTrack) return items;
    const std::size_t count = m_currentTrack->trackItemCount();
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (auto item = m_currentTrack->trackItemAtIndex(i)) items.push_back(std::move(item));
    }
    return items;
}

std::shared_ptr<VXTrackItem> KVAudioEngine::firstItem() const {
    return m_currentTrack ? m_currentTrack->trackItemAtIndex(0) : nullptr;
}

LoopMarkerPlan KVAudioEngine::loopPlanLocked(
    const std::vector<std::shared_ptr<VXTrackItem>>& items) const {
    std::vector<std::int64_t> beats;
    beats.reserve(items.size());
    for (const auto& item : items) beats.push_back(static_cast<std::int64_t>(item->beatCount()));
    return LoopMarkerPlan(std::move(beats), beatsPerBar(), framesPerBeat(), m_loopStartBarNumber,
                          m_loopEndBarNumber);
}

std::optional<KVScheduledAudioBlock> KVAudioEngine::scheduledFrom(
    const std::optional<LoopMarkerPlan::Block>& planned,
    const std::vector<std::shared_ptr<VXTrackItem>>& items) {
    if (!planned) return std::nullopt;
    KVScheduledAudioBlock block;
    block.trackItem = items[planned->index];
    block.frameStart = planned->frameStart;
    block.startBeat = planned->startBeat;
    block.trimedEndBeats = planned->trimmedEndBeats;
    return block;
}

std::optional<KVScheduledAudioBlock> KVAudioEngine::getScheduleDataForTrackItem(
    const std::shared_ptr<VXTrackItem>& item) const {
    Lock lock(m_mutex);
    return dataForItemLocked(item);
}

std::optional<KVScheduledAudioBlock> KVAudioEngine::dataForItemLocked(
    const std::shared_ptr<VXTrackItem>& item) const {
    if (!item) return std::nullopt;
    const auto items = itemsSnapshot();
    const auto at = std::find(items.begin(), items.end(), item);
    if (at == items.end()) {
        // No longer in the track: it plays from its own start.
        KVScheduledAudioBlock block;
        block.trackItem = item;
        return block;
    }
    return scheduledFrom(loopPlanLocked(items).block(static_cast<std::size_t>(at - items.begin())),
                         items);
}

std::optional<KVScheduledAudioBlock> KVAudioEngine::firstTrackItemData() const {
    Lock lock(m_mutex);
    const auto items = itemsSnapshot();
    return scheduledFrom(loopPlanLocked(items).first(), items);
}

std::optional<KVScheduledAudioBlock> KVAudioEngine::lastTrackItemData() const {
    Lock lock(m_mutex);
    const auto items = itemsSnapshot();
    return scheduledFrom(loopPlanLocked(items).last(), items);
}

std::optional<KVScheduledAudioBlock> KVAudioEngine::nextDataLocked(
    const KVScheduledAudioBlock* newest, bool& chose) {
    using Move = LoopMarkerPlan::Move;
    chose = false;
    const auto items = itemsSnapshot();
    const LoopMarkerPlan plan = loopPlanLocked(items);
    std::optional<std::size_t> newestIndex;
    if (newest && newest->trackItem && m_currentTrack) {
        newestIndex = m_currentTrack->indexOfTrackItem(*newest->trackItem);
    }
    const Move move = plan.after(newestIndex);
    // The loop's first block, planned again: the wrap handler may have moved the markers.
    const auto first = [&] { return scheduledFrom(loopPlanLocked(items).first(), items); };
    if (!newestIndex || *newestIndex + 1 >= items.size()) {
        if (move == Move::End || isPreviewMode() || (m_loopWrapHandler && !m_loopWrapHandler())) {
            m_shouldStop = true;
            return std::nullopt;
        }
        m_shouldStop = false;
        chose = true;
        return first();
    }
    if (move == Move::Wrap && m_loopWrapHandler && !m_loopWrapHandler()) {
        m_shouldStop = true;
        return std::nullopt;
    }
    chose = true;
    if (!isPreviewMode()) m_shouldStop = false;
    switch (move) {
        case Move::Wrap:
        case Move::First:
            return first();
        case Move::Next:
            return scheduledFrom(plan.block(*newestIndex + 1), items);
        case Move::Last:
            return scheduledFrom(plan.last(), items);
        case Move::End:
        case Move::Nothing:
            break;
    }
    chose = false;
    return std::nullopt;
}

std::optional<KVAudioEngine::BlockPlan> KVAudioEngine::planPlayableLocked(
    std::optional<KVScheduledAudioBlock> candidate, bool interrupt, const std::string& sessionId) {
    // A block that takes no time (or cannot be played) is passed over for its successor, at
    // most once round the track, so it never holds the transport up.
    const std::size_t rounds = (m_currentTrack ? m_currentTrack->trackItemCount() : 0) + 2;
    for (std::size_t i = 0; i < rounds && candidate && candidate->trackItem; ++i) {
        if (auto plan = planBlockLocked(*candidate, interrupt, sessionId, false)) return plan;
        bool chose = false;
        candidate = nextDataLocked(&*candidate, chose);
        if (!chose) break;
    }
    return std::nullopt;
}

void KVAudioEngine::scheduleNextTrackItem(bool interrupt, const std::string& sessionId) {
    scheduleSuccessor(interrupt, sessionId, 0);
}

void KVAudioEngine::scheduleSuccessor(bool interrupt, const std::string& sessionId,
                                      std::uint64_t request) {
    KORVANE_ASSERT_MAIN_THREAD();
    std::optional<BlockPlan> plan;
    {
        Lock lock(m_mutex);
        const auto answered = [&] {
            if (request != 0 && request == m_requestSerial) m_readInFlight = false;
        };
        if (sessionId != m_sessionId || isPreviewMode()) {
            // Asked for by a session that has since stopped: with an emptied queue it would
            // otherwise start the new session's first block on its own. A preview plays its one
            // block and nothing after it.
            if (isPreviewMode()) {
                m_shouldStop = true;
            } else {
                m_staleBlocksDiscarded.fetch_add(1, std::memory_order_relaxed);
            }
            answered();
            return;
        }
        const auto newest = newestBlockLocked();
        bool chose = false;
        auto data = nextDataLocked(newest.get(), chose);
        if (chose) plan = planPlayableLocked(std::move(data), interrupt, sessionId);
        if (!plan) {
            answered();
            endIfNothingFollowsLocked();
            return;
        }
        plan->after = newest;
    }
    readBlock(*plan);
    std::optional<Request> more;
    {
        Lock lock(m_mutex);
        if (request != 0 && request == m_requestSerial) m_readInFlight = false;
        if (sessionId != m_sessionId) {
            // Stopped while the files were read.
            m_staleBlocksDiscarded.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        // What was read ahead before it was dropped meanwhile: asked for again.
        if (newestBlockLocked() != plan->after) return;
        placeLocked(*plan);
        if (interrupt) {
            queueLocked(*plan);
            return;
        }
        m_ready.push_back(std::move(*plan));
        const std::int64_t played = m_graph->player(0).playerTime();
        commitDueLocked(played);
        // Short blocks: the reader goes on without waiting for the next step.
        if (request != 0 && m_reader->threaded()) more = readRequestLocked(played);
    }
    if (more) postRead(*more);
}

void KVAudioEngine::setLoopWrapHandler(std::function<bool()> handler) {
    KORVANE_ASSERT_MAIN_THREAD();
    Lock lock(m_mutex);
    m_loopWrapHandler = std::move(handler);
}

void KVAudioEngine::scheduleFirstTrackItem(bool interrupt, const std::string& /*sessionId*/) {
    KORVANE_ASSERT_MAIN_THREAD();
    std::optional<BlockPlan> plan;
    std::string session;
    {
        Lock lock(m_mutex);
        session = m_sessionId;
        const auto items = itemsSnapshot();
        plan = planPlayableLocked(scheduledFrom(loopPlanLocked(items).first(), items), interrupt,
                                  session);
        if (!plan) {
            if (!isPreviewMode()) m_shouldStop = true;
            endIfNothingFollowsLocked();
            return;
        }
    }
    readBlock(*plan);
    commitBlock(*plan, session);
}

void KVAudioEngine::endIfNothingFollowsLocked() {
    if (!m_shouldStop || !m_ready.empty()) return;
    // Nothing more to queue and everything queued has already played (or nothing ever was):
    // no completion is left to end the session, so end it from here.
    if (m_lastEndedSerial != m_blockSerial && !m_scheduledBlocks.empty()) return;
    m_shouldStop = false;
    postLater(0.5, [session = m_sessionId](KVAudioEngine& engine) {
        if (engine.sessionId() == session && engine.status() != kStatusStopped) {
            engine.stop(false, engine.isPreviewMode());
        }
    });
}

bool KVAudioEngine::cymbalWantedLocked() const {
    if (!m_nextBlockHasCymbal || isCymbalMute() || !m_currentTrack) return false;
    const KVMixerState* mix = currentMixerState();
    const KVMixerState& track = m_currentTrack->mixerState();
    if (track.muteForChannel(0, *this)) return false;
    if (mix != nullptr && mix->levelForChannel(0) == 0.0) return false;
    if (mixerHasSolo() && !track.soloForChannel(0)) return false;
    return true;
}

bool KVAudioEngine::scheduleAudioBlock(std::optional<KVScheduledAudioBlock> data, bool interrupt,
                                       const std::string& sessionId, bool isPreview) {
    KORVANE_ASSERT_MAIN_THREAD();
    if (!data || !data->trackItem) return false;
    std::optional<BlockPlan> plan;
    {
        Lock lock(m_mutex);
        if (isPreview) {
            m_shouldStop = true;
            m_isPreviewMode = true;
        }
        plan = planBlockLocked(std::move(*data), interrupt, sessionId, isPreview);
        if (!plan) return false;
        if (sessionId != m_sessionId && !isPreview) {
            // A request that raced with a stop: nothing of it may reach the players.
            m_staleBlocksDiscarded.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
    }
    readBlock(*plan);
    return commitBlock(*plan, sessionId);
}

std::optional<KVAudioEngine::BlockPlan> KVAudioEngine::planBlockLocked(KVScheduledAudioBlock data,
                                                                       bool interrupt,
                                                                       const std::string& sessionId,
                                                                       bool isPreview) {
    BlockPlan plan;
    plan.interrupt = interrupt;
    plan.isPreview = isPreview;
    plan.channels = std::max<std::int64_t>(numberOfChannels(), 0);
    plan.block = std::make_shared<KVScheduledAudioBlock>(std::move(data));
    KVScheduledAudioBlock& block = *plan.block;
    const VXTrackItem& item = *block.trackItem;
    plan.itemBeats = item.beatCount();
    const std::int64_t beats = plan.itemBeats - block.startBeat - block.trimedEndBeats;
    block.frameCount = beats > 0 ? multiplySaturating(beats, framesPerBeat()) : 0;
    block.sessionId = sessionId;
    plan.isSpacer = item.blockType() == kBlockTypeSpacer;
    plan.blockBeats = currentStyle() != nullptr ? currentStyle()->beatCount() : 0;
    if (block.frameCount <= 0 || block.frameCount > kMaxBlockFrames ||
        (plan.isSpacer && plan.blockBeats > 0 &&
         plan.itemBeats / plan.blockBeats > kMaxSilentPieces)) {
        // Takes no time, or far beyond any real arrangement: refuse rather than queue nothing
        // or hours of buffers.
        return std::nullopt;
    }
    plan.wantsCymbal = cymbalWantedLocked();
    plan.nextHasCymbal = cymbalAfterLocked(item);
    plan.metronome = metronomeIndex();
    plan.skip = m_assets.framesToSkip();
    plan.ringsOut = !isPreview && ringsOutLocked(item);
    plan.content = contentOfLocked(item);
    return plan;
}

bool KVAudioEngine::cymbalAfterLocked(const VXTrackItem& item) const {
    const auto next = m_currentTrack ? m_currentTrack->nextTrackItem(item) : nullptr;
    // A fill that ends the track counts as followed by no ending.
    return VXBlockTypeMapper::blockTypeIsFill(item.blockType()) &&
           !(next && next->blockType() == kBlockTypeEnding);
}

bool KVAudioEngine::ringsOutLocked(const VXTrackItem& item) const {
    if (item.blockType() != kBlockTypeEnding || isPreviewMode() || !m_currentTrack) return false;
    const auto index = m_currentTrack->indexOfTrackItem(item);
    if (!index) return false;
    const auto move = loopPlanLocked(itemsSnapshot()).after(index);
    return move == LoopMarkerPlan::Move::End || move == LoopMarkerPlan::Move::Nothing;
}

KVAudioEngine::ItemContent KVAudioEngine::contentOfLocked(const VXTrackItem& item) const {
    return ItemContent{.key = item.key(),
                       .type = item.blockType(),
                       .beats = item.beatCount(),
                       .ringsOut = ringsOutLocked(item)};
}

std::shared_ptr<KVScheduledAudioBlock> KVAudioEngine::newestBlockLocked() const {
    if (!m_ready.empty()) return m_ready.back().block;
    return m_scheduledBlocks.lastScheduledItem();
}

std::optional<KVScheduledAudioBlock> KVAudioEngine::expectedAfterLocked(
    const KVScheduledAudioBlock& block) {
    using Move = LoopMarkerPlan::Move;
    const auto items = itemsSnapshot();
    const LoopMarkerPlan plan = loopPlanLocked(items);
    std::optional<std::size_t> index;
    if (block.trackItem && m_currentTrack)
        index = m_currentTrack->indexOfTrackItem(*block.trackItem);
    const Move move = plan.after(index);
    if (!index || *index + 1 >= items.size()) {
        if (move == Move::End) return std::nullopt;
        return scheduledFrom(plan.first(), items);
    }
    switch (move) {
        case Move::Wrap:
        case Move::First:
            return scheduledFrom(plan.first(), items);
        case Move::Next:
            return scheduledFrom(plan.block(*index + 1), items);
        case Move::Last:
            return scheduledFrom(plan.last(), items);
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
                      contentOfLocked(*block.trackItem) == m_ready[i].content;
        }
        if (!matches) {
            dropReadyFromLocked(i, before);
            return;
        }
        before = m_ready[i].block;
    }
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
    if (before->trackItem) m_nextBlockHasCymbal = cymbalAfterLocked(*before->trackItem);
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

void KVAudioEngine::refreshQueuedLevelsLocked() {
    const bool blockMixing = usesBlockLevelMixing();
    const std::int64_t metronome = metronomeIndex();
    for (const auto& block : m_scheduledBlocks.blocks()) {
        if (!block->trackItem || block->serial == 0) continue;
        const bool spacer = block->trackItem->blockType() == kBlockTypeSpacer;
        const KVMixerState* mix = block->trackItem->blockMixerState();
        for (std::size_t n = 0; n < block->levels.size(); ++n) {
            const std::optional<float> level = ChannelGainRules::blockLevel(
                blockMixing, spacer, static_cast<std::int64_t>(n) == metronome, mix,
                static_cast<int>(n));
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

void KVAudioEngine::readBlock(BlockPlan& plan) {
    // No engine lock here: the main thread and the render-time loop never wait for files.
    if (m_beforeBlockRead) m_beforeBlockRead();
    const KVScheduledAudioBlock& block = *plan.block;
    const VXTrackItem& item = *block.trackItem;
    plan.audio.assign(static_cast<std::size_t>(plan.channels), ChannelAudio{});
    for (std::int64_t n = 0; n < plan.channels; ++n) {
        ChannelAudio& channel = plan.audio[static_cast<std::size_t>(n)];
        const auto path = m_assets.assetPathForChannel(static_cast<std::size_t>(n), item);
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
            const bool flip = stem && path && m_assets.validateFillForTrackItem(item, *path);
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

    // Levels as the mix has them now; later edits follow through `refreshQueuedLevelsLocked`.
    const bool blockMixing = usesBlockLevelMixing();
    const KVMixerState* mix = block.trackItem->blockMixerState();
    block.levels.assign(static_cast<std::size_t>(plan.channels), std::nullopt);
    std::vector<ScheduledBuffer> parts;
    for (std::int64_t n = 0; n < plan.channels; ++n) {
        ChannelAudio& channel = plan.audio[static_cast<std::size_t>(n)];
        const std::optional<float> level = ChannelGainRules::blockLevel(
            blockMixing, plan.isSpacer, n == plan.metronome, mix, static_cast<int>(n));
        block.levels[static_cast<std::size_t>(n)] = level;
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
    Lock lock(m_mutex);
    if (status() == kStatusStopped) return;
    if (sessionId != m_sessionId && !isPreviewMode()) return;
    m_lastEndedSerial = std::max(m_lastEndedSerial, serial);
    // The next block's levels took effect at its first frame; the mixer screen follows.
    if (usesBlockLevelMixing() && !isPreviewMode() && !isRendering()) {
        postSoon([](KVAudioEngine& engine) {
            engine.m_notifications.post(kMixerStateChangedNotification, &engine);
        });
    }
    if (m_shouldStop && serial == m_blockSerial && m_ready.empty()) {
        m_shouldStop = false;
        // Tied to this session: a stop and a new play within the half second must not be
        // ended by the old track's stop.
        postLater(0.5, [session = m_sessionId](KVAudioEngine& engine) {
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

void KVAudioEngine::scheduleCountIn(
    int bars, std::optional<std::vector<std::shared_ptr<const AudioBuffer>>> buffers) {
    KORVANE_ASSERT_MAIN_THREAD();
    bars = std::max(bars, 1);
    const std::int64_t channels = std::max<std::int64_t>(numberOfChannels(), 0);
    const bool interrupting = !buffers.has_value();
    // Read before taking the lock.
    std::vector<std::shared_ptr<const AudioBuffer>> bar;
    if (buffers) {
        bar = std::move(*buffers);
    } else {
        std::shared_ptr<const AudioBuffer> silence =
            m_assets.silentBufferWithBeatCount(beatsPerBar(), 0, 0);
        bar.assign(static_cast<std::size_t>(channels),
                   silence ? silence : std::make_shared<AudioBuffer>(2, 0));
    }
    std::shared_ptr<const AudioBuffer> countIn = m_assets.countInBuffer();
    if (!countIn) countIn = std::make_shared<const AudioBuffer>(2, 0);

    std::string session;
    {
        Lock lock(m_mutex);
        m_isCounting = true;
        session = m_sessionId;
        const std::int64_t barFrames = multiplySaturating(beatsPerBar(), framesPerBeat());
        const std::int64_t start =
            interrupting ? m_graph->player(0).playerTime() : m_nextPlayerFrame;
        std::weak_ptr<KVAudioEngine*> weak = m_self;
        std::vector<ScheduledBuffer> parts;
        for (int b = 0; b < bars; ++b) {
            const std::int64_t at = Saturating::add(start, multiplySaturating(b, barFrames));
            const bool first = b == 0;
            for (std::size_t n = 0; n < bar.size() && static_cast<std::int64_t>(n) < channels;
                 ++n) {
                parts.push_back(ScheduledBuffer{.player = static_cast<int>(n),
                                                .buffer = bar[n],
                                                .playerSampleTime = at,
                                                .interrupt = interrupting && first,
                                                .level = std::nullopt,
                                                .completion = {}});
            }
            PlayerNode::Completion ended;
            if (b == bars - 1) {
                ended = [weak, session](BufferOutcome) {
                    auto self = weak.lock();
                    // A count-in discarded by a stop must not end the next session's.
                    if (!self || (*self)->sessionId() != session) return;
                    (*self)->m_isCounting = false;
                };
            }
            parts.push_back(
                ScheduledBuffer{.player = kSupportPlayer,
                                .buffer = countIn,
                                .playerSampleTime = at,
                                .interrupt = interrupting && first,
                                .level = first ? std::optional(kCountInLevel) : std::nullopt,
                                .completion = std::move(ended)});
        }
        m_graph->scheduleTogether(std::move(parts));
        m_nextPlayerFrame = Saturating::add(start, multiplySaturating(bars, barFrames));
    }
    // The first block follows the count-in on the grid, read now, well before it plays.
    scheduleFirstTrackItem(false, session);
}

void KVAudioEngine::scheduleSingleCountIn() { scheduleCountIn(1, std::nullopt); }

void KVAudioEngine::setCurrentTrackItem(std::shared_ptr<VXTrackItem> trackItem, bool play) {
    KORVANE_ASSERT_MAIN_THREAD();
    stop(true, false);
    if (!trackItem) return;
    enum class From { First, AfterPrevious };
    From from = From::First;
    std::string session;
    {
        Lock lock(m_mutex);
        if (!play) {
            m_pendingTrackItem = std::move(trackItem);
            return;
        }
        m_pendingTrackItem.reset();
        session = m_sessionId;
        const auto previous =
            m_currentTrack ? m_currentTrack->previousTrackItem(*trackItem) : nullptr;
        if (previous) {
            const auto data = dataForItemLocked(trackItem);
            const std::int64_t fpb = framesPerBeat();
            const std::int64_t loopStart = multiplySaturating(beatsPerBar(), m_loopStartBarNumber);
            if (!(data && fpb > 0 && data->frameStart / fpb < loopStart)) {
                if (auto before = dataForItemLocked(previous)) {
                    // Queued as if its predecessor had just played, without its audio.
                    auto placeholder = std::make_shared<KVScheduledAudioBlock>(std::move(*before));
                    placeholder->frameCount = 0;
                    placeholder->sessionId = session;
                    placeholder->playerStart = m_nextPlayerFrame;
                    placeholder->serial = ++m_blockSerial;
                    m_lastEndedSerial = m_blockSerial;
                    m_scheduledBlocks.addAudioBlock(placeholder);
                    from = From::AfterPrevious;
                } else {
                    return;
                }
            }
        }
    }
    // The files are read with no lock held.
    if (from == From::First) {
        scheduleFirstTrackItem(true, session);
    } else {
        scheduleNextTrackItem(true, session);
    }
    this->play();
}

}  // namespace korvane
