// The window at sizes smaller than, equal to and larger than the design screen: the stage is
// scaled uniformly and centred, every control stays inside the window, the artwork follows the
// scale, and a click through the window still lands on the control under it.
#include <QApplication>
#include <QPointer>
#include <QTest>

#include "ShellLaunch.h"
#include "engine/KVAudioEngine.h"
#include "shell/StageWindow.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/Screenshot.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXImageCache.h"
#include "ui/editor/VXTrackEditorViewController.h"
#include "ui/info/VXHelpViewController.h"
#include "ui/settings/VXGearSettingsView.h"
#include "ui/timeline/VXMarkerView.h"
#include "ui/timeline/VXTrackContentViewController.h"

using namespace korvane;

namespace {

// Controls a user can see and reach now: shown, not faded out, and on the stage (the key
// selector waits below it until it slides in).
std::vector<VXButton*> reachableControls(VXView* stage) {
    std::vector<VXButton*> controls;
    const QRectF stageBounds(stage->rect());
    for (VXButton* button : stage->findChildren<VXButton*>()) {
        if (!button->isVisibleTo(stage) || button->effectiveAlpha() < 0.01) continue;
        const QRectF onStage(QPointF(button->mapTo(stage, QPoint())), QSizeF(button->size()));
        if (!stageBounds.intersects(onStage)) continue;
        controls.push_back(button);
    }
    return controls;
}

bool contains(const QRectF& outer, const QRectF& inner) {
    constexpr double kRounding = 0.5;
    return inner.left() >= outer.left() - kRounding && inner.top() >= outer.top() - kRounding &&
           inner.right() <= outer.right() + kRounding &&
           inner.bottom() <= outer.bottom() + kRounding;
}

}  // namespace

class StageWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { VXAnimator::setDurationScale(0.0); }

    void stageScalesWithTheWindow_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::newRow("smaller, 640 x 480") << QSize(640, 480) << 0.625;
        QTest::newRow("equal, 1024 x 768") << QSize(1024, 768) << 1.0;
        QTest::newRow("larger and wide, 1600 x 900") << QSize(1600, 900) << 900.0 / 768.0;
        QTest::newRow("tall, 800 x 900") << QSize(800, 900) << 800.0 / 1024.0;
    }
    void stageScalesWithTheWindow() {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        ShellLaunch launch("Rock-1a.kvd");
        launch.delegate->didFinishLaunching();
        QTRY_VERIFY(launch.editor != nullptr);
        StageWindow& window = *launch.delegate->window();
        window.resize(size);
        QTRY_COMPARE(window.size(), size);

        QCOMPARE(window.stageScale(), scale);
        const QRectF stage = window.stageRect();
        const QRectF inside(QPointF(), QSizeF(window.size()));
        QVERIFY(contains(inside, stage));
        // Centred, and as large as the window allows: it touches two opposite edges.
        QVERIFY(qAbs(stage.left() - (inside.right() - stage.right())) <= 1.0);
        QVERIFY(qAbs(stage.top() - (inside.bottom() - stage.bottom())) <= 1.0);
        QVERIFY(qAbs(stage.width() - inside.width()) <= 1.0 ||
                qAbs(stage.height() - inside.height()) <= 1.0);
        // Artwork is drawn for the pixels the stage covers now.
        QCOMPARE(VXImageCache::instance().devicePixelRatio(), scale * window.devicePixelRatioF());

        const std::vector<VXButton*> controls = reachableControls(window.stage());
        QVERIFY(controls.size() >= 8);
        for (VXButton* control : controls) {
            const QRectF rect = window.stageViewRect(control);
            QVERIFY2(contains(inside, rect), qPrintable(control->objectName()));
            QVERIFY(qAbs(rect.width() - control->width() * scale) <= 1.0);
        }
        saveScreenshot(window,
                       QStringLiteral("stage-window-%1x%2").arg(size.width()).arg(size.height()));

        // A click on the play button's place in the window plays, one just beside it does not.
        KVAudioEngine& engine = launch.core->engine();
        VXButton* play = launch.editor->button(QStringLiteral("play"));
        const QRectF playRect = window.stageViewRect(play);
        // Screen positions (the wheel pinch reads them) map back to the view's own points.
        const QPointF backInPoints =
            play->mapFromGlobal(window.viewport()->mapToGlobal(playRect.center()));
        QVERIFY(QLineF(backInPoints, QRectF(play->rect()).center()).length() <= 1.0);
        QTest::mouseClick(window.viewport(), Qt::LeftButton, {},
                          QPointF(playRect.left() - 3.0, playRect.center().y()).toPoint());
        QTest::qWait(50);
        QVERIFY(!engine.isPlaying());
        QTest::mouseClick(window.viewport(), Qt::LeftButton, {}, playRect.center().toPoint());
        QTRY_VERIFY(engine.isPlaying());
        QTest::mouseClick(window.viewport(), Qt::LeftButton, {}, playRect.center().toPoint());
        QTRY_VERIFY(!engine.isPlaying());
    }

    void touchAndKeysReachTheScaledStage() {
        ShellLaunch launch("Rock-1a.kvd");
        launch.delegate->didFinishLaunching();
        QTRY_VERIFY(launch.editor != nullptr);
        StageWindow& window = *launch.delegate->window();
        window.resize(1400, 900);
        QTRY_COMPARE(window.size(), QSize(1400, 900));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        KVAudioEngine& engine = launch.core->engine();

        // A finger on the play button's place in the window.
        QPointingDevice* screen = QTest::createTouchDevice();
        const QPoint play =
            window.stageViewRect(launch.editor->button(QStringLiteral("play"))).center().toPoint();
        QTest::touchEvent(&window, screen).press(0, play, window.viewport());
        QTest::touchEvent(&window, screen).release(0, play, window.viewport());
        QTRY_VERIFY(engine.isPlaying());

        // The editor's keys work through the window: Space pauses.
        QTest::keyClick(&window, Qt::Key_Space);
        QTRY_VERIFY(!engine.isPlaying());
    }

    // In the scaled stage the window holds the application's focus: Esc still closes the gear
    // settings and the guide, and a bar comment still takes every key typed into it.
    void escapeAndCommentsWorkInTheScaledStage() {
        ShellLaunch launch("Rock-1a.kvd");
        launch.delegate->didFinishLaunching();
        QTRY_VERIFY(launch.editor != nullptr);
        StageWindow& window = *launch.delegate->window();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QWidget* root = launch.editor->view();

        QTest::keyClick(&window, Qt::Key_G);
        QTRY_VERIFY(VXGearSettingsView::visibleOn(root));
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_VERIFY(!VXGearSettingsView::visibleOn(root));

        QTest::keyClick(&window, Qt::Key_F1);
        QTRY_VERIFY(root->findChild<VXHelpViewController*>());
        QPointer<VXHelpViewController> help = root->findChild<VXHelpViewController*>();
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_VERIFY(!help);

        const auto& fields = launch.editor->trackContentViewController()->markerViews();
        const auto clickOn = [&](QWidget* view) {
            QTest::mouseClick(window.viewport(), Qt::LeftButton, {},
                              window.stageViewRect(view).center().toPoint());
        };
        const auto type = [&](const char* text) {
            for (const char* c = text; *c != 0; ++c) QTest::keyClick(&window, *c);
            QCoreApplication::processEvents();
        };
        clickOn(fields[0]);
        QTRY_VERIFY(fields[0]->isEditing());
        type("Verse");
        QTest::keyClick(&window, Qt::Key_Return);
        QTRY_VERIFY(!fields[0]->isEditing());
        QCOMPARE(fields[0]->text(), QStringLiteral("Verse"));
        clickOn(fields[1]);
        QTRY_VERIFY(fields[1]->isEditing());
        type("Bridge ge");
        QVERIFY(!launch.editor->isEditMode());
        QVERIFY(!VXGearSettingsView::visibleOn(root));
        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_VERIFY(!fields[1]->isEditing());
        QCOMPARE(fields[1]->text(), QString());
        // The screen's keys are back at once.
        QTest::keyClick(&window, Qt::Key_E);
        QTRY_VERIFY(launch.editor->isEditMode());
    }

    void windowStopsShrinkingAtHalfTheDesign() {
        ShellLaunch launch(nullptr);
        launch.delegate->didFinishLaunching();
        StageWindow& window = *launch.delegate->window();
        window.resize(300, 200);
        const QSizeF design = LayoutEngine::screenSize();
        QCOMPARE(window.size(), QSize(512, 384));
        QCOMPARE(window.stageScale(), 0.5);
        QCOMPARE(window.stageRect().size(), design / 2);
    }

    void firstWindowIsTheLargestOfTheDesignsAspect_data() {
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("window");
        QTest::newRow("full HD") << QSize(1920, 1050) << QSize(1293, 970);
        QTest::newRow("small laptop") << QSize(1366, 740) << QSize(880, 660);
        QTest::newRow("4K without scaling") << QSize(3840, 2130) << QSize(2733, 2050);
        QTest::newRow("tiny screen") << QSize(600, 400) << QSize(512, 384);
    }
    void firstWindowIsTheLargestOfTheDesignsAspect() {
        QFETCH(QSize, available);
        QFETCH(QSize, window);
        QCOMPARE(StageWindow::initialSize(available), window);
    }
};

QObject* newStageWindowTest() { return new StageWindowTest; }

#include "StageWindowTest.moc"
