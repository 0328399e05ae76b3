/*
 * start launches one thread that renders blocks of m_blockFrames into a stereo scratch buffer and
 * throws them away. It sleeps between blocks so they come at 44 100 frames per second. stop raises
 * m_stopping and joins the thread.
 */
#include "platform/audio/graph/NullBackend.h"

#include <algorithm>
#include <chrono>

#include "platform/audio/graph/AudioRenderer.h"

namespace korvane {

NullBackend::NullBackend(AudioRenderer& renderer, int blockFrames)
    : m_renderer(renderer),
      m_blockFrames(std::max(blockFrames, 1)),
      m_scratch(static_cast<std::size_t>(2 * m_blockFrames)) {}

NullBackend::~NullBackend() { stop(); }

bool NullBackend::start() {
    if (m_thread.joinable()) return true;
    m_stopping.store(false, std::memory_order_relaxed);
    m_running.store(true, std::memory_order_release);
    m_thread = std::thread([this] { run(); });
    return true;
}

void NullBackend::stop() {
    if (!m_thread.joinable()) return;
    m_stopping.store(true, std::memory_order_release);
    m_thread.join();
    // Cleared only after the join, so isRunning stays true until the thread has exited.
    m_running.store(false, std::memory_order_release);
}

void NullBackend::run() {
    using Clock = std::chrono::steady_clock;
    float* channels[2] = {m_scratch.data(), m_scratch.data() + m_blockFrames};
    // One block's length in time: 512 frames give about 11.6 ms.
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(m_blockFrames / 44100.0));
    // Deadlines advance by whole periods from one origin, so the pace does not drift.
    auto deadline = Clock::now();
    while (!m_stopping.load(std::memory_order_acquire)) {
        m_renderer.render(channels, m_blockFrames);
        deadline += period;
        const auto now = Clock::now();
        // When more than four periods late (about 46 ms at 512 frames), the deadline restarts from
        // now, so pacing resumes from here instead of rendering the missed blocks back to back.
        if (deadline < now - 4 * period)
            deadline = now;  // fell far behind: do not race to catch up
        std::this_thread::sleep_until(deadline);
    }
}

}  // namespace korvane
