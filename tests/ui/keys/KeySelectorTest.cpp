/*
 * Drives the editor's key selector panel through an EditorRig and checks what its two wheels
 * report. Each test builds a SelectorRig, which may open a demo track, enters edit mode, makes a
 * Recorder the selector's delegate and enables its keys. The wheels are then turned by direct
 * calls, wheel notches, mouse drags, flicks, clicks and key presses. Most tests assert on the
 * Recorder's list of (key, variation, block type) reports; the two track tests make the editor the
 * delegate and check the edits and undo steps on the track instead. initTestCase zeroes animation
 * durations once, and the checks made right after each turn rely on that.
 */
#include <QTest>
#include <tuple>
#include <vector>

#include "model/VXBlockTypeMapper.h"
#include "model/VXGenre.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"
#include "ui/base/Screenshot.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXButton.h"
#include "ui/editor/EditorRig.h"
#include "ui/keys/VXBlockTypeView.h"
#include "ui/keys/VXInfiniteScrollView.h"
#include "ui/keys/VXKeySelectorViewController.h"
#include "ui/keys/VXKeySelectorViewControllerDelegate.h"
#include "ui/keys/VXKeyVariationView.h"
#include "ui/keys/VXKeyboardView.h"
#include "ui/keys/VXToggleButton.h"
#include "ui/keys/VXTransposeView.h"
#include "model/TrackSnapshot.h"
#include "ui/timeline/VXTrackContentViewController.h"
#include "ui/timeline/VXTrackItemView.h"

using namespace korvane;
using korvane::test::EditorRig;

namespace {

using Report = std::tuple<int, int, int>;  // key, variation, block type

// Stands in for the editor to hear exactly what the selector reports.
struct Recorder : VXKeySelectorViewControllerDelegate {
    // Reports in arrival order; tests read back() for the latest and size() to prove how many
    // turns were reported.
    std::vector<Report> reports;
    // Keeps the three values exactly as given and ignores the selector argument, so tests compare
    // whole tuples.
    void keySelectorDidSelectKey(VXKeySelectorViewController&, int key, int variation,
                                 int blockType) override {
        reports.emplace_back(key, variation, blockType);
    }
};

// The editor's selector, listened to by a recorder, its keys on.
struct SelectorRig {
    // The delegate is set only after edit mode brings the panel up, so nothing reported while the
    // panel appears reaches the recorder and every test starts with an empty list.
    explicit SelectorRig(DeviceIdiom idiom = DeviceIdiom::Tablet, const char* demo = nullptr)
        : rig(idiom) {
        if (demo) {
            // Running the loop until idle lets the queued work of opening the demo finish before
            // edit mode is entered.
            rig.core->service().openTrack(EditorRig::demo(demo));
            rig.loop.runUntilIdle();
        }
        rig.editor->keyboardButtonPressed();  // edit mode brings the panel up
        selector().setDelegate(&recorder);
        selector().setKeysEnabled(true);
    }
    // These accessors dereference without a check, so they are only usable once edit mode has
    // built the panel.
    VXKeySelectorViewController& selector() { return *rig.editor->keySelectorViewController(); }
    VXKeyVariationView& variations() { return *selector().keyVariationView(); }
    VXBlockTypeView& blockTypes() { return *selector().blockTypeView(); }
    EditorRig rig;
    Recorder recorder;
};

// Applies the predicate to each sub-genre of each genre, not to the top-level genres, and returns
// the first style of the first match that has any style. It returns nullptr when nothing matches,
// which the caller turns into a skipped test.
const VXStyle* styleWhere(EditorRig& rig, const std::function<bool(const VXGenre&)>& wanted) {
    for (const auto& genre : rig.core->service().genres()) {
        for (const auto& sub : genre->subGenres()) {
            if (wanted(*sub) && !sub->styles().empty()) return sub->styles().front().get();
        }
    }
    return nullptr;
}

// Maps the widget-local point into window coordinates and clicks the window handle, so the press
// goes through normal dispatch to whatever widget sits there.
void click(QWidget* widget, QPoint at) {
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, at));
}

}  // namespace

class KeySelectorTest : public QObject {
    Q_OBJECT
  private slots:
    // A zero scale makes every wheel animation land at once.
    void initTestCase() { VXAnimator::setDurationScale(0.0); }

