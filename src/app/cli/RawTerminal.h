#pragma once

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <optional>

namespace korvane::cli {

// Key presses one at a time without echo while it lives; the terminal as it was afterwards.
class RawTerminal {
  public:
    RawTerminal() {
        if (::isatty(STDIN_FILENO) != 1 || ::tcgetattr(STDIN_FILENO, &m_saved) != 0) return;
        termios raw = m_saved;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        m_active = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
    ~RawTerminal() {
        if (m_active) ::tcsetattr(STDIN_FILENO, TCSANOW, &m_saved);
    }
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;
    bool active() const { return m_active; }
    // The next key pressed, if any.
    std::optional<char> key() const {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        char c = 0;
        if (::poll(&in, 1, 0) == 1 && ::read(STDIN_FILENO, &c, 1) == 1) return c;
        return std::nullopt;
    }

  private:
    termios m_saved{};
    bool m_active = false;
};

}  // namespace korvane::cli
