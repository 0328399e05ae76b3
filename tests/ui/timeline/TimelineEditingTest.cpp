// Editing rules of the timeline on a real track: selection, insertion point, copy and paste,
// single-beat shifts through spacers, stretching, refusals with their notices, and undo.
#include <QtTest>

#include "model/NotificationNames.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"
#include "ui/timeline/TimelineEditor.h"
#include "ui/timeline/TimelineMetrics.h"
#include "ui/timeline/TimelineTestTrack.h"

using namespace korvane;
using korvane::test::textOfTrack;
using korvane::test::trackFromText;

namespace {

// An editor on one track in edit mode, recording what it tells the outside.
struct Rig {
    // Builds the track from its text, sets the style's beat count on the metrics, then the editor.
    // Every hook captures `this`: `track` is read on each call, so assigning a new track to
    // `rig.track` hands the editor that track, and canEdit and canResize read editMode and
    // resizable, so tests can flip them after construction.
    explicit Rig(const QString& blocks, std::uint32_t styleBeats = 8) {
        track = trackFromText(blocks);
        metrics.setStyleBeatCount(styleBeats);
        editor = std::make_unique<TimelineEditor>(
            TimelineEditor::Hooks{
                .track = [this] { return track; },
                .canEdit = [this] { return editMode; },
                .notice =
                    [this](const std::string& text) { notices << QString::fromStdString(text); },
                .event =
                    [this](const std::string& text) { events << QString::fromStdString(text); },
                .selectionChanged =
                    [this](const std::shared_ptr<VXTrackItem>& item) {
                        // Every selection change is kept in order, including a null one when
                        // everything is deselected.
                        selections.push_back(item);
                    },
                .selectedItemUpdated = [this](const std::shared_ptr<VXTrackItem>&) { ++updates; },
                .jumpTo =
                    [this](const std::shared_ptr<VXTrackItem>& item) { jumps.push_back(item); },
                .post = [this](const char* name, const void*) { posts << name; },
                .pasted = [this] { ++pastes; },
                .canResize = [this] { return resizable; },
            },
            metrics);
    }

    // Runs a script of user actions, one letter per action with its block index:
    // t = tap, l / r = left / right edge tap, d = double tap, x = delete icon, > / < = drag a
    // beat right / left, p = paste button, D = divider tapped, u = undo, U = redo.
    void run(const QString& script) {
        // Steps are space-separated and empty pieces are skipped, so an empty script runs nothing.
        for (const QString& step : script.split(' ', Qt::SkipEmptyParts)) {
            const QChar op = step.front();
            // Index is everything after the letter, e.g. "x12" gives 12; a bare letter such as "p"
            // or "u" gives 0. Indices refer to the track as it stands at that step: in ">1 >2" the
            // first shift puts a spacer at 1, pushing the block to 2.
            const std::size_t index = step.size() > 1 ? step.mid(1).toUInt() : 0;
            switch (op.toLatin1()) {
                case 't':
                    editor->trackItemWasSelected(index);
                    break;
                case 'l':
                    editor->trackItemWasSelectedAtBoundary(index, false);
                    break;
                case 'r':
                    editor->trackItemWasSelectedAtBoundary(index, true);
                    break;
                case 'd':
                    editor->trackItemWasDoubleTapped(index);
                    break;
                case 'x':
                    editor->removeTrackItem(index);
                    break;
                case '>':
                    editor->addBeatBeforeTrackItem(index);
                    break;
                case '<':
                    editor->removeBeatBeforeTrackItem(index);
                    break;
                case 'p':
                    editor->pasteButtonPressed();
                    break;
                case 'D':
                    editor->dividerDidDismiss();
                    break;
                case 'u':
                    editor->undo();
                    break;
                case 'U':
                    editor->redo();
                    break;
                default:
                    // QFAIL records the failure and returns from run, so the later steps are
                    // skipped.
                    QFAIL(qPrintable("unknown step " + step));
            }
        }
    }

