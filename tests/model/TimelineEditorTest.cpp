// Editing rules of the timeline on a real track: selection, insertion point, copy and paste,
// single-beat shifts through spacers, stretching, refusals with their notices, and undo.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TrackText.h"
#include "model/NotificationNames.h"
#include "model/TimelineEditor.h"
#include "model/TimelineMetrics.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"

namespace korvane {
namespace {

using modeltest::textOfTrack;
using modeltest::trackFromText;
using Texts = std::vector<std::string>;

// An editor on one track in edit mode, recording what it tells the outside.
struct Rig {
    // styleBeats sets the style's beat count, which caps how far a pinch can stretch a block (6
    // for a 3/4 style in the Pinch cases).
    explicit Rig(const std::string& blocks, std::uint32_t styleBeats = 8) {
        track = trackFromText(blocks);
        metrics.setStyleBeatCount(styleBeats);
        // Every hook captures this and reads the Rig's fields when called, so a test can change
        // editMode, resizable or even track after construction and the editor sees it; the Rig
        // must therefore stay where it was built.
        editor = std::make_unique<TimelineEditor>(
            TimelineEditor::Hooks{
                .track = [this] { return track; },
                .canEdit = [this] { return editMode; },
                .notice = [this](const std::string& text) { notices.push_back(text); },
                .event = [this](const std::string& text) { events.push_back(text); },
                .selectionChanged =
                    [this](const std::shared_ptr<VXTrackItem>& item) {
                        // A deselection arrives here as nullptr, which LooksFollowTheMode checks
                        // as the last entry.
                        selections.push_back(item);
                    },
                .selectedItemUpdated = [this](const std::shared_ptr<VXTrackItem>&) { ++updates; },
                .jumpTo =
                    [this](const std::shared_ptr<VXTrackItem>& item) { jumps.push_back(item); },
                .post = [this](const char* name, const void*) { posts.push_back(name); },
                .pasted = [this] { ++pastes; },
                .loopBars = nullptr,
                .restoreLoopBars = nullptr,
                .canResize = [this] { return resizable; },
            },
            metrics);
    }

    // Runs a script of user actions, one letter per action with its block index:
    // t = tap, l / r = left / right edge tap, d = double tap, x = delete icon, > / < = drag a
    // beat right / left, p = paste button, D = divider tapped, u = undo, U = redo.
    void run(const std::string& script) {
        // Steps are split on whitespace; the first character picks the action and the rest is the
        // block index, so ">12" shifts block 12 and a bare "p" or "u" gets index 0.
        std::istringstream steps(script);
        std::string step;
        while (steps >> step) {
            const char op = step.front();
            // std::stoul throws if the text after the letter is not a number.
            const std::size_t index = step.size() > 1 ? std::stoul(step.substr(1)) : 0;
            switch (op) {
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
                    // An unknown step fails the test but the remaining steps still run.
                    ADD_FAILURE() << "unknown step " << step;
            }
        }
    }

    // "-1..-1" is what the tests expect when no copy range is set.
    std::string range() const {
        return std::to_string(editor->selectionStartIndex()) + ".." +
               std::to_string(editor->selectionEndIndex());
    }

