// The timeline's widgets driven by synthetic touch, mouse and keys on the offscreen platform,
// against a real service and engine; screenshots go to the test-artifacts folder.
#include <QtTest>

#include "../base/Screenshot.h"
#include "model/NotificationNames.h"
#include "model/VXBlockTypeMapper.h"
#include "model/VXTrackItem.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXClockLabel.h"
#include "ui/base/VXLabel.h"
#include "ui/timeline/TimelineRig.h"
#include "ui/timeline/VXBarButton.h"
#include "ui/timeline/VXMarkerView.h"
#include "ui/timeline/VXMarqueeView.h"
#include "ui/timeline/VXNewSequenceDividerView.h"
#include "ui/timeline/VXScrubView.h"
#include "ui/timeline/VXTrackContentPreviewViewController.h"
#include "ui/timeline/VXTrackContentPreviewViewControllerDelegate.h"
#include "ui/timeline/VXTrackItemView.h"
#include "ui/timeline/VXTrackScrollView.h"

using namespace korvane;
using korvane::test::textOfTrack;
using korvane::test::TimelineRig;

namespace {

// One touch device is created on first use and kept for the whole run, so every touch sequence
// here goes through the same device.
QPointingDevice* touchScreen() {
    static QPointingDevice* device = QTest::createTouchDevice();
    return device;
}

// A 32-bar song (128 beats of a 4/4 style): grooves A, B and C, fills, a two-beat spacer and an
// ending, as a musician would build it.
std::shared_ptr<VXTrack> songOf32Bars() {
    // Each entry gives one block's variation, type and beat count.
    struct Block {
        int variation;
        int type;
        std::uint32_t beats;
    };
    // The beats add up to 48 + 40 + 40 = 128, which is 32 four-beat bars. The {5, 5, 2} entry at
    // index 6 is the two-beat spacer that the overview test expects to be invisible.
    const std::vector<Block> blocks = {
        {0, 0, 8}, {0, 0, 8}, {0, 1, 8}, {1, 0, 8}, {1, 0, 8}, {1, 2, 8},
        {5, 5, 2}, {2, 0, 6}, {2, 0, 8}, {2, 3, 8}, {0, 0, 8}, {1, 0, 8},
        {1, 2, 8}, {2, 0, 8}, {2, 0, 8}, {0, 1, 8}, {0, 0, 4}, {0, 4, 4},
    };
    auto track = std::make_shared<VXTrack>();
    std::vector<std::shared_ptr<VXTrackItem>> items;
    // Both of the first two constructor arguments get variation % 3, so variation 5 becomes 2.
    for (const Block& b : blocks)
        items.push_back(
            std::make_shared<VXTrackItem>(b.variation % 3, b.variation % 3, b.type, b.beats));
    track->setTrackItems(std::move(items));
    track->setComment("Intro", 0);
    track->setComment("Verse", 4);
    track->setComment("Chorus", 10);
    track->setComment("Bridge", 18);
    track->setComment("Outro", 28);
    track->setTrackState(VXTrack::kTrackStateSaved);
    return track;
}

// Returns a widget's centre in the coordinates of an ancestor; the pinch test uses it as the
// midpoint between two fingers.
QPoint centreOf(QWidget* widget, QWidget* in) { return widget->mapTo(in, widget->rect().center()); }

}  // namespace

class TimelineWidgetTest : public QObject {
    Q_OBJECT

  private slots:
    void screenshotsOfAnEditedSong_data();
    void screenshotsOfAnEditedSong();
    void tapsSelectAndSetTheInsertionPoint();
    void refusedDeleteShowsItsNoticeAndChangesNothing();
    void longPressDragShiftsByBeats();
    void longPressDragMakesOneBeatPerBeatOfTravel_data();
    void longPressDragMakesOneBeatPerBeatOfTravel();
    void undoOfARangeDeleteRestoresTheLoop();
    void pinchFromRawTouchPointsStretches();
    void keyboardEditsAndUndoes();
    void playHeadReachesTheRightBlock_data();
    void playHeadReachesTheRightBlock();
    void zoomOffsetsAreRestored();
    void hundredBarLabelsForAShortTrack();
    void loopHandlesFollowTaps();
    void commentsAreTenCharactersAndShowInEditMode();
    void countInCyclesAndScrubMovesTheStrip();
    void beatGridMarksBars();
    void overviewStripShowsBlocksLoopAndPlayHead();
    void playbackMovesThePlayHeadAndLocksComments();
    void ctrlWheelStretchesBeatByBeat();
    void ctrlWheelKeepsStretchingTheBlockItStartedOn();
};

void TimelineWidgetTest::screenshotsOfAnEditedSong_data() {
    QTest::addColumn<bool>("tablet");
    QTest::newRow("tablet") << true;
    QTest::newRow("phone") << false;
}

