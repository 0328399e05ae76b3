/*
 * Drives VXView gesture recognition with simulated mouse, touch and wheel events on a shown
 * window. Stage builds a 400x300 window whose back view fills it, with a front view at (100,100)
 * of size 100x100 inside back. record attaches a recogniser that appends every reported VXGesture
 * to a vector, and each test then checks the count, states, locations, translations or scales in
 * that vector. The cases cover which view gets a touch as alpha and interaction change, how alpha
 * passes from parent to child, pan translation and its reset, pinch by two fingers or by control
 * plus the wheel, long press, double tap and a button that taps only on release inside it.
 */
#include <QPointingDevice>
#include <QTest>
#include <vector>

#include "ui/base/VXButton.h"
#include "ui/base/VXView.h"

using namespace korvane;

namespace {

// A window with a view filling it and a smaller view on top, each counting what it sees.
struct Stage {
    VXView window;
    VXView* back = nullptr;
    VXView* front = nullptr;
    std::vector<VXGesture> backGestures;
    std::vector<VXGesture> frontGestures;

    Stage() {
        window.resize(400, 300);
        back = new VXView(&window);
        back->setFrame(QRectF(0, 0, 400, 300));
        // front is a child of back, so the window point (150,150) lies inside front at its local
        // point (50,50).
        front = new VXView(back);
        front->setFrame(QRectF(100, 100, 100, 100));
        window.show();
        // Events are simulated only once the window is exposed, so that they reach a mapped
        // window.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    void record(VXView* view, VXGestureKind kind, std::vector<VXGesture>& into) {
        // The vector is captured by reference, so it must stay alive for as long as the view can
        // report gestures.
        view->addGesture(kind,
                         [&into](VXGestureRecognizer&, const VXGesture& g) { into.push_back(g); });
    }
};

QPointingDevice* touchScreen() {
    // The device is created once and shared by every test in the process, because the
    // function-local static is built on first use.
    static QPointingDevice* device = QTest::createTouchDevice();
    return device;
}

}  // namespace

class GestureTest : public QObject {
    Q_OBJECT
  private slots:
    void tapByMouseAndByTouch_data() {
        QTest::addColumn<bool>("touch");
        QTest::newRow("mouse") << false;
        QTest::newRow("touch") << true;
    }
    void tapByMouseAndByTouch() {
        QFETCH(bool, touch);
        Stage stage;
        stage.record(stage.front, VXGestureKind::Tap, stage.frontGestures);
        const QPoint at(150, 150);
        if (touch) {
            // Press and release are sent as two separate touch events at the same point, making a
            // single tap by finger 0.
            QTest::touchEvent(&stage.window, touchScreen()).press(0, at);
            QTest::touchEvent(&stage.window, touchScreen()).release(0, at);
        } else {
            QTest::mouseClick(stage.window.windowHandle(), Qt::LeftButton, {}, at);
        }
        QCOMPARE(stage.frontGestures.size(), std::size_t{1});
        // The location is in the receiving view's points: (150,150) minus front's origin (100,100)
        // gives (50,50).
        QCOMPARE(stage.frontGestures[0].location, QPointF(50, 50));  // in the view's points
    }

    void transparentAndInactiveViewsLetTouchesThrough_data() {
        QTest::addColumn<qreal>("alpha");
        QTest::addColumn<bool>("interactive");
        QTest::addColumn<bool>("frontGetsIt");
        QTest::newRow("opaque") << 1.0 << true << true;
        // Any alpha above zero still takes the touch; only alpha 0.0 or disabled interaction lets
        // it fall through to back.
        QTest::newRow("faint but visible") << 0.05 << true << true;
        QTest::newRow("transparent") << 0.0 << true << false;
        QTest::newRow("interaction off") << 1.0 << false << false;
    }
    void transparentAndInactiveViewsLetTouchesThrough() {
        QFETCH(qreal, alpha);
        QFETCH(bool, interactive);
        QFETCH(bool, frontGetsIt);
        Stage stage;
        stage.record(stage.front, VXGestureKind::Tap, stage.frontGestures);
        stage.record(stage.back, VXGestureKind::Tap, stage.backGestures);
        stage.front->setAlpha(alpha);
        stage.front->setUserInteractionEnabled(interactive);
        QTest::mouseClick(stage.window.windowHandle(), Qt::LeftButton, {}, QPoint(150, 150));
        // Exactly one of the two views must see the tap, never both.
        QCOMPARE(stage.frontGestures.size(), std::size_t{frontGetsIt ? 1u : 0u});
        QCOMPARE(stage.backGestures.size(), std::size_t{frontGetsIt ? 0u : 1u});
    }

