#pragma once

#include "RunLoop.h"

namespace korvane {

// Owns one timer on a run loop and cancels it when destroyed or reset, so an object's timers
// cannot outlive it. Movable, not copyable; the loop must outlive the handle.
class TimerHandle {
  public:
    TimerHandle() = default;
    // Takes over an id the loop returned.
    TimerHandle(RunLoop& loop, RunLoop::TimerId timer);
    ~TimerHandle();

    TimerHandle(TimerHandle&& other) noexcept;
    TimerHandle& operator=(TimerHandle&& other) noexcept;
    TimerHandle(const TimerHandle&) = delete;
    TimerHandle& operator=(const TimerHandle&) = delete;

    // Schedules on `loop` and owns the result. thread: any
    static TimerHandle after(RunLoop& loop, double seconds, RunLoop::Task task);
    static TimerHandle every(RunLoop& loop, double seconds, RunLoop::Task task);

    // Cancels the timer, if any, and lets it go. thread: any
    void reset();
    // Lets the timer go without cancelling it and returns its id. thread: any
    RunLoop::TimerId release();

    // The owned id, or kNoTimer. A one-off timer that has fired is still owned until reset.
    RunLoop::TimerId id() const { return m_timer; }
    explicit operator bool() const { return m_timer != RunLoop::kNoTimer; }

  private:
    RunLoop* m_loop = nullptr;
    RunLoop::TimerId m_timer = RunLoop::kNoTimer;
};

}  // namespace korvane