void TimelineWidgetTest::screenshotsOfAnEditedSong() {
    QFETCH(bool, tablet);
    // The same song is shot on both layouts, and idiom names the screenshot files apart.
    TimelineRig rig(songOf32Bars(), tablet);
    const QString idiom = tablet ? "tablet" : "phone";
    // The service's start and end bars change first. The track-changed notification is then posted
    // by hand, before the play head is placed at beat 37.5.
    rig.service->setStartBar(8, 16);
    NotificationCenter::defaultCenter().post(kTrackChangedNotification, nullptr);
    rig.timeline->beatPositionDidChange(37.5);
    saveScreenshot(*rig.timeline, "timeline-" + idiom + "-playing");

    rig.enterEditMode();
    rig.timeline->beatPositionDidChange(37.5);
    // Tapping the middle of block 4 keeps clear of both edge zones, so it selects the block.
    rig.view(4)->singleTapDetected(rig.view(4)->width() / 2);
    QVERIFY(rig.view(4)->selected());
    saveScreenshot(*rig.timeline, "timeline-" + idiom + "-edit-32-bars");

    // A double tap on block 2 starts a copy range. Then come a tap on block 4 and a tap 2 points
    // into block 8, inside the tablet's left zone, and after these the paste button must be
    // visible.
    rig.view(2)->doubleTapDetected();
    rig.view(4)->singleTapDetected(rig.view(4)->width() / 2);
    rig.view(8)->singleTapDetected(2.0);
    QVERIFY(rig.timeline->pasteButton()->alpha() > 0.9);
    // Scrolls so the divider sits about 60% of the view's width from its left edge for the
    // screenshot.
    rig.timeline->scrollView()->setContentOffset(rig.timeline->divider()->x() -
                                                 rig.timeline->width() * 0.6);
    saveScreenshot(*rig.timeline, "timeline-" + idiom + "-edit-copy-range");
}

void TimelineWidgetTest::tapsSelectAndSetTheInsertionPoint() {
    TimelineRig rig("0:8 1:8 2:8");
    QWidget* window = rig.timeline.get();
    // A mouse click on a block body selects it once the double-tap wait is over.
    QTest::mouseClick(rig.view(1), Qt::LeftButton, {}, rig.view(1)->rect().center());
    QTRY_VERIFY(rig.view(1)->selected());
    QCOMPARE(rig.editor.selections.back(), rig.track()->trackItems()[1]);
    // While block 1 is selected the other blocks fade to 0.4 and its own delete button shows.
    QCOMPARE(rig.view(0)->alpha(), 0.4);
    QVERIFY(rig.view(1)->deleteButton()->alpha() > 0.9);
    // A touch in the right edge zone sets the insertion point after it.
    const QPoint edge = rig.view(1)->mapTo(window, QPoint(rig.view(1)->width() - 5, 40));
    // Press and release go to the window, so the window has to route the touch to the block under
    // the point.
    QTest::touchEvent(window, touchScreen()).press(0, edge);
    QTest::touchEvent(window, touchScreen()).release(0, edge);
    QTRY_VERIFY(rig.timeline->isAdding());
    // The insertion point after block 1 is index 2. The divider appears fully and is centred on
    // block 2's left edge.
    QCOMPARE(rig.timeline->editor().selectedIndex(), 2);
    QCOMPARE(rig.timeline->divider()->alpha(), 1.0);
    QCOMPARE(rig.timeline->divider()->frame().center().x(), rig.view(2)->x());
    // A double tap starts a copy range from that block to the end, and no single tap.
    // What a mouse sends for a double click: press, release, double-click press, release.
    const QPoint first = rig.view(0)->rect().center();
    QTest::mouseClick(rig.view(0), Qt::LeftButton, {}, first);
    QTest::mouseDClick(rig.view(0), Qt::LeftButton, {}, first);
    QTest::mouseRelease(rig.view(0), Qt::LeftButton, {}, first);
    // Polls until the double click is recognised. The range then runs to the last block, index 2,
    // a marquee view exists, and the only notice shown is the range hint.
    QTRY_VERIFY(rig.timeline->editor().isCopying());
    QCOMPARE(rig.timeline->editor().selectionEndIndex(), 2);
    QVERIFY(rig.timeline->marqueeView());
    QCOMPARE(rig.notices, QStringList{TimelineEditor::kRangeHintNotice});
}