    void wheelsAreBuiltAsThePanelMeasuresThem_data() {
        QTest::addColumn<bool>("tablet");
        QTest::newRow("tablet") << true;
        QTest::newRow("phone") << false;
    }
    // Both wheels must have the panel's measured sizes and button counts on each device idiom, and
    // neither may have reported anything yet.
    void wheelsAreBuiltAsThePanelMeasuresThem() {
        QFETCH(bool, tablet);
        SelectorRig s(tablet ? DeviceIdiom::Tablet : DeviceIdiom::Phone);
        // The variation wheel is the keyboard view's width less 4, rounded; a 300-wide keyboard
        // view gives 296.
        const double sideWidth = s.selector().keyboardView()->width() - 4;
        QCOMPARE(s.variations().width(), qRound(sideWidth));
        QCOMPARE(s.variations().height(), tablet ? 66 : 33);
        // QRect::bottom() is top plus height minus one, so the block-type wheel starts two pixels
        // below the variation wheel's last row.
        QCOMPARE(s.blockTypes().y(), s.variations().geometry().bottom() + 2);
        QCOMPARE(s.variations().scrollView()->buttons().size(), std::size_t(12));
        QCOMPARE(s.blockTypes().scrollView()->buttons().size(), std::size_t(10));
        // The keyboard and transpose views are built but left out of the widget tree.
        QVERIFY(!s.selector().keyboardView()->parentWidget());
        QVERIFY(!s.selector().transposeView()->parentWidget());
        // Both wheels start at their first value, with nothing reported.
        QCOMPARE(s.variations().centredValue(), 0);
        QCOMPARE(s.blockTypes().centredValue(), 0);
        QVERIFY(s.recorder.reports.empty());
    }

    // Sets key 1 and variation 1 quietly, then makes five reported turns. nextVariation reaches 2
    // and reports (2,2,FillB). Two notches step back 2 to 1 to 0. A drag resting a third of a
    // button past DRUM B snaps back to it and reports (1,1). One block-type turn then reports
    // FillC with the same key and variation.
    void aSettleReportsKeyVariationAndBlockType() {
        SelectorRig s;
        s.selector().setCurrentKey(1);
        s.selector().setCurrentBlockType(kBlockTypeFillB, 1);
        QVERIFY(s.recorder.reports.empty());  // the selector's own turns are not reported
        QCOMPARE(s.variations().centredValue(), 1);
        QCOMPARE(s.blockTypes().centredValue(), kBlockTypeFillB);

        // DRUM C by key, back to DRUM A by wheel notches, DRUM B by a drag that rests.
        s.selector().nextVariation();
        QCOMPARE(s.recorder.reports.back(), Report(2, 2, kBlockTypeFillB));
        // A positive vertical angle delta of 120 is one standard wheel notch, and each notch moves
        // back one entry.
        QWheelEvent notch(QPointF(10, 10), s.variations().mapToGlobal(QPointF(10, 10)), {},
                          QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&s.variations(), &notch);
        QApplication::sendEvent(&s.variations(), &notch);
        QCOMPARE(s.recorder.reports.back(), Report(0, 0, kBlockTypeFillB));
        VXInfiniteScrollView& strip = *s.variations().scrollView();
        VXToggleButton* drumB = strip.neighbour(strip.selectedButton(), +1);
        QCOMPARE(drumB->tag(), 1);
        // A third of a width past centre is still nearest DRUM B, so a zero-speed flick must
        // settle back onto it exactly.
        strip.setContentOffset(strip.offsetCentring(drumB) + drumB->width() / 3);
        strip.flick(0.0);  // let go without speed
        QCOMPARE(s.recorder.reports.back(), Report(1, 1, kBlockTypeFillB));
        QCOMPARE(strip.contentOffset(), strip.offsetCentring(drumB));
        // The block-type wheel reports the current key and variation with its type.
        s.selector().nextBlockType();
        QCOMPARE(s.recorder.reports.back(), Report(1, 1, kBlockTypeFillC));
        QCOMPARE(s.recorder.reports.size(), std::size_t(5));
    }

