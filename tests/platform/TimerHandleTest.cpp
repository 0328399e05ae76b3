/*
 * Checks that a TimerHandle cancels its run-loop timer when the handle is destroyed, reset,
 * assigned over or moved from, and that release hands out the raw timer id so the timer outlives
 * the handle. A VirtualTimeRunLoop supplies the clock, so timers fire only when the test advances
 * it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/TimerHandle.h"
#include "platform/VirtualTimeRunLoop.h"

namespace korvane {
namespace {

TEST(TimerHandle, OwnsItsTimerUntilDestroyedResetReplacedOrReleased) {
    VirtualTimeRunLoop loop;
    std::vector<std::string> fired;
    auto record = [&](std::string name) { return [&fired, name] { fired.push_back(name); }; };

    { auto dropped = TimerHandle::after(loop, 0.1, record("dropped")); }
    auto reset = TimerHandle::every(loop, 0.1, record("reset"));
    reset.reset();
    EXPECT_FALSE(reset);

    auto replaced = TimerHandle::after(loop, 0.1, record("replaced"));
    replaced = TimerHandle::after(loop, 0.1, record("replacement"));  // cancels the first

    auto source = TimerHandle::every(loop, 0.1, record("moved"));
    TimerHandle moved(std::move(source));
    EXPECT_FALSE(source);
    EXPECT_TRUE(moved);

    const auto released = TimerHandle::after(loop, 0.1, record("released")).release();
    EXPECT_NE(released, RunLoop::kNoTimer);

    loop.advance(0.1);
    // dropped and reset never fire and replaced was cancelled by the assignment, so only the three
    // surviving timers fire at 0.1, in the order they were created.
    EXPECT_EQ(fired, (std::vector<std::string>{"replacement", "moved", "released"}));

    moved = TimerHandle();  // assigning an empty handle cancels the repeat
    loop.advance(1.0);
    EXPECT_EQ(fired.size(), 3u);
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST(TimerHandle, ResettingAfterAOneOffFiredIsHarmless) {
    VirtualTimeRunLoop loop;
    int fired = 0;
    auto handle = TimerHandle::after(loop, 0.1, [&] { ++fired; });
    loop.advance(0.2);
    auto other = TimerHandle::after(loop, 0.1, [&] { ++fired; });
    // The timer behind handle already ran at 0.1, so resetting it must leave the later timer of
    // other untouched; a count of 2 shows that other still fired.
    handle.reset();  // its id is finished; the other timer must survive
    loop.advance(0.2);
    EXPECT_EQ(fired, 2);
}

}  // namespace
}  // namespace korvane