    void parentAlphaReachesChildren() {
        Stage stage;
        stage.back->setAlpha(0.5);
        stage.front->setAlpha(0.5);
        // Alpha multiplies down the parent chain: 0.5 × 0.5 = 0.25.
        QCOMPARE(stage.front->effectiveAlpha(), 0.25);
        stage.back->setAlpha(0.0);
        // The parent's zero alpha stops the child from taking touches even though the child's own
        // alpha is still 0.5.
        QVERIFY(!stage.front->receivesTouches());
        stage.back->setAlpha(1.0);
        QVERIFY(stage.front->receivesTouches());
    }

    void viewsWithoutRecognisersPassTheTouchOn() {
        Stage stage;
        stage.record(stage.back, VXGestureKind::Tap, stage.backGestures);
        QTest::mouseClick(stage.window.windowHandle(), Qt::LeftButton, {}, QPoint(150, 150));
        QCOMPARE(stage.backGestures.size(), std::size_t{1});
        // front has no recogniser, so back takes the tap. back sits at the window origin, so its
        // points equal the window's.
        QCOMPARE(stage.backGestures[0].location, QPointF(150, 150));
    }

    void panReportsTranslationAndCanBeReset() {
        Stage stage;
        std::vector<VXGesture> pans;
        stage.front->addGesture(VXGestureKind::Pan,
                                [&](VXGestureRecognizer& r, const VXGesture& g) {
                                    pans.push_back(g);
                                    // Zeroing the translation after each Changed report makes the
                                    // next report count from that moment.
                                    if (g.state == VXGestureState::Changed) r.setTranslation({});
                                });
        QTest::mousePress(stage.window.windowHandle(), Qt::LeftButton, {}, QPoint(120, 150));
        QTest::mouseMove(stage.window.windowHandle(),
                         QPoint(140, 150));  // 20 points: past the slop
        QTest::mouseMove(stage.window.windowHandle(), QPoint(150, 152));
        QTest::mouseRelease(stage.window.windowHandle(), Qt::LeftButton, {}, QPoint(150, 152));
        // There are exactly three reports, Began, Changed and Ended; the release makes no extra
        // Changed because it is at the point of the last move.
        QCOMPARE(pans.size(), std::size_t{3});
        QCOMPARE(pans[0].state, VXGestureState::Began);
        QCOMPARE(pans[0].translation, QPointF(20, 0));
        QCOMPARE(pans[1].state, VXGestureState::Changed);
        // The translation is measured from the press at (120,150): the move to (150,152) gives
        // (30,2), since no reset has happened before this report.
        QCOMPARE(pans[1].translation, QPointF(30, 2));
        QCOMPARE(pans[2].state, VXGestureState::Ended);
        // After the reset the release adds no movement, so Ended carries (0,0).
        QCOMPARE(pans[2].translation, QPointF(0, 0));  // reset by the handler
    }

