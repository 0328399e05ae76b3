/*
 * Keeps each timer in two maps: m_entries maps its id to its state and task, and m_order maps its
 * (due, sequence) key back to the id. The earliest timer is therefore m_order's first element, and
 * cancelling by id is a hash lookup. A repeating timer taken out by popDue stays in m_entries,
 * marked running and without its task, until finish requeues it.
 */
#include "TimerQueue.h"

#include <cmath>
#include <limits>

namespace korvane {
namespace {
// About 146 years: far beyond any timer, and sums of two stay inside 64 bits.
constexpr TimerQueue::Ticks kMaxTicks = std::numeric_limits<TimerQueue::Ticks>::max() / 2;
}  // namespace

TimerQueue::Ticks TimerQueue::ticksFromSeconds(double seconds) {
    if (!(seconds > 0.0)) return 0;  // also NaN
    // For example 0.0015 seconds is 1,500,000 ticks; results at or past kMaxTicks saturate there.
    const double ticks = std::round(seconds * static_cast<double>(kTicksPerSecond));
    if (ticks >= static_cast<double>(kMaxTicks)) return kMaxTicks;
    return static_cast<Ticks>(ticks);
}

double TimerQueue::secondsFromTicks(Ticks ticks) {
    // Whole seconds and the rest apart, so that exact tick counts give exact decimal seconds.
    const Ticks whole = ticks / kTicksPerSecond;
    const Ticks rest = ticks % kTicksPerSecond;
    return static_cast<double>(whole) +
           static_cast<double>(rest) / static_cast<double>(kTicksPerSecond);
}

TimerQueue::Ticks TimerQueue::addSaturating(Ticks a, Ticks b) {
    constexpr Ticks kMax = std::numeric_limits<Ticks>::max();
    // b must be non-negative: then kMax - b cannot overflow, and a + b is only computed when it
    // fits.
    return a > kMax - b ? kMax : a + b;
}

RunLoop::TimerId TimerQueue::add(Ticks due, Ticks interval, RunLoop::Task task) {
    if (interval > 0 && interval < kMinInterval) interval = kMinInterval;
    const RunLoop::TimerId id = m_nextId++;
    // The sequence number breaks ties between equal due times so they fire in posting order; ids
    // count up from 1 and are not reused.
    const Key key{due, m_nextSequence++};
    m_order.emplace(key, id);
    m_entries.emplace(id, Entry{key, interval, false, std::move(task)});
    return id;
}

bool TimerQueue::cancel(RunLoop::TimerId id) {
    const auto it = m_entries.find(id);
    if (it == m_entries.end()) return false;
    // A running entry was already removed from m_order by popDue.
    if (!it->second.running) m_order.erase(it->second.key);
    // A running entry owns no task here (it is with the caller), so this frees nothing.
    m_entries.erase(it);
    return true;
}

std::optional<TimerQueue::Ticks> TimerQueue::nextDue() const {
    if (m_order.empty()) return std::nullopt;
    return m_order.begin()->first.first;
}

std::optional<TimerQueue::Fired> TimerQueue::popDue(Ticks limit) {
    if (m_order.empty() || m_order.begin()->first.first > limit) return std::nullopt;
    const auto first = m_order.begin();
    const RunLoop::TimerId id = first->second;
    m_order.erase(first);
    auto it = m_entries.find(id);
    Entry& entry = it->second;
    Fired fired{id, entry.key.first, entry.interval, std::move(entry.task)};
    if (entry.interval > 0)
        entry.running = true;
    else
        m_entries.erase(it);
    return fired;
}

void TimerQueue::finish(Fired& fired, Ticks skipUntil) {
    if (fired.interval <= 0) return;
    const auto it = m_entries.find(fired.id);
    if (it == m_entries.end()) return;  // cancelled while it ran
    Ticks due = addSaturating(fired.due, fired.interval);
    if (due < skipUntil) {
        // The number of whole intervals needed to reach skipUntil, rounded up: due 110 ms,
        // interval 10 ms and skipUntil 135 ms give 3, so the next due time becomes 140 ms.
        const Ticks missed = (skipUntil - due + fired.interval - 1) / fired.interval;
        due = addSaturating(
            due, missed > kMaxTicks / fired.interval ? kMaxTicks : missed * fired.interval);
    }
    Entry& entry = it->second;
    // A fresh sequence number puts it after others already queued for the same time.
    entry.key = Key{due, m_nextSequence++};
    entry.running = false;
    entry.task = std::move(fired.task);
    fired.task = nullptr;
    m_order.emplace(entry.key, fired.id);
}

std::vector<RunLoop::Task> TimerQueue::takeAll() {
    std::vector<RunLoop::Task> tasks;
    tasks.reserve(m_entries.size());
    for (auto& [id, entry] : m_entries)
        if (entry.task) tasks.push_back(std::move(entry.task));
    m_entries.clear();
    m_order.clear();
    return tasks;
}

}  // namespace korvane
