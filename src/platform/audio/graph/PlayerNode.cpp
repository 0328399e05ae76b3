#include "platform/audio/graph/PlayerNode.h"

#include <algorithm>

#include "platform/audio/graph/AudioGraph.h"
#include "platform/audio/graph/PlayerCommand.h"

namespace korvane {

namespace {

// One loop per channel over pointers that cannot overlap, so the compiler vectorises it.
void addScaled(const float* __restrict source, float* __restrict target, int count,
               float gain) noexcept {
    for (int i = 0; i < count; ++i) target[i] += source[i] * gain;
}

}  // namespace

PlayerNode::PlayerNode(Key, AudioGraph& graph, int index, int slotCount)
    : m_graph(graph),
      m_index(index),
      m_slots(static_cast<std::size_t>(slotCount)),
      m_entries(static_cast<std::size_t>(slotCount)) {
    m_freeSlots.reserve(static_cast<std::size_t>(slotCount));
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
    if (!buffer || buffer->channelCount() < 1 || buffer->sampleRate() != AudioGraph::kSampleRate) {
        return false;
    }
    PlayerCommand command;
    command.kind = PlayerCommand::Kind::Schedule;
    command.player = m_index;
    command.buffer = buffer.get();
    command.interrupt = interrupt;
    command.hasTime = hasTime;
    command.time = time;
    {
        std::lock_guard lock(m_slotMutex);
        if (m_freeSlots.empty()) return false;
        command.slot = m_freeSlots.back();
        m_freeSlots.pop_back();
        m_slots[static_cast<std::size_t>(command.slot)] =
            Slot{std::move(buffer), std::move(completion)};
    }
    if (m_graph.send(command)) return true;
    releaseSlot(command.slot);
    return false;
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

void PlayerNode::setVolume(float volume) { m_graph.mainMixer().setInputVolume(m_index, volume); }

float PlayerNode::volume() const { return m_graph.mainMixer().inputVolume(m_index); }

AudioTime PlayerNode::lastRenderTime() const {
    return AudioTime{m_graph.lastNodeRenderTime(), AudioGraph::kSampleRate};
}

AudioFormat PlayerNode::outputFormat() const {
    return AudioFormat{AudioGraph::kSampleRate, AudioGraph::kChannels};
}

PlayerNode::Slot PlayerNode::releaseSlot(int slot) {
    std::lock_guard lock(m_slotMutex);
    Slot released = std::move(m_slots[static_cast<std::size_t>(slot)]);
    m_slots[static_cast<std::size_t>(slot)] = Slot{};
    m_freeSlots.push_back(slot);
    return released;
}

// ---- audio side ----

void PlayerNode::apply(const PlayerCommand& command, SpscQueue<BufferCompletion>& done) noexcept {
    switch (command.kind) {
        case PlayerCommand::Kind::Schedule: {
            if (command.interrupt) discardAll(done);
            std::int64_t earliest = m_playerTime;
            if (m_count > 0) {
                const Entry& last = m_entries[(m_head + m_count - 1) % m_entries.size()];
                earliest = last.start + last.frames;
            }
            Entry entry;
            entry.buffer = command.buffer;
            entry.slot = command.slot;
            entry.frames = command.buffer->frameLength();
            entry.start = command.hasTime ? std::max(command.time, earliest) : earliest;
            // A slot is taken per queued buffer, so the ring (one entry per slot) has room.
            m_entries[(m_head + m_count) % m_entries.size()] = entry;
            ++m_count;
            break;
        }
        case PlayerCommand::Kind::Play:
            if (m_state != State::Playing) {
                m_state = State::Playing;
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
            break;
    }
}

void PlayerNode::renderAdding(float* left, float* right, int frames, std::int64_t nodeTime,
                              float gain, SpscQueue<BufferCompletion>& done) noexcept {
    if (m_state != State::Playing) return;
    int position = 0;
    if (m_waitingForStart) {
        if (m_startNodeTime >= nodeTime + frames) return;
        position = static_cast<int>(std::max<std::int64_t>(m_startNodeTime - nodeTime, 0));
        m_waitingForStart = false;
    }
    while (position < frames) {
        completeFinished(done);
        if (m_count == 0) {
            m_playerTime += frames - position;  // the timeline runs on through silence
            break;
        }
        const Entry& entry = m_entries[m_head];
        if (m_playerTime < entry.start) {
            const auto gap = static_cast<int>(
                std::min<std::int64_t>(entry.start - m_playerTime, frames - position));
            m_playerTime += gap;
            position += gap;
            continue;
        }
        const std::int64_t offset = m_playerTime - entry.start;
        const auto count =
            static_cast<int>(std::min<std::int64_t>(entry.frames - offset, frames - position));
        copyFrames(entry, offset, left + position, right + position, count, gain);
        m_playerTime += count;
        position += count;
    }
    completeFinished(done);
}

void PlayerNode::copyFrames(const Entry& entry, std::int64_t offset, float* left, float* right,
                            int count, float gain) const noexcept {
    if (gain == 0.0f || count <= 0) return;
    const float* first = entry.buffer->channel(0) + offset;
    const float* second =
        entry.buffer->channelCount() > 1 ? entry.buffer->channel(1) + offset : first;
    addScaled(first, left, count, gain);
    addScaled(second, right, count, gain);
}

void PlayerNode::completeFinished(SpscQueue<BufferCompletion>& done) noexcept {
    while (m_count > 0) {
        const Entry& entry = m_entries[m_head];
        if (m_playerTime < entry.start + entry.frames) return;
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
