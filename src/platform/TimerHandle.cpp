/*
 * Pairs one timer id with its loop so the timer is cancelled on destruction, on reset or when
 * another handle is move-assigned over it. A moved-from or released handle holds a null loop and
 * kNoTimer, so its destructor cancels nothing.
 */
#include "TimerHandle.h"

#include <utility>

namespace korvane {

TimerHandle::TimerHandle(RunLoop& loop, RunLoop::TimerId timer) : m_loop(&loop), m_timer(timer) {}

TimerHandle::~TimerHandle() { reset(); }

TimerHandle::TimerHandle(TimerHandle&& other) noexcept
    : m_loop(std::exchange(other.m_loop, nullptr)),
      m_timer(std::exchange(other.m_timer, RunLoop::kNoTimer)) {}

TimerHandle& TimerHandle::operator=(TimerHandle&& other) noexcept {
    // The self-move check keeps reset from cancelling the very timer that is about to be kept.
    if (this != &other) {
        reset();
        m_loop = std::exchange(other.m_loop, nullptr);
        m_timer = std::exchange(other.m_timer, RunLoop::kNoTimer);
    }
    return *this;
}

TimerHandle TimerHandle::after(RunLoop& loop, double seconds, RunLoop::Task task) {
    return TimerHandle(loop, loop.after(seconds, std::move(task)));
}

TimerHandle TimerHandle::every(RunLoop& loop, double seconds, RunLoop::Task task) {
    return TimerHandle(loop, loop.every(seconds, std::move(task)));
}

void TimerHandle::reset() {
    if (m_loop != nullptr && m_timer != RunLoop::kNoTimer) m_loop->cancel(m_timer);
    m_loop = nullptr;
    m_timer = RunLoop::kNoTimer;
}

RunLoop::TimerId TimerHandle::release() {
    m_loop = nullptr;
    return std::exchange(m_timer, RunLoop::kNoTimer);
}

}  // namespace korvane