    // Copy range as "start..end"; the rows expect "-1..-1" when there is none.
    QString range() const {
        return QStringLiteral("%1..%2")
            .arg(editor->selectionStartIndex())
            .arg(editor->selectionEndIndex());
    }

    TimelineMetrics metrics{true};
    std::shared_ptr<VXTrack> track;
    std::unique_ptr<TimelineEditor> editor;
    // Read by the canEdit hook on every call.
    bool editMode = true;
    // Read by the canResize hook on every call; false stands for the cadenza rows.
    bool resizable = true;
    // Notices, events and posts are recorded in the order the editor sends them, and tests compare
    // them as whole ordered lists.
    QStringList notices;
    QStringList events;
    QStringList posts;
    std::vector<std::shared_ptr<VXTrackItem>> selections;
    std::vector<std::shared_ptr<VXTrackItem>> jumps;
    int updates = 0;
    int pastes = 0;
};

}  // namespace

class TimelineEditingTest : public QObject {
    Q_OBJECT

  private slots:
    void editsOfAScript_data();
    void editsOfAScript();
    void refusedEditChangesNothing_data();
    void refusedEditChangesNothing();
    void pinch_data();
    void pinch();
    void undoRedoReturnsTheDictionary_data();
    void undoRedoReturnsTheDictionary();
    void pasteKeepsTheRangeOnTheCopiedBlocks();
    void insertionPointInsideTheRangeIsIgnored();
    void addedBlockGoesToTheInsertionPointAndIsSelected();
    void tapOutsideEditModeJumpsToTheBlock();
    void looksFollowTheMode();
    void keyboardSelectsMovesCopiesAndPastes();
    void changesMadeElsewhereAreAStepOfTheirOwn();
    void aGestureIsOneStep();
};

// Track text is a list of "type:beats" blocks; the rows show a type 5 block as a spacer of that
// many beats and 4 as an END.
void TimelineEditingTest::editsOfAScript_data() {
    QTest::addColumn<QString>("blocks");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QStringList>("notices");

    const QString hint = TimelineEditor::kRangeHintNotice;
    // d1 t3 sets the range to 1..3, l1 puts the insertion point before block 1, and the three
    // copies go there, so the originals shift by three to 4..6.
    QTest::newRow("paste range before itself") << "0:8 1:8 2:8 3:8"
                                               << "d1 t3 l1 p"
                                               << "0:8 1:8 2:8 3:8 1:8 2:8 3:8"
                                               << "4..6" << QStringList{hint};
    // The copies go after block 2, at 3..4, so the range 0..1 stays where it is.
    QTest::newRow("paste range after itself") << "0:8 1:8 2:8"
                                              << "d0 t1 r2 p"
                                              << "0:8 1:8 2:8 0:8 1:8"
                                              << "0..1" << QStringList{hint};
    QTest::newRow("paste single block at the start") << "0:8 4:4"
                                                     << "d1 l0 p"
                                                     << "4:4 0:8 4:4"
                                                     << "2..2" << QStringList{};
    // Each paste inserts one copy before block 0, so the range moves from 1..1 to 2..2, then to
    // 3..3.
    QTest::newRow("second paste keeps copying the same range") << "0:8 1:4"
                                                               << "d1 l0 p l0 p"
                                                               << "1:4 1:4 0:8 1:4"
                                                               << "3..3" << QStringList{};
    // x1 inside the range 1..2 deletes both blocks of the range and clears it.
    QTest::newRow("delete a copy range") << "0:8 1:8 2:8 3:8"
                                         << "d1 t2 x1"
                                         << "0:8 3:8"
                                         << "-1..-1" << QStringList{hint};
    QTest::newRow("delete a range that is the whole track keeps its first block")
        << "0:8 1:8 2:8"
        << "d0 x0"
        << "0:8"
        << "-1..-1" << QStringList{hint, TimelineEditor::kZeroChordsNotice};
    // >1 inserts a spacer of 1 before block 1, pushing the block to 2; >2 then grows that spacer
    // to 2.
    QTest::newRow("two beats right makes one spacer of 2") << "0:8 0:8"
                                                           << "t1 >1 >2"
                                                           << "0:8 5:2 0:8"
                                                           << "-1..-1" << QStringList{};
    // Two left shifts shrink the spacer of 2 back to nothing and bring the block back to index 1;
    // the third has no spacer before it and is refused with a notice.
    QTest::newRow("back left three times removes the spacer, then refuses")
        << "0:8 0:8"
        << ">1 >2 <2 <2 <1"
        << "0:8 0:8"
        << "-1..-1" << QStringList{TimelineEditor::kNoFurtherNotice};
    QTest::newRow("first block cannot move either way")
        << "0:8 0:8"
        << ">0 <0"
        << "0:8 0:8"
        << "-1..-1"
        << QStringList{TimelineEditor::kFirstChordNotice, TimelineEditor::kFirstChordNotice};
    // A shift right of a block that already has a spacer before it grows that spacer instead of
    // adding a second one.
    QTest::newRow("spacer after a spacer grows it") << "0:8 5:3 0:8"
                                                    << ">2"
                                                    << "0:8 5:4 0:8"
                                                    << "-1..-1" << QStringList{};
    QTest::newRow("double tap again leaves copy mode") << "0:8 0:8"
                                                       << "d0 d1"
                                                       << "0:8 0:8"
                                                       << "-1..-1" << QStringList{hint};
    QTest::newRow("delete the selected block") << "0:8 1:4 0:8"
                                               << "t1 x1"
                                               << "0:8 0:8"
                                               << "-1..-1" << QStringList{};
}

