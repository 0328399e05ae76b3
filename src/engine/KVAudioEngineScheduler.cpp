// The block scheduler of KVAudioEngine: block data from the loop markers, the choice of the
// next block, reading and queueing blocks, count-ins and completion bookkeeping.
#include <algorithm>
#include <limits>

#include "engine/BlockReader.h"
#include "engine/ChannelGainRules.h"
#include "engine/KVAudioEngine.h"
#include "engine/PlanInputFrom.h"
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

// The count-in plays at full level.
constexpr float kCountInLevel = 1.0f;

}  // namespace

PlanSettings KVAudioEngine::planSettingsLocked() const {
    return PlanSettings{.loopStartBar = m_loopStartBarNumber,
                        .loopEndBar = m_loopEndBarNumber,
                        .speed = speedFactor(),
                        .clickMute = isMetronomeMute(),
                        .cymbalMute = isCymbalMute(),
                        .blockLevelMixing = usesBlockLevelMixing()};
}

const PlaybackPlan& KVAudioEngine::refreshPlanLocked() const {
    // The track is read here, on the main thread, where it is edited; the other threads read
    // only the plan this hands over.
    PlaybackPlanInput input = planInputFrom(m_currentTrack.get(), planSettingsLocked(), m_assets);
    if (!m_plan || !(m_plan->input() == input)) m_plan = PlaybackPlan::build(std::move(input));
    return *m_plan;
}

void KVAudioEngine::setPlanInput(PlaybackPlanInput input) {
    KORVANE_ASSERT_MAIN_THREAD();
    Lock lock(m_mutex);
    if (m_plan && m_plan->input() == input) return;
    m_plan = PlaybackPlan::build(std::move(input));
}

std::shared_ptr<const PlaybackPlan> KVAudioEngine::plan() const {
    Lock lock(m_mutex);
    return m_plan;
}

void KVAudioEngine::lookForEdits() {
    KORVANE_ASSERT_MAIN_THREAD();
    if (isRendering()) return;  // a rendering plays its job's own track, which no one edits
    Lock lock(m_mutex);
    refreshPlanLocked();
}

std::shared_ptr<VXTrackItem> KVAudioEngine::firstItem() const {
    const auto& blocks = m_plan->blocks();
    return blocks.empty() ? nullptr : blocks.front().item;
}

std::optional<KVScheduledAudioBlock> KVAudioEngine::scheduledFrom(
    const std::optional<LoopMarkerPlan::Block>& planned, const PlaybackPlan& plan) {
    if (!planned || planned->index >= plan.blocks().size()) return std::nullopt;
    KVScheduledAudioBlock block;
    block.trackItem = plan.blocks()[planned->index].item;
    block.frameStart = planned->frameStart;
    block.startBeat = planned->startBeat;
    block.trimedEndBeats = planned->trimmedEndBeats;
    return block;
}

std::optional<KVScheduledAudioBlock> KVAudioEngine::getScheduleDataForTrackItem(
    const std::shared_ptr<VXTrackItem>& item) const {
    Lock lock(m_mutex);
    refreshPlanLocked();
    return dataForItemLocked(item);
}

std::optional<KVScheduledAudioBlock> KVAudioEngine::dataForItemLocked(
    const std::shared_ptr<VXTrackItem>& item) const {
    if (!item) return std::nullopt;
    const auto plan = m_plan;
    const auto at = plan->indexOf(item.get());
    if (!at) {
        // No longer in the track: it plays from its own start.
        KVScheduledAudioBlock block;
        block.trackItem = item;
        return block;
    }
    return scheduledFrom(plan->loop().block(*at), *plan);
}

std::optional<KVScheduledAudioBlock> KVAudioEngine::firstTrackItemData() const {
    Lock lock(m_mutex);
    const PlaybackPlan& plan = refreshPlanLocked();
    return scheduledFrom(plan.loop().first(), plan);
}

std::optional<KVScheduledAudioBlock> KVAudioEngine::lastTrackItemData() const {
    Lock lock(m_mutex);
    const PlaybackPlan& plan = refreshPlanLocked();
    return scheduledFrom(plan.loop().last(), plan);
}

