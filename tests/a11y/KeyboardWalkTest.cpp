// A song built, saved and played with the keyboard alone: a new track, a second section added
// and given another groove, both sections named in the bar comments, the track saved under a
// title and played.
#include <QApplication>
#include <QTest>
#include <QThread>
#include <filesystem>

#include "engine/KVAudioEngine.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"
#include "service/VXBackingTrackService.h"
#include "ui/base/VXAlertView.h"
#include "ui/base/VXAnimator.h"
#include "ui/editor/EditorRig.h"
#include "ui/files/VXPanelTextField.h"
#include "ui/files/VXSaveTrackViewController.h"
#include "ui/timeline/VXMarkerView.h"
#include "ui/timeline/VXTrackContentViewController.h"

using namespace korvane;
using korvane::test::EditorRig;

namespace {

// Sends one key press and release to the window's native handle, so it takes the same focus and
// shortcut path a real key would. It then drains the rig's loop, so whatever the key queued has
// run before the caller checks anything.
void key(EditorRig& rig, int key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(rig.stage->window()->windowHandle(), Qt::Key(key), modifiers);
    rig.loop.runUntilIdle();
}

// Each character is clicked as its own key, through `toLatin1`. The loop is drained once after the
// whole string, not after every character.
void type(EditorRig& rig, const QString& text) {
    for (const QChar c : text) QTest::keyClick(rig.stage->window()->windowHandle(), c.toLatin1());
    rig.loop.runUntilIdle();
}

// Advances virtual time by half a second, so timers and (zero-length) animations due by then fire.
// Then Qt events and deferred deletes run, so views closed by the step are really gone. The loop
// is drained again, because that work can queue more.
void settle(EditorRig& rig) {
    rig.loop.advance(0.5);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    rig.loop.runUntilIdle();
}

// Up to 3000 rounds, each advancing virtual time by 0.02 s and sleeping 5 ms of real time: at most
// 60 s virtual and about 15 s of real sleep. `done` is asked once more at the end, so a condition
// met in the last round still counts.
template <typename Done>
bool runUntil(EditorRig& rig, Done done) {
    for (int i = 0; i < 3000 && !done(); ++i) {
        rig.loop.advance(0.02);
        QThread::msleep(5);
    }
    return done();
}

// Returns the first comment found at that bar. No comment there and a comment without a value both
// give an empty string.
QString commentAt(const VXTrack& track, std::uint32_t bar) {
    for (const VXTrackComment& comment : track.comments())
        if (comment.barIndex() == bar)
            return QString::fromStdString(comment.comment().value_or(""));
    return {};
}

}  // namespace

class KeyboardWalkTest : public QObject {
    Q_OBJECT
  private slots:
    // Scaling durations to zero makes every animated transition finish at once, so `settle` never
    // has to wait on one.
    void initTestCase() { VXAnimator::setDurationScale(0.0); }

    void twoSectionSongByKeysAlone() {
        EditorRig rig;
        QWidget* window = rig.stage->window();
        // Key clicks reach focused views only in the active window; `qWaitForWindowActive` fails
        // the test if activation never happens.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        VXTrackContentViewController* timeline = rig.editor->trackContentViewController();

        // A new track: the question is answered with Return (its last button, "Yes").
        key(rig, Qt::Key_N, Qt::ControlModifier);
        QVERIFY(VXAlertView::visibleOn(rig.editor->view()));
        key(rig, Qt::Key_Return);
        settle(rig);
        // The same track object is checked through the rest of the test, so every later step
        // assumes the service keeps it current.
        const auto track = rig.core->service().currentTrack();
        QCOMPARE(track->trackItems().size(), std::size_t{1});
        // Kept to show that the added block ends up with a different groove.
        const int firstGroove = track->trackItems()[0]->keyVariation();

        // The second section: a block added after the first and turned to the next groove.
        key(rig, Qt::Key_E);
        QVERIFY(rig.editor->isEditMode());
        key(rig, Qt::Key_Right);
        key(rig, Qt::Key_Insert);
        QVERIFY(timeline->isAdding());
        key(rig, Qt::Key_Down);
        settle(rig);
        QCOMPARE(track->trackItems().size(), std::size_t{2});
        QVERIFY(track->trackItems()[1]->keyVariation() != firstGroove);
        // The first block's beats over the ruler's beats per bar, with the divisor held at one or
        // more. For example, 16 beats at 4 per bar gives 4, so the second section begins at marker
        // 4.
        const std::uint32_t barsPerBlock =
            track->trackItems()[0]->beatCount() /
            std::max<std::uint32_t>(1, timeline->metrics().rulerBeatsPerBar());
        QVERIFY(barsPerBlock >= 1);

        // Both sections named: F2 types the first bar's comment, Tab moves bar by bar.
        key(rig, Qt::Key_Left);
        QCOMPARE(rig.editor->selectedTrackItem(), track->trackItems()[0]);
        key(rig, Qt::Key_F2);
        QVERIFY(!rig.editor->isEditMode());
        QVERIFY(timeline->markerViews()[0]->isEditing());
        type(rig, QStringLiteral("Verse"));
        // One Tab per bar walks the editing marker from bar 0 to bar `barsPerBlock`.
        for (std::uint32_t bar = 0; bar < barsPerBlock; ++bar) key(rig, Qt::Key_Tab);
        QVERIFY(timeline->markerViews()[barsPerBlock]->isEditing());
        type(rig, QStringLiteral("Chorus"));
        key(rig, Qt::Key_Return);
        QVERIFY(!timeline->markerViews()[barsPerBlock]->isEditing());
        QCOMPARE(commentAt(*track, 0), QStringLiteral("Verse"));
        QCOMPARE(commentAt(*track, barsPerBlock), QStringLiteral("Chorus"));

        // Saved under a title: the panel takes the keys, Return moves from author to title and
        // then saves.
        key(rig, Qt::Key_S, Qt::ControlModifier);
        settle(rig);
        auto* save = rig.editor->findChild<VXSaveTrackViewController*>();
        QVERIFY(save);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(save->authorTextField()));
        // Selecting first makes the typed text replace any prefilled value instead of adding to
        // it.
        save->authorTextField()->selectAll();
        type(rig, QStringLiteral("Me"));
        key(rig, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(save->titleTextField()));
        save->titleTextField()->selectAll();
        type(rig, QStringLiteral("Two"));
        key(rig, Qt::Key_Return);
        settle(rig);
        QCOMPARE(track->trackState(), VXTrack::kTrackStateSaved);
        QCOMPARE(QString::fromStdString(track->trackName().value_or("")), QStringLiteral("Two"));
        // Counting `.kvd` files in the scratch documents folder shows the save wrote exactly one
        // document.
        std::size_t documents = 0;
        for (const auto& entry : std::filesystem::directory_iterator(rig.scratch / "documents"))
            documents += entry.path().extension() == ".kvd" ? 1 : 0;
        QCOMPARE(documents, std::size_t{1});

        // And played.
        key(rig, Qt::Key_Space);
        // Playback state changes on the engine's own clock, so the test polls with `runUntil`
        // rather than draining the loop once.
        QVERIFY(runUntil(rig, [&] { return rig.core->engine().isPlaying(); }));
        key(rig, Qt::Key_Space);
        QVERIFY(runUntil(rig, [&] { return !rig.core->engine().isPlaying(); }));
    }
};

#include "KeyboardWalkTest.moc"

// Factory called by the shared test main, which owns and deletes the returned object.
QObject* newKeyboardWalkTest() { return new KeyboardWalkTest; }
