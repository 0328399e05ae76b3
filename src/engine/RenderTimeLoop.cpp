#include "engine/RenderTimeLoop.h"

#include <pthread.h>
#include <sched.h>

#include "platform/audio/graph/ThreadPriorities.h"

namespace korvane {

RenderTimeLoop::RenderTimeLoop(std::chrono::nanoseconds period, Step step)
    : m_period(period), m_step(std::move(step)), m_thread([this] { run(); }) {}

RenderTimeLoop::~RenderTimeLoop() { stop(); }

void RenderTimeLoop::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void RenderTimeLoop::run() {
    // Ask for real-time priority below the audio callback's; without the privilege the thread
    // stays at normal priority, which only makes the 20 ms steps less punctual.
    sched_param param{};
    param.sched_priority = ThreadPriorities::kRenderTime;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);

    auto deadline = std::chrono::steady_clock::now() + m_period;
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_wake.wait_until(lock, deadline, [this] { return m_stopping; })) break;
        lock.unlock();
        m_step();
        lock.lock();
        deadline += m_period;
        // After a long stall, carry on from now rather than running a burst of late steps.
        const auto now = std::chrono::steady_clock::now();
        if (deadline < now) deadline = now + m_period;
    }
}

}  // namespace korvane