    // With END enabled, no entry is off limits, so a fast flick may come to rest on any entry. It
    // must report once, when it stops centred on a button, with that button's tag.
    void aFlickDeceleratesOntoAnEntry() {
        SelectorRig s;
        s.selector().setEndEnabled(true);
        VXInfiniteScrollView& strip = *s.blockTypes().scrollView();
        strip.flick(2500.0);
        QCOMPARE(s.recorder.reports.size(), std::size_t(1));
        VXToggleButton* centred = strip.selectedButton();
        QCOMPARE(strip.contentOffset(), strip.offsetCentring(centred));
        QCOMPARE(std::get<2>(s.recorder.reports.back()), centred->tag());
        QVERIFY(centred->tag() != 0);  // it travelled
    }

    // The drag presses at three quarters of the strip's width, then moves left by one button width
    // in two steps. The 120 ms rest gives the release no speed, so it settles one entry on and
    // reports once: key 1, variation 1, block type 0.
    void aMouseDragThatRestsSettlesWhereItStops() {
        SelectorRig s;
        VXKeyVariationView& wheel = s.variations();
        VXInfiniteScrollView& strip = *wheel.scrollView();
        QWindow* window = wheel.window()->windowHandle();
        const QPoint start = strip.mapTo(wheel.window(), QPoint(strip.width() * 3 / 4, 10));
        // One button's width is used as the step for one entry, which assumes the buttons are
        // equally wide.
        const int step = static_cast<int>(strip.buttons().front()->width());
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        QTest::mouseMove(window, start - QPoint(20, 0));
        QTest::mouseMove(window, start - QPoint(step, 0));
        QTest::qWait(120);  // the finger rests: no flick
        QTest::mouseRelease(window, Qt::LeftButton, {}, start - QPoint(step, 0));
        QCOMPARE(s.recorder.reports.size(), std::size_t(1));
        QCOMPARE(s.recorder.reports.back(), Report(1, 1, 0));
        QCOMPARE(strip.contentOffset(), strip.offsetCentring(strip.selectedButton()));
    }

    // With variation 2 set quietly, a click on the centre button reports (2,2,0) once, and the
    // content offset stays exactly where it was.
    void theCentreButtonReportsAgainWithoutTurning() {
        SelectorRig s;
        s.selector().setCurrentBlockType(0, 2);
        const double before = s.variations().scrollView()->contentOffset();
        VXButton* centre = s.variations().centreButton();
        click(centre, centre->rect().center());
        QCOMPARE(s.recorder.reports.size(), std::size_t(1));
        QCOMPARE(s.recorder.reports.back(), Report(2, 2, 0));
        QCOMPARE(s.variations().scrollView()->contentOffset(), before);
    }

    // Disabling END greys only the END button. A turn from NORMAL wraps round to END and shows it,
    // but the report and currentBlockType stay NORMAL. Once END is enabled again, buttonSelected
    // reports END without any further turn.
    void endWhileDisabledReportsNormalButStaysShown() {
        SelectorRig s;
        s.selector().setEndEnabled(false);
        for (VXToggleButton* b : s.blockTypes().scrollView()->buttons()) {
            QCOMPARE(b->isEnabled(), b->tag() != kBlockTypeEnding);
        }
        s.selector().previousBlockType();  // NORMAL → END, around the end of the list
        QCOMPARE(s.blockTypes().centredValue(), kBlockTypeEnding);
        QCOMPARE(s.recorder.reports.back(), Report(0, 0, kBlockTypeNormal));
        QCOMPARE(s.selector().currentBlockType(), kBlockTypeNormal);
        s.selector().setEndEnabled(true);
        s.blockTypes().buttonSelected();
        QCOMPARE(s.recorder.reports.back(), Report(0, 0, kBlockTypeEnding));
    }

    // Needs a cadenza style from the content pack, so the test is skipped when styleWhere finds
    // none.
    void aCadenzaGenreGreysAndLocksTheBlockTypes() {
        SelectorRig s;
        const VXStyle* cadenza = styleWhere(s.rig, [](const VXGenre& g) { return g.isCadenza(); });
        if (!cadenza) QSKIP("the content pack has no cadenza genre");
        s.rig.core->service().setCurrentStyle(cadenza);
        // After the style change, every block-type button is disabled and drawn in the disabled
        // colour, the wheel is locked against touches, and a block-type turn reports nothing and
        // leaves the wheel at 0.
        s.rig.loop.runUntilIdle();  // the editor redraws the keys on the genre change
        for (VXToggleButton* b : s.blockTypes().scrollView()->buttons()) {
            QVERIFY(!b->isEnabled());
            QCOMPARE(b->titleColor(), VXToggleButton::disabledTitleColor());
        }
        QVERIFY(s.blockTypes().isLocked());
        QVERIFY(!s.blockTypes().receivesTouches());
        s.selector().nextBlockType();
        QVERIFY(s.recorder.reports.empty());
        QCOMPARE(s.blockTypes().centredValue(), 0);
        // Variations still turn.
        s.selector().nextVariation();
        QCOMPARE(s.recorder.reports.size(), std::size_t(1));
    }

