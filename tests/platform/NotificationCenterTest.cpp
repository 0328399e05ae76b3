/*
 * Tests NotificationCenter, whose observers are registered by owner and name, can be limited to
 * one poster, and are called in the order they were added. Observers can be removed by owner alone
 * or by owner and name, including from inside a post that is already running. Posts carry an
 * optional payload, and postOnMainThread delivers at once when no loop is running.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/NotificationCenter.h"

namespace korvane {
namespace {

TEST(NotificationCenter, DeliversByNameAndPosterInOrderAdded) {
    NotificationCenter center;
    std::vector<std::string> log;
    int posterA = 0, posterB = 0;
    // An observer added without a poster hears this name from any poster, while the next one,
    // given &posterA, hears only that poster.
    center.addObserver(&log, "changed", [&](const Notification& n) {
        log.push_back("any:" + std::string(n.object == &posterA ? "A" : "B"));
    });
    center.addObserver(
        &log, "changed", [&](const Notification&) { log.push_back("onlyA"); }, &posterA);
    center.addObserver(&log, "other", [&](const Notification&) { log.push_back("other"); });

    center.post("changed", &posterA);
    center.post("changed", &posterB);
    // The post from B skips onlyA, and the "other" observer never fires.
    EXPECT_EQ(log, (std::vector<std::string>{"any:A", "onlyA", "any:B"}));
}

TEST(NotificationCenter, RemovalByOwnerAndByName) {
    NotificationCenter center;
    int ownerA = 0, ownerB = 0, calls = 0;
    center.addObserver(&ownerA, "x", [&](const Notification&) { ++calls; });
    center.addObserver(&ownerA, "y", [&](const Notification&) { ++calls; });
    center.addObserver(&ownerB, "x", [&](const Notification&) { calls += 10; });

    // Removing by owner and name drops only A's "x" observer, so the post adds just B's 10.
    // Removing B by owner alone drops all of B's names, which leaves A's "y" for the final +1.
    center.removeObserver(&ownerA, "x");
    center.post("x", nullptr);
    EXPECT_EQ(calls, 10);
    center.removeObserver(&ownerB);
    center.post("x", nullptr);
    center.post("y", nullptr);
    EXPECT_EQ(calls, 11);
}

TEST(NotificationCenter, ObserverRemovedDuringPostIsNotCalled) {
    NotificationCenter center;
    int first = 0, second = 0, calls = 0;
    // The first observer removes the second during the same post, and the second must not run even
    // though delivery has already started.
    center.addObserver(&first, "x", [&](const Notification&) { center.removeObserver(&second); });
    center.addObserver(&second, "x", [&](const Notification&) { ++calls; });
    center.post("x", nullptr);
    EXPECT_EQ(calls, 0);
}

TEST(NotificationCenter, PayloadReachesObserver) {
    NotificationCenter center;
    double received = 0;
    center.addObserver(&received, "power", [&](const Notification& n) {
        // userInfo holds the third argument of post, and any_cast needs the exact stored type,
        // which is double here.
        received = std::any_cast<double>(n.userInfo);
    });
    center.post("power", nullptr, 2.5);
    EXPECT_EQ(received, 2.5);
}

TEST(NotificationCenter, PostOnMainThreadWithoutLoopPostsAtOnce) {
    NotificationCenter center;
    int calls = 0;
    center.addObserver(&calls, "x", [&](const Notification&) { ++calls; });
    center.postOnMainThread("x", nullptr);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace korvane
