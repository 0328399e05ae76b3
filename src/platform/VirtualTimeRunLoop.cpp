/*
 * Implements RunLoop on a virtual clock, m_now, that moves only when advance, advanceTo or
 * runUntilIdle call runUntil. runUntil pops due tasks one at a time in (due, posting) order, sets
 * the clock to each one's due time and runs it unlocked, then requeues a repeat. m_now is atomic
 * so now reads it without the lock, but it is written only under m_mutex. Posting wakes nothing,
 * so tasks wait for the next runUntil.
 */
#include "VirtualTimeRunLoop.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace korvane {

VirtualTimeRunLoop::VirtualTimeRunLoop() : m_mainThread(std::this_thread::get_id()) {}

VirtualTimeRunLoop::~VirtualTimeRunLoop() {
    // Destroy the tasks before the queue, unlocked, in case a capture cancels another timer.
    auto tasks = [this] {
        std::lock_guard lock(m_mutex);
        return m_queue.takeAll();
    }();
    tasks.clear();
}

void VirtualTimeRunLoop::async(Task task) {
    std::lock_guard lock(m_mutex);
    m_queue.add(m_now.load(std::memory_order_relaxed), 0, std::move(task));
}

RunLoop::TimerId VirtualTimeRunLoop::after(double seconds, Task task) {
    std::lock_guard lock(m_mutex);
    const auto due = TimerQueue::addSaturating(m_now.load(std::memory_order_relaxed),
                                               TimerQueue::ticksFromSeconds(seconds));
    return m_queue.add(due, 0, std::move(task));
}

RunLoop::TimerId VirtualTimeRunLoop::every(double seconds, Task task) {
    // A zero or invalid interval becomes 1 ms, so a repeating timer alone cannot keep runUntil
    // from reaching its target.
    const auto interval = std::max(TimerQueue::ticksFromSeconds(seconds), TimerQueue::kMinInterval);
    std::lock_guard lock(m_mutex);
    const auto due = TimerQueue::addSaturating(m_now.load(std::memory_order_relaxed), interval);
    return m_queue.add(due, interval, std::move(task));
}

void VirtualTimeRunLoop::cancel(TimerId timer) {
    std::lock_guard lock(m_mutex);
    m_queue.cancel(timer);
}

bool VirtualTimeRunLoop::isMainThread() const {
    return m_mainThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

double VirtualTimeRunLoop::now() const {
    return TimerQueue::secondsFromTicks(m_now.load(std::memory_order_relaxed));
}

void VirtualTimeRunLoop::advance(double seconds) {
    TimerQueue::Ticks target = 0;
    {
        std::lock_guard lock(m_mutex);
        target = TimerQueue::addSaturating(m_now.load(std::memory_order_relaxed),
                                           TimerQueue::ticksFromSeconds(seconds));
    }
    runUntil(target);
}

void VirtualTimeRunLoop::advanceTo(double seconds) {
    // An absolute time: a target earlier than now still runs what is already due but leaves the
    // clock where it is.
    runUntil(TimerQueue::ticksFromSeconds(seconds));
}

// Runs everything due now, including tasks those tasks post for the current time, without moving
// the clock.
void VirtualTimeRunLoop::runUntilIdle() { runUntil(m_now.load(std::memory_order_relaxed)); }

std::size_t VirtualTimeRunLoop::pendingCount() const {
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

void VirtualTimeRunLoop::adoptCurrentThread() {
    m_mainThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

void VirtualTimeRunLoop::runUntil(TimerQueue::Ticks target) {
    for (;;) {
        std::optional<TimerQueue::Fired> fired;
        {
            std::lock_guard lock(m_mutex);
            // Tasks posted by earlier tasks within the window are found here too, so one call can
            // run several generations of tasks.
            fired = m_queue.popDue(target);
            const auto current = m_now.load(std::memory_order_relaxed);
            if (!fired) {
                // Never backwards, even when called from inside a task with an earlier target.
                m_now.store(std::max(current, target), std::memory_order_relaxed);
                return;
            }
            // Each task sees now equal to its due time; max keeps the clock from going back when a
            // task's due time is behind the current clock.
            m_now.store(std::max(current, fired->due), std::memory_order_relaxed);
        }
        fired->task();
        {
            std::lock_guard lock(m_mutex);
            // Every interval within the window fires: no intervals are skipped in virtual time.
            m_queue.finish(*fired, std::numeric_limits<TimerQueue::Ticks>::min());
        }
        // A cancelled repeating task, or a one-off task, is destroyed here, unlocked.
    }
}

}  // namespace korvane
