/*
 * Runs the callback on its own thread for each wake-up until destruction.
 */
#include "platform/midi/WakeThread.h"

#include <utility>

namespace korvane {

WakeThread::WakeThread(WakeSignal& signal, std::function<void()> woken)
    : m_signal(signal), m_woken(std::move(woken)), m_thread([this] { run(); }) {}

WakeThread::~WakeThread() {
    // Set before posting, so the woken loop sees it and returns instead of calling back.
    m_stopping.store(true, std::memory_order_release);
    m_signal.post();
    m_thread.join();
}

void WakeThread::run() {
    while (m_signal.wait()) {
        if (m_stopping.load(std::memory_order_acquire)) return;
        m_woken();
    }
}

}  // namespace korvane
