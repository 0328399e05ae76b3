/*
 * Turns SIGINT, SIGTERM and SIGHUP into a shared flag plus the number of the signal. install
 * registers one handler for all three, the handler records the number and then raises the flag,
 * and endBySignal later raises that same signal again with its default action.
 */
#include "cli/Interruption.h"

#include <csignal>

namespace korvane::cli {
namespace {

// Lock-free atomics are safe to touch in a signal handler.
std::atomic<bool> g_interrupted{false};
std::atomic<int> g_signal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void onSignal(int number) {
    g_signal.store(number, std::memory_order_relaxed);
    // This store comes after the number and uses release order, so a reader that sees the flag
    // through an acquire load also sees the number.
    g_interrupted.store(true, std::memory_order_release);
}

}  // namespace

void Interruption::install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (const int number : kSignals) {
        struct sigaction action {};
        action.sa_handler = &onSignal;
        sigemptyset(&action.sa_mask);
        // SA_RESTART lets interrupted system calls resume instead of failing, so work goes on
        // until it polls the flag.
        action.sa_flags = SA_RESTART;
        sigaction(number, &action, nullptr);
    }
}

const std::atomic<bool>& Interruption::flag() { return g_interrupted; }

int Interruption::signalNumber() { return g_signal.load(std::memory_order_relaxed); }

void Interruption::endBySignal() {
    const int number = signalNumber();
    if (number == 0) return;
    std::signal(number, SIG_DFL);
    std::raise(number);
}

}  // namespace korvane::cli