// QCOMPARE on the notice lists also checks their order and that no extra notice came.
void TimelineEditingTest::editsOfAScript() {
    QFETCH(QString, blocks);
    QFETCH(QString, script);
    QFETCH(QString, expected);
    QFETCH(QString, range);
    QFETCH(QStringList, notices);
    Rig rig(blocks);
    rig.run(script);
    QCOMPARE(textOfTrack(*rig.track), expected);
    QCOMPARE(rig.range(), range);
    QCOMPARE(rig.notices, notices);
}

void TimelineEditingTest::refusedEditChangesNothing_data() {
    QTest::addColumn<QString>("blocks");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("notice");
    QTest::newRow("delete the only block") << "0:8"
                                           << "t0"
                                           << "x0" << TimelineEditor::kZeroChordsNotice;
    QTest::newRow("first block right") << "0:8 1:8"
                                       << ""
                                       << ">0" << TimelineEditor::kFirstChordNotice;
    QTest::newRow("first block left") << "0:8 1:8"
                                      << ""
                                      << "<0" << TimelineEditor::kFirstChordNotice;
    QTest::newRow("left with no spacer before") << "0:8 1:8"
                                                << ""
                                                << "<1" << TimelineEditor::kNoFurtherNotice;
}

// The setup steps must leave no undo step of their own, so after the refused step canUndo must
// still be false; the notice list must hold the single refusal notice alone.
void TimelineEditingTest::refusedEditChangesNothing() {
    QFETCH(QString, blocks);
    QFETCH(QString, setup);
    QFETCH(QString, refused);
    QFETCH(QString, notice);
    Rig rig(blocks);
    rig.run(setup);
    // Both the dictionary and the track state are taken before the refused step, so a refusal that
    // only marks the track modified would also fail.
    const Value before = rig.track->asDictionary();
    const int state = rig.track->trackState();
    rig.run(refused);
    QCOMPARE(rig.track->asDictionary(), before);
    QCOMPARE(rig.track->trackState(), state);
    QCOMPARE(rig.notices, QStringList{notice});
    QVERIFY(!rig.editor->canUndo());
}

