#pragma once

namespace korvane {

// A wake-up from the audio thread to a thread that sleeps until it comes, on an eventfd.
// Posting is one write(2) on a non-blocking descriptor: no lock in user space, no allocation,
// never a wait, so the JACK process callback may post. Posts before a wait add up to one
// wake-up.
class WakeSignal {
  public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    // False when the descriptor could not be made (then posts do nothing and waits fail).
    // thread: any
    bool valid() const { return m_fd >= 0; }
    // thread: any, the audio thread included
    void post() noexcept;
    // Sleeps until posted (at once when posted since the last wait); false on an error.
    // thread: the one waiting
    bool wait() noexcept;

  private:
    int m_fd = -1;
};

}  // namespace korvane
