// Screens opened from the editor and left again, many times over, as in a long evening of use:
// each visit must leave nothing behind.
#include <QApplication>
#include <QMap>
#include <QTest>
#include <functional>
#include <memory>

#include "ui/base/VXAnimator.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXNavigationController.h"
#include "ui/editor/EditorRig.h"
#include "ui/editor/TrackBuilderViewController.h"
#include "ui/info/VXBiographyViewController.h"
#include "ui/info/VXHelpViewController.h"
#include "ui/library/VXGenreSelectorViewController.h"
#include "ui/mixer/VXMixerViewController.h"

using namespace korvane;
using korvane::test::EditorRig;

namespace {

// Clicks at the widget's centre, mapped into window coordinates and sent through the window
// handle, so the press goes through normal event delivery. On a null widget QVERIFY returns from
// this helper only; the caller keeps running, which is why the test checks
// QTest::currentTestFailed after each visit.
void click(QWidget* widget) {
    QVERIFY(widget);
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {},
                      widget->mapTo(widget->window(), widget->rect().center()));
}

// The editor at the bottom of a screen stack, as the application shows it.
struct StackRig {
    // Opens the demo track and runs the loop until idle before the editor is handed over, so the
    // navigation controller starts with a loaded editor as the root of its stack.
    StackRig() {
        rig.core->service().openTrack(EditorRig::demo("Rock-1a.kvd"));
        rig.loop.runUntilIdle();
        editor = rig.editor.release();  // the stack owns it from here on
        navigation = std::make_unique<VXNavigationController>(rig.stage.get(), editor);
        settle();
    }
    // Fades end, and what was let go is gone.
    void settle() {
        // Advances the rig's clock one second, past any fade, then processes pending events. Only
        // after that does it flush deferred deletes, so objects given deleteLater during those
        // events are destroyed before the next widget count.
        rig.loop.advance(1.0);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    template <typename T>
    T* screen() const {
        // findChild searches recursively under the stage and returns the first match or nullptr;
        // each leave step verifies the result before clicking.
        return rig.stage->findChild<T*>();
    }

    EditorRig rig;
    // Kept as a raw pointer after release so each visit can compare it with the navigation
    // controller's top view controller.
    VXTrackEditorViewController* editor = nullptr;
    // Declared after rig, so it is destroyed before rig (members are destroyed in reverse order),
    // and the stack goes before the stage it sits on.
    std::unique_ptr<VXNavigationController> navigation;
};

// Live widgets by class, to name what a visit left behind.
QMap<QString, int> liveWidgets() {
    // Keys are the concrete class names from the meta-object, so each subclass is counted under
    // its own name.
    QMap<QString, int> count;
    for (QWidget* widget : QApplication::allWidgets()) ++count[widget->metaObject()->className()];
    return count;
}

// Only classes present in `after` are visited, and unchanged counts are skipped. QMap iterates in
// key order, so before {VXButton: 10} and after {QLabel: 1, VXButton: 12} gives "1 QLabel, 2
// VXButton".
QString growth(const QMap<QString, int>& before, const QMap<QString, int>& after) {
    QStringList grown;
    for (auto it = after.begin(); it != after.end(); ++it) {
        const int more = it.value() - before.value(it.key());
        if (more != 0) grown << QStringLiteral("%1 %2").arg(more).arg(it.key());
    }
    return grown.join(QStringLiteral(", "));
}

// One screen's round trip: open runs from the editor, leave returns to it, and both act on the
// same StackRig.
struct Visit {
    std::function<void(StackRig&)> open;
    std::function<void(StackRig&)> leave;
};

// Any name not matched below falls through to the track builder, which is how the "builder" row
// reaches it.
Visit visitTo(const QString& name) {
    if (name == QLatin1String("mixer")) {
        return {[](StackRig& s) { click(s.editor->button("mixer")); },
                [](StackRig& s) {
                    auto* mixer = s.screen<VXMixerViewController>();
                    QVERIFY(mixer);
                    click(mixer->backButton());
                }};
    }
    if (name == QLatin1String("genre browser")) {
        return {[](StackRig& s) { click(s.editor->button("genre")); },
                [](StackRig& s) {
                    auto* browser = s.screen<VXGenreSelectorViewController>();
                    QVERIFY(browser);
                    click(browser->button("back"));
                }};
    }
    if (name == QLatin1String("biography")) {
        // Biography and help are opened by calling the editor's handlers directly rather than by
        // clicking a button.
        return {[](StackRig& s) { s.editor->bioButtonPressed(); },
                [](StackRig& s) {
                    auto* bio = s.screen<VXBiographyViewController>();
                    QVERIFY(bio);
                    click(bio->backButton());
                }};
    }
    if (name == QLatin1String("help")) {
        return {[](StackRig& s) { s.editor->helpButtonPressed(); },
                [](StackRig& s) {
                    auto* help = s.screen<VXHelpViewController>();
                    QVERIFY(help);
                    // Help is closed through its handler, not by a click like the other screens.
                    help->closeButtonPressed();
                }};
    }
    // Fallback visit: the track builder is opened through the editor's handler and left with its
    // close button.
    return {[](StackRig& s) { s.editor->trackBuilderButtonTapped(); },
            [](StackRig& s) {
                auto* builder = s.screen<TrackBuilderViewController>();
                QVERIFY(builder);
                click(builder->closeButton());
            }};
}

}  // namespace

class ScreenVisitsTest : public QObject {
    Q_OBJECT
  private slots:
    // Runs once before all rows, so every visit below uses the zero duration scale.
    void initTestCase() { VXAnimator::setDurationScale(0.0); }

    // One row per screen; each name must match a branch in visitTo, or that row silently tests the
    // builder.
    void aVisitLeavesNothingBehind_data() {
        QTest::addColumn<QString>("screen");
        for (const char* screen : {"mixer", "genre browser", "biography", "help", "builder"})
            QTest::newRow(screen) << QString::fromLatin1(screen);
    }
    void aVisitLeavesNothingBehind() {
        QFETCH(QString, screen);
        StackRig s;
        const Visit visit = visitTo(screen);
        // A visit must add widgets when it opens, and after leaving, the editor must be on top of
        // the stack again.
        const auto once = [&] {
            const qsizetype before = QApplication::allWidgets().size();
            visit.open(s);
            s.settle();
            QVERIFY2(QApplication::allWidgets().size() > before, "the screen opened");
            visit.leave(s);
            s.settle();
            QCOMPARE(s.navigation->topViewController(), s.editor);
        };
        once();
        // A failed check inside the lambda returns only from the lambda, so the test stops here
        // itself rather than measuring a broken visit.
        if (QTest::currentTestFailed()) return;
        // The baseline is taken after one visit, not before, so anything built on the first visit
        // and kept afterwards is not counted. Only growth over the next four visits fails the
        // test.
        const QMap<QString, int> afterOne = liveWidgets();
        // A second, narrower measure: widgets parented under the stage, which catches screens left
        // attached even if the per-class totals balance out.
        const qsizetype underStage = s.rig.stage->findChildren<QWidget*>().size();
        for (int i = 0; i < 4; ++i) {
            once();
            if (QTest::currentTestFailed()) return;
        }
        // On failure the message lists per-class differences, such as "4 VXButton".
        QVERIFY2(liveWidgets() == afterOne, qPrintable(growth(afterOne, liveWidgets())));
        QCOMPARE(s.rig.stage->findChildren<QWidget*>().size(), underStage);
    }
};

QTEST_MAIN(ScreenVisitsTest)
#include "ScreenVisitsTest.moc"
