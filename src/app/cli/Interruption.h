#pragma once

#include <atomic>

namespace korvane::cli {

// SIGINT, SIGTERM and SIGHUP turn into a flag the long commands poll, so that they can cancel
// their work, remove what they started and put the terminal back before the process ends.
// After that the program ends by the same signal (`endBySignal`), so a shell sees it as usual.
class Interruption {
  public:
    // Installs the handlers (once). thread: main
    static void install();
    // Set once a signal arrived. thread: any (also read from a signal handler's point of view)
    static const std::atomic<bool>& flag();
    static bool happened() { return flag().load(std::memory_order_acquire); }
    // The signal that arrived, 0 for none. thread: any
    static int signalNumber();
    // Ends the process by the signal that arrived, with the default action; returns only when
    // none arrived. thread: main
    static void endBySignal();
};

}  // namespace korvane::cli
