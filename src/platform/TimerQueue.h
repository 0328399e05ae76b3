#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "RunLoop.h"

namespace korvane {

// The pending tasks and timers of a run loop, ordered by due time and then by the order they were
// posted. Time is counted in whole nanoseconds so that repeated intervals add up exactly.
// Not thread-safe: the owning loop locks around every call and runs tasks unlocked.
class TimerQueue {
  public:
    using Ticks = std::int64_t;
    static constexpr Ticks kTicksPerSecond = 1'000'000'000;
    // Shortest repeat interval; a zero interval would otherwise spin the loop forever.
    static constexpr Ticks kMinInterval = kTicksPerSecond / 1000;

    // A task taken out to run. A repeating one goes back through `finish`.
    struct Fired {
        RunLoop::TimerId id = RunLoop::kNoTimer;
        Ticks due = 0;
        Ticks interval = 0;  // 0 for a one-off task
        RunLoop::Task task;
    };

    // Seconds to ticks: NaN and negative read as 0, huge values saturate.
    static Ticks ticksFromSeconds(double seconds);
    static double secondsFromTicks(Ticks ticks);
    // a + b without overflow, for non-negative b.
    static Ticks addSaturating(Ticks a, Ticks b);

    // `interval` 0 makes a one-off task; a positive one is raised to at least kMinInterval.
    RunLoop::TimerId add(Ticks due, Ticks interval, RunLoop::Task task);
    // Returns true when the timer was pending or is the repeating one being run.
    bool cancel(RunLoop::TimerId id);

    std::optional<Ticks> nextDue() const;
    // Takes out the earliest task due at or before `limit`.
    std::optional<Fired> popDue(Ticks limit);
    // Puts a repeating task back for its next due time, unless it was cancelled while running;
    // then `fired.task` is left for the caller to destroy outside its lock. Missed intervals
    // before `skipUntil` are dropped rather than fired in a burst.
    void finish(Fired& fired, Ticks skipUntil);

    // Timers still to fire, repeating ones included.
    std::size_t size() const { return m_entries.size(); }
    // Empties the queue and hands the tasks over, so they are destroyed outside the lock.
    std::vector<RunLoop::Task> takeAll();

  private:
    using Key = std::pair<Ticks, std::uint64_t>;  // due time, posting order

    struct Entry {
        Key key;
        Ticks interval = 0;
        bool running = false;
        RunLoop::Task task;
    };

    std::map<Key, RunLoop::TimerId> m_order;
    std::unordered_map<RunLoop::TimerId, Entry> m_entries;
    RunLoop::TimerId m_nextId = 1;
    std::uint64_t m_nextSequence = 0;
};

}  // namespace korvane
