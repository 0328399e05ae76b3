/*
 * Qt Test cases that drive the track editor screen through an EditorRig. Each slot builds a fresh
 * rig and acts on the editor with synthetic mouse and key events sent to its window. It then
 * checks the editor's own state and what the engine or service reports. Animation durations are
 * scaled to zero once, before any slot runs, so frames and alphas read right after a click are not
 * caught mid-animation. Queued work is let through with rig.loop.runUntilIdle or advance, and some
 * slots save screenshots of the stage.
 */
#include <QTest>

#include "EditorRig.h"
#include "model/NotificationNames.h"
#include "model/VXTrack.h"
#include "platform/NotificationCenter.h"
#include "ui/base/Screenshot.h"
#include "ui/base/VXAlertView.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXImageView.h"
#include "ui/base/VXPopoverMenuView.h"

using namespace korvane;
using korvane::test::EditorRig;

namespace {

// Clicks the widget's centre by mapping it into its top-level window and sending the click to that
// QWindow. The press therefore goes through the window's normal dispatch to whatever widget lies
// under that point, as a real touch or mouse press would.
void click(QWidget* widget) {
    QWidget* window = widget->window();
    const QPoint at = widget->mapTo(window, widget->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
}

}  // namespace

class EditorTest : public QObject {
    Q_OBJECT
  private slots:
    // Runs once before all slots.
    void initTestCase() { VXAnimator::setDurationScale(0.0); }

    // With a 120 BPM style, the knob's bar spans speed factors 0.5 to 1.5, which are 60 and 180
    // BPM.
    void tempoSliderMapsTheBarToHalfAndOneAndAHalfTimes() {
        EditorRig rig;
        const VXStyle* style = rig.styleWithBpm(120);
        QVERIFY(style);
        rig.core->service().setCurrentStyle(style);
        // Lets the style change reach the engine and the editor before bpmText is read.
        rig.loop.runUntilIdle();
        VXTrackEditorViewController& editor = *rig.editor;
        QCOMPARE(editor.bpmText(), QStringLiteral("120\nBPM"));

        click(editor.button("bpm"));
        QVERIFY(editor.isTempoEditing());
        const QRectF bar = editor.barBackground()->frame();
        // The knob starts centred on the bar, which is speed 1.0.
        QCOMPARE(editor.button("bpm")->frame().center().x(), bar.center().x());

        struct Case {
            double dx;
            double speed;
            const char* text;
        };
        // Each drag is relative to where the previous one left the knob. -5000 and +5000 overshoot
        // and end on the bar's ends (0.5, then 1.5). Half the bar's width leftwards from the right
        // end then lands on the centre, 1.0.
        for (const Case& c : {Case{-5000, 0.5, "60\nBPM"}, Case{+5000, 1.5, "180\nBPM"},
                              Case{-bar.width() / 2, 1.0, "120\nBPM"}}) {
            editor.dragBpmKnob(c.dx);
            QCOMPARE(rig.core->engine().speedFactor(), c.speed);
            QCOMPARE(editor.bpmText(), QString::fromUtf8(c.text));
        }

        // A real drag on the knob: the pan moves it, and the press is no tap.
        VXButton* knob = editor.button("bpm");
        QWindow* window = knob->window()->windowHandle();
        const QPoint start = knob->mapTo(knob->window(), knob->rect().center());
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        QTest::mouseMove(window, start + QPoint(-2000, 0));
        QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(-2000, 0));
        QVERIFY(editor.isTempoEditing());
        QCOMPARE(rig.core->engine().speedFactor(), 0.5);
        // After the 2000-pixel drag to the left, the stored knob position is the bar's left edge,
        // the same end that gave 0.5.
        QCOMPARE(editor.previousBPMButtonPosition(), bar.left());

        // Reset restores 1.0 and the centred knob but leaves tempo editing on.
        click(editor.button("resetBpm"));
        QVERIFY(editor.isTempoEditing());
        QCOMPARE(rig.core->engine().speedFactor(), 1.0);
        QCOMPARE(editor.bpmText(), QStringLiteral("120\nBPM"));
        QCOMPARE(editor.button("bpm")->frame().center().x(), bar.center().x());
    }