    // Forty forward turns cycle the variation as i % 3: i=1 gives 1 and i=3 gives 0. The offset
    // must stay within kRecentreDistance of the strip's middle, while the distance counted exceeds
    // the whole content width, so only recentring keeps the strip from running out.
    void recentringKeepsTheSelectionAndNeverReachesAnEnd() {
        SelectorRig s;
        VXInfiniteScrollView& strip = *s.variations().scrollView();
        const double middle = (VXInfiniteScrollView::kContentWidth - strip.width()) / 2.0;
        double travelled = 0.0;
        for (int i = 1; i <= 40; ++i) {
            const double before = strip.contentOffset();
            s.selector().nextVariation();
            QCOMPARE(s.variations().centredValue(), i % 3);
            QCOMPARE(std::get<1>(s.recorder.reports.back()), i % 3);
            const double moved = strip.contentOffset() - before;
            // A recentring shows as a jump back; otherwise one entry to the right.
            travelled += moved > 0 ? moved : strip.buttons().front()->width();
            QVERIFY(std::abs(strip.contentOffset() - middle) <=
                    VXInfiniteScrollView::kRecentreDistance);
        }
        QVERIFY(travelled > VXInfiniteScrollView::kContentWidth);
        // The same the other way.
        for (int i = 1; i <= 40; ++i) s.selector().previousVariation();
        QCOMPARE(s.variations().centredValue(), 0);
    }

    // Both wheels turn the same way for the same way of the key: Down and Page Down forwards.
    void downAndPageDownTurnForwards_data() {
        // Each row gives the key, which wheel it should turn, and that wheel's expected value
        // starting from entry 1.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("blockTypeWheel");
        QTest::addColumn<int>("expected");
        QTest::newRow("Down: the next variation") << int(Qt::Key_Down) << false << 2;
        QTest::newRow("Up: the previous variation") << int(Qt::Key_Up) << false << 0;
        QTest::newRow("Page Down: the next block type") << int(Qt::Key_PageDown) << true << 2;
        QTest::newRow("Page Up: the previous block type") << int(Qt::Key_PageUp) << true << 0;
    }
    void downAndPageDownTurnForwards() {
        QFETCH(int, key);
        QFETCH(bool, blockTypeWheel);
        QFETCH(int, expected);
        SelectorRig s;
        s.selector().setCurrentBlockType(kBlockTypeFillA, 1);  // both wheels on entry 1
        QWidget* window = s.rig.editor->view()->window();
        // Key clicks go to the active window, so the test waits until the window is really active.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window->windowHandle(), Qt::Key(key));
        QCOMPARE(blockTypeWheel ? s.blockTypes().centredValue() : s.variations().centredValue(),
                 expected);
        // The wheel the key does not drive must stay on entry 1.
        QCOMPARE(blockTypeWheel ? s.variations().centredValue() : s.blockTypes().centredValue(), 1);
    }

