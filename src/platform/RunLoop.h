#pragma once

#include <cstdint>
#include <functional>

namespace korvane {

// The main queue and its timers. The GUI, the CLI and the tests each supply their own
// implementation so that every piece of timing in the core is driven from one place.
class RunLoop {
  public:
    using Task = std::function<void()>;
    using TimerId = std::uint64_t;
    static constexpr TimerId kNoTimer = 0;

    virtual ~RunLoop() = default;

    // Queues a task to run on the main thread after everything already queued. thread: any
    virtual void async(Task task) = 0;
    // Runs a task once, `seconds` from now on this loop's clock. thread: any
    virtual TimerId after(double seconds, Task task) = 0;
    // Runs a task every `seconds` until cancelled; the first run is one interval from now.
    // thread: any
    virtual TimerId every(double seconds, Task task) = 0;
    // Cancels a pending or repeating timer; unknown or finished ids are ignored. thread: any
    virtual void cancel(TimerId timer) = 0;
    // True on the thread that runs this loop's tasks. thread: any
    virtual bool isMainThread() const = 0;
    // Seconds on this loop's clock (virtual in tests). thread: any
    virtual double now() const = 0;
};

}  // namespace korvane
