/*
 * Runs tasks and timers on the thread that made the loop, while taking calls from any thread.
 * async, and schedule or cancel from other threads, go through queued invocations on m_context,
 * and each checks the shared alive flag first. Timers are QTimers kept in m_timers by id until
 * they fire once or are cancelled. Ids come from an atomic counter, so schedule returns one at
 * once even when the timer starts later.
 */
#include "ui/base/QtRunLoop.h"

#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace korvane {
namespace {

int toMilliseconds(double seconds, bool repeating) {
    // NaN, infinity and negatives become 0, and the cap keeps the value inside int. 0.0004 s
    // rounds to 0 ms: that stays 0 for a one-shot timer and is raised to 1 for a repeating one.
    if (!std::isfinite(seconds) || seconds < 0.0) seconds = 0.0;
    const double ms = std::min(std::round(seconds * 1000.0), 2.0e9);
    return std::max(static_cast<int>(ms), repeating ? 1 : 0);
}

}  // namespace

QtRunLoop::QtRunLoop()
    : m_context(std::make_unique<QObject>()), m_alive(std::make_shared<std::atomic<bool>>(true)) {
    m_clock.start();
}

QtRunLoop::~QtRunLoop() {
    // Cleared first, so tasks and timer starts still queued find the loop dead and skip their
    // bodies, which use this.
    m_alive->store(false, std::memory_order_release);
    m_timers.clear();  // the QTimers die with m_context
}

void QtRunLoop::async(Task task) {
    auto alive = m_alive;
    QMetaObject::invokeMethod(
        m_context.get(),
        [alive, task = std::move(task)] {
            if (alive->load(std::memory_order_acquire)) task();
        },
        Qt::QueuedConnection);
}

RunLoop::TimerId QtRunLoop::after(double seconds, Task task) {
    return schedule(seconds, std::move(task), false);
}

RunLoop::TimerId QtRunLoop::every(double seconds, Task task) {
    return schedule(seconds, std::move(task), true);
}

RunLoop::TimerId QtRunLoop::schedule(double seconds, Task task, bool repeating) {
    const TimerId id = m_nextId.fetch_add(1, std::memory_order_relaxed);
    if (isMainThread()) {
        start(id, seconds, std::move(task), repeating);
    } else {
        // QTimers belong to the main thread; a cancel posted later runs after this start.
        auto alive = m_alive;
        QMetaObject::invokeMethod(
            m_context.get(),
            [this, alive, id, seconds, repeating, task = std::move(task)]() mutable {
                if (alive->load(std::memory_order_acquire))
                    start(id, seconds, std::move(task), repeating);
            },
            Qt::QueuedConnection);
    }
    return id;
}

void QtRunLoop::start(TimerId id, double seconds, Task task, bool repeating) {
    auto* timer = new QTimer(m_context.get());
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!repeating);
    timer->setInterval(toMilliseconds(seconds, repeating));
    m_timers[id] = timer;
    QObject::connect(timer, &QTimer::timeout, m_context.get(),
                     [this, id, repeating, task = std::move(task)] {
                         // A one-shot timer leaves m_timers before its task runs, so the task sees
                         // it as no longer pending and may schedule again.
                         if (!repeating) stop(id);
                         task();
                     });
    timer->start();
}

void QtRunLoop::stop(TimerId id) {
    auto found = m_timers.find(id);
    if (found == m_timers.end()) return;
    found->second->stop();
    // deleteLater rather than delete, because stop can run inside this timer's own timeout.
    found->second->deleteLater();
    m_timers.erase(found);
}

void QtRunLoop::cancel(TimerId timer) {
    if (timer == kNoTimer) return;
    if (isMainThread()) {
        stop(timer);
        return;
    }
    auto alive = m_alive;
    QMetaObject::invokeMethod(
        m_context.get(),
        [this, alive, timer] {
            if (alive->load(std::memory_order_acquire)) stop(timer);
        },
        Qt::QueuedConnection);
}

bool QtRunLoop::isMainThread() const { return QThread::currentThread() == m_context->thread(); }

double QtRunLoop::now() const { return static_cast<double>(m_clock.nsecsElapsed()) * 1e-9; }

}  // namespace korvane
