// The block scheduler of KVAudioEngine: block data from the loop markers, the choice of the
// next block, reading and queueing blocks, count-ins and completion bookkeeping.
#include <algorithm>
#include <limits>

#include "engine/KVAudioEngine.h"
#include "model/KVMixerState.h"
#include "model/NotificationNames.h"
#include "model/VXBlockTypeMapper.h"
#include "model/VXStyle.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/Uuid.h"

namespace korvane {

namespace {

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

std::int64_t multiplySaturating(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) return (a < 0) != (b < 0) ? -kInt64Max : kInt64Max;
    return product;
}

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

std::optional<KVAudioEngine::ItemPlace> KVAudioEngine::placeOf(const VXTrackItem& item) const {
    std::int64_t start = 0;
    const auto items = itemsSnapshot();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::int64_t beats = items[i]->beatCount();
        if (items[i].get() == &item) return ItemPlace{static_cast<std::int64_t>(i), start, beats};
        start += beats;  // at most 2^32 items of 2^32 beats: no overflow
    }
    return std::nullopt;
}

std::optional<KVScheduledAudioBlock> KVAudioEngine::getScheduleDataForTrackItem(
    const std::shared_ptr<VXTrackItem>& item) const {
    Lock lock(m_mutex);
    return dataForItemLocked(item);
}

std::optional<KVScheduledAudioBlock> KVAudioEngine::dataForItemLocked(
    const std::shared_ptr<VXTrackItem>& item) const {
    if (!item) return std::nullopt;
    KVScheduledAudioBlock block;
    block.trackItem = item;
    const auto place = placeOf(*item);
    if (!place) return block;
    const std::int64_t bar = beatsPerBar();
    const std::int64_t fpb = framesPerBeat();
    const std::int64_t loopStart = multiplySaturating(bar, m_loopStartBarNumber);
    const std::int64_t loopEnd = multiplySaturating(bar, m_loopEndBarNumber);
    const std::int64_t start = place->startBeat;
    const std::int64_t end = start + place->beats;
    const std::int64_t offset = loopStart - start;
    if (offset >= 1 && offset < 2 * bar && offset < place->beats) {
        block.frameStart = multiplySaturating(loopStart, fpb);
        block.startBeat = offset;
    } else {
        block.frameStart = multiplySaturating(start, fpb);
    }
    if (loopEnd > 0 && start < loopEnd && loopEnd < end) block.trimedEndBeats = end - loopEnd;
    return block;
}

std::optional<KVScheduledAudioBlock> KVAudioEngine::firstTrackItemData() const {
    Lock lock(m_mutex);
    if (m_loopStartBarNumber < 1) return dataForItemLocked(firstItem());
    return calculatedFirstLocked();
}

std::optional<KVScheduledAudioBlock> KVAudioEngine::calculatedFirstLocked() const {
    const std::int64_t bar = beatsPerBar();
    const std::int64_t loopStart = multiplySaturating(bar, m_loopStartBarNumber);
    std::int64_t start = 0;
    for (const auto& item : itemsSnapshot()) {
        const std::int64_t end = start + static_cast<std::int64_t>(item->beatCount());
        if (end > loopStart) {
            KVScheduledAudioBlock block;
            block.trackItem = item;
            block.frameStart = multiplySaturating(framesPerBeat(), loopStart);
            block.startBeat = loopStart - start;
            if (m_loopEndBarNumber == m_loopStartBarNumber + 1 && end - loopStart >= bar) {
                block.trimedEndBeats = (end - loopStart) - bar;
            }
            return block;
        }
        start = end;
    }
    return std::nullopt;
}

std::optional<KVScheduledAudioBlock> KVAudioEngine::lastTrackItemData() const {
    Lock lock(m_mutex);
    if (m_loopEndBarNumber < 0) {
        return dataForItemLocked(
            m_currentTrack && m_currentTrack->trackItemCount() > 0
                ? m_currentTrack->trackItemAtIndex(m_currentTrack->trackItemCount() - 1)
                : nullptr);
    }
    return calculatedLastLocked();
}

