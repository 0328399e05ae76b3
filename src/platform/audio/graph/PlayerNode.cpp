/*
 * Feeds buffers to the audio thread and mixes them into the bus. The control side takes a free
 * slot under m_slotMutex, stores the buffer's shared pointer and completion in it, and sends a
 * PlayerCommand through the graph. On the audio thread, apply turns commands into entries of a
 * ring with one place per slot. renderAdding adds due entries to the bus, advances the player's
 * own timeline, ramps gain changes, and pushes one BufferCompletion per consumed or discarded
 * entry into `done`.
 */
#include "platform/audio/graph/PlayerNode.h"

#include <algorithm>

#include "platform/audio/EdgeFade.h"
#include "platform/audio/graph/AudioGraph.h"
#include "platform/audio/graph/PlayerCommand.h"

namespace korvane {

namespace {

// One loop per channel over pointers that cannot overlap, so the compiler vectorises it; with
// wider vectors where the processor has them (never fused multiply-adds: the sums stay the same).
// Not under ThreadSanitizer, whose runtime is not up yet when the choice is made at load time.
#if defined(__SANITIZE_THREAD__)
#define KORVANE_WIDER_VECTORS
#else
#define KORVANE_WIDER_VECTORS __attribute__((target_clones("avx2", "default")))
#endif
// The __restrict parameters require that source and target do not overlap. A count of 0 or less
// adds nothing.
KORVANE_WIDER_VECTORS void addScaled(const float* __restrict source, float* __restrict target,
                                     int count, float gain) noexcept {
    for (int i = 0; i < count; ++i) target[i] += source[i] * gain;
}

}  // namespace

PlayerNode::PlayerNode(Key, AudioGraph& graph, int index, int slotCount)
    : m_graph(graph),
      m_index(index),
      m_slots(static_cast<std::size_t>(slotCount)),
      m_entries(static_cast<std::size_t>(slotCount)) {
    m_freeSlots.reserve(static_cast<std::size_t>(slotCount));
    // Pushed in descending order so back() hands out slot 0 first, then 1, and so on.
    for (int i = slotCount - 1; i >= 0; --i) m_freeSlots.push_back(i);
}

PlayerNode::~PlayerNode() = default;

bool PlayerNode::appendBuffer(std::shared_ptr<const AudioBuffer> buffer, Completion completion) {
    return enqueue(std::move(buffer), false, 0, false, std::move(completion));
}

bool PlayerNode::scheduleBuffer(std::shared_ptr<const AudioBuffer> buffer,
                                std::int64_t playerSampleTime, bool interrupt,
                                Completion completion) {
    return enqueue(std::move(buffer), true, playerSampleTime, interrupt, std::move(completion));
}

bool PlayerNode::enqueue(std::shared_ptr<const AudioBuffer> buffer, bool hasTime, std::int64_t time,
                         bool interrupt, Completion completion) {
    PlayerCommand command;
    ScheduledBuffer part{.player = m_index,
                         .buffer = std::move(buffer),
                         .playerSampleTime = time,
                         .interrupt = interrupt,
                         .level = std::nullopt,
                         .completion = std::move(completion)};
    if (!prepare(std::move(part), command)) return false;
    // Overrides what prepare set for grid use. Here a time is only a lower bound, which apply
    // moves later if it would overlap the queue, and an appended buffer has no time at all.
    command.hasTime = hasTime;
    command.onGrid = false;
    if (m_graph.send(command)) return true;
    // The send failed, so the slot is freed. The Slot it returns is dropped here, taking the
    // buffer reference and the uncalled completion with it.
    releaseSlot(command.slot);
    return false;
}

bool PlayerNode::prepare(ScheduledBuffer&& part, PlayerCommand& command) {
    // Rejected before any slot is taken: a null buffer, one with no channels, or a rate other than
    // the graph's.
    if (!part.buffer || part.buffer->channelCount() < 1 ||
        part.buffer->sampleRate() != AudioGraph::kSampleRate) {
        return false;
    }
    command = PlayerCommand{};
    command.kind = PlayerCommand::Kind::Schedule;
    command.player = m_index;
    command.buffer = part.buffer.get();
    command.interrupt = part.interrupt;
    command.hasTime = true;
    command.onGrid = true;
    command.time = part.playerSampleTime;
    command.hasGain = part.level.has_value();
    command.gain = part.level.value_or(1.0f);
    command.tag = part.tag;
    std::lock_guard lock(m_slotMutex);
    // All slots are in use, so nothing is sent.
    if (m_freeSlots.empty()) return false;
    command.slot = m_freeSlots.back();
    m_freeSlots.pop_back();
    // The slot owns the buffer, which keeps the raw pointer in the command valid on the audio
    // thread until the slot is released.
    m_slots[static_cast<std::size_t>(command.slot)] =
        Slot{std::move(part.buffer), std::move(part.completion)};
    return true;
}

void PlayerNode::sendTransport(PlayerCommand command) {
    command.player = m_index;
    // The queue has room for far more transport commands than can pile up between renders.
    m_graph.send(command);
}

void PlayerNode::play() { sendTransport(PlayerCommand{.kind = PlayerCommand::Kind::Play}); }

void PlayerNode::play(std::int64_t nodeSampleTime) {
    sendTransport(
        PlayerCommand{.kind = PlayerCommand::Kind::Play, .hasTime = true, .time = nodeSampleTime});
}

void PlayerNode::pause() { sendTransport(PlayerCommand{.kind = PlayerCommand::Kind::Pause}); }

void PlayerNode::stop() { sendTransport(PlayerCommand{.kind = PlayerCommand::Kind::Stop}); }

void PlayerNode::reset() { sendTransport(PlayerCommand{.kind = PlayerCommand::Kind::Stop}); }

void PlayerNode::setVolume(float volume) {
    // Published at once for volume(), before the audio thread applies the ramped change.
    m_publishedLevel.store(volume, std::memory_order_relaxed);
    sendTransport(PlayerCommand{.kind = PlayerCommand::Kind::Level, .gain = volume});
}

void PlayerNode::setQueuedLevel(std::uint64_t tag, float level) {
    sendTransport(
        PlayerCommand{.kind = PlayerCommand::Kind::QueuedLevel, .gain = level, .tag = tag});
}

void PlayerNode::setChannelGain(float gain) {
    m_publishedChannelGain.store(gain, std::memory_order_relaxed);
    sendTransport(PlayerCommand{.kind = PlayerCommand::Kind::ChannelGain, .gain = gain});
}

float PlayerNode::volume() const {
    // The combined level: volume 0.5 and channel gain 0.8 read as 0.4. The gain actually sounding
    // may still be ramping toward it.
    return m_publishedLevel.load(std::memory_order_relaxed) *
           m_publishedChannelGain.load(std::memory_order_relaxed);
}

AudioTime PlayerNode::lastRenderTime() const {
    return AudioTime{m_graph.lastNodeRenderTime(), AudioGraph::kSampleRate};
}

AudioFormat PlayerNode::outputFormat() const {
    return AudioFormat{AudioGraph::kSampleRate, AudioGraph::kChannels};
}

PlayerNode::Slot PlayerNode::releaseSlot(int slot) {
    std::lock_guard lock(m_slotMutex);
    // The contents go to the caller and the slot is emptied. Its index becomes the next one handed
    // out.
    Slot released = std::move(m_slots[static_cast<std::size_t>(slot)]);
    m_slots[static_cast<std::size_t>(slot)] = Slot{};
    m_freeSlots.push_back(slot);
    return released;
}

// ---- audio side ----

void PlayerNode::apply(const PlayerCommand& command, SpscQueue<BufferCompletion>& done) noexcept {
    switch (command.kind) {
        case PlayerCommand::Kind::Schedule: {
            // Interrupting completes every queued entry as Discarded before the new one joins.
            if (command.interrupt) discardAll(done);
            std::int64_t earliest = m_playerTime;
            if (m_count > 0) {
                // The end of the last queued entry: start 1000 and 500 frames give 1500.
                const Entry& last = m_entries[(m_head + m_count - 1) % m_entries.size()];
                earliest = last.start + last.frames;
            }
            Entry entry;
            entry.buffer = command.buffer;
            entry.slot = command.slot;
            entry.frames = command.buffer->frameLength();
            entry.hasLevel = command.hasGain;
            entry.level = command.gain;
            entry.tag = command.tag;
            if (command.onGrid) {
                // Its place on the grid, even if passed: it is then entered at an offset, and
                // the frames that should already have sounded count as starved.
                entry.start = command.time;
                if (m_state == State::Playing && !m_waitingForStart && entry.start < m_playerTime) {
                    // Counts the frames that should already have sounded, at most the buffer's
                    // length. Player time 1200 against start 1000 and 500 frames counts 200; with
                    // 100 frames, it counts 100.
                    m_starvedFrames.fetch_add(std::min(m_playerTime - entry.start, entry.frames),
                                              std::memory_order_relaxed);
                }
            } else {
                // The new entry never overlaps the queue. A requested 1200 with the queue ending
                // at 1500 starts at 1500. With no time, it starts right after the queue, or at the
                // current player time when the queue is empty.
                entry.start = command.hasTime ? std::max(command.time, earliest) : earliest;
            }
            // A slot is taken per queued buffer, so the ring (one entry per slot) has room.
            m_entries[(m_head + m_count) % m_entries.size()] = entry;
            ++m_count;
            break;
        }
        case PlayerCommand::Kind::Play:
            // A Play while already playing is ignored, so it cannot move a pending start time.
            if (m_state != State::Playing) {
                m_state = State::Playing;
                // A timed Play holds rendering until the node clock reaches `time`.
                m_waitingForStart = command.hasTime;
                m_startNodeTime = command.time;
            }
            break;
        case PlayerCommand::Kind::Pause:
            if (m_state == State::Playing) m_state = State::Paused;
            m_waitingForStart = false;
            break;
        case PlayerCommand::Kind::Stop:
            discardAll(done);
            m_state = State::Stopped;
            m_playerTime = 0;
            m_waitingForStart = false;
            // -1 lies before any entry start, so the first entry after a stop takes its level
            // without a ramp.
            m_soundEnd = -1;
            m_publishedTime.store(0, std::memory_order_release);
            break;
        case PlayerCommand::Kind::Level:
            m_level = command.gain;
            setTarget(m_level * m_channelGain);
            break;
        case PlayerCommand::Kind::ChannelGain:
            m_channelGain = command.gain;
            setTarget(m_level * m_channelGain);
            break;
        case PlayerCommand::Kind::QueuedLevel:
            changeQueuedLevel(command.tag, command.gain);
            break;
    }
    // Nothing sounds while not playing: a change there needs no ramp.
    if (m_state != State::Playing) passRamp(kRampFrames);
}

void PlayerNode::changeQueuedLevel(std::uint64_t tag, float level) noexcept {
    // Tag 0 names no buffer, so it matches nothing.
    if (tag == 0) return;
    for (std::size_t i = 0; i < m_count; ++i) {
        Entry& entry = m_entries[(m_head + i) % m_entries.size()];
        // Only the first queued entry with this tag and its own level changes. Entries without a
        // level keep following the player's level.
        if (entry.tag != tag || !entry.hasLevel) continue;
        entry.level = level;
        if (entry.entered) {
            // Sounding now: the change is heard at once.
            m_level = level;
            m_publishedLevel.store(level, std::memory_order_relaxed);
            setTarget(m_level * m_channelGain);
        }
        return;
    }
}

void PlayerNode::setTarget(float target) noexcept {
    const float goal = target;
    // Returns early when the gain is already at the goal and no ramp is running. Otherwise a new
    // ramp always spans kRampFrames from the current gain, even if one was under way.
    if (m_rampLeft == 0 && m_gain == goal) return;
    m_rampLeft = kRampFrames;
    // Linear step per frame: going from gain 1.0 to 0.5, each frame moves by -0.5 / kRampFrames.
    m_rampStep = (goal - m_gain) / static_cast<float>(kRampFrames);
}

void PlayerNode::passRamp(std::int64_t frames) noexcept {
    if (m_rampLeft == 0) return;
    if (frames >= m_rampLeft) {
        m_rampLeft = 0;
        // The ramp ends by snapping to the exact product rather than the accumulated sum of steps,
        // so rounding never leaves the gain slightly off.
        m_gain = m_level * m_channelGain;
        return;
    }
    m_rampLeft -= static_cast<int>(frames);
    m_gain += m_rampStep * static_cast<float>(frames);
}

void PlayerNode::enter(Entry& entry) noexcept {
    entry.entered = true;
    if (entry.hasLevel) {
        // An entry with its own level sets the player's level from then on, including for later
        // entries without one.
        m_level = entry.level;
        m_publishedLevel.store(entry.level, std::memory_order_relaxed);
        setTarget(m_level * m_channelGain);
        // After silence there is nothing to click: the level applies from the first frame.
        if (m_soundEnd < entry.start) passRamp(kRampFrames);
    }
}

void PlayerNode::renderAdding(float* left, float* right, int frames, std::int64_t nodeTime,
                              float bus, SpscQueue<BufferCompletion>& done) noexcept {
    if (m_state != State::Playing) return;
    int position = 0;
    if (m_waitingForStart) {
        // If the start lies beyond this block, nothing sounds and the wait goes on. At node time
        // 1000 with 512 frames, a start at 1600 waits, one at 1200 begins 200 frames in, and one
        // already passed begins at position 0.
        if (m_startNodeTime >= nodeTime + frames) return;
        position = static_cast<int>(std::max<std::int64_t>(m_startNodeTime - nodeTime, 0));
        m_waitingForStart = false;
    }
    while (position < frames) {
        // Pops entries whose last frame has passed, so the head is always the current or the next
        // entry.
        completeFinished(done);
        if (m_count == 0) {
            m_playerTime += frames - position;  // the timeline runs on through silence
            passRamp(frames - position);
            break;
        }
        Entry& entry = m_entries[m_head];
        // Before the head entry's start, the block stays silent up to that start or to the end of
        // the block, while the player time and the ramp still advance.
        if (m_playerTime < entry.start) {
            const auto gap = static_cast<int>(
                std::min<std::int64_t>(entry.start - m_playerTime, frames - position));
            m_playerTime += gap;
            position += gap;
            passRamp(gap);
            continue;
        }
        // Non-zero when the entry is joined partway, for example an on-grid buffer scheduled in
        // the past or a block boundary inside it. With 500 frames, offset 200 and 512 frames left
        // in the block, 300 frames are copied.
        const std::int64_t offset = m_playerTime - entry.start;
        if (!entry.entered) enter(entry);
        const auto count =
            static_cast<int>(std::min<std::int64_t>(entry.frames - offset, frames - position));
        copyFrames(entry, offset, left + position, right + position, count, bus);
        m_playerTime += count;
        position += count;
    }
    completeFinished(done);
    m_publishedTime.store(m_playerTime, std::memory_order_release);
}

void PlayerNode::copyFrames(const Entry& entry, std::int64_t offset, float* left, float* right,
                            int count, float bus) noexcept {
    if (count <= 0) return;
    const AudioBuffer& buffer = *entry.buffer;
    const float* first = buffer.channel(0) + offset;
    // A mono buffer feeds both sides from its one channel.
    const float* second = buffer.channelCount() > 1 ? buffer.channel(1) + offset : first;
    const EdgeFades fade = buffer.edgeFades();
    const std::int64_t length = buffer.frameLength();
    int i = 0;
    while (i < count) {
        const std::int64_t frame = offset + i;
        // The bulk path runs only when no ramp is active and the frame is not on a faded edge;
        // otherwise frames go one at a time. In bulk, length 1000, fade.out 50, offset 900 and
        // count 100 give end = min(100, 51) = 51.
        if (m_rampLeft == 0 && !onFadedEdge(frame, length, fade)) {
            // In bulk up to the faded end, if it lies in this run.
            const int end = fade.out > 0 ? static_cast<int>(std::min<std::int64_t>(
                                               count, length - fade.out + 1 - offset))
                                         : count;
            const float gain = m_gain * bus;
            if (gain != 0.0f) {
                addScaled(first + i, left + i, end - i, gain);
                addScaled(second + i, right + i, end - i, gain);
            }
            i = end;
            continue;
        }
        if (m_rampLeft > 0) {
            --m_rampLeft;
            // Each frame takes one step of the ramp, and the last step snaps to the exact product,
            // as passRamp does.
            m_gain = m_rampLeft == 0 ? m_level * m_channelGain : m_gain + m_rampStep;
        }
        const float gain = m_gain * bus;
        left[i] += edgeFadedSample(first[i], frame, length, fade) * gain;
        right[i] += edgeFadedSample(second[i], frame, length, fade) * gain;
        ++i;
    }
}

void PlayerNode::completeFinished(SpscQueue<BufferCompletion>& done) noexcept {
    while (m_count > 0) {
        Entry& entry = m_entries[m_head];
        // Entries finish strictly in queue order, so a head entry that has not yet ended stops the
        // scan.
        if (m_playerTime < entry.start + entry.frames) return;
        // Passed whole before it arrived: never heard, but its level still counts.
        if (!entry.entered && m_state == State::Playing) enter(entry);
        // Remembered so that enter can tell whether the next entry follows sound or silence.
        m_soundEnd = entry.start + entry.frames;
        finish(BufferOutcome::Consumed, done);
    }
}

void PlayerNode::discardAll(SpscQueue<BufferCompletion>& done) noexcept {
    while (m_count > 0) finish(BufferOutcome::Discarded, done);
}

void PlayerNode::finish(BufferOutcome outcome, SpscQueue<BufferCompletion>& done) noexcept {
    // Cannot fail: the queue holds one place per slot and each slot completes once.
    done.push(BufferCompletion{m_index, m_entries[m_head].slot, outcome});
    m_entries[m_head] = Entry{};
    m_head = (m_head + 1) % m_entries.size();
    --m_count;
}

}  // namespace korvane
