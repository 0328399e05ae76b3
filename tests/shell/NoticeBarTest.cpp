/*
 * Tests the notification bar against a virtual-time run loop with animation durations scaled to
 * zero, so each check lands at an exact moment. Texts passed to show are kept in a queue and
 * become current one after another, each for half a second, and the bar fades out once after the
 * last one. The tests also cover how repeated texts are queued and where the bar sits on a host
 * view.
 */
#include <QTest>

#include "platform/VirtualTimeRunLoop.h"
#include "ui/base/VXNotificationView.h"
#include "ui/base/VXAnimator.h"

using namespace korvane;

class NoticeBarTest : public QObject {
    Q_OBJECT
  private slots:
    // Runs before each test; a zero scale makes fades instant, so alpha is exactly 1.0 while a
    // text shows and 0.0 once it is gone.
    void init() { VXAnimator::setDurationScale(0.0); }

    void threeInARowShowOneAfterAnotherAndFadeOutOnce() {
        VirtualTimeRunLoop loop;
        VXNotificationView bar(loop);
        bar.show("one");
        bar.show("two");
        bar.show("three");
        QCOMPARE(bar.current().value_or(""), QStringLiteral("one"));
        QVERIFY(bar.isShowing());
        QCOMPARE(bar.alpha(), 1.0);
        struct Step {
            double at;
            const char* showing;  // null: nothing
        };
        // Each text holds for 0.5 s: "one" until 0.5, "two" until 1.0, "three" until 1.5, then
        // nothing is current.
        for (const Step& step : {Step{0.49, "one"}, Step{0.5, "two"}, Step{0.99, "two"},
                                 Step{1.0, "three"}, Step{1.49, "three"}, Step{1.5, nullptr}}) {
            loop.advanceTo(step.at);
            QCOMPARE(bar.current().value_or(""),
                     QString::fromUtf8(step.showing ? step.showing : ""));
        }
        QVERIFY(!bar.isShowing());
        QCOMPARE(bar.alpha(), 0.0);
        QCOMPARE(bar.fadeOutCount(), 1);
        // Five more seconds with nothing queued must not trigger another fade.
        loop.advance(5.0);
        QCOMPARE(bar.fadeOutCount(), 1);
    }

    void aWaitingTextIsQueuedOnceButMayReturnAfterItShowed() {
        VirtualTimeRunLoop loop;
        VXNotificationView bar(loop);
        bar.show("first");
        bar.show("again");
        bar.show("again");
        // "first" is current rather than queued, and the duplicate "again" adds nothing while one
        // is still waiting, so one entry remains.
        QCOMPARE(bar.queue().size(), std::size_t{1});
        loop.advance(0.5);
        QCOMPARE(bar.current().value_or(""), QStringLiteral("again"));
        bar.show("again");  // it has appeared, so it is shown once more
        // The earlier "again" left the queue when it became current, so this one is queued afresh.
        QCOMPARE(bar.queue().size(), std::size_t{1});
        loop.advance(0.5);
        QCOMPARE(bar.current().value_or(""), QStringLiteral("again"));
        loop.advance(0.5);
        // Shows last for 0.5 s and then ends with a single fade.
        QVERIFY(!bar.current());
        QCOMPARE(bar.fadeOutCount(), 1);
    }

    void ignoresTouchesAndSitsAboveTheBottom() {
        VirtualTimeRunLoop loop;
        VXView host;
        host.setFrame(QRectF(0, 0, 1024, 768));
        VXNotificationView bar(loop);
        bar.attachTo(&host);
        QVERIFY(!bar.receivesTouches());
        // On a 1024 x 768 host the bar sits 8 above the bottom edge and is centred at x = 512.
        QCOMPARE(bar.frame().bottom(), 768.0 - 8);
        QCOMPARE(bar.frame().center().x(), 512.0);
        // Sized to its text, within the screen's margins.
        QVERIFY(bar.frame().width() > 0 && bar.frame().width() <= 1024.0 - 50);
        QCOMPARE(bar.frame().height(), 70.0);
    }
};

QObject* newNoticeBarTest() { return new NoticeBarTest; }

#include "NoticeBarTest.moc"
