#pragma once

#include <functional>

#include "platform/RunLoop.h"

namespace korvane {

// Keeps a sound device in use across its failures, from the main loop: every interval it asks
// whether the device still takes audio while its owner plays; once not, it says the device is
// lost and, as soon as the owner has stopped the back end, tries each interval to open the
// default device again (which may now be another one), saying so when it has. thread: main
class DeviceRecovery {
  public:
    static constexpr double kIntervalSeconds = 0.5;

    struct Probes {
        std::function<bool()> running;  // the back end is started
        std::function<bool()> healthy;  // the device takes audio; asked only while running
        std::function<bool()> reopen;   // opens the default device; false when there is none yet
    };

    DeviceRecovery(RunLoop& loop, Probes probes, double intervalSeconds = kIntervalSeconds);
    ~DeviceRecovery();
    DeviceRecovery(const DeviceRecovery&) = delete;
    DeviceRecovery& operator=(const DeviceRecovery&) = delete;

    // Told false when the device is lost and true once one is open again.
    void setHandler(std::function<void(bool present)> handler) { m_handler = std::move(handler); }
    bool isLost() const { return m_lost; }
    // One look, as the timer takes it.
    void look();

  private:
    RunLoop& m_loop;
    Probes m_probes;
    std::function<void(bool)> m_handler;
    RunLoop::TimerId m_timer = RunLoop::kNoTimer;
    bool m_lost = false;
};

}  // namespace korvane
