#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "platform/RunLoop.h"

class QTimer;

namespace korvane {

// The GUI's main queue: tasks run on the Qt event loop of the thread that made this object and
// timers are QTimers there, so the core's timing and the screens share one thread.
class QtRunLoop final : public RunLoop {
  public:
    // thread: main (the thread running the Qt event loop)
    QtRunLoop();
    ~QtRunLoop() override;
    QtRunLoop(const QtRunLoop&) = delete;
    QtRunLoop& operator=(const QtRunLoop&) = delete;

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
    // Seconds since the loop was made, on the steady clock. thread: any
    double now() const override;

    // Timers not yet fired or cancelled (repeating ones until cancelled). thread: main
    std::size_t pendingTimerCount() const { return m_timers.size(); }

  private:
    TimerId schedule(double seconds, Task task, bool repeating);
    void start(TimerId id, double seconds, Task task, bool repeating);  // main thread
    void stop(TimerId id);                                              // main thread

    std::unique_ptr<QObject> m_context;  // lives on the main thread; queued calls target it
    QElapsedTimer m_clock;
    std::atomic<TimerId> m_nextId{1};
    std::map<TimerId, QTimer*> m_timers;  // main thread only; children of m_context
    // Live flag shared with queued calls, so a task queued after the loop died does nothing.
    std::shared_ptr<std::atomic<bool>> m_alive;
};

}  // namespace korvane
