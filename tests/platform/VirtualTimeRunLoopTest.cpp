/*
 * Pins down VirtualTimeRunLoop, a run loop whose clock moves only when the test calls advance or
 * advanceTo. The tests fix the order in which async tasks, one-off timers and repeating timers run
 * within an advanced window, what now() reports inside each task, cancellation including from
 * within a task, the handling of odd delays, which thread counts as main, and posting from other
 * threads. The Trace helper records each task's name with the loop time it saw, so order and
 * timing are checked together.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/VirtualTimeRunLoop.h"

namespace korvane {
namespace {

// What ran, and the loop time it saw.
struct Trace {
    // Each entry pairs a task name with loop.now() at the moment the task ran.
    std::vector<std::pair<std::string, double>> entries;
    // The task captures this and the loop by reference, so both must outlive every task made here.
    RunLoop::Task record(VirtualTimeRunLoop& loop, std::string name) {
        return [this, &loop, name] { entries.emplace_back(name, loop.now()); };
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& [name, time] : entries) out.push_back(name);
        return out;
    }
};

TEST(VirtualTimeRunLoop, RunsInDueOrderWithTiesInPostingOrder) {
    VirtualTimeRunLoop loop;
    Trace trace;
    loop.after(1.0, trace.record(loop, "a@1"));
    loop.after(0.5, trace.record(loop, "b@0.5"));
    loop.async(trace.record(loop, "async1"));
    loop.after(1.0, trace.record(loop, "c@1"));
    loop.after(0.0, trace.record(loop, "d@0"));
    loop.async(trace.record(loop, "async2"));
    loop.after(1.5, trace.record(loop, "e@1.5"));
    EXPECT_TRUE(trace.entries.empty()) << "nothing runs before the clock is moved";

    loop.advance(1.0);
    // The async tasks and after(0.0) are due at 0 and run in posting order, then b at 0.5, then a
    // and c, which tie at 1.0 in posting order; e at 1.5 stays pending, hence a pending count of
    // 1.
    EXPECT_EQ(trace.names(),
              (std::vector<std::string>{"async1", "d@0", "async2", "b@0.5", "a@1", "c@1"}));
    EXPECT_DOUBLE_EQ(trace.entries[3].second, 0.5);
    EXPECT_DOUBLE_EQ(trace.entries[4].second, 1.0);
    EXPECT_DOUBLE_EQ(loop.now(), 1.0);
    EXPECT_EQ(loop.pendingCount(), 1u);

    // Nothing is due in (1.0, 1.25], so no task runs, but the clock still ends at the end of the
    // window.
    loop.advance(0.25);
    EXPECT_EQ(trace.entries.size(), 6u);
    EXPECT_DOUBLE_EQ(loop.now(), 1.25);
}

TEST(VirtualTimeRunLoop, TasksPostedByTasksRunWhenTheyFallInsideTheWindow) {
    VirtualTimeRunLoop loop;
    Trace trace;
    loop.after(0.5, [&] {
        trace.record(loop, "first")();
        loop.async(trace.record(loop, "async from first"));
        loop.after(0.25, trace.record(loop, "inside"));
        loop.after(0.75, trace.record(loop, "outside"));
    });
    loop.after(0.6, trace.record(loop, "second"));

    loop.advance(1.0);
    // first runs at 0.5 and its async task runs at 0.5 too; second runs at 0.6, inside at 0.75
    // because 0.5 + 0.25 falls within the window, while outside is due at 1.25 and waits for the
    // next advance.
    ASSERT_EQ(trace.names(),
              (std::vector<std::string>{"first", "async from first", "second", "inside"}));
    EXPECT_DOUBLE_EQ(trace.entries[1].second, 0.5);
    EXPECT_DOUBLE_EQ(trace.entries[3].second, 0.75);
    EXPECT_DOUBLE_EQ(loop.now(), 1.0);

    loop.advance(0.25);
    EXPECT_EQ(trace.names().back(), "outside");
    EXPECT_DOUBLE_EQ(trace.entries.back().second, 1.25);
}

// One repeating-timer scenario: the timer interval, the size of each advance, the number of
// advances and the firings that must result.
struct RepeatCase {
    double interval;
    double step;
    int steps;
    int expectedFirings;
};

void PrintTo(const RepeatCase& c, std::ostream* os) {
    *os << "every " << c.interval << " s, stepping " << c.step << " s x " << c.steps;
}

class VirtualTimeRepeats : public testing::TestWithParam<RepeatCase> {};

TEST_P(VirtualTimeRepeats, FireEveryIntervalWithinTheWindow) {
    const RepeatCase c = GetParam();
    VirtualTimeRunLoop loop;
    std::vector<double> times;
    loop.every(c.interval, [&] { times.push_back(loop.now()); });
    for (int i = 0; i < c.steps; ++i) loop.advance(c.step);

    ASSERT_EQ(static_cast<int>(times.size()), c.expectedFirings);
    for (std::size_t k = 0; k < times.size(); ++k)
        EXPECT_NEAR(times[k], c.interval * static_cast<double>(k + 1), 1e-9) << "firing " << k;
    // Firing never removes a repeat, so exactly one timer stays pending.
    EXPECT_EQ(loop.pendingCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, VirtualTimeRepeats,
    testing::Values(RepeatCase{0.02, 0.02, 50, 50},  // render-loop step, one firing per step
                    RepeatCase{0.02, 1.0, 1, 50},    // a whole second at once
                    RepeatCase{0.25, 0.1, 10, 4},    // steps that do not divide the interval
                    RepeatCase{0.3, 1.0, 1, 3},
                    RepeatCase{30.0, 29.99, 1, 0},  // autosave not yet due
                    RepeatCase{0.1, 0.0, 5, 0}));   // zero steps never fire a repeat

TEST(VirtualTimeRunLoop, RepeatingTimerCancelledFromItsOwnTask) {
    VirtualTimeRunLoop loop;
    int firings = 0;
    RunLoop::TimerId id = RunLoop::kNoTimer;
    // The id is assigned before the first firing, since tasks only run during advance; cancelling
    // during the third firing stops the repeat, so 1.0 s yields 3 firings rather than 10.
    id = loop.every(0.1, [&] {
        if (++firings == 3) loop.cancel(id);
    });
    ASSERT_NE(id, RunLoop::kNoTimer);
    loop.advance(1.0);
    EXPECT_EQ(firings, 3);
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST(VirtualTimeRunLoop, CancelledTasksNeverRunAndUnknownIdsAreIgnored) {
    VirtualTimeRunLoop loop;
    Trace trace;
    const auto a = loop.after(0.5, trace.record(loop, "a"));
    const auto b = loop.after(0.5, trace.record(loop, "b"));
    const auto r = loop.every(0.2, trace.record(loop, "repeat"));
    EXPECT_NE(a, b);
    loop.cancel(a);
    loop.cancel(r);
    // An id that was never issued, and kNoTimer, are ignored.
    loop.cancel(9999);
    loop.cancel(RunLoop::kNoTimer);
    loop.advance(1.0);
    EXPECT_EQ(trace.names(), std::vector<std::string>{"b"});
    loop.cancel(b);  // already finished
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST(VirtualTimeRunLoop, RunUntilIdleRunsWhatIsDueNowWithoutMovingTheClock) {
    VirtualTimeRunLoop loop;
    loop.advance(2.0);
    Trace trace;
    loop.after(0.01, trace.record(loop, "later"));
    loop.every(0.5, trace.record(loop, "repeat"));
    loop.async([&] {
        trace.record(loop, "first")();
        loop.async([&] {
            trace.record(loop, "second")();
            loop.after(0.0, trace.record(loop, "third"));
        });
    });
    // runUntilIdle keeps running what is due at the current time, including tasks posted
    // meanwhile, so first, second and third all run; later at 2.01 and the repeat at 2.5 stay
    // pending, which is the count of 2.
    loop.runUntilIdle();
    EXPECT_EQ(trace.names(), (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_DOUBLE_EQ(loop.now(), 2.0);
    EXPECT_EQ(loop.pendingCount(), 2u);
}

TEST(VirtualTimeRunLoop, OddTimesAreSafe) {
    VirtualTimeRunLoop loop;
    Trace trace;
    loop.after(-1.0, trace.record(loop, "negative"));
    loop.after(std::numeric_limits<double>::quiet_NaN(), trace.record(loop, "nan"));
    loop.after(1e300, trace.record(loop, "far"));
    const auto zero = loop.every(0.0, trace.record(loop, "zero interval"));
    // A negative advance runs only what is already due and leaves the clock at 0, so the negative
    // and NaN delays both count as due at 0, while 1e300 stays far in the future.
    loop.advance(-5.0);
    EXPECT_EQ(trace.names(), (std::vector<std::string>{"negative", "nan"}));
    EXPECT_DOUBLE_EQ(loop.now(), 0.0);

    loop.advance(0.01);  // a zero interval is raised to a millisecond, not a spin
    EXPECT_EQ(trace.entries.size(), 2u + 10u);
    loop.advanceTo(0.005);  // never backwards
    EXPECT_DOUBLE_EQ(loop.now(), 0.01);
    loop.cancel(zero);
    // The zero-interval repeat is cancelled first so the jump to 1e300 does not have to fire it
    // every millisecond along the way.
    loop.advanceTo(1e300);
    EXPECT_EQ(trace.names().back(), "far");
    EXPECT_GT(loop.now(), 1e9);
}

TEST(VirtualTimeRunLoop, MainThreadIsTheConstructingOneUntilAdopted) {
    VirtualTimeRunLoop loop;
    EXPECT_TRUE(loop.isMainThread());
    bool onOther = true;
    std::thread([&] { onOther = loop.isMainThread(); }).join();
    EXPECT_FALSE(onOther);
    // The thread that built the loop is main until another thread calls adoptCurrentThread; from
    // then on only the adopting thread counts as main.
    std::thread([&] {
        loop.adoptCurrentThread();
        onOther = loop.isMainThread();
    }).join();
    EXPECT_TRUE(onOther);
    EXPECT_FALSE(loop.isMainThread());
}

// Four threads each make 200 calls cycling through async, a short after and an after cancelled at
// once, while the main thread advances the clock; every posted task must run exactly once and only
// on the main thread.
TEST(VirtualTimeRunLoopThreaded, TasksPostedFromOtherThreadsRunOnceOnTheMainThread) {
    VirtualTimeRunLoop loop;
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    std::atomic<int> posted{0};
    std::atomic<int> ran{0};
    std::atomic<int> offMain{0};
    // start releases all posters together so their posting overlaps the main thread's advancing.
    std::atomic<bool> start{false};
    auto task = [&] {
        ran.fetch_add(1);
        if (!loop.isMainThread()) offMain.fetch_add(1);
    };
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&] {
            while (!start.load()) std::this_thread::yield();
            for (int i = 0; i < kPerThread; ++i) {
                switch (i % 3) {
                    case 0:
                        loop.async(task);
                        posted.fetch_add(1);
                        break;
                    case 1:
                        // Delays of 0 to 6 ms all fall within the final one-second advance, even
                        // for tasks posted after the clock loop ended.
                        loop.after(0.001 * (i % 7), task);
                        posted.fetch_add(1);
                        break;
                    default:
                        loop.cancel(loop.after(0.5, task));  // cancelled at once: never runs
                }
            }
        });
    }
    start.store(true);
    // The main thread keeps the clock moving while the others post.
    for (int i = 0; i < 200; ++i) loop.advance(0.001);
    for (auto& poster : posters) poster.join();
    // This last advance runs whatever was posted after the main thread's 200 steps finished.
    loop.advance(1.0);

    EXPECT_EQ(ran.load(), posted.load());
    EXPECT_EQ(offMain.load(), 0);
    EXPECT_EQ(loop.pendingCount(), 0u);
}

}  // namespace
}  // namespace korvane
