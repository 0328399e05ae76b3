/*
 * These cases check QtRunLoop, which queues tasks and timers onto the main thread. Callbacks only
 * run while Qt's event loop spins, which QTRY_ and qWait do. Tasks are posted with async, timers
 * are started with after and every and stopped with cancel, and now serves as the loop's clock.
 * Each case builds its own loop, so no timers carry over.
 */
#include <QTest>
#include <atomic>
#include <thread>
#include <vector>

#include "ui/base/QtRunLoop.h"

using korvane::QtRunLoop;

class QtRunLoopTest : public QObject {
    Q_OBJECT
  private slots:
    void asyncRunsInOrderOnTheMainThread() {
        QtRunLoop loop;
        std::vector<int> order;
        bool onMain = true;
        for (int i = 0; i < 3; ++i)
            loop.async([&, i] {
                order.push_back(i);
                onMain = onMain && loop.isMainThread();
            });
        // async only queues the task, so nothing has run until the event loop turns.
        QVERIFY(order.empty());  // queued, not run inline
        // The three tasks run in posting order, 0, 1, 2.
        QTRY_COMPARE(order.size(), std::size_t{3});
        QCOMPARE(order, (std::vector<int>{0, 1, 2}));
        QVERIFY(onMain);
    }

    void tasksFromAnotherThreadRunOnMain() {
        QtRunLoop loop;
        // Atomics because the worker thread and the main thread both touch these values.
        std::atomic<int> ran{0};
        std::atomic<bool> allOnMain{true};
        std::thread worker([&] {
            QVERIFY(!loop.isMainThread());
            loop.async([&] {
                allOnMain = allOnMain && loop.isMainThread();
                ++ran;
            });
            loop.after(0.001, [&] {
                allOnMain = allOnMain && loop.isMainThread();
                ++ran;
            });
        });
        // Joining first ensures that both tasks are queued before the main thread waits for them.
        worker.join();
        QTRY_COMPARE(ran.load(), 2);
        QVERIFY(allOnMain);
    }

    void cancelledTimersNeverFire() {
        QtRunLoop loop;
        bool cancelledRan = false;
        bool laterRan = false;
        const auto id = loop.after(0.001, [&] { cancelledRan = true; });
        // It is cancelled before it can fire. The later 0.02 s timer outlasts its 0.001 s delay,
        // so the cancelled one would have run by the time laterRan is set.
        loop.cancel(id);
        loop.after(0.02, [&] { laterRan = true; });
        QTRY_VERIFY(laterRan);
        QVERIFY(!cancelledRan);
        // Fired and cancelled timers must both leave the pending set.
        QCOMPARE(loop.pendingTimerCount(), std::size_t{0});
        loop.cancel(12345);  // unknown ids are ignored
    }

    void repeatingTimerRunsUntilCancelled() {
        QtRunLoop loop;
        int ticks = 0;
        QtRunLoop::TimerId id = 0;
        // every returns the id before the first tick, and the lambda captures id by reference, so
        // the third tick can cancel its own timer from inside the callback.
        id = loop.every(0.001, [&] {
            if (++ticks == 3) loop.cancel(id);
        });
        QTRY_COMPARE(ticks, 3);
        // The extra 20 ms show that no tick comes after the cancel.
        QTest::qWait(20);
        QCOMPARE(ticks, 3);
    }

    void clockMovesForward() {
        QtRunLoop loop;
        const double start = loop.now();
        QTest::qWait(5);
        QVERIFY(loop.now() > start);
    }
};

QObject* newQtRunLoopTest() { return new QtRunLoopTest; }

#include "QtRunLoopTest.moc"