std::optional<KVScheduledAudioBlock> KVAudioEngine::calculatedLastLocked() const {
    const auto items = itemsSnapshot();
    std::int64_t total = 0;
    for (const auto& item : items) total += item->beatCount();
    const std::int64_t endBeat =
        std::min(multiplySaturating(beatsPerBar(), m_loopEndBarNumber), total);
    std::int64_t start = 0;
    for (const auto& item : items) {
        const std::int64_t end = start + static_cast<std::int64_t>(item->beatCount());
        if (end >= endBeat) {
            KVScheduledAudioBlock block;
            block.trackItem = item;
            block.trimedEndBeats = end - endBeat;
            block.frameStart = multiplySaturating(start, framesPerBeat());
            return block;
        }
        start = end;
    }
    return std::nullopt;
}

void KVAudioEngine::scheduleNextTrackItem(bool interrupt, const std::string& sessionId) {
    Lock lock(m_mutex);
    if (sessionId != m_sessionId && !isPreviewMode()) {
        // Asked for by a session that has since stopped: with an emptied queue it would
        // otherwise start the new session's first block on its own.
        m_staleBlocksDiscarded.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const auto newest = m_scheduledBlocks.lastScheduledItem();
    std::shared_ptr<VXTrackItem> next;
    if (newest && newest->trackItem && m_currentTrack) {
        next = m_currentTrack->nextTrackItem(*newest->trackItem);
    }
    if (newest && next) {
        const auto last = m_loopEndBarNumber < 0
                              ? dataForItemLocked(m_currentTrack->trackItemAtIndex(
                                    m_currentTrack->trackItemCount() - 1))
                              : calculatedLastLocked();
        const auto first =
            m_loopStartBarNumber < 1 ? dataForItemLocked(firstItem()) : calculatedFirstLocked();
        const auto indexOf = [&](const std::optional<KVScheduledAudioBlock>& data) {
            // An absent item ranks after every real one.
            if (!data || !data->trackItem) return kInt64Max;
            const auto index = m_currentTrack->indexOfTrackItem(*data->trackItem);
            return index ? static_cast<std::int64_t>(*index) : kInt64Max;
        };
        const auto nextIndex = m_currentTrack->indexOfTrackItem(*next);
        const std::int64_t c = nextIndex ? static_cast<std::int64_t>(*nextIndex) : kInt64Max;
        const std::int64_t f = indexOf(last);
        const std::int64_t l = indexOf(first);
        std::optional<KVScheduledAudioBlock> chosen;
        bool chose = true;
        const bool wraps = c > f && m_loopEndBarNumber >= 1;
        if (wraps && m_loopWrapHandler) {
            if (!m_loopWrapHandler()) {
                m_shouldStop = true;
                return;
            }
            // The handler may have moved the markers.
            chosen =
                m_loopStartBarNumber < 1 ? dataForItemLocked(firstItem()) : calculatedFirstLocked();
        } else if (c < l || wraps) {
            chosen = first;
        } else if (c < f) {
            chosen = dataForItemLocked(next);
        } else if (c == f) {
            chosen = last;
        } else {
            chose = false;
        }
        if (chose) {
            if (!isPreviewMode()) m_shouldStop = false;
            scheduleAudioBlock(std::move(chosen), interrupt, sessionId, false);
        }
        return;
    }
    if (m_loopEndBarNumber < 1 || isPreviewMode() || (m_loopWrapHandler && !m_loopWrapHandler())) {
        m_shouldStop = true;
    } else {
        m_shouldStop = false;
        scheduleFirstTrackItem(interrupt, sessionId);
    }
}

void KVAudioEngine::setLoopWrapHandler(std::function<bool()> handler) {
    Lock lock(m_mutex);
    m_loopWrapHandler = std::move(handler);
}

void KVAudioEngine::scheduleFirstTrackItem(bool interrupt, const std::string& /*sessionId*/) {
    Lock lock(m_mutex);
    auto first =
        m_loopStartBarNumber < 1 ? dataForItemLocked(firstItem()) : calculatedFirstLocked();
    if (interrupt && usesBlockLevelMixing() && first)
        updateBlockLevelMixingForCurrentBlock(&*first);
    const std::string session = m_sessionId;
    scheduleAudioBlock(std::move(first), interrupt, session, false);
}

bool KVAudioEngine::cymbalWantedLocked() const {
    if (!m_nextBlockHasCymbal || isCymbalMute() || !m_currentTrack) return false;
    const KVMixerState* mix = currentMixerState();
    const KVMixerState& track = m_currentTrack->mixerState();
    if (track.muteForChannel(0)) return false;
    if (mix != nullptr && mix->levelForChannel(0) == 0.0) return false;
    if (mixerHasSolo() && !track.soloForChannel(0)) return false;
    return true;
}

bool KVAudioEngine::scheduleAudioBlock(std::optional<KVScheduledAudioBlock> data, bool interrupt,
                                       const std::string& sessionId, bool isPreview) {
    if (!data || !data->trackItem) return false;
    Lock lock(m_mutex);
    if (isPreview) {
        m_shouldStop = true;
        m_isPreviewMode = true;
    }
    const std::int64_t channels = numberOfChannels();
    m_nodeCountdown = channels;

    auto block = std::make_shared<KVScheduledAudioBlock>(std::move(*data));
    const VXTrackItem& item = *block->trackItem;
    const std::int64_t itemBeats = item.beatCount();
    const std::int64_t beats = itemBeats - block->startBeat - block->trimedEndBeats;
    const std::int64_t fpb = framesPerBeat();
    block->frameCount = beats > 0 ? multiplySaturating(beats, fpb) : 0;
    block->sessionId = sessionId;
    const bool isSpacer = item.blockType() == kBlockTypeSpacer;
    const std::int64_t blockBeats = currentStyle() != nullptr ? currentStyle()->beatCount() : 0;
    if (block->frameCount > kMaxBlockFrames ||
        (isSpacer && blockBeats > 0 && itemBeats / blockBeats > kMaxSilentPieces)) {
        // Far beyond any real arrangement: refuse rather than queue hours of buffers.
        return false;
    }
    if (sessionId != m_sessionId && !isPreview) {
        // A request that raced with a stop: nothing of it may reach the players.
        m_staleBlocksDiscarded.fetch_add(1, std::memory_order_relaxed);
        return false;
    }

    const bool wantsCymbal = cymbalWantedLocked();
    const auto next = m_currentTrack ? m_currentTrack->nextTrackItem(item) : nullptr;
    // A fill that ends the track counts as followed by no ending.
    const bool nextHasCymbal = VXBlockTypeMapper::blockTypeIsFill(item.blockType()) &&
                               !(next && next->blockType() == kBlockTypeEnding);
    const std::int64_t metronome = metronomeIndex();

    // Read the block. A caller that does not hold the mutex (the render-time loop) reads
    // without it, so the main thread is never kept waiting for the files.
    lock.unlock();
    struct ChannelAudio {
        std::vector<std::shared_ptr<const AudioBuffer>> leadingSilences;
        std::shared_ptr<const AudioBuffer> buffer;
    };
    std::vector<ChannelAudio> audio(static_cast<std::size_t>(std::max<std::int64_t>(channels, 0)));
    for (std::int64_t n = 0; n < channels; ++n) {
        ChannelAudio& channel = audio[static_cast<std::size_t>(n)];
        const auto path = m_assets.assetPathForChannel(static_cast<std::size_t>(n), item);
        std::shared_ptr<const AudioBuffer> buffer;
        if (isSpacer) {
            // Leading block-length silences, then the beats left over.
            std::int64_t remaining = itemBeats;
            std::int64_t skip = block->startBeat;
            while (blockBeats > 0 && remaining > blockBeats) {
                if (auto piece = m_assets.silentBufferWithBeatCount(blockBeats, skip, 0)) {
                    channel.leadingSilences.push_back(std::move(piece));
                }
                skip = 0;
                remaining -= blockBeats;
            }
            buffer = m_assets.silentBufferWithBeatCount(remaining, skip, block->trimedEndBeats);
        } else {
            const bool flip =
                n != metronome && path && m_assets.validateFillForTrackItem(item, *path);
            buffer = m_assets.bufferFromFile(path, block->startBeat, block->trimedEndBeats, flip,
                                             itemBeats, n == 0);
        }
        if (!buffer) {
            buffer = m_assets.silentBufferWithBeatCount(itemBeats, block->startBeat,
                                                        block->trimedEndBeats);
        }
        if (!buffer) buffer = std::make_shared<AudioBuffer>(2, 0);  // no silence file either
        channel.buffer = buffer;
        block->buffers.push_back(std::move(buffer));
    }
    std::shared_ptr<const AudioBuffer> support;
    if (wantsCymbal) {
        support =
            m_assets.cymbalBufferWithBeatCount(itemBeats, block->startBeat, block->trimedEndBeats);
    }
    if (!support) {
        support =
            m_assets.silentBufferWithBeatCount(itemBeats, block->startBeat, block->trimedEndBeats);
    }
    lock.lock();

    if (sessionId != m_sessionId && !isPreview) {
        // Stopped while the files were read.
        m_staleBlocksDiscarded.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    m_nextBlockHasCymbal = nextHasCymbal;
    for (std::int64_t n = 0; n < channels; ++n) {
        const ChannelAudio& channel = audio[static_cast<std::size_t>(n)];
        for (const auto& piece : channel.leadingSilences) {
            m_graph->player(static_cast<int>(n)).appendBuffer(piece);
        }
        scheduleBuffer(channel.buffer, interrupt, isSpacer, static_cast<int>(n), sessionId);
    }
    if (support) {
        PlayerNode& supportPlayer = m_graph->player(kSupportPlayer);
        if (interrupt) {
            supportPlayer.scheduleBuffer(support, 0, true, completionFor(sessionId));
        } else {
            supportPlayer.appendBuffer(support, completionFor(sessionId));
        }
    }
    if (interrupt && usesBlockLevelMixing()) updateBlockLevelMixingForCurrentBlock(block.get());
    m_scheduledBlocks.addAudioBlock(block);
    const std::int64_t skip = m_assets.framesToSkip();
    if (skip != 0) {
        m_framesConsumedOnCurrentBlock = skip;
        m_assets.setFramesToSkip(0);
    }
    return true;
}

PlayerNode::Completion KVAudioEngine::completionFor(const std::string& sessionId) {
    std::weak_ptr<KVAudioEngine*> weak = m_self;
    return [weak, sessionId](BufferOutcome) {
        if (auto self = weak.lock()) (*self)->handleNextBuffer(sessionId);
    };
}

void KVAudioEngine::scheduleBuffer(std::shared_ptr<const AudioBuffer> buffer, bool interrupt,
                                   bool isPause, int channelIndex, const std::string& sessionId) {
    PlayerNode& player = m_graph->player(channelIndex);
    if (!interrupt || isPause) {
        player.appendBuffer(std::move(buffer), completionFor(sessionId));
    } else {
        // Sample 0 of the player's timeline: at once on a running player, first on a new one.
        player.scheduleBuffer(std::move(buffer), 0, true, completionFor(sessionId));
    }
}

void KVAudioEngine::handleNextBuffer(const std::string& /*sessionId*/) {
    Lock lock(m_mutex);
    if (status() == kStatusStopped) return;
    const std::int64_t channels = numberOfChannels();
    if (m_nodeCountdown == channels && usesBlockLevelMixing()) {
        const auto newest = m_scheduledBlocks.lastScheduledItem();
        updateBlockLevelMixingForCurrentBlock(newest.get());
        if (!isPreviewMode()) {
            postLater(0.1, [](KVAudioEngine& engine) {
                engine.m_notifications.post(kMixerStateChangedNotification, &engine);
            });
        }
    }
    --m_nodeCountdown;
    if (m_nodeCountdown <= 0) {
        m_nodeCountdown = channels;
        if (m_shouldStop) {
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
}

void KVAudioEngine::scheduleCountIn(
    int bars, std::optional<std::vector<std::shared_ptr<const AudioBuffer>>> buffers) {
    Lock lock(m_mutex);
    m_isCounting = true;
    const std::int64_t channels = numberOfChannels();
    const bool interrupting = !buffers.has_value();
    std::vector<std::shared_ptr<const AudioBuffer>> bar;
    if (buffers) {
        bar = std::move(*buffers);
    } else {
        for (std::int64_t n = 0; n < channels; ++n) {
            std::shared_ptr<const AudioBuffer> silence =
                m_assets.silentBufferWithBeatCount(beatsPerBar(), 0, 0);
            bar.push_back(silence ? silence : std::make_shared<AudioBuffer>(2, 0));
        }
    }
    const std::string session = m_sessionId;
    const auto queueChannels = [&](bool interrupt, bool withCompletion) {
        for (std::size_t n = 0; n < bar.size() && static_cast<std::int64_t>(n) < channels; ++n) {
            if (withCompletion) {
                scheduleBuffer(bar[n], interrupt, false, static_cast<int>(n), session);
            } else {
                m_graph->player(static_cast<int>(n)).appendBuffer(bar[n]);
            }
        }
    };
    PlayerNode& support = m_graph->player(kSupportPlayer);
    const auto countIn = [&] {
        std::shared_ptr<const AudioBuffer> buffer = countInBuffer();
        return buffer ? buffer : std::make_shared<const AudioBuffer>(2, 0);
    };
    std::weak_ptr<KVAudioEngine*> weak = m_self;
    const auto countInEnded = [weak, session](bool scheduleFirst) {
        return [weak, session, scheduleFirst](BufferOutcome) {
            auto self = weak.lock();
            if (!self) return;
            KVAudioEngine& engine = **self;
            // A count-in discarded by a stop must not end the next session's count-in or
            // start its first block.
            if (engine.sessionId() != session) return;
            engine.m_isCounting = false;
            engine.m_graph->player(kSupportPlayer).setVolume(0.5f);
            if (scheduleFirst) engine.scheduleFirstTrackItem(false, engine.sessionId());
        };
    };

    queueChannels(interrupting, true);
    support.setVolume(1.0f);
    if (bars < 2) {
        support.scheduleBuffer(countIn(), 0, true, countInEnded(true));
        return;
    }
    support.scheduleBuffer(countIn(), 0, true);
    for (int i = 0; i < bars - 2; ++i) {
        queueChannels(false, false);
        support.appendBuffer(countIn());
    }
    queueChannels(false, true);
    support.appendBuffer(countIn(), countInEnded(false));
    scheduleFirstTrackItem(false, session);
}

void KVAudioEngine::scheduleSingleCountIn() {
    Lock lock(m_mutex);
    m_isCounting = true;
    const std::int64_t channels = numberOfChannels();
    const std::string session = m_sessionId;
    for (std::int64_t n = 0; n < channels; ++n) {
        std::shared_ptr<const AudioBuffer> silence =
            m_assets.silentBufferWithBeatCount(beatsPerBar(), 0, 0);
        scheduleBuffer(silence ? silence : std::make_shared<AudioBuffer>(2, 0), true, false,
                       static_cast<int>(n), session);
    }
    PlayerNode& support = m_graph->player(kSupportPlayer);
    support.setVolume(1.0f);
    std::shared_ptr<const AudioBuffer> countIn = countInBuffer();
    std::weak_ptr<KVAudioEngine*> weak = m_self;
    support.scheduleBuffer(countIn ? countIn : std::make_shared<const AudioBuffer>(2, 0), 0, true,
                           [weak, session](BufferOutcome) {
                               auto self = weak.lock();
                               if (self && (*self)->sessionId() == session) {
                                   (*self)->m_isCounting = false;
                                   (*self)->m_graph->player(kSupportPlayer).setVolume(0.5f);
                               }
                           });
    scheduleFirstTrackItem(false, session);
}

void KVAudioEngine::setCurrentTrackItem(std::shared_ptr<VXTrackItem> trackItem, bool play) {
    Lock lock(m_mutex);
    stop(true, false);
    if (!trackItem) return;
    if (!play) {
        m_pendingTrackItem = std::move(trackItem);
        return;
    }
    const auto previous = m_currentTrack ? m_currentTrack->previousTrackItem(*trackItem) : nullptr;
    const std::string session = m_sessionId;
    if (!previous) {
        scheduleFirstTrackItem(true, session);
    } else {
        const auto data = dataForItemLocked(trackItem);
        const std::int64_t fpb = framesPerBeat();
        const std::int64_t loopStart = multiplySaturating(beatsPerBar(), m_loopStartBarNumber);
        if (data && fpb > 0 && data->frameStart / fpb < loopStart) {
            scheduleFirstTrackItem(true, session);
        } else if (auto before = dataForItemLocked(previous)) {
            auto placeholder = std::make_shared<KVScheduledAudioBlock>(std::move(*before));
            placeholder->frameCount = 0;
            placeholder->sessionId = session;
            m_scheduledBlocks.addAudioBlock(placeholder);
            scheduleNextTrackItem(true, session);
        }
    }
    m_pendingTrackItem.reset();
    lock.unlock();
    this->play();
}

}  // namespace korvane