    // With the editor as delegate, tapping a fill block turns both wheels to its type and
    // variation without writing anything. Each keyed settle then writes once and adds its own undo
    // step, and undo reverses them newest first.
    void selectingABlockTurnsTheWheelsAndASettleEditsItWithUndo() {
        SelectorRig s(DeviceIdiom::Tablet, "Rock-1a.kvd");
        EditorRig& rig = s.rig;
        VXTrackEditorViewController& editor = *rig.editor;
        VXKeySelectorViewController& selector = s.selector();
        selector.setDelegate(&editor);
        QVERIFY(editor.isEditMode());
        QVERIFY(selector.keysEnabled());
        VXTrackContentViewController& timeline = *editor.trackContentViewController();
        const auto track = rig.core->engine().currentTrack();
        // A fill block of the demo, selected by a tap.
        std::size_t index = 0;
        // Finds the first fill item by linear search; the following QVERIFY fails the test if the
        // demo has none.
        while (index < track->trackItems().size() &&
               !VXBlockTypeMapper::blockTypeIsFill(track->trackItems()[index]->blockType()))
            ++index;
        QVERIFY(index < track->trackItems().size());
        const auto item = track->trackItems()[index];
        const int type = item->blockType();
        const int variation = item->keyVariation();
        VXTrackItemView* view = timeline.trackItemViews()[index];
        view->singleTapDetected(view->width() / 2);
        QTRY_COMPARE(editor.selectedTrackItem(), item);
        QCOMPARE(s.blockTypes().centredValue(), type);
        QCOMPARE(s.variations().centredValue(), variation);
        QCOMPARE(item->blockType(), type);  // turning the wheels wrote nothing

        // Two settles by keys, two undo steps.
        QWidget* window = editor.view()->window();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window->windowHandle(), Qt::Key_Down);
        // The variation wraps modulo 3, so variation 2 becomes 0, and the key written follows the
        // variation.
        const int next = (variation + 1) % 3;
        QCOMPARE(item->keyVariation(), next);
        QCOMPARE(item->key(), next);
        QCOMPARE(item->blockType(), type);
        QTest::keyClick(window->windowHandle(), Qt::Key_PageUp);
        // Page Up moves to the previous block type, writing the type one less.
        QCOMPARE(item->blockType(), type - 1);
        QVERIFY(timeline.canUndo());
        timeline.undo();
        QCOMPARE(item->blockType(), type);
        QCOMPARE(item->keyVariation(), next);
        timeline.undo();
        QCOMPARE(item->keyVariation(), variation);
        saveScreenshot(*rig.stage, QStringLiteral("keys-tablet-edit-mode"));

        // Outside edit mode the keys do nothing.
        editor.keyboardButtonPressed();
        QVERIFY(!editor.isEditMode());
        QVERIFY(!selector.keysEnabled());
        // A whole-track snapshot proves the Up key changed nothing at all.
        const auto before = TrackSnapshot::of(*track);
        QTest::keyClick(window->windowHandle(), Qt::Key_Up);
        QVERIFY(TrackSnapshot::of(*track) == before);
    }

    void withAnInsertionPointASettleInsertsANormalFullBlock() {
        SelectorRig s(DeviceIdiom::Tablet, "Rock-1a.kvd");
        EditorRig& rig = s.rig;
        VXTrackEditorViewController& editor = *rig.editor;
        s.selector().setDelegate(&editor);
        VXTrackContentViewController& timeline = *editor.trackContentViewController();
        const auto track = rig.core->engine().currentTrack();
        const std::size_t count = track->trackItems().size();
        // A tap in the left edge zone of block 1: the insertion point before it.
        VXTrackItemView* view = timeline.trackItemViews()[1];
        // A tap at x=2 falls in block 1's left edge zone, which sets the insertion point before
        // it.
        view->singleTapDetected(2.0);
        QTRY_VERIFY(timeline.isAdding());
        // This quiet set is not reported, so only the next turn reaches the editor, carrying
        // variation 1 and the fill type.
        s.selector().setCurrentBlockType(kBlockTypeFillA, 0);
        s.selector().nextVariation();  // DRUM B, reported with the fill type
        QCOMPARE(track->trackItems().size(), count + 1);
        const auto added = track->trackItems()[1];
        QCOMPARE(added->keyVariation(), 1);
        QCOMPARE(added->key(), 1);
        // The inserted block is NORMAL despite the reported fill type, with the current style's
        // beat count, and one undo removes it.
        QCOMPARE(added->blockType(), kBlockTypeNormal);
        QCOMPARE(added->beatCount(), rig.core->engine().currentStyle()->beatCount());
        timeline.undo();
        QCOMPARE(track->trackItems().size(), count);
    }

    void screenshotAtPhoneSize() {
        SelectorRig s(DeviceIdiom::Phone, "Funk-7a.kvd");
        s.selector().setCurrentBlockType(kBlockTypeFillB, 1);
        saveScreenshot(*s.rig.stage, QStringLiteral("keys-phone-edit-mode"));
    }
};

// QTEST_MAIN provides main() to run every private slot in turn; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(KeySelectorTest)
#include "KeySelectorTest.moc"
