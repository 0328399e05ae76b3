#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "RunLoop.h"
#include "TimerQueue.h"

namespace korvane {

// The command-line program's main loop on the steady clock: `run` serves tasks and timers on the
// calling thread, sleeping on a condition variable until the next one is due or a task arrives.
// A repeating timer that falls behind skips the intervals it missed instead of firing in a burst.
class ThreadRunLoop : public RunLoop {
  public:
    ThreadRunLoop();
    ~ThreadRunLoop() override;
    ThreadRunLoop(const ThreadRunLoop&) = delete;
    ThreadRunLoop& operator=(const ThreadRunLoop&) = delete;

    // thread: any
    void async(Task task) override;
    // thread: any
    TimerId after(double seconds, Task task) override;
    // Intervals shorter than a millisecond are raised to one. thread: any
    TimerId every(double seconds, Task task) override;
    // thread: any
    void cancel(TimerId timer) override;
    // True on the thread running `run` (before that, on the constructing one). thread: any
    bool isMainThread() const override;
    // Seconds since the loop was made. thread: any
    double now() const override;

    // Runs tasks on the calling thread, which becomes the main thread, until `quit`. A quit
    // asked for before `run` makes it return at once. thread: main
    void run();
    // Makes `run` return after the task in hand. thread: any
    void quit();

  private:
    TimerQueue::Ticks elapsed() const;

    const std::chrono::steady_clock::time_point m_start;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    TimerQueue m_queue;
    bool m_quit = false;
    std::atomic<std::thread::id> m_mainThread;
};

}  // namespace korvane
