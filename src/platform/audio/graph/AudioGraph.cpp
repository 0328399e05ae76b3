/*
 * Runs the playback graph for a back end: render, holding the render mutex, applies queued player
 * commands and then feeds the output in blocks through the time-pitch stage, while pull sums the
 * players with the mixer's gains. Control threads change players only by queuing commands, and
 * while stopped a sender applies them itself through settle. Finished buffers enter a completion
 * queue that deliverPending empties, releasing slots and posting callbacks to the main loop,
 * either on a pump thread that render wakes by semaphore or from settle.
 */
#include "platform/audio/graph/AudioGraph.h"

#include <algorithm>
#include <cerrno>

#include "platform/RunLoop.h"
#include "platform/ThreadRole.h"
#include "platform/audio/graph/DenormalFlush.h"

namespace korvane {

namespace {

// Room for every transport command a control thread could plausibly send between renders.
constexpr std::size_t kTransportCommandRoom = 1024;

}  // namespace

// Negative player counts act as zero and queue capacity is at least 1; with 4 players of 8 slots,
// 32 completions fit and 32 + 1024 = 1056 commands.
AudioGraph::AudioGraph(RunLoop& mainLoop, int playerCount, int queueCapacity)
    : m_mainLoop(mainLoop),
      m_mixer(std::max(playerCount, 0)),
      m_timePitch(kBlockFrames),
      m_commands(static_cast<std::size_t>(std::max(playerCount, 0)) *
                     static_cast<std::size_t>(std::max(queueCapacity, 1)) +
                 kTransportCommandRoom),
      // Each queued buffer completes exactly once before its slot is reused, so this never fills.
      m_completions(static_cast<std::size_t>(std::max(playerCount, 0)) *
                    static_cast<std::size_t>(std::max(queueCapacity, 1))) {
    for (int i = 0; i < playerCount; ++i) {
        m_players.push_back(
            std::make_unique<PlayerNode>(PlayerNode::Key{}, *this, i, std::max(queueCapacity, 1)));
    }
    sem_init(&m_pumpSignal, 0, 0);
}

AudioGraph::~AudioGraph() {
    // Stopping first means no render or pump thread runs while the back end and the semaphore go
    // away.
    stop();
    m_backend.reset();
    sem_destroy(&m_pumpSignal);
}

void AudioGraph::setBackend(std::unique_ptr<AudioBackend> backend) {
    stop();
    // The old back end's xruns are banked so deviceXruns keeps counting across swaps.
    if (m_backend) m_earlierXruns.fetch_add(m_backend->xruns(), std::memory_order_relaxed);
    m_backend = std::move(backend);
}

bool AudioGraph::start() {
    if (isRunning()) return true;
    if (!m_backend) {
        m_startFailures.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    {
        // Set under the control mutex that send reads it with; the pump is started before the back
        // end, so it exists before the first callback can post to it.
        std::lock_guard lock(m_controlMutex);
        m_running.store(true, std::memory_order_release);
    }
    if (m_backend->isRealTime()) startPump();
    if (m_backend->start()) return true;
    m_startFailures.fetch_add(1, std::memory_order_relaxed);
    stop();
    return false;
}

std::int64_t AudioGraph::deviceXruns() const {
    const std::int64_t earlier = m_earlierXruns.load(std::memory_order_relaxed);
    return m_backend ? earlier + m_backend->xruns() : earlier;
}

double AudioGraph::outputLatencySeconds() const {
    return m_backend ? m_backend->outputLatencySeconds() : 0.0;
}

bool AudioGraph::scheduleTogether(std::vector<ScheduledBuffer> parts) {
    std::vector<PlayerCommand> commands;
    commands.reserve(parts.size());
    const auto releaseTaken = [&] {
        for (const PlayerCommand& command : commands) {
            m_players[static_cast<std::size_t>(command.player)]->releaseSlot(command.slot);
        }
        return false;
    };
    // Each part claims a slot through prepare; a bad player, a refused part or a full queue gives
    // back every slot already claimed.
    for (ScheduledBuffer& part : parts) {
        if (part.player < 0 || part.player >= playerCount()) return releaseTaken();
        PlayerCommand command;
        if (!m_players[static_cast<std::size_t>(part.player)]->prepare(std::move(part), command)) {
            return releaseTaken();
        }
        commands.push_back(command);
    }
    // All commands go in one pushAll; an empty list counts as success.
    if (commands.empty() || sendAll(commands)) return true;
    return releaseTaken();
}

void AudioGraph::stop() {
    // The back end stops first, so no render runs from here on; clearing the flag then makes
    // senders settle for themselves.
    if (m_backend) m_backend->stop();
    {
        std::lock_guard lock(m_controlMutex);
        m_running.store(false, std::memory_order_release);
    }
    stopPump();
    {
        std::lock_guard lock(m_renderMutex);
        // Time-pitch state is dropped under the render lock so the next start has no leftover
        // input.
        m_timePitch.resetState();
    }
    // Applies commands that arrived before the flag cleared and delivers their completions on this
    // thread.
    settle();
    m_outputPlayerTime.store(0.0, std::memory_order_release);
}

bool AudioGraph::send(const PlayerCommand& command) {
    bool idle = false;
    {
        // Checking the flag under the same lock that stop() clears it with guarantees that a
        // command is either seen by stop()'s settle or settled here.
        std::lock_guard lock(m_controlMutex);
        if (!m_commands.push(command)) return false;
        idle = !m_running.load(std::memory_order_relaxed);
    }
    if (idle) settle();
    return true;
}

bool AudioGraph::sendAll(const std::vector<PlayerCommand>& commands) {
    bool idle = false;
    {
        std::lock_guard lock(m_controlMutex);
        if (!m_commands.pushAll(commands.data(), commands.size())) return false;
        idle = !m_running.load(std::memory_order_relaxed);
    }
    if (idle) settle();
    return true;
}

void AudioGraph::settle() {
    {
        std::lock_guard lock(m_renderMutex);
        applyCommands();
    }
    deliverPending();
}

void AudioGraph::applyCommands() noexcept {
    PlayerCommand command;
    while (m_commands.pop(command)) {
        m_players[static_cast<std::size_t>(command.player)]->apply(command, m_completions);
    }
}

void AudioGraph::render(float* const* outputs, int frames) noexcept {
    // Whatever calls this is the audio thread for the call: the back end's callback, or the
    // offline back end's caller rendering ahead.
    const ScopedThreadRole audio(ThreadRole::Audio);
    if (frames <= 0) return;
    // Decaying reverb tails and ramps must not fall into slow denormal arithmetic.
    const DenormalFlush flush;
    // The audio thread never waits: while settle or stop holds the lock, the call writes silence
    // and counts a missed render.
    std::unique_lock lock(m_renderMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        for (int c = 0; c < kChannels; ++c) std::fill(outputs[c], outputs[c] + frames, 0.0f);
        m_missedRenders.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    applyCommands();
    m_output.setLastRenderTime(m_outputTime);
    bool tapReady = false;
    // Split into pieces of at most kBlockFrames, each handed to the time-pitch stage and its tap,
    // which reports whether anything is ready to deliver.
    for (int done = 0; done < frames;) {
        const int count = std::min(frames - done, kBlockFrames);
        float* block[kChannels] = {outputs[0] + done, outputs[1] + done};
        m_timePitch.process(block, count, *this);
        tapReady = m_timePitch.tap().capture(block, count, m_outputTime) || tapReady;
        m_outputTime += count;
        done += count;
    }
    if (!m_players.empty()) {
        // Frames still held by the time-pitch stage are subtracted so the reported time matches
        // what reaches the output.
        const double behind = m_timePitch.pendingInputFrames();
        m_outputPlayerTime.store(static_cast<double>(m_players.front()->playerTime()) - behind,
                                 std::memory_order_release);
    }
    const bool completed = !m_completions.empty();
    lock.unlock();
    // Acquire pairs with startPump's release: the pump thread exists and waits on the signal.
    if ((tapReady || completed) && m_pumpActive.load(std::memory_order_acquire)) {
        sem_post(&m_pumpSignal);
    }
}

void AudioGraph::pull(float* const* channels, int frames) noexcept {
    m_lastNodeRenderTime.store(m_nodeTime, std::memory_order_relaxed);
    // Players add into zeroed channels with their input gains; the mixer's output volume scales
    // the sum, skipped when it is exactly 1.
    for (int c = 0; c < kChannels; ++c) std::fill(channels[c], channels[c] + frames, 0.0f);
    for (std::size_t i = 0; i < m_players.size(); ++i) {
        m_players[i]->renderAdding(channels[0], channels[1], frames, m_nodeTime,
                                   m_mixer.inputGain(static_cast<int>(i)), m_completions);
    }
    const float gain = m_mixer.outputVolume();
    if (gain != 1.0f) {
        for (int c = 0; c < kChannels; ++c) {
            for (int i = 0; i < frames; ++i) channels[c][i] *= gain;
        }
    }
    m_nodeTime += frames;
}

void AudioGraph::deliverPending() {
    {
        // The pump thread and a settling control thread both drain here; the mutex keeps them from
        // popping at once.
        std::lock_guard lock(m_pumpMutex);
        BufferCompletion completion;
        while (m_completions.pop(completion)) {
            PlayerNode::Slot slot =
                m_players[static_cast<std::size_t>(completion.player)]->releaseSlot(
                    completion.slot);
            slot.buffer.reset();  // the last reference may go here, off the audio thread
            if (slot.completion) {
                // The callback moves into the main-loop task together with its outcome, so it runs
                // on the main thread.
                m_mainLoop.async([done = std::move(slot.completion), outcome = completion.outcome] {
                    done(outcome);
                });
            }
        }
    }
    m_timePitch.tap().deliver();
}

void AudioGraph::startPump() {
    if (m_pumpThread.joinable()) return;
    m_pumpStopping.store(false, std::memory_order_relaxed);
    m_pumpThread = std::thread([this] { pumpLoop(); });
    // Active is published only after the thread exists; until then render does not post.
    m_pumpActive.store(true, std::memory_order_release);
}

void AudioGraph::stopPump() {
    if (!m_pumpThread.joinable()) return;
    // Render is told to stop posting before the wake-up, and posts left over after the join are
    // drained so a later start begins at zero.
    m_pumpActive.store(false, std::memory_order_release);
    m_pumpStopping.store(true, std::memory_order_release);
    sem_post(&m_pumpSignal);
    m_pumpThread.join();
    while (sem_trywait(&m_pumpSignal) == 0) {
    }
}

void AudioGraph::pumpLoop() {
    for (;;) {
        // sem_wait is retried when a signal interrupts it; a wake with stopping set returns
        // without delivering, leaving that to stop's settle.
        while (sem_wait(&m_pumpSignal) != 0 && errno == EINTR) {
        }
        if (m_pumpStopping.load(std::memory_order_acquire)) return;
        deliverPending();
    }
}

}  // namespace korvane
