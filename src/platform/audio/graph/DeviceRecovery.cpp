#include "platform/audio/graph/DeviceRecovery.h"

namespace korvane {

DeviceRecovery::DeviceRecovery(RunLoop& loop, Probes probes, double intervalSeconds)
    : m_loop(loop), m_probes(std::move(probes)) {
    m_timer = m_loop.every(intervalSeconds, [this] { look(); });
}

DeviceRecovery::~DeviceRecovery() { m_loop.cancel(m_timer); }

void DeviceRecovery::look() {
    if (!m_lost) {
        if (!m_probes.running() || m_probes.healthy()) return;
        m_lost = true;
        if (const auto handler = m_handler) handler(false);
        return;
    }
    // The owner stops the back end first: a device is never replaced under a running stream.
    if (m_probes.running() || !m_probes.reopen()) return;
    m_lost = false;
    if (const auto handler = m_handler) handler(true);
}

}  // namespace korvane
