/*
 * Wraps an eventfd: posts add to its counter, and a wait reads it back to zero, polling while it
 * is empty.
 */
#include "platform/midi/WakeSignal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace korvane {

// Non-blocking, so a read of an empty counter returns EAGAIN instead of sleeping.
WakeSignal::WakeSignal() : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeSignal::~WakeSignal() {
    if (m_fd >= 0) ::close(m_fd);
}

void WakeSignal::post() noexcept {
    if (m_fd < 0) return;
    const std::uint64_t one = 1;
    // Only a counter near its limit refuses (EAGAIN), and then a wake-up is already pending.
    [[maybe_unused]] const ssize_t written = ::write(m_fd, &one, sizeof one);
}

bool WakeSignal::wait() noexcept {
    if (m_fd < 0) return false;
    for (;;) {
        std::uint64_t count = 0;
        if (::read(m_fd, &count, sizeof count) == static_cast<ssize_t>(sizeof count)) return true;
        if (errno != EAGAIN && errno != EINTR) return false;
        pollfd ready{.fd = m_fd, .events = POLLIN, .revents = 0};
        // Blocks with no timeout until readable; an interrupted poll loops back to read.
        if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return false;
    }
}

}  // namespace korvane