void TimelineEditingTest::pinch_data() {
    QTest::addColumn<QString>("block");
    QTest::addColumn<uint>("styleBeats");
    QTest::addColumn<QList<double>>("scales");
    QTest::addColumn<bool>("resizable");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("updates");
    // Each scale applies to the beat count at the start of the pinch, truncated to whole beats and
    // kept between 1 and the style's beat count; updates counts only the steps that change the
    // length.
    QTest::newRow("half of 8 is 4") << "0:8" << 8u << QList<double>{0.5} << true << "0:4" << 1;
    QTest::newRow("twice 8 stays 8") << "0:8" << 8u << QList<double>{2.0} << true << "0:8" << 0;
    QTest::newRow("very small is 1") << "0:8" << 8u << QList<double>{0.01} << true << "0:1" << 1;
    QTest::newRow("4 beats at 0.1 is 1") << "0:4" << 8u << QList<double>{0.1} << true << "0:1" << 1;
    QTest::newRow("4 beats at 3.0 is the style's 8")
        << "0:4" << 8u << QList<double>{3.0} << true << "0:8" << 1;
    // From 8: 0.9 gives 7.2 → 7, 0.8 gives 6.4 → 6, 0.74 gives 5.92 → 5, three changes;
    // compounding would have ended at 3.
    QTest::newRow("whole beats only, from the start count")
        << "0:8" << 8u << QList<double>{0.9, 0.8, 0.74} << true << "0:5" << 3;
    // An END of 4 stretched by 1.25 reaches 5 beats and becomes a type 0 block; at 1.1 it reaches
    // 4.4 → 4 and stays unchanged.
    QTest::newRow("END of a bar stretched to 5 becomes normal")
        << "4:4" << 8u << QList<double>{1.25} << true << "0:5" << 1;
    QTest::newRow("END kept while a bar long")
        << "4:4" << 8u << QList<double>{1.1} << true << "4:4" << 0;
    QTest::newRow("3/4 style limits at 6")
        << "0:6" << 6u << QList<double>{4.0} << true << "0:6" << 0;
    // A cadenza genre: whatever gesture stretches, the block keeps its length and type.
    QTest::newRow("cadenza: no shrinking")
        << "0:8" << 8u << QList<double>{0.5, 0.25} << false << "0:8" << 0;
    QTest::newRow("cadenza: no growing")
        << "1:4" << 8u << QList<double>{1.5, 2.0} << false << "1:4" << 0;
    QTest::newRow("cadenza: an END stays an END")
        << "4:4" << 8u << QList<double>{1.25} << false << "4:4" << 0;
}

// Resizability is set before the gesture because the canResize hook reads it live; block 0 is
// selected first because the pinch acts on the selected block.
void TimelineEditingTest::pinch() {
    QFETCH(QString, block);
    QFETCH(uint, styleBeats);
    QFETCH(QList<double>, scales);
    QFETCH(bool, resizable);
    QFETCH(QString, expected);
    QFETCH(int, updates);
    Rig rig(block, styleBeats);
    rig.resizable = resizable;
    rig.run("t0");
    rig.editor->beginScale();
    for (double scale : scales) rig.editor->scaleSelectedTrack(scale);
    rig.editor->endScale();
    QCOMPARE(textOfTrack(*rig.track), expected);
    QCOMPARE(rig.updates, updates);
    // An undo step exists exactly when the pinch changed the track's text.
    QCOMPARE(rig.editor->canUndo(), expected != block);
}

void TimelineEditingTest::undoRedoReturnsTheDictionary_data() {
    QTest::addColumn<QString>("blocks");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("action");
    QTest::newRow("paste") << "0:8 1:4 2:8"
                           << "d1 l0"
                           << "p";
    QTest::newRow("delete") << "0:8 1:4 2:8"
                            << "t1"
                            << "x1";
    QTest::newRow("range delete") << "0:8 1:4 2:8 3:8"
                                  << "d1 t2"
                                  << "x1";
    QTest::newRow("new spacer") << "0:8 1:4"
                                << ""
                                << ">1";
    QTest::newRow("spacer grows") << "0:8 5:1 1:4"
                                  << ""
                                  << ">2";
    QTest::newRow("spacer removed") << "0:8 5:1 1:4"
                                    << ""
                                    << "<2";
}

