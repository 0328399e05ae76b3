#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>

#include "RunLoop.h"
#include "TimerQueue.h"

namespace korvane {

// A run loop whose clock moves only when told to, for tests and offline rendering. Tasks run on
// the thread that calls `advance` or `runUntilIdle`, in due-time order, ties in posting order.
// Time is kept in whole nanoseconds, so steps such as 0.02 s add up without drift.
class VirtualTimeRunLoop : public RunLoop {
  public:
    VirtualTimeRunLoop();
    ~VirtualTimeRunLoop() override;
    VirtualTimeRunLoop(const VirtualTimeRunLoop&) = delete;
    VirtualTimeRunLoop& operator=(const VirtualTimeRunLoop&) = delete;

    // thread: any
    void async(Task task) override;
    // thread: any
    TimerId after(double seconds, Task task) override;
    // Intervals shorter than a millisecond are raised to one. thread: any
    TimerId every(double seconds, Task task) override;
    // thread: any
    void cancel(TimerId timer) override;
    // thread: any
    bool isMainThread() const override;
    // thread: any
    double now() const override;

    // Moves the clock forward by `seconds`, running every task that falls due on the way, those
    // posted meanwhile included; each task sees `now()` at its own due time. Negative or NaN
    // steps run what is due now. thread: main
    void advance(double seconds);
    // Moves the clock to `seconds` since the start (never backwards), as `advance` does.
    // Offline rendering uses it to follow a frame count without rounding drift. thread: main
    void advanceTo(double seconds);
    // Runs everything due now, including tasks posted meanwhile, until nothing is due.
    // thread: main
    void runUntilIdle();
    // Timers and tasks not yet run; a repeating timer counts until cancelled. thread: any
    std::size_t pendingCount() const;
    // Makes the calling thread the loop's main thread. thread: any
    void adoptCurrentThread();

  private:
    void runUntil(TimerQueue::Ticks target);

    mutable std::mutex m_mutex;
    TimerQueue m_queue;
    std::atomic<TimerQueue::Ticks> m_now{0};  // written under m_mutex, read lock-free
    std::atomic<std::thread::id> m_mainThread;
};

}  // namespace korvane