    TimelineMetrics metrics{true};
    std::shared_ptr<VXTrack> track;
    std::unique_ptr<TimelineEditor> editor;
    bool editMode = true;
    bool resizable = true;
    Texts notices;
    Texts events;
    Texts posts;
    std::vector<std::shared_ptr<VXTrackItem>> selections;
    std::vector<std::shared_ptr<VXTrackItem>> jumps;
    int updates = 0;
    int pastes = 0;
};

// Linear search, for checking that a post or notice happened at least once regardless of order.
bool contains(const Texts& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Each case builds a fresh track, runs the script and checks the track text, the copy range and
// every notice in order. Example: in "paste range before itself", d1 t3 makes the range 1..3, l1
// puts the insertion point before block 1, and p inserts copies there, so the originals move to
// 4..6 and the range follows them. In "two beats right", >1 inserts a one-beat spacer before block
// 1, pushing that block to index 2, so the second shift uses >2 and grows the spacer to 2.
TEST(TimelineEditorTest, EditsOfAScript) {
    const std::string hint = TimelineEditor::kRangeHintNotice;
    const std::string zero = TimelineEditor::kZeroChordsNotice;
    const std::string further = TimelineEditor::kNoFurtherNotice;
    const std::string first = TimelineEditor::kFirstChordNotice;
    struct Case {
        const char* name;
        std::string blocks;
        std::string script;
        std::string expected;
        std::string range;
        Texts notices;
    };
    const Case cases[] = {
        {"paste range before itself",
         "0:8 1:8 2:8 3:8",
         "d1 t3 l1 p",
         "0:8 1:8 2:8 3:8 1:8 2:8 3:8",
         "4..6",
         {hint}},
        {"paste range after itself",
         "0:8 1:8 2:8",
         "d0 t1 r2 p",
         "0:8 1:8 2:8 0:8 1:8",
         "0..1",
         {hint}},
        {"paste single block at the start", "0:8 4:4", "d1 l0 p", "4:4 0:8 4:4", "2..2", {}},
        {"second paste keeps copying the same range",
         "0:8 1:4",
         "d1 l0 p l0 p",
         "1:4 1:4 0:8 1:4",
         "3..3",
         {}},
        {"delete a copy range", "0:8 1:8 2:8 3:8", "d1 t2 x1", "0:8 3:8", "-1..-1", {hint}},
        {"delete a range that is the whole track keeps its first block",
         "0:8 1:8 2:8",
         "d0 x0",
         "0:8",
         "-1..-1",
         {hint, zero}},
        {"two beats right makes one spacer of 2",
         "0:8 0:8",
         "t1 >1 >2",
         "0:8 5:2 0:8",
         "-1..-1",
         {}},
        {"back left three times removes the spacer, then refuses",
         "0:8 0:8",
         ">1 >2 <2 <2 <1",
         "0:8 0:8",
         "-1..-1",
         {further}},
        {"first block cannot move either way",
         "0:8 0:8",
         ">0 <0",
         "0:8 0:8",
         "-1..-1",
         {first, first}},
        {"spacer after a spacer grows it", "0:8 5:3 0:8", ">2", "0:8 5:4 0:8", "-1..-1", {}},
        {"double tap again leaves copy mode", "0:8 0:8", "d0 d1", "0:8 0:8", "-1..-1", {hint}},
        {"delete the selected block", "0:8 1:4 0:8", "t1 x1", "0:8 0:8", "-1..-1", {}},
    };
    // SCOPED_TRACE puts the case name in every failure message of this iteration.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.blocks);
        rig.run(c.script);
        EXPECT_EQ(textOfTrack(*rig.track), c.expected);
        EXPECT_EQ(rig.range(), c.range);
        EXPECT_EQ(rig.notices, c.notices);
    }
}

// A refused edit must leave the dictionary and track state as they were, post only its notice and
// record no undo step.
TEST(TimelineEditorTest, RefusedEditChangesNothing) {
    struct Case {
        const char* name;
        std::string blocks;
        std::string setup;
        std::string refused;
        std::string notice;
    };
    const Case cases[] = {
        {"delete the only block", "0:8", "t0", "x0", TimelineEditor::kZeroChordsNotice},
        {"first block right", "0:8 1:8", "", ">0", TimelineEditor::kFirstChordNotice},
        {"first block left", "0:8 1:8", "", "<0", TimelineEditor::kFirstChordNotice},
        {"left with no spacer before", "0:8 1:8", "", "<1", TimelineEditor::kNoFurtherNotice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.blocks);
        rig.run(c.setup);
        // The snapshot is taken after the setup script, so only the refused step is measured.
        const Value before = rig.track->asDictionary();
        const int state = rig.track->trackState();
        rig.run(c.refused);
        EXPECT_EQ(rig.track->asDictionary(), before);
        EXPECT_EQ(rig.track->trackState(), state);
        EXPECT_EQ(rig.notices, Texts{c.notice});
        EXPECT_FALSE(rig.editor->canUndo());
    }
}

// Every scale call in a gesture is measured against the length at beginScale, and a fraction of a
// beat is dropped: 8 × 0.9 = 7.2 gives 7, 8 × 0.8 = 6.4 gives 6, 8 × 0.74 = 5.92 gives 5, three
// changes and so three updates. Results are kept between 1 and the style's beat count, and with
// resizable false nothing changes at all.
TEST(TimelineEditorTest, Pinch) {
    struct Case {
        const char* name;
        std::string block;
        std::uint32_t styleBeats;
        std::vector<double> scales;
        bool resizable;
        std::string expected;
        int updates;
    };
    const Case cases[] = {
        {"half of 8 is 4", "0:8", 8, {0.5}, true, "0:4", 1},
        {"twice 8 stays 8", "0:8", 8, {2.0}, true, "0:8", 0},
        {"very small is 1", "0:8", 8, {0.01}, true, "0:1", 1},
        {"4 beats at 0.1 is 1", "0:4", 8, {0.1}, true, "0:1", 1},
        {"4 beats at 3.0 is the style's 8", "0:4", 8, {3.0}, true, "0:8", 1},
        {"whole beats only, from the start count", "0:8", 8, {0.9, 0.8, 0.74}, true, "0:5", 3},
        {"END of a bar stretched to 5 becomes normal", "4:4", 8, {1.25}, true, "0:5", 1},
        {"END kept while a bar long", "4:4", 8, {1.1}, true, "4:4", 0},
        {"3/4 style limits at 6", "0:6", 6, {4.0}, true, "0:6", 0},
        // A cadenza genre: whatever gesture stretches, the block keeps its length and type.
        {"cadenza: no shrinking", "0:8", 8, {0.5, 0.25}, false, "0:8", 0},
        {"cadenza: no growing", "1:4", 8, {1.5, 2.0}, false, "1:4", 0},
        {"cadenza: an END stays an END", "4:4", 8, {1.25}, false, "4:4", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.block, c.styleBeats);
        rig.resizable = c.resizable;
        rig.run("t0");
        rig.editor->beginScale();
        for (double scale : c.scales) rig.editor->scaleSelectedTrack(scale);
        rig.editor->endScale();
        EXPECT_EQ(textOfTrack(*rig.track), c.expected);
        EXPECT_EQ(rig.updates, c.updates);
        // An undo step exists exactly when the pinch changed the block, so a clamped no-op such as
        // 8 × 2.0 leaves none.
        EXPECT_EQ(rig.editor->canUndo(), c.expected != c.block);
    }
}

// For each edit, undo must restore the exact dictionary from before, redo the one from after, and
// the sequence u U u must land on before again; each of these edits changes the track's length, so
// the length-changed notification must have been posted at least once.
TEST(TimelineEditorTest, UndoRedoReturnsTheDictionary) {
    struct Case {
        const char* name;
        std::string blocks;
        std::string setup;
        std::string action;
    };
    const Case cases[] = {
        {"paste", "0:8 1:4 2:8", "d1 l0", "p"},
        {"delete", "0:8 1:4 2:8", "t1", "x1"},
        {"range delete", "0:8 1:4 2:8 3:8", "d1 t2", "x1"},
        {"new spacer", "0:8 1:4", "", ">1"},
        {"spacer grows", "0:8 5:1 1:4", "", ">2"},
        {"spacer removed", "0:8 5:1 1:4", "", "<2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.blocks);
        rig.run(c.setup);
        const Value before = rig.track->asDictionary();
        rig.run(c.action);
        const Value after = rig.track->asDictionary();
        EXPECT_NE(after, before);
        EXPECT_TRUE(rig.editor->canUndo());
        rig.run("u");
        EXPECT_EQ(rig.track->asDictionary(), before);
        EXPECT_FALSE(rig.editor->canUndo());
        EXPECT_TRUE(rig.editor->canRedo());
        rig.run("U");
        EXPECT_EQ(rig.track->asDictionary(), after);
        rig.run("u U u");
        EXPECT_EQ(rig.track->asDictionary(), before);
        EXPECT_TRUE(contains(rig.posts, kTrackLengthChangedNotification));
    }
}

// Pasting range 1..3 before block 1 inserts three new blocks ahead of the originals, so the
// original items move to 4..6 and the range stays on them.
TEST(TimelineEditorTest, PasteKeepsTheRangeOnTheCopiedBlocks) {
    Rig rig("0:8 1:8 2:8 3:8 0:4");
    rig.run("d1 t3 l1");
    const auto first = rig.track->trackItems()[1];
    const auto last = rig.track->trackItems()[3];
    rig.run("p");
    ASSERT_EQ(rig.track->trackItems().size(), std::size_t(8));
    EXPECT_EQ(rig.track->trackItems()[4], first);
    EXPECT_EQ(rig.track->trackItems()[6], last);
    EXPECT_EQ(rig.range(), "4..6");
    // After a paste, copy mode stays on for further pastes while the insertion point's adding mode
    // ends.
    EXPECT_TRUE(rig.editor->isCopying());
    EXPECT_FALSE(rig.editor->isAdding());
    EXPECT_EQ(rig.pastes, 1);
    EXPECT_EQ(rig.track->trackState(), VXTrack::kTrackStateModified);
    // Exactly two posts, modified before length changed.
    EXPECT_EQ(rig.posts, (Texts{kTrackModifiedNotification, kTrackLengthChangedNotification}));
    // The copies are new blocks with their own mixes.
    EXPECT_NE(rig.track->trackItems()[1], first);
    EXPECT_NE(rig.track->trackItems()[1]->blockMixerState(), first->blockMixerState());
}

// In copy mode only the outer edges of the range can take the insertion point: l2 and r2 lie
// inside 1..3 and are ignored, while l1 is accepted.
TEST(TimelineEditorTest, InsertionPointInsideTheRangeIsIgnored) {
    Rig rig("0:8 1:8 2:8 3:8 0:8");
    rig.run("d1 t3");
    EXPECT_EQ(rig.range(), "1..3");
    rig.run("l2 r2");
    EXPECT_EQ(rig.editor->selectedIndex(), -1);
    rig.run("l1");
    EXPECT_EQ(rig.editor->selectedIndex(), 1);
    // The same edge again removes the point but keeps the range.
    rig.run("l1");
    EXPECT_EQ(rig.editor->selectedIndex(), -1);
    EXPECT_EQ(rig.range(), "1..3");
    // Dismissing the divider clears the insertion point but leaves copy mode on.
    rig.run("r3 D");
    EXPECT_EQ(rig.editor->selectedIndex(), -1);
    EXPECT_TRUE(rig.editor->isCopying());
}

// r0 sets the insertion point after block 0, so the added block lands at index 1, becomes the
// selection and ends adding mode.
TEST(TimelineEditorTest, AddedBlockGoesToTheInsertionPointAndIsSelected) {
    Rig rig("0:8 1:8");
    rig.run("r0");
    EXPECT_TRUE(rig.editor->isAdding());
    auto item = std::make_shared<VXTrackItem>(2, 1, 0, 8);
    rig.editor->addTrackItem(item);
    EXPECT_EQ(rig.track->trackItems()[1], item);
    EXPECT_EQ(rig.editor->selectedTrackItem(), item);
    EXPECT_FALSE(rig.editor->isAdding());
    EXPECT_EQ(rig.events, Texts{"Added track block"});
    EXPECT_EQ(rig.selections.back(), item);
    // Without an insertion point a block goes to the end.
    rig.run("t1");
    auto last = std::make_shared<VXTrackItem>(0, 0, 0, 8);
    rig.editor->addTrackItem(last);
    EXPECT_EQ(rig.track->trackItems().back(), last);
    rig.run("u");
    EXPECT_EQ(textOfTrack(*rig.track), "0:8 0:8 1:8");
}

// Outside edit mode only a plain tap acts, by jumping to its block; edge taps, double taps and
// beat shifts do nothing and no block reports itself movable.
TEST(TimelineEditorTest, TapOutsideEditModeJumpsToTheBlock) {
    Rig rig("0:8 1:8");
    rig.editMode = false;
    rig.run("t1 l1 r1 d1 >1");
    ASSERT_EQ(rig.jumps.size(), std::size_t(1));
    EXPECT_EQ(rig.jumps[0], rig.track->trackItems()[1]);
    EXPECT_FALSE(rig.editor->isAdding());
    EXPECT_FALSE(rig.editor->isCopying());
    EXPECT_FALSE(rig.editor->trackItemCanMove(1));
    EXPECT_EQ(textOfTrack(*rig.track), "0:8 1:8");
}

// Alpha tracks the mode: a selected block stays 1 while the others drop to 0.4, an insertion point
// dims every block to 0.5, and a copy range dims only the blocks outside it.
TEST(TimelineEditorTest, LooksFollowTheMode) {
    Rig rig("0:8 1:8 2:8");
    // Reads alpha for the three blocks the rig was built with.
    auto alphas = [&] {
        std::vector<double> list;
        for (std::size_t i = 0; i < 3; ++i) list.push_back(rig.editor->lookAt(i).alpha);
        return list;
    };
    EXPECT_EQ(alphas(), (std::vector<double>{1, 1, 1}));
    rig.run("t1");
    EXPECT_EQ(alphas(), (std::vector<double>{0.4, 1, 0.4}));
    EXPECT_TRUE(rig.editor->lookAt(1).selected);
    rig.run("r1");
    EXPECT_EQ(alphas(), (std::vector<double>{0.5, 0.5, 0.5}));
    EXPECT_FALSE(rig.editor->lookAt(1).selected);
    EXPECT_TRUE(rig.editor->selectedTrackItem());  // remembered under the insertion point
    rig.run("d1");
    EXPECT_EQ(alphas(), (std::vector<double>{0.4, 1, 1}));
    EXPECT_TRUE(rig.editor->lookAt(1).selected && rig.editor->lookAt(2).copying);
    EXPECT_FALSE(rig.editor->lookAt(2).selected);
    rig.run("t1 t1");  // the same block again: the tap still edits the range
    EXPECT_EQ(rig.range(), "1..1");
    rig.editor->deselectAllTrackItems();
    EXPECT_EQ(alphas(), (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(rig.selections.back(), nullptr);
}

TEST(TimelineEditorTest, KeyboardSelectsMovesCopiesAndPastes) {
    Rig rig("0:8 5:2 1:8 2:8");
    // The index moves past the two-beat spacer to block 2.
    rig.editor->moveSelection(1, 1);  // the first block in view is the spacer: skip it
    EXPECT_EQ(rig.editor->selectedItemIndex(), 2);
    rig.editor->moveSelection(-1, 0);
    EXPECT_EQ(rig.editor->selectedItemIndex(), 0);
    // A move left at block 0 stays at 0.
    rig.editor->moveSelection(-1, 0);
    EXPECT_EQ(rig.editor->selectedItemIndex(), 0);
    rig.editor->moveSelection(1, 0);
    // Shifting the selected block a beat right grows the spacer in front of it from 2 to 3.
    rig.editor->shiftSelection(1);
    EXPECT_EQ(textOfTrack(*rig.track), "0:8 5:3 1:8 2:8");
    rig.editor->copySelection();
    EXPECT_EQ(rig.range(), "2..3");
    // While a range is set, the move edits the range: 2..3 shrinks to 2..2.
    rig.editor->moveSelection(-1, 0);
    EXPECT_EQ(rig.range(), "2..2");
    rig.editor->pasteSelection();
    EXPECT_EQ(textOfTrack(*rig.track), "0:8 5:3 1:8 1:8 2:8");
    rig.editor->deleteSelection();
    EXPECT_EQ(textOfTrack(*rig.track), "0:8 5:3 1:8 2:8");
    // Three undos reverse delete, paste and shift; the selection and range moves made no steps of
    // their own.
    rig.editor->undo();
    rig.editor->undo();
    rig.editor->undo();
    EXPECT_EQ(textOfTrack(*rig.track), "0:8 5:2 1:8 2:8");
}

// Changes written into the track from outside are recorded as their own undo step the next time
// the editor edits, so undoing the shift returns to the keyed track and a second undo returns to
// the start.
TEST(TimelineEditorTest, ChangesMadeElsewhereAreAStepOfTheirOwn) {
    Rig rig("0:8 1:8");
    rig.run("t1");
    const Value start = rig.track->asDictionary();
    // The key selector writes into the selected block: key, type, variation.
    rig.track->trackItems()[1]->setKey(2);
    rig.track->trackItems()[1]->setBlockType(3);
    const Value keyed = rig.track->asDictionary();
    rig.run(">1");
    rig.run("u");
    EXPECT_EQ(rig.track->asDictionary(), keyed);
    rig.run("u");
    EXPECT_EQ(rig.track->asDictionary(), start);
    EXPECT_FALSE(rig.editor->canUndo());
    // Another track starts a fresh history.
    rig.run("U U");
    // The track hook returns rig.track when called, so assigning a new track makes the editor see
    // a different track, and the history of the old one is dropped.
    rig.track = trackFromText("0:8");
    EXPECT_FALSE(rig.editor->canUndo());
    EXPECT_FALSE(rig.editor->canRedo());
}

// Grouped calls make one step each: three shifts between beginGesture and endGesture, two scales
// between beginScale and endScale (8 × 0.25 gives 2), and one comment; three undos therefore reach
// the start.
TEST(TimelineEditorTest, AGestureIsOneStep) {
    Rig rig("0:8 1:8");
    const Value start = rig.track->asDictionary();
    rig.editor->beginGesture();
    rig.run(">1 >2 >2");
    rig.editor->endGesture();
    EXPECT_EQ(textOfTrack(*rig.track), "0:8 5:3 1:8");
    rig.run("t2");
    rig.editor->beginScale();
    rig.editor->scaleSelectedTrack(0.5);
    rig.editor->scaleSelectedTrack(0.25);
    rig.editor->endScale();
    EXPECT_EQ(textOfTrack(*rig.track), "0:8 5:3 1:2");
    rig.editor->setComment(3, "Verse");
    rig.editor->setComment(3, "Verse");  // unchanged: no step
    rig.run("u");
    EXPECT_TRUE(rig.track->comments().empty());
    rig.run("u");
    EXPECT_EQ(textOfTrack(*rig.track), "0:8 5:3 1:8");
    rig.run("u");
    EXPECT_EQ(rig.track->asDictionary(), start);
}

}  // namespace
}  // namespace korvane