void TimelineWidgetTest::refusedDeleteShowsItsNoticeAndChangesNothing() {
    TimelineRig rig("0:8");
    // Tapping at 100 points selects the only block.
    rig.view(0)->singleTapDetected(100);
    const Value before = rig.track()->asDictionary();
    // Deleting the only block is refused. The zero-chords notice shows, the track's dictionary is
    // unchanged, one view remains, and there is nothing to undo.
    QTest::mouseClick(rig.view(0)->deleteButton(), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(rig.notices, QStringList{TimelineEditor::kZeroChordsNotice});
    QCOMPARE(rig.track()->asDictionary(), before);
    QCOMPARE(rig.timeline->trackItemViews().size(), std::size_t(1));
    QVERIFY(!rig.timeline->canUndo());
}

void TimelineWidgetTest::longPressDragShiftsByBeats() {
    TimelineRig rig("0:8 1:8");
    QWidget* window = rig.timeline.get();
    VXTrackItemView* block = rig.view(1);
    // The finger's position is kept in window coordinates and mapped into the block for every
    // event, because the block itself moves during the drag.
    QPoint at = block->mapTo(window, QPoint(100, 40));
    QTest::mousePress(block, Qt::LeftButton, {}, block->mapFrom(window, at));
    // QTRY_VERIFY waits for the held press to turn into a move.
    QTRY_VERIFY(block->isMoving());
    // Less than a beat does nothing; then two beats right, each past one beat width (60).
    at += QPoint(50, 0);
    QTest::mouseMove(block, block->mapFrom(window, at));
    QCOMPARE(textOfTrack(*rig.track()), QString("0:8 1:8"));
    // 12 more points make 62, past one beat, so a 1-beat spacer (5:1) goes in before the block.
    at += QPoint(12, 0);
    QTest::mouseMove(block, block->mapFrom(window, at));
    QCOMPARE(textOfTrack(*rig.track()), QString("0:8 5:1 1:8"));
    // 62 more points make 124, two beats. The same spacer grows to 2 beats rather than a second
    // spacer being added.
    at += QPoint(62, 0);
    QTest::mouseMove(block, block->mapFrom(window, at));
    QTest::mouseRelease(block, Qt::LeftButton, {}, block->mapFrom(window, at));
    QCOMPARE(textOfTrack(*rig.track()), QString("0:8 5:2 1:8"));
    // The dragged block's view is now at index 2, at x 600, and the spacer's view at index 1 is
    // hidden.
    QCOMPARE(rig.view(2)->x(), 600.0);
    QVERIFY(rig.view(1)->isHidden());
    // One drag is one undo step.
    rig.timeline->undo();
    QCOMPARE(textOfTrack(*rig.track()), QString("0:8 1:8"));
    // Undo also removes the spacer's view, leaving two views.
    QCOMPARE(rig.timeline->trackItemViews().size(), std::size_t(2));
}

void TimelineWidgetTest::longPressDragMakesOneBeatPerBeatOfTravel_data() {
    QTest::addColumn<bool>("selected");
    QTest::addColumn<double>("beats");  // finger travel in beat widths
    QTest::addColumn<QString>("after");
    // Each distance runs with and without the block selected, so both paths must give the same
    // track.
    for (const bool selected : {false, true}) {
        const char* how = selected ? "selected" : "not selected";
        // Steps are whole beats, rounded down: 1.3 and 1.9 both give one, and 3.5 gives three. 0.9
        // gives none, and moving back 1.5 beats leaves the track as it was.
        QTest::addRow("%s, 0.9 beats", how) << selected << 0.9 << "0:8 1:8 2:8";
        QTest::addRow("%s, 1.3 beats", how) << selected << 1.3 << "0:8 5:1 1:8 2:8";
        QTest::addRow("%s, 1.9 beats", how) << selected << 1.9 << "0:8 5:1 1:8 2:8";
        QTest::addRow("%s, 3.5 beats", how) << selected << 3.5 << "0:8 5:3 1:8 2:8";
        QTest::addRow("%s, back 1.5 beats", how) << selected << -1.5 << "0:8 1:8 2:8";
    }
}

void TimelineWidgetTest::longPressDragMakesOneBeatPerBeatOfTravel() {
    QFETCH(bool, selected);
    QFETCH(double, beats);
    QFETCH(QString, after);
    TimelineRig rig("0:8 1:8 2:8");
    // Edit mode zooms the strip, so the beat width is read from the block's width below rather
    // than taken as 60.
    rig.enterEditMode();
    QWidget* window = rig.timeline.get();
    VXTrackItemView* block = rig.view(1);
    // A selected block is kept centred: the strip scrolls under the finger with every beat.
    if (selected) block->singleTapDetected(block->width() / 2);
    QCOMPARE(block->selected(), selected);
    // Block 1 is 8 beats long, so an eighth of its width is one beat.
    const double beat = block->width() / 8.0;
    const QPoint start = block->mapTo(window, QPoint(int(block->width() / 2), 40));
    QTest::mousePress(block, Qt::LeftButton, {}, block->mapFrom(window, start));
    QTRY_VERIFY(block->isMoving());
    // A finger moves in small steps, each a few points.
    const int travel = int(std::lround(beats * beat));
    const int step = travel >= 0 ? 3 : -3;
    QPoint at = start;
    for (int moved = 0; std::abs(moved) < std::abs(travel);) {
        // The final move is only what remains, so the finger stops exactly at travel.
        const int next = std::abs(travel - moved) < 3 ? travel - moved : step;
        moved += next;
        at += QPoint(next, 0);
        QTest::mouseMove(block, block->mapFrom(window, at));
    }
    QTest::mouseRelease(block, Qt::LeftButton, {}, block->mapFrom(window, at));
    QCOMPARE(textOfTrack(*rig.track()), after);
}

void TimelineWidgetTest::undoOfARangeDeleteRestoresTheLoop() {
    // Four 8-beat blocks are 32 beats, which is 8 bars.
    TimelineRig rig("0:8 1:8 2:8 0:8");  // 8 bars
    rig.enterEditMode();
    auto* engine = rig.engine.engine.get();
    // In these tests a click 20 points in from a label's left end is a tap on its start handle,
    // and 20 in from its right end a tap on its end handle.
    auto tap = [&](int index, bool right) {
        VXBarButton* label = rig.timeline->barButtons()[std::size_t(index)];
        QTest::mouseClick(label, Qt::LeftButton, {},
                          QPoint(right ? label->width() - 20 : 20, label->height() / 2));
    };
    tap(2, false);
    tap(5, true);
    // The engine holds the start as an index (2) and the end as a bar number one past the end
    // index (5 becomes 6).
    QCOMPARE(engine->loopStartBarNumber(), 2);
    QCOMPARE(engine->loopEndBarNumber(), 6);
    // A range from the second block to the end, deleted: the loop shrinks to what is left.
    rig.view(1)->doubleTapDetected();
    QVERIFY(rig.timeline->editor().isCopying());
    QTest::mouseClick(rig.view(1)->deleteButton(), Qt::LeftButton, {}, QPoint(10, 10));
    // Deleting the range from block 1 onward leaves one 8-beat block, and the loop start goes back
    // to 0.
    QCOMPARE(textOfTrack(*rig.track()), QString("0:8"));
    QCOMPARE(engine->loopStartBarNumber(), 0);
    // Undo restores the blocks and the loop, in both the engine and the handles, while redo
    // shrinks them again.
    rig.timeline->undo();
    QCOMPARE(textOfTrack(*rig.track()), QString("0:8 1:8 2:8 0:8"));
    QCOMPARE(engine->loopStartBarNumber(), 2);
    QCOMPARE(engine->loopEndBarNumber(), 6);
    QCOMPARE(rig.timeline->leftBarButton(), rig.timeline->barButtons()[2]);
    QCOMPARE(rig.timeline->rightBarButton(), rig.timeline->barButtons()[5]);
    rig.timeline->redo();
    QCOMPARE(textOfTrack(*rig.track()), QString("0:8"));
    QCOMPARE(engine->loopStartBarNumber(), 0);
}

void TimelineWidgetTest::pinchFromRawTouchPointsStretches() {
    TimelineRig rig("0:8 1:8");
    rig.view(0)->singleTapDetected(200);
    QVERIFY(rig.view(0)->selected());
    QWidget* window = rig.timeline.get();
    const QPoint c = centreOf(rig.view(0), window);
    auto* device = touchScreen();
    // Two fingers 160 points apart close to 80 apart in two move events, centred on block 0.
    QTest::touchEvent(window, device).press(0, c - QPoint(80, 0)).press(1, c + QPoint(80, 0));
    QTest::touchEvent(window, device).move(0, c - QPoint(60, 0)).move(1, c + QPoint(60, 0));
    QTest::touchEvent(window, device).move(0, c - QPoint(40, 0)).move(1, c + QPoint(40, 0));
    QTest::touchEvent(window, device).release(0, c - QPoint(40, 0)).release(1, c + QPoint(40, 0));
    // Half the distance: half the beats, applied once (not squared).
    QCOMPARE(textOfTrack(*rig.track()), QString("0:4 1:8"));
    // 240 points is the width that blockEdges gives 4 beats on the tablet.
    QCOMPARE(rig.view(0)->width(), 240);
    QVERIFY(rig.editor.updates > 0);
    rig.timeline->undo();
    QCOMPARE(textOfTrack(*rig.track()), QString("0:8 1:8"));
}

void TimelineWidgetTest::keyboardEditsAndUndoes() {
    TimelineRig rig("0:8 1:8 2:8");
    QWidget* window = rig.timeline.get();
    // Key events go to the focused widget, so the window takes focus before the first key.
    window->setFocus();
    const Value start = rig.track()->asDictionary();
    QTest::keyClick(window, Qt::Key_Right);  // nothing selected: the first block in view
    QVERIFY(rig.view(0)->selected());
    QTest::keyClick(window, Qt::Key_Right);
    QVERIFY(rig.view(1)->selected());
    // Ctrl+C starts a copy of the selected block 1.
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(rig.timeline->editor().isCopying());
    QTest::keyClick(window, Qt::Key_Left);
    // The bar label takes focus and a click 20 points from its left, which moves the loop start to
    // index 1. Focus then goes back to the window for the paste.
    rig.timeline->barButtons()[1]->setFocus();
    QTest::mouseClick(rig.timeline->barButtons()[1], Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(rig.engine.engine->loopStartBarNumber(), 1);
    window->setFocus();
    // The paste adds a second 1:8 next to the first.
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(textOfTrack(*rig.track()), QString("0:8 1:8 1:8 2:8"));
    // A paste puts the loop back on the whole track: bars 1 to 8.
    QCOMPARE(rig.timeline->leftBarButton(), rig.timeline->barButtons()[0]);
    QCOMPARE(rig.timeline->rightBarButton(), rig.timeline->barButtons()[7]);
    // Engine start 0 and end 8: four 8-beat blocks are 8 bars.
    QCOMPARE(rig.engine.engine->loopStartBarNumber(), 0);
    QCOMPARE(rig.engine.engine->loopEndBarNumber(), 8);
    const Value pasted = rig.track()->asDictionary();
    // Delete removes a 1:8 again. Two Ctrl+Z walk back through the delete and the paste, and
    // Ctrl+Shift+Z redoes the paste.
    QTest::keyClick(window, Qt::Key_Delete);
    QCOMPARE(textOfTrack(*rig.track()), QString("0:8 1:8 2:8"));
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(rig.track()->asDictionary(), pasted);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(rig.track()->asDictionary(), start);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(rig.track()->asDictionary(), pasted);
    // After the redo, each view again holds the track item of the same index.
    QCOMPARE(rig.timeline->trackItemViews().size(), std::size_t(4));
    for (std::size_t i = 0; i < 4; ++i)
        QCOMPARE(rig.view(i)->trackItem(), rig.track()->trackItems()[i]);
}

void TimelineWidgetTest::playHeadReachesTheRightBlock_data() {
    QTest::addColumn<double>("beat");
    QTest::addColumn<int>("block");
    // The track 0:8 5:2 1:8 0:4 covers beats 0–8, 8–10, 10–18 and 18–22. So 9.5 is in the spacer,
    // 10 starts block 2, 21.99 is in the last block, and 22 is past the end, index -1.
    QTest::newRow("start") << 0.0 << 0;
    QTest::newRow("inside the spacer") << 9.5 << 1;
    QTest::newRow("first beat of the fill") << 10.0 << 2;
    QTest::newRow("last fraction") << 21.99 << 3;
    QTest::newRow("past the end") << 22.0 << -1;
}

void TimelineWidgetTest::playHeadReachesTheRightBlock() {
    QFETCH(double, beat);
    QFETCH(int, block);
    TimelineRig rig("0:8 5:2 1:8 0:4");
    rig.timeline->beatPositionDidChange(beat);
    QCOMPARE(rig.timeline->trackItemIndexAtPlayHead(), block);
    const double x = rig.timeline->progressBar()->x();
    // The play head moves 60 points per beat, rounded to whole points.
    QCOMPARE(x, std::round(60.0 * beat));
    if (block >= 0) {
        const QRect frame = rig.view(std::size_t(block))->geometry();
        // When a block is found, the head lies within its frame, both ends included.
        QVERIFY(x >= frame.left() && x <= frame.left() + frame.width());
    }
    // The strip scrolls so the head sits a third of the way into 1024 points. At beat 0 the
    // expected offset is therefore negative, -1024/3.
    QCOMPARE(rig.timeline->scrollView()->contentOffset(), 60.0 * beat - 1024.0 / 3.0);
    // The label uses the engine's seconds per beat at normal speed.
    QCOMPARE(rig.timeline->timeLabel()->text(),
             QString::fromStdString(TimelineMetrics::elapsedTime(
                 beat, rig.engine.engine->timeIntervalPerBeat(), 1.0)));
}

void TimelineWidgetTest::zoomOffsetsAreRestored() {
    TimelineRig rig("0:8 1:8 2:8 0:8 1:8 2:8 0:8 1:8");
    // A play head and a fractional offset are set before edit mode, so both can be checked on the
    // way back.
    rig.timeline->beatPositionDidChange(13.0);
    rig.timeline->scrollView()->setContentOffset(333.25);
    const double offset = rig.timeline->scrollView()->contentOffset();
    const double head = rig.timeline->progressBar()->x();
    rig.enterEditMode();
    QVERIFY(rig.timeline->hasZoomed());
    QCOMPARE(rig.timeline->scrollView()->contentOffset(), offset * 1.25);
    // Plain and animated layouts in edit mode must both leave block 1 at 600, 8 beats of 75
    // points.
    rig.timeline->layout();
    rig.timeline->layoutAnimated(true);
    rig.timeline->layout();
    QCOMPARE(rig.view(1)->x(), 600.0);
    rig.leaveEditMode();
    QVERIFY(!rig.timeline->hasZoomed());
    // Leaving edit mode restores the exact offset and head position taken before.
    QCOMPARE(rig.timeline->scrollView()->contentOffset(), offset);
    QCOMPARE(rig.timeline->progressBar()->x(), head);
}

void TimelineWidgetTest::hundredBarLabelsForAShortTrack() {
    // 12 beats are 3 bars, yet the track still gets 100 labels, as in the barLabelCount rows. The
    // labels sit 240 points apart and number from 1.
    TimelineRig rig("0:8 0:4");
    const auto& labels = rig.timeline->barButtons();
    QCOMPARE(labels.size(), std::size_t(100));
    for (std::size_t i = 0; i < labels.size(); ++i) {
        QCOMPARE(labels[i]->barNumber(), int(i) + 1);
        QCOMPARE(labels[i]->text(), QString::number(i + 1));
        QCOMPARE(labels[i]->x(), 240 * int(i));
    }
    // There is one marker view per label.
    QCOMPARE(rig.timeline->markerViews().size(), std::size_t(100));
}

void TimelineWidgetTest::loopHandlesFollowTaps() {
    TimelineRig rig("0:8 1:8 2:4");  // 5 bars: the last bar is index 4
    auto* engine = rig.engine.engine.get();
    QCOMPARE(rig.timeline->leftBarButton(), rig.timeline->barButtons()[0]);
    auto tap = [&](int index, bool right) {
        VXBarButton* label = rig.timeline->barButtons()[std::size_t(index)];
        QTest::mouseClick(label, Qt::LeftButton, {},
                          QPoint(right ? label->width() - 20 : 20, label->height() / 2));
    };
    tap(4, true);  // the end handle at the last bar, tapped again: no end
    QVERIFY(!rig.timeline->rightBarButton());
    QCOMPARE(engine->loopEndBarNumber(), -1);
    tap(4, true);
    // A second tap puts the end back on the last bar.
    QCOMPARE(rig.timeline->rightBarButton(), rig.timeline->barButtons()[4]);
    tap(2, false);
    tap(1, true);  // before the start: ignored
    QCOMPARE(rig.timeline->rightBarButton(), rig.timeline->barButtons()[4]);
    // Engine end 4 is end index 3 given as a bar number.
    tap(3, true);
    QCOMPARE(engine->loopStartBarNumber(), 2);
    QCOMPARE(engine->loopEndBarNumber(), 4);
    // The start label's left handle is enabled and sits at x 0. The end handle is enabled on label
    // 3 but not on label 4, whose right handle lies beyond its width.
    QVERIFY(rig.timeline->barButtons()[2]->leftEnabled());
    QCOMPARE(rig.timeline->barButtons()[2]->leftHandleX(), 0.0);
    QVERIFY(rig.timeline->barButtons()[3]->rightEnabled());
    QVERIFY(!rig.timeline->barButtons()[4]->rightEnabled());
    QVERIFY(rig.timeline->barButtons()[4]->rightHandleX() > rig.timeline->barButtons()[4]->width());
    tap(4, false);  // after the end: ignored
    QCOMPARE(engine->loopStartBarNumber(), 2);
    // Removing the last block takes an end on the last bar along.
    tap(4, true);
    // Block 2 is the 4-beat last bar; deleting it makes index 3 the last bar.
    rig.view(2)->singleTapDetected(100);
    QTest::mouseClick(rig.view(2)->deleteButton(), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(rig.timeline->rightBarButton(), rig.timeline->barButtons()[3]);
}

void TimelineWidgetTest::commentsAreTenCharactersAndShowInEditMode() {
    TimelineRig rig("0:8 1:8");
    // This is the marker view for bar index 1.
    VXMarkerView* field = rig.timeline->markerViews()[1];
    // A click starts editing, and the editor double counts one responder.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(20, 10));
    QVERIFY(field->isEditing());
    QCOMPARE(rig.editor.responders, 1);
    // Ten characters are taken; an eleventh is refused, with typeText returning false.
    QVERIFY(field->typeText("Verse 1234"));
    QVERIFY(!field->typeText("5"));
    // Resigning input commits the text as one comment on bar index 1.
    rig.timeline->resignInput();
    QVERIFY(!field->isEditing());
    QCOMPARE(rig.track()->comments().size(), std::size_t(1));
    QCOMPARE(rig.track()->comments()[0].barIndex(), 1u);
    QCOMPARE(*rig.track()->comments()[0].comment(), std::string("Verse 1234"));
    // In edit mode the comment joins the bar number in the label and the field is hidden. Outside
    // edit mode the label shows only the number.
    rig.enterEditMode();
    QCOMPARE(rig.timeline->barButtons()[1]->text(), QString("2 Verse 1234"));
    QCOMPARE(field->alpha(), 0.0);
    rig.leaveEditMode();
    QCOMPARE(rig.timeline->barButtons()[1]->text(), QString("2"));
    // The comment is one undo step.
    rig.timeline->undo();
    QVERIFY(rig.track()->comments().empty());
}

void TimelineWidgetTest::countInCyclesAndScrubMovesTheStrip() {
    TimelineRig rig("0:8 1:8 2:8 0:8 1:8 2:8 0:8 1:8 2:8 0:8");
    QList<int> settings;
    // Each tap is followed by reading the setting straight from the engine.
    for (int i = 0; i < 3; ++i) {
        rig.timeline->countinButton()->sendTap();
        settings << rig.engine.engine->countIn();
    }
    QCOMPARE(settings, (QList<int>{1, 2, 0}));
    VXScrubView* scrub = rig.timeline->scrubBar();
    const double width = rig.timeline->scrollView()->contentWidth();
    // A drag from x 364 to 984, fractions 0 and 1 of the tablet's scrub area, ends with the offset
    // at the full content width.
    QTest::mousePress(scrub, Qt::LeftButton, {}, QPoint(364, 20));
    QTest::mouseMove(scrub, QPoint(984, 20));
    QTest::mouseRelease(scrub, Qt::LeftButton, {}, QPoint(984, 20));
    QCOMPARE(rig.timeline->scrollView()->contentOffset(), width);
    // Ignored while a block is selected.
    rig.view(0)->singleTapDetected(100);
    const double offset = rig.timeline->scrollView()->contentOffset();
    // A press and release at 600 would move the strip, but with a block selected the offset stays.
    QTest::mousePress(scrub, Qt::LeftButton, {}, QPoint(600, 20));
    QTest::mouseRelease(scrub, Qt::LeftButton, {}, QPoint(600, 20));
    QCOMPARE(rig.timeline->scrollView()->contentOffset(), offset);
}

void TimelineWidgetTest::beatGridMarksBars() {
    TimelineRig rig("0:8");
    VXTrackScrollView* strip = rig.timeline->scrollView();
    // Between x 0 and 600, at 60-point beats, there are ten lines at 0, 60, …, 540, and every
    // fourth is a bar line.
    const auto lines = strip->gridLines(0, 600);
    QCOMPARE(lines.size(), std::size_t(10));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        QCOMPARE(lines[i].x, 60.0 * i);
        QCOMPARE(lines[i].bar, i % 4 == 0);
    }
    // At scale 1.25 the second line moves to 75.
    strip->setScale(1.25);
    QCOMPARE(strip->gridLines(0, 600)[1].x, 75.0);
}

namespace {

// This delegate double records the index of each tapped block.
struct MixerDouble : VXTrackContentPreviewViewControllerDelegate {
    QList<int> taps;
    void trackContentPreviewViewDidTapTrackItemAtIndex(VXTrackContentPreviewViewController&,
                                                       int index) override {
        taps << index;
    }
};

}  // namespace

void TimelineWidgetTest::overviewStripShowsBlocksLoopAndPlayHead() {
    TimelineRig rig(songOf32Bars());
    // The preview reads the same engine and service as the rig's timeline.
    VXTrackContentPreviewViewController preview(*rig.engine.engine, *rig.service);
    MixerDouble mixer;
    preview.setDelegate(&mixer);
    // Start index 2 and end index 4 put a start mark on label 2 and an end mark on label 4.
    preview.layoutWithStartIndex(2, 4);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QCOMPARE(preview.trackItemCount(), rig.track()->trackItems().size());
    QVERIFY(preview.barLabelHasStart(2) && !preview.barLabelHasStart(3));
    QVERIFY(preview.barLabelHasEnd(4) && !preview.barLabelHasEnd(3));
    QCOMPARE(preview.barLabelText(2), QString("       3"));
    QCOMPARE(preview.barLabelText(4), QString("   5"));
    // 128 beats of 240-point bars: 32 labels and three more.
    QCOMPARE(preview.barLabelCount(), std::size_t(35));
    QCOMPARE(preview.trackItemView(6)->alpha(), 0.0);  // the spacer
    // Block 2 has a fill view and block 0 has none.
    QVERIFY(preview.trackItemFillView(2) != nullptr);
    QVERIFY(preview.trackItemFillView(0) == nullptr);
    // Block 1 starts at 480 and is 480 wide: 8 beats at 60 points.
    QCOMPARE(preview.trackItemView(1)->x(), 480);
    QCOMPARE(preview.trackItemView(1)->width(), 480);

    // Clicking block 2 selects it and brings the progress bar's right edge to the block's left
    // edge.
    QTest::mouseClick(preview.trackItemView(2), Qt::LeftButton, {}, QPoint(20, 10));
    QVERIFY(preview.isTrackItemSelected(2));
    QCOMPARE(preview.progressBar()->geometry().right() + 1, preview.trackItemView(2)->x());
    // A second tap on the selected block 3 deselects it. The delegate still hears every tap,
    // giving 2, 3, 3.
    preview.trackButtonTapped(3);
    QVERIFY(!preview.isTrackItemSelected(2));
    QVERIFY(preview.isTrackItemSelected(3));
    preview.trackButtonTapped(3);
    QVERIFY(!preview.isTrackItemSelected(3));
    QCOMPARE(mixer.taps, (QList<int>{2, 3, 3}));

    // Beat 20 puts the head at 1200, 60 points per beat, scrolled a third of the way into 1024
    // points.
    preview.beatPositionDidChange(20.0);
    QCOMPARE(preview.progressBar()->x(), 1200);
    QCOMPARE(preview.scrollView()->contentOffset(), 1200.0 - 1024.0 / 3.0);
    preview.trackButtonTapped(4);
    preview.scrollView()->setContentOffset(preview.trackItemView(4)->x() - 300.0);
    saveScreenshot(preview, "overview-strip-tablet");
}

void TimelineWidgetTest::playbackMovesThePlayHeadAndLocksComments() {
    TimelineRig rig("0:8 1:8 2:8");
    // Playback here runs outside edit mode.
    rig.leaveEditMode();
    auto& engine = *rig.engine.engine;
    engine.play();
    // Rendering to 44100 frames past the start frame is one second of the track.
    rig.engine.render(test::EngineRig::kStartFrame + 44100);  // one second of the track
    QVERIFY(engine.isPlaying());
    // One beat of the test content lasts a tenth of a second: about ten beats have played.
    const double head = rig.timeline->progressBar()->x();
    // The check allows between 8 and 12 beats at 60 points and prints the head's x if it fails.
    // Beats 8 to 16 are block 1.
    QVERIFY2(head > 60.0 * 8 && head < 60.0 * 12, qPrintable(QString::number(head)));
    QCOMPARE(rig.timeline->trackItemIndexAtPlayHead(), 1);
    QVERIFY(rig.timeline->timeLabel()->text().startsWith("00:0"));
    QVERIFY(rig.timeline->timeLabel()->text() != "00:00:00");
    QCOMPARE(rig.timeline->scrollView()->contentOffset(), head - 1024.0 / 3.0);
    // No comments while playing.
    VXMarkerView* field = rig.timeline->markerViews()[0];
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(20, 10));
    QVERIFY(!field->isEditing());
    // Outside edit mode a tap on a block plays from there.
    rig.view(2)->singleTapDetected(100);
    // The tap sends one jump request to the editor double, carrying block 2's item.
    QCOMPARE(rig.editor.jumps.size(), std::size_t(1));
    QCOMPARE(rig.editor.jumps[0], rig.track()->trackItems()[2]);
    engine.stop(true, false);
}

void TimelineWidgetTest::ctrlWheelStretchesBeatByBeat() {
    TimelineRig rig("0:8 1:8");
    rig.view(0)->singleTapDetected(100);
    // Each notch is an angle delta of 120 with Ctrl held. It is sent straight to the timeline at a
    // point 5 up from its bottom edge.
    auto wheel = [&](int notches) {
        const QPointF at(10, rig.timeline->height() - 5);
        QWheelEvent event(at, rig.timeline->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(rig.timeline.get(), &event);
    };
    // Two notches down shrink block 0 by a beat each, from 8 to 6, and one notch up grows it back
    // to 7.
    wheel(-1);
    wheel(-1);
    QCOMPARE(textOfTrack(*rig.track()), QString("0:6 1:8"));
    wheel(1);
    QCOMPARE(textOfTrack(*rig.track()), QString("0:7 1:8"));
    // The wheel resting ends the stretch: one undo step for all three notches.
    QVERIFY(rig.timeline->editor().isScaling());
    QTRY_VERIFY(!rig.timeline->editor().isScaling());
    rig.timeline->undo();
    QCOMPARE(textOfTrack(*rig.track()), QString("0:8 1:8"));
}

void TimelineWidgetTest::ctrlWheelKeepsStretchingTheBlockItStartedOn() {
    TimelineRig rig("0:8 1:8 2:8 0:8 1:8");
    rig.enterEditMode();
    VXTrackItemView* block = rig.view(2);
    // Tapping its middle selects block 2.
    block->singleTapDetected(block->width() / 2);
    QVERIFY(block->selected());
    // The pointer rests near the block's right end; every notch shrinks the block, which
    // re-centres away from the pointer, but the notches keep acting on it, a beat each.
    QWidget* window = rig.timeline.get();
    // The pointer stays fixed 40 points in from the block's right end at its starting width.
    const QPoint at = block->mapTo(window, QPoint(block->width() - 40, 60));
    for (int notch = 0; notch < 4; ++notch) {
        // As the window system passes a wheel event on: from the widget under the pointer up
        // to the first that takes it.
        for (QWidget* w = window->childAt(at); w; w = w->parentWidget()) {
            const QPointF local = w->mapFrom(window, QPointF(at));
            QWheelEvent event(local, w->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(w, &event);
            // The event is built anew for each widget, since it carries that widget's local
            // position. The walk stops at the first widget that accepts it.
            if (event.isAccepted()) break;
        }
    }
    // Four notches of a beat each take block 2 from 8 to 4 beats and leave the other blocks
    // untouched.
    QCOMPARE(textOfTrack(*rig.track()), QString("0:8 1:8 2:4 0:8 1:8"));
    QTRY_VERIFY(!rig.timeline->editor().isScaling());
}

// These tests create widgets, so they need the full application object rather than the core-only
// one the rules test uses.
QTEST_MAIN(TimelineWidgetTest)
#include "TimelineWidgetTest.moc"
