/*
 * Implements RunLoop on the real steady clock around one TimerQueue guarded by m_mutex. Posting
 * calls from any thread add to the queue under the lock and wake the condition variable. `run`
 * pops due tasks and runs each with the lock released, then hands a repeating one back through
 * finish. Task objects are destroyed unlocked, because their captures may call cancel, which takes
 * m_mutex.
 */
#include "ThreadRunLoop.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace korvane {

namespace {
// Far enough ahead to mean "no deadline", near enough that the clock arithmetic cannot overflow.
constexpr TimerQueue::Ticks kLongestWait = TimerQueue::kTicksPerSecond * 60 * 60 * 24 * 365;
}  // namespace

ThreadRunLoop::ThreadRunLoop()
    : m_start(std::chrono::steady_clock::now()), m_mainThread(std::this_thread::get_id()) {}

ThreadRunLoop::~ThreadRunLoop() {
    auto tasks = [this] {
        std::lock_guard lock(m_mutex);
        return m_queue.takeAll();
    }();
    tasks.clear();  // unlocked, in case a capture cancels another timer
}

TimerQueue::Ticks ThreadRunLoop::elapsed() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                m_start)
        .count();
}

void ThreadRunLoop::async(Task task) {
    {
        std::lock_guard lock(m_mutex);
        // Due now, so it runs after every task already due by this moment, in posting order.
        m_queue.add(elapsed(), 0, std::move(task));
    }
    m_wake.notify_one();
}

RunLoop::TimerId ThreadRunLoop::after(double seconds, Task task) {
    TimerId id = kNoTimer;
    {
        std::lock_guard lock(m_mutex);
        const auto due =
            TimerQueue::addSaturating(elapsed(), TimerQueue::ticksFromSeconds(seconds));
        id = m_queue.add(due, 0, std::move(task));
    }
    m_wake.notify_one();
    return id;
}

RunLoop::TimerId ThreadRunLoop::every(double seconds, Task task) {
    // A zero, negative or NaN delay gives 0 ticks and is raised to 1 ms here, so a repeat cannot
    // spin the loop.
    const auto interval = std::max(TimerQueue::ticksFromSeconds(seconds), TimerQueue::kMinInterval);
    TimerId id = kNoTimer;
    {
        std::lock_guard lock(m_mutex);
        id = m_queue.add(TimerQueue::addSaturating(elapsed(), interval), interval, std::move(task));
    }
    m_wake.notify_one();
    return id;
}

void ThreadRunLoop::cancel(TimerId timer) {
    std::lock_guard lock(m_mutex);
    m_queue.cancel(timer);
}

bool ThreadRunLoop::isMainThread() const {
    return m_mainThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

double ThreadRunLoop::now() const { return TimerQueue::secondsFromTicks(elapsed()); }

void ThreadRunLoop::run() {
    m_mainThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        std::optional<TimerQueue::Fired> fired = m_queue.popDue(elapsed());
        if (fired) {
            lock.unlock();
            fired->task();
            lock.lock();
            // Passing the current time makes a repeat that ran late skip the intervals it missed
            // instead of firing them back to back.
            m_queue.finish(*fired, elapsed());
            lock.unlock();
            fired.reset();  // a finished task's captures are released unlocked
            lock.lock();
            continue;
        }
        if (const auto due = m_queue.nextDue()) {
            // The cap keeps a saturated far-off due time from overflowing the nanosecond wait; a
            // due time already past gives a non-positive wait that returns at once.
            const auto wait = std::min(*due - elapsed(), kLongestWait);
            m_wake.wait_for(lock, std::chrono::nanoseconds(wait));
        } else {
            m_wake.wait(lock);
        }
    }
    // Cleared on the way out so that a later call to run serves tasks again instead of returning
    // at once.
    m_quit = false;
}

void ThreadRunLoop::quit() {
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
}

}  // namespace korvane