// The first check proves the action changed the track; one undo must restore the exact dictionary
// and leave nothing more to undo, so the setup steps made no undo step.
void TimelineEditingTest::undoRedoReturnsTheDictionary() {
    QFETCH(QString, blocks);
    QFETCH(QString, setup);
    QFETCH(QString, action);
    Rig rig(blocks);
    rig.run(setup);
    const Value before = rig.track->asDictionary();
    rig.run(action);
    const Value after = rig.track->asDictionary();
    QVERIFY(after != before);
    QVERIFY(rig.editor->canUndo());
    rig.run("u");
    QCOMPARE(rig.track->asDictionary(), before);
    QVERIFY(!rig.editor->canUndo());
    QVERIFY(rig.editor->canRedo());
    rig.run("U");
    QCOMPARE(rig.track->asDictionary(), after);
    // A further round trip: undo, redo, undo must end on the same dictionary as before.
    rig.run("u U u");
    QCOMPARE(rig.track->asDictionary(), before);
    QVERIFY(rig.posts.contains(kTrackLengthChangedNotification));
}

// Range 1..3 with the insertion point before block 1: three copies go in at 1..3, making 8 blocks,
// and the original objects end at 4..6.
void TimelineEditingTest::pasteKeepsTheRangeOnTheCopiedBlocks() {
    Rig rig("0:8 1:8 2:8 3:8 0:4");
    rig.run("d1 t3 l1");
    const auto first = rig.track->trackItems()[1];
    const auto last = rig.track->trackItems()[3];
    rig.run("p");
    QCOMPARE(rig.track->trackItems().size(), std::size_t(8));
    QCOMPARE(rig.track->trackItems()[4], first);
    QCOMPARE(rig.track->trackItems()[6], last);
    QCOMPARE(rig.range(), QString("4..6"));
    QVERIFY(rig.editor->isCopying());
    QVERIFY(!rig.editor->isAdding());
    QCOMPARE(rig.pastes, 1);
    QCOMPARE(rig.track->trackState(), VXTrack::kTrackStateModified);
    // Exactly these two posts, in this order, for one paste.
    QCOMPARE(rig.posts, (QStringList{kTrackModifiedNotification, kTrackLengthChangedNotification}));
    // The copies are new blocks with their own mixes.
    QVERIFY(rig.track->trackItems()[1] != first);
    QVERIFY(rig.track->trackItems()[1]->blockMixerState() != first->blockMixerState());
}

void TimelineEditingTest::insertionPointInsideTheRangeIsIgnored() {
    Rig rig("0:8 1:8 2:8 3:8 0:8");
    // Double tap on 1 then tap on 3 gives the range 1..3.
    rig.run("d1 t3");
    QCOMPARE(rig.range(), QString("1..3"));
    // Edges inside the range set no insertion point; the left edge of its first block does.
    rig.run("l2 r2");
    QCOMPARE(rig.editor->selectedIndex(), -1);
    rig.run("l1");
    QCOMPARE(rig.editor->selectedIndex(), 1);
    // The same edge again removes the point but keeps the range.
    rig.run("l1");
    QCOMPARE(rig.editor->selectedIndex(), -1);
    QCOMPARE(rig.range(), QString("1..3"));
    // The divider tap clears the point but leaves copy mode on.
    rig.run("r3 D");
    QCOMPARE(rig.editor->selectedIndex(), -1);
    QVERIFY(rig.editor->isCopying());
}

