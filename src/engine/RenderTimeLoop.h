#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace korvane {

// A high-priority thread that runs one step every period, on a steady-clock deadline so that
// late steps do not make the period drift. Stops cleanly when destroyed.
class RenderTimeLoop {
  public:
    using Step = std::function<void()>;

    RenderTimeLoop(std::chrono::nanoseconds period, Step step);
    ~RenderTimeLoop();
    RenderTimeLoop(const RenderTimeLoop&) = delete;
    RenderTimeLoop& operator=(const RenderTimeLoop&) = delete;

    // Once it returns no step is running and none will run. thread: main
    void stop();

  private:
    void run();

    const std::chrono::nanoseconds m_period;
    Step m_step;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace korvane
