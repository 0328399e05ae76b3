// The track editor as a musician uses it for a while: by keys alone, recording what plays,
// dragging the tempo knob, and with titles and notices that never collide with the controls.
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QWheelEvent>
#include <filesystem>

#include "EditorRig.h"
#include "engine/EngineRecorder.h"
#include "model/NotificationNames.h"
#include "model/VXGenre.h"
#include "model/VXStyle.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"
#include "platform/NotificationCenter.h"
#include "platform/audio/AudioFileReader.h"
#include "ui/base/Screenshot.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXImageView.h"
#include "ui/base/VXLabel.h"
#include "ui/base/VXNotificationView.h"
#include "ui/files/VXSaveTrackViewController.h"
#include "ui/info/VXHelpViewController.h"
#include "ui/settings/VXGearSettingsView.h"
#include "ui/timeline/VXMarkerView.h"
#include "ui/timeline/VXTrackContentViewController.h"
#include "ui/timeline/VXTrackItemView.h"

using namespace korvane;
using korvane::test::EditorRig;

namespace {

void click(QWidget* widget) {
    QWidget* window = widget->window();
    const QPoint at = widget->mapTo(window, widget->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
}

void key(EditorRig& rig, int key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(rig.stage->window()->windowHandle(), Qt::Key(key), modifiers);
    rig.loop.runUntilIdle();
}

void activate(EditorRig& rig) {
    QWidget* window = rig.stage->window();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// The Null back end plays on a real clock while the main queue runs on virtual time: both move
// until `done`, for at most a generous while (a loaded machine is slow, never wrong).
template <typename Done>
bool runUntil(EditorRig& rig, Done done) {
    for (int i = 0; i < 3000 && !done(); ++i) {
        rig.loop.advance(0.02);
        QThread::msleep(5);
    }
    return done();
}

QString textOf(const VXTrack& track) {
    QStringList words;
    for (const auto& item : track.trackItems())
        words << QStringLiteral("%1:%2").arg(item->keyVariation()).arg(item->beatCount());
    return words.join(QLatin1Char(' '));
}

// Types `text` as a person would, each key through the window.
void type(EditorRig& rig, const char* text) {
    for (const char* c = text; *c != 0; ++c)
        QTest::keyClick(rig.stage->window()->windowHandle(), *c);
    rig.loop.runUntilIdle();
}

void settle(EditorRig& rig) {
    rig.loop.advance(0.5);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    rig.loop.runUntilIdle();
}

QString commentAt(const VXTrack& track, std::uint32_t bar) {
    for (const VXTrackComment& comment : track.comments())
        if (comment.barIndex() == bar)
            return QString::fromStdString(comment.comment().value_or(""));
    return {};
}

const VXStyle* styleWhere(EditorRig& rig, bool cadenza) {
    for (const auto& genre : rig.core->service().genres())
        for (const auto& sub : genre->subGenres())
            if (sub->isCadenza() == cadenza && !sub->styles().empty())
                return sub->styles().front().get();
    return nullptr;
}

QRectF frameIn(QWidget* widget, QWidget* root) {
    return QRectF(widget->mapTo(root, QPoint()), widget->size());
}

}  // namespace

class EditorSessionTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { VXAnimator::setDurationScale(0.0); }

    void keyboardAloneSelectsDeletesAndUndoes() {
        EditorRig rig;
        rig.core->service().openTrack(EditorRig::demo("Rock-1a.kvd"));
        activate(rig);
        const auto track = rig.core->engine().currentTrack();
        const QString before = textOf(*track);
        VXTrackContentViewController* timeline = rig.editor->trackContentViewController();
        // E puts the timeline under the keys at once: no click needed.
        key(rig, Qt::Key_E);
        QVERIFY(rig.editor->isEditMode());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(timeline));
        key(rig, Qt::Key_Right);
        key(rig, Qt::Key_Right);
        QCOMPARE(rig.editor->selectedTrackItem(), track->trackItems()[1]);
        key(rig, Qt::Key_Delete);
        QVERIFY(textOf(*track) != before);
        key(rig, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(textOf(*track), before);
        // Copy and paste: the first block's range pasted at the insertion point.
        key(rig, Qt::Key_Right);
        key(rig, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(timeline->editor().isCopying());
        key(rig, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(textOf(*track) != before);
        const QString pasted = textOf(*track);
        // Out of edit mode the track is not editable, so Ctrl+Z takes nothing back either.
        key(rig, Qt::Key_E);
        QVERIFY(!rig.editor->isEditMode());
        key(rig, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(textOf(*track), pasted);
        key(rig, Qt::Key_E);
        key(rig, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(textOf(*track), before);
    }

    void buttonsNeverKeepTheShortcutsAway() {
        EditorRig rig;
        rig.core->service().openTrack(EditorRig::demo("Rock-1a.kvd"));
        activate(rig);
        VXTrackContentViewController* timeline = rig.editor->trackContentViewController();
        key(rig, Qt::Key_E);
        // The last block copied and pasted before the second with the paste button, by mouse.
        timeline->trackItemViews().back()->doubleTapDetected();
        timeline->trackItemViews()[1]->singleTapDetected(2.0);
        QVERIFY(timeline->isAdding());
        const std::size_t blocks = timeline->trackItemViews().size();
        rig.loop.advance(0.5);
        click(timeline->pasteButton());
        rig.loop.advance(0.5);
        QCOMPARE(timeline->trackItemViews().size(), blocks + 1);
        key(rig, Qt::Key_E);
        QVERIFY(!rig.editor->isEditMode());
        key(rig, Qt::Key_Space);
        rig.loop.advance(0.5);
        QVERIFY(rig.core->engine().isPlaying());
        rig.loop.advance(0.2);
        key(rig, Qt::Key_Space);
        rig.loop.advance(0.5);
        QVERIFY(!rig.core->engine().isPlaying());
        rig.loop.advance(0.2);
        key(rig, Qt::Key_Home);
        QCOMPARE(rig.core->engine().beatIndex(), 0.0);
    }

    void recordingWritesItsFileAndEnds() {
        EditorRig rig;
        rig.core->service().openTrack(EditorRig::demo("Funk-7a.kvd"));
        activate(rig);
        KVAudioEngine& engine = rig.core->engine();
        VXTrackContentViewController* timeline = rig.editor->trackContentViewController();
        const std::filesystem::path finished = engine.recordedFilePath(false);
        std::filesystem::remove(finished);

        click(timeline->recordButton());
        QVERIFY(engine.isRecording());
        QVERIFY(timeline->recordButton()->isSelected());
        key(rig, Qt::Key_Space);
        QVERIFY(runUntil(rig, [&] { return engine.isPlaying() && engine.beatIndex() >= 3.0; }));
        // Jumping to a block would tear the recording: refused with a notice.
        VXTrackItemView* second = timeline->trackItemViews()[1];
        second->singleTapDetected(second->width() / 2);
        rig.loop.advance(0.1);
        QVERIFY(engine.beatIndex() < timeline->trackItemViews()[0]->trackItem()->beatCount() + 1);
        QCOMPARE(VXNotificationView::instance()->current().value_or(QString()),
                 QStringLiteral("Unable to skip while recording!"));
        const double beats = engine.beatIndex();
        key(rig, Qt::Key_Space);
        QVERIFY(runUntil(rig, [&] { return std::filesystem::exists(finished); }));
        rig.loop.advance(1.5);
        QVERIFY(!engine.isRecording());
        QVERIFY(!timeline->recordButton()->isSelected());
        const auto wav = AudioFileReader::open(finished);
        QVERIFY(wav);
        // What was heard up to the pause, give or take the trimmed silence and the last step.
        const double heard = beats * engine.framesPerBeat();
        QVERIFY2(
            wav->length() > heard * 0.8 && wav->length() < heard + 44100,
            qPrintable(QStringLiteral("%1 frames for %2 heard").arg(wav->length()).arg(heard)));
        QVERIFY(!std::filesystem::exists(engine.recordedFilePath(true)));
    }

    // A comment typed and ended with Return leaves the next click to the screen, and every key
    // typed into a comment goes into it, never to a single-key shortcut; Esc cancels it.
    void commentsKeepTheirKeysAndTheNextClick() {
        EditorRig rig;
        rig.core->service().openTrack(EditorRig::demo("Rock-1a.kvd"));
        activate(rig);
        settle(rig);
        const auto track = rig.core->engine().currentTrack();
        VXTrackContentViewController* timeline = rig.editor->trackContentViewController();
        const auto& fields = timeline->markerViews();
        QVERIFY(fields.size() >= 3);

        click(fields[0]);
        QVERIFY(fields[0]->isEditing());
        type(rig, "Verse");
        key(rig, Qt::Key_Return);
        QVERIFY(!fields[0]->isEditing());
        QCOMPARE(commentAt(*track, 0), QStringLiteral("Verse"));

        // The very next click starts the next comment.
        click(fields[1]);
        QVERIFY(fields[1]->isEditing());
        type(rig, "Bridge ge");
        QVERIFY(!rig.editor->isEditMode());
        QVERIFY(!VXGearSettingsView::visibleOn(rig.editor->view()));
        QVERIFY(!rig.core->engine().isPlaying());
        key(rig, Qt::Key_Return);
        QCOMPARE(commentAt(*track, 1), QStringLiteral("Bridge ge"));

        // Esc leaves a comment as it was.
        click(fields[1]);
        QVERIFY(fields[1]->isEditing());
        type(rig, "X");
        key(rig, Qt::Key_Escape);
        QVERIFY(!fields[1]->isEditing());
        QCOMPARE(commentAt(*track, 1), QStringLiteral("Bridge ge"));
        QCOMPARE(fields[1]->text(), QStringLiteral("Bridge ge"));
    }

    // Esc closes what is open over the editor and leaves tempo editing.
    void escapeClosesWhatIsOpen() {
        EditorRig rig;
        activate(rig);
        QWidget* root = rig.editor->view();

        key(rig, Qt::Key_G);
        QVERIFY(VXGearSettingsView::visibleOn(root));
        key(rig, Qt::Key_Escape);
        QVERIFY(!VXGearSettingsView::visibleOn(root));
        settle(rig);

        click(rig.editor->button(QStringLiteral("bpm")));
        QVERIFY(rig.editor->isTempoEditing());
        key(rig, Qt::Key_Escape);
        QVERIFY(!rig.editor->isTempoEditing());
        settle(rig);

        key(rig, Qt::Key_S, Qt::ControlModifier);
        settle(rig);
        QPointer<VXSaveTrackViewController> save =
            rig.editor->findChild<VXSaveTrackViewController*>();
        QVERIFY(save);
        key(rig, Qt::Key_Escape);
        settle(rig);
        QVERIFY(!save);

        key(rig, Qt::Key_F1);
        settle(rig);
        QPointer<VXHelpViewController> help = root->window()->findChild<VXHelpViewController*>();
        if (!help) help = rig.editor->findChild<VXHelpViewController*>();
        QVERIFY(help);
        key(rig, Qt::Key_Escape);
        settle(rig);
        QVERIFY(!help);
        // The editor has its keys back.
        key(rig, Qt::Key_E);
        QVERIFY(rig.editor->isEditMode());
    }

    // Touches rest for a moment after Space or Home; keys pressed then still count.
    void keysRightAfterSpaceOrHomeCount() {
        EditorRig rig;
        rig.core->service().openTrack(EditorRig::demo("Rock-1a.kvd"));
        activate(rig);
        // All three at once, well within the moment touches rest after Home and Space.
        key(rig, Qt::Key_Home);
        key(rig, Qt::Key_Space);
        key(rig, Qt::Key_E);
        rig.loop.advance(0.5);
        QVERIFY(rig.core->engine().isPlaying());
        QVERIFY(rig.editor->isEditMode());
    }

    // Without a mouse: Insert places the insertion point after the selected block, the arrows
    // move it, and turning the variation wheel adds a block there.
    void insertAddsABlockByKeys() {
        EditorRig rig;
        rig.core->service().openTrack(EditorRig::demo("Rock-1a.kvd"));
        activate(rig);
        const auto track = rig.core->engine().currentTrack();
        VXTrackContentViewController* timeline = rig.editor->trackContentViewController();
        const std::size_t count = track->trackItems().size();
        const auto second = track->trackItems()[1];
        key(rig, Qt::Key_E);
        key(rig, Qt::Key_Right);
        QCOMPARE(rig.editor->selectedTrackItem(), track->trackItems()[0]);
        key(rig, Qt::Key_Insert);
        QVERIFY(timeline->isAdding());
        QCOMPARE(timeline->editor().selectedIndex(), 1);
        key(rig, Qt::Key_Right);
        QCOMPARE(timeline->editor().selectedIndex(), 2);
        key(rig, Qt::Key_Left);
        QCOMPARE(timeline->editor().selectedIndex(), 1);
        key(rig, Qt::Key_Down);
        settle(rig);
        QCOMPARE(track->trackItems().size(), count + 1);
        QCOMPARE(track->trackItems()[2], second);
        QCOMPARE(rig.editor->selectedTrackItem(), track->trackItems()[1]);
        // Pressed twice, the point goes away again.
        key(rig, Qt::Key_Insert);
        QVERIFY(timeline->isAdding());
        key(rig, Qt::Key_Insert);
        QVERIFY(!timeline->isAdding());
    }

    // A cadenza genre's blocks keep their length whichever way they are stretched.
    void cadenzaBlocksKeepTheirLength_data() {
        QTest::addColumn<bool>("cadenza");
        QTest::newRow("cadenza genre") << true;
        QTest::newRow("other genre") << false;
    }
    void cadenzaBlocksKeepTheirLength() {
        QFETCH(bool, cadenza);
        EditorRig rig;
        const VXStyle* style = styleWhere(rig, cadenza);
        if (!style) QSKIP("the content pack has no such genre");
        rig.core->service().setCurrentStyle(style);
        settle(rig);
        activate(rig);
        const auto track = rig.core->engine().currentTrack();
        VXTrackContentViewController* timeline = rig.editor->trackContentViewController();
        key(rig, Qt::Key_E);
        key(rig, Qt::Key_Right);
        const auto block = rig.editor->selectedTrackItem();
        QVERIFY(block);
        const std::uint32_t beats = block->beatCount();
        QVERIFY(beats > 2);
        // Ctrl + mouse wheel, two notches down.
        const QPointF at = QRectF(timeline->rect()).center();
        QWheelEvent wheel(at, timeline->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(timeline, &wheel);
        rig.loop.advance(1.0);
        QCOMPARE(block->beatCount() == beats, cadenza);
        // A pinch on the block itself.
        const std::uint32_t afterWheel = block->beatCount();
        timeline->scaleSelectedTrack(VXGestureState::Began, 1.0);
        timeline->scaleSelectedTrack(VXGestureState::Changed, 0.5);
        timeline->scaleSelectedTrack(VXGestureState::Ended, 0.5);
        QCOMPARE(block->beatCount() == afterWheel, cadenza);
        QCOMPARE(timeline->canUndo(), !cadenza);
    }

    void tempoKnobFollowsThePointer_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("travel");
        QTest::newRow("60 pt in 3 pt steps") << 3 << 60;
        QTest::newRow("300 pt in 30 pt steps") << 30 << 300;
        QTest::newRow("back 90 pt in 5 pt steps") << -5 << -90;
    }

    void tempoKnobFollowsThePointer() {
        QFETCH(int, step);
        QFETCH(int, travel);
        EditorRig rig;
        rig.core->service().openTrack(EditorRig::demo("Rock-1a.kvd"));
        VXTrackEditorViewController& editor = *rig.editor;
        click(editor.button("bpm"));
        VXButton* knob = editor.button("bpm");
        const QRectF bar = editor.barBackground()->frame();
        // The knob slides to its place on the bar first.
        QTRY_COMPARE(knob->frame().center().x(), bar.center().x());
        QVERIFY(editor.isTempoEditing());
        QWidget* window = knob->window();
        const double startCentre = knob->frame().center().x();
        QPoint at = knob->mapTo(window, knob->rect().center());
        QTest::mousePress(knob, Qt::LeftButton, {}, knob->mapFrom(window, at));
        for (int moved = 0; moved != travel; moved += step) {
            at += QPoint(step, 0);
            QTest::mouseMove(knob, knob->mapFrom(window, at));
        }
        QTest::mouseRelease(knob, Qt::LeftButton, {}, knob->mapFrom(window, at));
        rig.loop.advance(0.5);
        // The knob moved with the pointer, and letting go leaves tempo editing open.
        QCOMPARE(knob->frame().center().x(), startCentre + travel);
        QVERIFY(editor.isTempoEditing());
        const double speed = 0.5 + (knob->frame().center().x() - bar.left()) / bar.width();
        QVERIFY(std::abs(rig.core->engine().speedFactor() - speed) < 0.01);
    }

    void knobAtTheTopOfTheRangeStaysClearOfReset() {
        for (const DeviceIdiom idiom : {DeviceIdiom::Tablet, DeviceIdiom::Phone}) {
            EditorRig rig(idiom);
            rig.core->service().openTrack(EditorRig::demo("Rock-1a.kvd"));
            click(rig.editor->button("bpm"));
            rig.editor->dragBpmKnob(10000);
            QCOMPARE(rig.core->engine().speedFactor(), 1.5);
            const QRectF knob = rig.editor->button("bpm")->frame();
            const QRectF reset = rig.editor->button("resetBpm")->frame();
            QVERIFY(!knob.intersects(reset));
            QVERIFY(reset.right() <= rig.stage->width());
            saveScreenshot(*rig.stage, idiom == DeviceIdiom::Tablet
                                           ? QStringLiteral("editor-tablet-tempo-top")
                                           : QStringLiteral("editor-phone-tempo-top"));
        }
    }

    void longTitlesAndNoticesKeepClearOfTheButtons() {
        for (const DeviceIdiom idiom : {DeviceIdiom::Tablet, DeviceIdiom::Phone}) {
            EditorRig rig(idiom);
            rig.core->service().openTrack(EditorRig::demo("Funk-7a.kvd"));
            // The longest title the save panel lets through.
            rig.core->engine().currentTrack()->setTrackName(
                std::string("The Longest Night Of The Whole Summer Tour Encore Medley"));
            rig.core->notifications().post(kTrackSavedNotification, &rig.core->service());
            QWidget* root = rig.editor->view();
            const QRectF join = frameIn(rig.editor->button("join"), root);
            for (QObject* child : root->children()) {
                auto* label = qobject_cast<VXLabel*>(child);
                if (!label || label->text().isEmpty()) continue;
                QVERIFY2(label->frame().right() <= join.left(), qPrintable(label->text()));
            }
            // In edit mode a notice is read on top of the edit and help buttons.
            click(rig.editor->button("keyboard"));
            rig.loop.advance(0.5);
            VXNotificationView::showMessage(QStringLiteral("Tap a block to select it"));
            rig.loop.advance(0.1);
            VXNotificationView* bar = VXNotificationView::instance();
            QCOMPARE(bar->parentWidget(), root);
            const QRectF notice = frameIn(bar, root);
            const int barIndex = root->children().indexOf(bar);
            for (QObject* child : root->children()) {
                auto* view = qobject_cast<VXView*>(child);
                if (!view || view == bar || view->isHidden() || view->alpha() == 0.0) continue;
                if (!frameIn(view, root).intersects(notice)) continue;
                QVERIFY2(root->children().indexOf(view) < barIndex,
                         qPrintable(view->objectName() + QStringLiteral(" over the notice")));
            }
            saveScreenshot(*rig.stage, idiom == DeviceIdiom::Tablet
                                           ? QStringLiteral("editor-tablet-long-title-notice")
                                           : QStringLiteral("editor-phone-long-title-notice"));
        }
    }
};

QTEST_MAIN(EditorSessionTest)
#include "EditorSessionTest.moc"