void TimelineEditingTest::addedBlockGoesToTheInsertionPointAndIsSelected() {
    Rig rig("0:8 1:8");
    // Right edge of block 0 puts the insertion point between blocks 0 and 1 and turns on adding
    // mode.
    rig.run("r0");
    QVERIFY(rig.editor->isAdding());
    auto item = std::make_shared<VXTrackItem>(2, 1, 0, 8);
    // The new block lands at the insertion point, index 1, and becomes the selection.
    rig.editor->addTrackItem(item);
    QCOMPARE(rig.track->trackItems()[1], item);
    QCOMPARE(rig.editor->selectedTrackItem(), item);
    QVERIFY(!rig.editor->isAdding());
    QCOMPARE(rig.events, QStringList{"Added track block"});
    QCOMPARE(rig.selections.back(), item);
    // Without an insertion point a block goes to the end.
    rig.run("t1");
    auto last = std::make_shared<VXTrackItem>(0, 0, 0, 8);
    rig.editor->addTrackItem(last);
    QCOMPARE(rig.track->trackItems().back(), last);
    // Undoes only the second add, leaving the three blocks from after the first one.
    rig.run("u");
    QCOMPARE(textOfTrack(*rig.track), QString("0:8 0:8 1:8"));
}

void TimelineEditingTest::tapOutsideEditModeJumpsToTheBlock() {
    Rig rig("0:8 1:8");
    rig.editMode = false;
    // Five different actions with editing refused: exactly one jump to block 1 is recorded, and
    // none of them edits, selects, copies or moves.
    rig.run("t1 l1 r1 d1 >1");
    QCOMPARE(rig.jumps.size(), std::size_t(1));
    QCOMPARE(rig.jumps[0], rig.track->trackItems()[1]);
    QVERIFY(!rig.editor->isAdding());
    QVERIFY(!rig.editor->isCopying());
    QVERIFY(!rig.editor->trackItemCanMove(1));
    QCOMPARE(textOfTrack(*rig.track), QString("0:8 1:8"));
}

void TimelineEditingTest::looksFollowTheMode() {
    Rig rig("0:8 1:8 2:8");
    auto alphas = [&] {
        QList<double> list;
        // Alpha of each of the three blocks as the editor wants it drawn.
        for (std::size_t i = 0; i < 3; ++i) list << rig.editor->lookAt(i).alpha;
        return list;
    };
    QCOMPARE(alphas(), (QList<double>{1, 1, 1}));
    rig.run("t1");
    // A selected block keeps full alpha and its neighbours are dimmed to 0.4.
    QCOMPARE(alphas(), (QList<double>{0.4, 1, 0.4}));
    QVERIFY(rig.editor->lookAt(1).selected);
    rig.run("r1");
    // With an insertion point every block is at 0.5 and none is drawn selected, though the
    // selected item is still kept.
    QCOMPARE(alphas(), (QList<double>{0.5, 0.5, 0.5}));
    QVERIFY(!rig.editor->lookAt(1).selected);
    QVERIFY(rig.editor->selectedTrackItem());  // remembered under the insertion point
    rig.run("d1");
    // In copy mode block 0, before the range, is dimmed; blocks 1 and 2 are full, with block 2
    // drawn as copying rather than selected.
    QCOMPARE(alphas(), (QList<double>{0.4, 1, 1}));
    QVERIFY(rig.editor->lookAt(1).selected && rig.editor->lookAt(2).copying);
    QVERIFY(!rig.editor->lookAt(2).selected);
    rig.run("t1 t1");  // the same block again: the tap still edits the range
    QCOMPARE(rig.range(), QString("1..1"));
    rig.editor->deselectAllTrackItems();
    QCOMPARE(alphas(), (QList<double>{1, 1, 1}));
    QCOMPARE(rig.selections.back(), nullptr);
}

