#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ThreadRunLoop.h"

namespace korvane {
namespace {

// Every test here runs the loop for real, with intervals of a few milliseconds; they check what
// ran and in which order, never how long it took.
class ThreadRunLoopThreaded : public testing::Test {
  protected:
    void note(std::string what) {
        std::lock_guard lock(m_mutex);
        m_notes.push_back(std::move(what));
    }
    std::vector<std::string> notes() {
        std::lock_guard lock(m_mutex);
        return m_notes;
    }

    ThreadRunLoop m_loop;

  private:
    std::mutex m_mutex;
    std::vector<std::string> m_notes;
};

TEST_F(ThreadRunLoopThreaded, TaskPostedFromAnotherThreadRunsOnTheLoopThread) {
    std::atomic<bool> onMain{false};
    std::atomic<bool> postedFromMain{true};
    std::thread poster([&] {
        postedFromMain = m_loop.isMainThread();
        m_loop.async([&] {
            onMain = m_loop.isMainThread();
            m_loop.quit();
        });
    });
    m_loop.run();  // returns only once the posted task has run
    poster.join();
    EXPECT_TRUE(onMain.load());
    EXPECT_FALSE(postedFromMain.load());
}

TEST_F(ThreadRunLoopThreaded, TimersFireInDueOrderAndCancelledOnesNever) {
    m_loop.after(0.03, [&] { note("third"); });
    m_loop.after(0.01, [&] { note("first"); });
    m_loop.async([&] { note("async"); });
    const auto cancelled = m_loop.after(0.02, [&] { note("cancelled"); });
    m_loop.after(0.02, [&] { note("second"); });
    m_loop.cancel(cancelled);
    m_loop.after(0.05, [&] {
        note("last");
        m_loop.quit();
    });
    m_loop.run();
    EXPECT_EQ(notes(), (std::vector<std::string>{"async", "first", "second", "third", "last"}));
}

TEST_F(ThreadRunLoopThreaded, RepeatingTimerFiresUntilCancelledFromItself) {
    int firings = 0;
    RunLoop::TimerId id = RunLoop::kNoTimer;
    id = m_loop.every(0.005, [&] {
        if (++firings == 3) {
            m_loop.cancel(id);
            m_loop.after(0.02, [&] { m_loop.quit(); });  // room for a wrong extra firing
        }
    });
    m_loop.run();
    EXPECT_EQ(firings, 3);
}

TEST_F(ThreadRunLoopThreaded, QuitFromAnotherThreadWakesAnIdleLoop) {
    std::atomic<bool> started{false};
    m_loop.async([&] { started = true; });
    std::thread quitter([&] {
        while (!started.load()) std::this_thread::yield();
        m_loop.quit();
    });
    m_loop.run();  // idle with nothing due: only the quit can end it
    quitter.join();
    EXPECT_TRUE(started.load());
}

TEST_F(ThreadRunLoopThreaded, QuitBeforeRunReturnsAtOnceAndTheLoopRunsAgain) {
    m_loop.quit();
    m_loop.run();
    m_loop.async([&] {
        note("second run");
        m_loop.quit();
    });
    m_loop.run();
    EXPECT_EQ(notes(), std::vector<std::string>{"second run"});
}

}  // namespace
}  // namespace korvane