    void twoFingerPinchScales() {
        Stage stage;
        std::vector<VXGesture> pinches;
        stage.record(stage.back, VXGestureKind::Pinch, pinches);
        auto* device = touchScreen();
        // The fingers start 100 points apart, move to 200 apart (scale 2.0) and then to 300 apart
        // (scale 3.0).
        QTest::touchEvent(&stage.window, device)
            .press(0, QPoint(150, 50))
            .press(1, QPoint(250, 50));
        QTest::touchEvent(&stage.window, device).move(0, QPoint(100, 50)).move(1, QPoint(300, 50));
        QTest::touchEvent(&stage.window, device).move(0, QPoint(50, 50)).move(1, QPoint(350, 50));
        QTest::touchEvent(&stage.window, device)
            .release(0, QPoint(50, 50))
            .release(1, QPoint(350, 50));
        // Extra intermediate reports are allowed, so the count is only bounded from below, and the
        // last Changed is taken from just before Ended.
        QVERIFY(pinches.size() >= 3);
        QCOMPARE(pinches.front().state, VXGestureState::Began);
        QCOMPARE(pinches.front().scale, 2.0);
        QCOMPARE(pinches[pinches.size() - 2].scale, 3.0);
        QCOMPARE(pinches.back().state, VXGestureState::Ended);
    }

    void ctrlWheelIsAPinchForMice() {
        Stage stage;
        std::vector<VXGesture> pinches;
        stage.record(stage.back, VXGestureKind::Pinch, pinches);
        // Control plus one wheel notch (angle delta 120) is read as a pinch that scales by 1.1.
        QWheelEvent wheel(QPointF(150, 150), QPointF(150, 150), {}, QPoint(0, 120), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(stage.back, &wheel);
        // Began and Changed arrive during sendEvent, and Ended comes later, which is why it is
        // awaited with QTRY_COMPARE.
        QCOMPARE(pinches.size(), std::size_t{2});
        QCOMPARE(pinches[0].state, VXGestureState::Began);
        QCOMPARE(pinches[1].scale, 1.1);
        QTRY_COMPARE(pinches.back().state, VXGestureState::Ended);
    }

    void longPressAndDoubleTap() {
        Stage stage;
        std::vector<VXGesture> presses;
        std::vector<VXGesture> doubles;
        stage.front
            ->addGesture(VXGestureKind::LongPress,
                         [&](VXGestureRecognizer&, const VXGesture& g) { presses.push_back(g); })
            ->setMinimumPressDuration(0.01);
        stage.record(stage.front, VXGestureKind::DoubleTap, doubles);
        QTest::mousePress(stage.window.windowHandle(), Qt::LeftButton, {}, QPoint(150, 150));
        QTRY_COMPARE(presses.size(), std::size_t{1});
        QTest::mouseRelease(stage.window.windowHandle(), Qt::LeftButton, {}, QPoint(150, 150));
        QCOMPARE(presses.back().state, VXGestureState::Ended);

        QTest::mouseClick(stage.window.windowHandle(), Qt::LeftButton, {}, QPoint(150, 150));
        // The second click lands 2 points from the first and still makes exactly one double tap.
        QTest::mouseClick(stage.window.windowHandle(), Qt::LeftButton, {}, QPoint(152, 150));
        QCOMPARE(doubles.size(), std::size_t{1});
    }

    void buttonTapsOnlyWhenReleasedInside() {
        Stage stage;
        auto* button = new VXButton(stage.back);
        button->setFrame(QRectF(250, 20, 60, 60));
        button->show();
        int taps = 0;
        connect(button, &VXButton::tapped, [&] { ++taps; });
        // The button's frame spans x 250–310 and y 20–80 in back's points, which are the window's
        // points, so (280,50) is inside it.
        QTest::mouseClick(stage.window.windowHandle(), Qt::LeftButton, {}, QPoint(280, 50));
        QCOMPARE(taps, 1);
        QTest::mousePress(stage.window.windowHandle(), Qt::LeftButton, {}, QPoint(280, 50));
        QVERIFY(button->isHighlighted());
        // Dragging out to (380,250) and releasing there must give no tap and must also clear the
        // highlight.
        QTest::mouseMove(stage.window.windowHandle(), QPoint(380, 250));
        QTest::mouseRelease(stage.window.windowHandle(), Qt::LeftButton, {}, QPoint(380, 250));
        QCOMPARE(taps, 1);
        QVERIFY(!button->isHighlighted());
    }
};

// Declared in BaseTests.h, and called by main to run this class.
QObject* newGestureTest() { return new GestureTest; }

#include "GestureTest.moc"