void TimelineEditingTest::keyboardSelectsMovesCopiesAndPastes() {
    Rig rig("0:8 5:2 1:8 2:8");
    // Starting with no selection, the move lands on block 2 because the spacer at 1 is skipped.
    rig.editor->moveSelection(1, 1);  // the first block in view is the spacer: skip it
    QCOMPARE(rig.editor->selectedItemIndex(), 2);
    rig.editor->moveSelection(-1, 0);
    QCOMPARE(rig.editor->selectedItemIndex(), 0);
    // Moving back from the first block stays on block 0.
    rig.editor->moveSelection(-1, 0);
    QCOMPARE(rig.editor->selectedItemIndex(), 0);
    rig.editor->moveSelection(1, 0);
    // Moves forward to block 2 past the spacer, then a shift right grows the spacer before it from
    // 2 to 3.
    rig.editor->shiftSelection(1);
    QCOMPARE(textOfTrack(*rig.track), QString("0:8 5:3 1:8 2:8"));
    rig.editor->copySelection();
    QCOMPARE(rig.range(), QString("2..3"));
    rig.editor->moveSelection(-1, 0);
    QCOMPARE(rig.range(), QString("2..2"));
    rig.editor->pasteSelection();
    QCOMPARE(textOfTrack(*rig.track), QString("0:8 5:3 1:8 1:8 2:8"));
    rig.editor->deleteSelection();
    QCOMPARE(textOfTrack(*rig.track), QString("0:8 5:3 1:8 2:8"));
    // Three undos revert the delete, the paste and the shift, in that order, back to the starting
    // track.
    rig.editor->undo();
    rig.editor->undo();
    rig.editor->undo();
    QCOMPARE(textOfTrack(*rig.track), QString("0:8 5:2 1:8 2:8"));
}

void TimelineEditingTest::changesMadeElsewhereAreAStepOfTheirOwn() {
    Rig rig("0:8 1:8");
    rig.run("t1");
    // Block 1 is selected, then changed directly on the model, bypassing the editor's own actions.
    const Value start = rig.track->asDictionary();
    // The key selector writes into the selected block: key, type, variation.
    rig.track->trackItems()[1]->setKey(2);
    rig.track->trackItems()[1]->setBlockType(3);
    const Value keyed = rig.track->asDictionary();
    rig.run(">1");
    // The first undo takes back only the spacer; the second takes back both outside changes
    // together as one step.
    rig.run("u");
    QCOMPARE(rig.track->asDictionary(), keyed);
    rig.run("u");
    QCOMPARE(rig.track->asDictionary(), start);
    QVERIFY(!rig.editor->canUndo());
    // Another track starts a fresh history.
    rig.run("U U");
    rig.track = trackFromText("0:8");
    QVERIFY(!rig.editor->canUndo());
    QVERIFY(!rig.editor->canRedo());
}

void TimelineEditingTest::aGestureIsOneStep() {
    Rig rig("0:8 1:8");
    const Value start = rig.track->asDictionary();
    // The three shifts between beginGesture and endGesture make one spacer of 3 and a single undo
    // step.
    rig.editor->beginGesture();
    rig.run(">1 >2 >2");
    rig.editor->endGesture();
    QCOMPARE(textOfTrack(*rig.track), QString("0:8 5:3 1:8"));
    rig.run("t2");
    rig.editor->beginScale();
    // Block 1 is now at index 2; 0.5 and 0.25 of its 8 beats leave 2, and the pinch is one step.
    rig.editor->scaleSelectedTrack(0.5);
    rig.editor->scaleSelectedTrack(0.25);
    rig.editor->endScale();
    QCOMPARE(textOfTrack(*rig.track), QString("0:8 5:3 1:2"));
    // The comment goes at index 3; setting the same text again adds no step, so three undos reach
    // the start.
    rig.editor->setComment(3, "Verse");
    rig.editor->setComment(3, "Verse");  // unchanged: no step
    rig.run("u");
    QVERIFY(rig.track->comments().empty());
    rig.run("u");
    QCOMPARE(textOfTrack(*rig.track), QString("0:8 5:3 1:8"));
    rig.run("u");
    QCOMPARE(rig.track->asDictionary(), start);
}

// Runs without a GUI application: this test builds no windows.
QTEST_GUILESS_MAIN(TimelineEditingTest)
#include "TimelineEditingTest.moc"