std::optional<KVScheduledAudioBlock> KVAudioEngine::nextDataLocked(
    const KVScheduledAudioBlock* newest, bool& chose) {
    using Move = LoopMarkerPlan::Move;
    chose = false;
    // Held here: the wrap handler may move the markers, which replaces the plan in force.
    const auto held = m_plan;
    const PlaybackPlan& plan = *held;
    std::optional<std::size_t> newestIndex;
    if (newest && newest->trackItem) newestIndex = plan.indexOf(newest->trackItem.get());
    const Move move = plan.loop().after(newestIndex);
    // The loop's first block in the plan in force now: the wrap handler may have moved the
    // markers, which its setters put in a new plan.
    const auto first = [&] { return scheduledFrom(m_plan->loop().first(), *m_plan); };
    if (!newestIndex || *newestIndex + 1 >= plan.blocks().size()) {
        if (move == Move::End || isPreviewMode() || !wrapLocked()) {
            m_shouldStop = true;
            return std::nullopt;
        }
        m_shouldStop = false;
        chose = true;
        return first();
    }
    if (move == Move::Wrap && !wrapLocked()) {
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
            return scheduledFrom(plan.loop().block(*newestIndex + 1), plan);
        case Move::Last:
            return scheduledFrom(plan.loop().last(), plan);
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
    const std::size_t rounds = m_plan->blocks().size() + 2;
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
    std::optional<std::string> ends;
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
        if (plan) {
            plan->after = newest;
        } else {
            answered();
            ends = nothingFollowsLocked();
        }
    }
    if (!plan) {
        if (ends) endLater(*ends);
        return;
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

bool KVAudioEngine::wrapLocked() {
    if (!m_loopWrapHandler) return true;
    LoopBars loop{.startBar = m_loopStartBarNumber, .endBar = m_loopEndBarNumber};
    const bool goesBack = m_loopWrapHandler(loop);
    if (loop.startBar != m_loopStartBarNumber || loop.endBar != m_loopEndBarNumber) {
        m_loopStartBarNumber = loop.startBar;
        m_loopEndBarNumber = loop.endBar;
        // The plan in force with the markers moved; nothing else in it changed.
        PlaybackPlanInput input = m_plan->input();
        input.loopStartBar = loop.startBar;
        input.loopEndBar = loop.endBar;
        m_plan = PlaybackPlan::build(std::move(input));
    }
    return goesBack;
}

void KVAudioEngine::setLoopWrapHandler(std::function<bool(LoopBars& loop)> handler) {
    KORVANE_ASSERT_MAIN_THREAD();
    Lock lock(m_mutex);
    m_loopWrapHandler = std::move(handler);
}

void KVAudioEngine::scheduleFirstTrackItem(bool interrupt, const std::string& /*sessionId*/) {
    KORVANE_ASSERT_MAIN_THREAD();
    std::optional<BlockPlan> plan;
    std::optional<std::string> ends;
    std::string session;
    {
        Lock lock(m_mutex);
        session = m_sessionId;
        const PlaybackPlan& playback = refreshPlanLocked();
        plan = planPlayableLocked(scheduledFrom(playback.loop().first(), playback), interrupt,
                                  session);
        if (!plan) {
            if (!isPreviewMode()) m_shouldStop = true;
            ends = nothingFollowsLocked();
        }
    }
    if (!plan) {
        if (ends) endLater(*ends);
        return;
    }
    readBlock(*plan);
    commitBlock(*plan, session);
}

std::optional<std::string> KVAudioEngine::nothingFollowsLocked() {
    if (!m_shouldStop || !m_ready.empty()) return std::nullopt;
    // Nothing more to queue and everything queued has already played (or nothing ever was):
    // no completion is left to end the session, so end it from here.
    if (m_lastEndedSerial != m_blockSerial && !m_scheduledBlocks.empty()) return std::nullopt;
    m_shouldStop = false;
    return m_sessionId;
}

void KVAudioEngine::endLater(const std::string& session) {
    postLater(0.5, [session](KVAudioEngine& engine) {
        if (engine.sessionId() == session && engine.status() != kStatusStopped) {
            engine.stop(false, engine.isPreviewMode());
        }
    });
}

std::optional<double> KVAudioEngine::currentFirstChannelLevelLocked() const {
    const PlaybackPlan& plan = *m_plan;  // nothing here replaces it
    if (!plan.input().hasTrack) return std::nullopt;
    const double track = plan.input().trackFirstChannelLevel;
    if (!plan.input().blockLevelMixing) return track;
    auto current = m_scheduledBlocks.currentAudioBlock();
    std::shared_ptr<VXTrackItem> item = current ? current->trackItem : nullptr;
    if (!item) item = m_pendingTrackItem;
    if (!item) item = firstItem();
    const PlaybackPlan::Block* block = plan.blockFor(item.get());
    if (block != nullptr && block->firstChannelLevel) return block->firstChannelLevel;
    // A block outside the track (a preview) plays with its own mix, as it was planned.
    if (block == nullptr && current && current->trackItem == item && current->firstChannelLevel) {
        return current->firstChannelLevel;
    }
    return track;
}

bool KVAudioEngine::cymbalWantedLocked() const {
    if (!m_nextBlockHasCymbal || !m_plan->input().hasTrack) return false;
    return m_plan->cymbalAllowed(currentFirstChannelLevelLocked());
}

bool KVAudioEngine::scheduleAudioBlock(std::optional<KVScheduledAudioBlock> data, bool interrupt,
                                       const std::string& sessionId, bool isPreview) {
    KORVANE_ASSERT_MAIN_THREAD();
    if (!data || !data->trackItem) return false;
    std::optional<BlockPlan> plan;
    {
        Lock lock(m_mutex);
        refreshPlanLocked();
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
    plan.channels = std::max<std::int64_t>(m_plan->input().channels, 0);
    plan.block = std::make_shared<KVScheduledAudioBlock>(std::move(data));
    KVScheduledAudioBlock& block = *plan.block;
    if (const PlaybackPlan::Block* planned = m_plan->blockFor(block.trackItem.get())) {
        plan.content = planned->content;
        plan.content.ringsOut = plan.content.ringsOut && !isPreviewMode();
        plan.files = planned->files;
        plan.levels = planned->levels;
        block.firstChannelLevel = planned->firstChannelLevel;
        block.cymbalAfter = planned->cymbalAfter;
    } else {
        // Only the main thread asks for a block outside the plan (a preview, a block taken out
        // of the track): it is read as it is now.
        planOutsideBlockLocked(plan);
    }
    plan.itemBeats = plan.content.beats;
    const std::int64_t beats = plan.itemBeats - block.startBeat - block.trimedEndBeats;
    block.frameCount = beats > 0 ? multiplySaturating(beats, m_plan->input().framesPerBeat) : 0;
    block.sessionId = sessionId;
    plan.isSpacer = plan.content.type == kBlockTypeSpacer;
    plan.blockBeats = m_plan->input().blockBeats;
    if (block.frameCount <= 0 || block.frameCount > kMaxBlockFrames ||
        (plan.isSpacer && plan.blockBeats > 0 &&
         plan.itemBeats / plan.blockBeats > kMaxSilentPieces)) {
        // Takes no time, or far beyond any real arrangement: refuse rather than queue nothing
        // or hours of buffers.
        return std::nullopt;
    }
    plan.wantsCymbal = cymbalWantedLocked();
    plan.nextHasCymbal = block.cymbalAfter;
    plan.metronome = m_plan->input().click.index;
    plan.skip = m_assets.framesToSkip();
    plan.ringsOut = !isPreview && plan.content.ringsOut;
    return plan;
}

void KVAudioEngine::planOutsideBlockLocked(BlockPlan& plan) const {
    KORVANE_ASSERT_MAIN_THREAD();
    KVScheduledAudioBlock& block = *plan.block;
    const VXTrackItem& item = *block.trackItem;
    plan.content = ItemContent{
        .key = item.key(), .type = item.blockType(), .beats = item.beatCount(), .ringsOut = false};
    const PlaybackPlanInput& input = m_plan->input();
    const KVMixerState* mix = item.blockMixerState();
    const bool spacer = plan.content.type == kBlockTypeSpacer;
    for (std::int64_t n = 0; n < plan.channels; ++n) {
        plan.files.push_back(m_assets.assetPathForChannel(static_cast<std::size_t>(n), item));
        plan.levels.push_back(ChannelGainRules::blockLevel(
            input.blockLevelMixing, spacer, n == input.click.index, mix, static_cast<int>(n)));
    }
    if (mix != nullptr) block.firstChannelLevel = mix->levelForChannel(0);
    // Nothing follows it.
    block.cymbalAfter = VXBlockTypeMapper::blockTypeIsFill(plan.content.type);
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
        const PlaybackPlan& playback = refreshPlanLocked();
        const auto index = playback.indexOf(trackItem.get());
        const auto previous = index && *index > 0 ? playback.blocks()[*index - 1].item : nullptr;
        if (previous) {
            const auto data = dataForItemLocked(trackItem);
            const std::int64_t fpb = playback.input().framesPerBeat;
            const std::int64_t loopStart =
                multiplySaturating(playback.input().beatsPerBar, playback.input().loopStartBar);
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