    // Per mode, the buttons that must take touches and those that must be invisible (alpha 0) and
    // untouchable.
    void modesShowTheirControls_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        // Join is left out: it is greyed while no address is set, as in the rig.
        QTest::newRow("normal") << "normal" << QStringList{"play",  "rewind", "keyboard",
                                                           "bpm",   "action", "mixer",
                                                           "genre", "bio",    "contentHelp"}
                                << QStringList{"resetBpm", "editHelp", "trackBuilder"};
        QTest::newRow("tempo editing")
            << "tempo" << QStringList{"bpm", "resetBpm"}
            << QStringList{"play",  "rewind", "keyboard",    "action",   "mixer",
                           "genre", "bio",    "contentHelp", "editHelp", "trackBuilder"};
        QTest::newRow("edit mode")
            << "edit" << QStringList{"keyboard", "editHelp", "trackBuilder"}
            << QStringList{"play",  "rewind", "bpm",  "action",      "mixer",
                           "genre", "bio",    "join", "contentHelp", "resetBpm"};
    }
    // Reaches each mode the way a user would. Tapping bpm enters tempo editing, tapping keyboard
    // enters edit mode, and normal mode taps nothing. The two flags are checked to be exclusive.
    void modesShowTheirControls() {
        QFETCH(QString, mode);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        EditorRig rig;
        VXTrackEditorViewController& editor = *rig.editor;
        if (mode == "tempo") click(editor.button("bpm"));
        if (mode == "edit") click(editor.button("keyboard"));
        QCOMPARE(editor.isTempoEditing(), mode == "tempo");
        QCOMPARE(editor.isEditMode(), mode == "edit");
        for (const QString& name : shown) {
            // Shown buttons are checked only for touches, not for alpha.
            QVERIFY2(editor.button(name)->receivesTouches(), qPrintable(name));
        }
        for (const QString& name : hidden) {
            QVERIFY2(editor.button(name)->alpha() == 0.0, qPrintable(name));
            QVERIFY2(!editor.button(name)->receivesTouches(), qPrintable(name));
        }
        // The tempo bar's background is hidden in edit mode only.
        QCOMPARE(editor.barBackground()->alpha(), mode == "edit" ? 0.0 : 1.0);
        // The key selector comes up under the timeline in edit mode only.
        const double keysTop = editor.keySelectorHost()->frame().top();
        if (mode == "edit") {
            QCOMPARE(keysTop, editor.timelineHost()->frame().bottom());
        } else {
            // Outside edit mode the key selector's top sits at the screen's bottom edge, so it is
            // off screen.
            QCOMPARE(keysTop, LayoutEngine::screenSize().height());
        }
        // Leaving the screen's normal state switches the join badge off.
        saveScreenshot(*rig.stage, QStringLiteral("editor-tablet-mode-") + mode);
        // A second tap on keyboard toggles edit mode off and brings the play button back.
        if (mode == "edit") {
            click(editor.button("keyboard"));
            QVERIFY(!editor.isEditMode());
            QVERIFY(editor.button("play")->receivesTouches());
        }
    }

    void titleMarksUnsavedTracks() {
        EditorRig rig;
        VXTrackEditorViewController& editor = *rig.editor;
        auto track = rig.core->engine().currentTrack();
        QVERIFY(track);
        const VXGenre* genre = rig.core->engine().currentGenre();
        QVERIFY(genre && genre->parentGenre());
        // A new track has no name: the parent genre's, and nothing to lose yet, so no mark.
        QCOMPARE(editor.titleText(), QString::fromStdString(genre->parentGenre()->name()));
        // The style line is the genre's own name, a space, then the style number.
        QCOMPARE(editor.styleText(), QStringLiteral("%1 %2")
                                         .arg(QString::fromStdString(genre->name()))
                                         .arg(rig.core->engine().currentStyle()->number()));
        track->setTrackName(std::string("Groove"));
        track->setTrackState(VXTrack::kTrackStateSaved);
        // The saved notification, posted with the service as sender, is what makes the editor
        // reread the title here.
        rig.core->notifications().post(kTrackSavedNotification, &rig.core->service());
        QCOMPARE(editor.titleText(), QStringLiteral("Groove"));
        track->trackItemAtIndex(0)->setKey(2);  // any edit marks the track modified
        QCOMPARE(editor.titleText(), QStringLiteral("Groove*"));
    }

    // The answer is the index of the alert button tapped; the row names give 0 as No and 1 as Yes.
    void handedOverDocumentIsOpenedOnlyOnYes_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("No keeps the track") << 0;
        QTest::newRow("Yes opens it") << 1;
    }
    void handedOverDocumentIsOpenedOnlyOnYes() {
        QFETCH(int, answer);
        EditorRig rig;
        VXTrackEditorViewController& editor = *rig.editor;
        const auto before = rig.core->engine().currentTrack();
        rig.core->service().handOver(EditorRig::demo("Rock-1a.kvd"));
        // Asked at once, before the track changes.
        QCOMPARE(rig.core->engine().currentTrack(), before);
        VXAlertView* alert = editor.visibleAlert();
        QVERIFY(alert);
        QCOMPARE(alert->title(), QStringLiteral("Open Track"));
        QCOMPARE(
            alert->message(),
            QStringLiteral("Do you want to open this track? You will lose any unsaved changes!"));
        click(alert->button(answer));
        // Lets any track load started by the answer finish before the engine is read.
        rig.loop.runUntilIdle();
        // Either answer clears the handed-over document.
        QVERIFY(!rig.core->service().handedOverDocument());
        const auto after = rig.core->engine().currentTrack();
        if (answer == 1) {
            // Rock-1a.kvd holds a track named "Garage Anthem".
            QCOMPARE(QString::fromStdString(after->trackName().value_or("")),
                     QStringLiteral("Garage Anthem"));
            QCOMPARE(editor.titleText(), QStringLiteral("Garage Anthem"));
        } else {
            QCOMPARE(after, before);
        }
    }

    void fileMenuNewAsksFirst() {
        EditorRig rig;
        VXTrackEditorViewController& editor = *rig.editor;
        rig.core->service().openTrack(EditorRig::demo("Rock-1a.kvd"));
        click(editor.button("action"));
        QVERIFY(editor.isMenuOpen());
        // While the menu is open, the intercept view is fully opaque.
        QCOMPARE(editor.interceptView()->alpha(), 1.0);
        click(editor.menuView()->button(0));  // "New"
        QVERIFY(!editor.isMenuOpen());
        VXAlertView* alert = editor.visibleAlert();
        QVERIFY(alert);
        QCOMPARE(alert->title(), QStringLiteral("New Track"));
        // Confirming leaves a new track, which has no name.
        click(alert->button(1));
        QVERIFY(!rig.core->engine().currentTrack()->trackName());
    }

    void spacePlaysAndThePlayButtonFollowsTheEngine() {
        EditorRig rig;
        VXTrackEditorViewController& editor = *rig.editor;
        rig.core->service().openTrack(EditorRig::demo("Rock-1a.kvd"));
        QWidget* window = editor.view()->window();
        // The key click goes to the window handle, so the window has to be active to receive it.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window->windowHandle(), Qt::Key_Space);
        rig.loop.advance(0.5);  // the engine starts its players 0.1 s after the graph
        QVERIFY(rig.core->engine().isPlaying());
        QVERIFY(editor.button("play")->isSelected());
        QCOMPARE(editor.button("play")->toolTip(), QStringLiteral("Play / pause (Space)"));
        rig.loop.advance(0.2);  // touches come back 0.1 s after a press
        saveScreenshot(*rig.stage, QStringLiteral("editor-tablet-playing"));
        // A tap on play toggles playback off.
        click(editor.button("play"));
        rig.loop.advance(0.5);
        QVERIFY(!rig.core->engine().isPlaying());
        QVERIFY(!editor.button("play")->isSelected());
    }

    void screenshotsAtPhoneSizeAndWithTheMenu() {
        {
            // The inner scope destroys the phone rig before the tablet rig is built.
            EditorRig rig(DeviceIdiom::Phone);
            rig.core->service().openTrack(EditorRig::demo("Funk-7a.kvd"));
            rig.loop.runUntilIdle();
            saveScreenshot(*rig.stage, QStringLiteral("editor-phone"));
            click(rig.editor->button("bpm"));
            saveScreenshot(*rig.stage, QStringLiteral("editor-phone-tempo"));
        }
        EditorRig rig;
        rig.core->service().openTrack(EditorRig::demo("Jazz-11a.kvd"));
        click(rig.editor->button("action"));
        VXNotificationView::showMessage(QStringLiteral("Recording Saved"));
        saveScreenshot(*rig.stage, QStringLiteral("editor-tablet-menu"));
        // Tapping the intercept view closes the menu.
        click(rig.editor->interceptView());
        QVERIFY(!rig.editor->isMenuOpen());
        rig.editor->neoButtonPressed();
        saveScreenshot(*rig.stage, QStringLiteral("editor-tablet-alert"));
    }
};

// QTEST_MAIN supplies main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(EditorTest)
#include "EditorTest.moc"
