#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "platform/midi/WakeSignal.h"

namespace korvane {

// A thread that sleeps on a WakeSignal and runs `woken` each time it is posted. It is no audio
// thread, so `woken` may lock and allocate (it hands the work on to the main loop). Stopped and
// joined when this goes; the signal must outlive it. thread: main (making and ending it)
class WakeThread {
  public:
    WakeThread(WakeSignal& signal, std::function<void()> woken);
    ~WakeThread();
    WakeThread(const WakeThread&) = delete;
    WakeThread& operator=(const WakeThread&) = delete;

  private:
    void run();

    WakeSignal& m_signal;
    std::function<void()> m_woken;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

}  // namespace korvane
