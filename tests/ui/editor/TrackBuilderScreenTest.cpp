/*
 * Qt Test cases for the Track Builder screen that the editor opens from edit mode. Each test
 * shapes the current track from plain blocks and bar comments, opens the builder, and acts on its
 * rows by touch or keys. It then closes the builder and checks the rebuilt track, the timeline's
 * undo and redo of the rebuild, the loop bounds, and the alerts for the bar limit and the last
 * section. Rows are sections named by bar comments; a leading span with no comment at bar 0 shows
 * as "Start". settle must run after each step whose effects are queued. differenceFromTrack checks
 * that the timeline's views, comment fields, loop-end handle and pixels agree with the track.
 */
#include <QTest>
#include <map>

#include "EditorRig.h"
#include "model/NotificationNames.h"
#include "model/TrackBuilder.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"
#include "platform/NotificationCenter.h"
#include "ui/base/Screenshot.h"
#include "ui/base/VXAlertView.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXLabel.h"
#include "ui/editor/TrackBuilderCell.h"
#include "ui/editor/TrackBuilderPasteMenu.h"
#include "ui/editor/TrackBuilderViewController.h"
#include "ui/info/InfoScrollView.h"
#include "ui/timeline/VXBarButton.h"
#include "ui/timeline/VXMarkerView.h"
#include "ui/timeline/VXTrackContentViewController.h"
#include "ui/timeline/VXTrackItemView.h"
#include "ui/timeline/VXTrackScrollView.h"

// Registers DeviceIdiom with the meta-type system, which QTest::addColumn and QFETCH need for the
// idiom column.
Q_DECLARE_METATYPE(korvane::DeviceIdiom)

using namespace korvane;
using korvane::test::EditorRig;

namespace {

// Same click as in the editor test: the centre is mapped into the window and the click is
// dispatched there, so only a widget under that point receives it.
void click(QWidget* widget) {
    QWidget* window = widget->window();
    const QPoint at = widget->mapTo(window, widget->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
}

// Runs the rig loop, then Qt's queued events, then pending deleteLater deletions, then the rig
// loop again. The second loop run catches work queued by the events just handled. Deleting first
// means views torn down by the last step are gone before the next check looks at children or
// pixels.
void settle(EditorRig& rig) {
    rig.loop.runUntilIdle();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    rig.loop.runUntilIdle();
}

// Names the track's bars as a musician would and opens the builder in edit mode.
TrackBuilderViewController* openBuilder(EditorRig& rig,
                                        const std::vector<std::pair<const char*, int>>& names) {
    // Bar indexes here are 0-based, so {"Verse", 2} names the third bar.
    const std::shared_ptr<VXTrack> track = rig.core->engine().currentTrack();
    for (const auto& [text, bar] : names) track->setComment(std::string(text), bar);
    // Keyboard toggles edit mode, so it is tapped only when edit mode is off.
    if (!rig.editor->isEditMode()) click(rig.editor->button(QStringLiteral("keyboard")));
    settle(rig);
    click(rig.editor->button(QStringLiteral("trackBuilder")));
    settle(rig);
    // Takes the first builder child whose view is loaded and visible; returns nullptr if none is,
    // which every caller checks with QVERIFY.
    for (auto* builder : rig.editor->findChildren<TrackBuilderViewController*>()) {
        if (builder->isViewLoaded() && builder->view()->isVisible()) return builder;
    }
    return nullptr;
}

// A track of `blocks` normal blocks of `beats` beats each.
void setBlocks(EditorRig& rig, std::size_t blocks, std::uint32_t beats) {
    const std::shared_ptr<VXTrack> track = rig.core->engine().currentTrack();
    std::vector<std::shared_ptr<VXTrackItem>> items;
    // The first constructor argument cycles 0 to 11 with the block index; the other arguments stay
    // fixed apart from the beat count.
    for (std::size_t i = 0; i < blocks; ++i)
        items.push_back(
            std::make_shared<VXTrackItem>(static_cast<std::int32_t>(i % 12), 0, 0, beats));
    track->setTrackItems(std::move(items));
    // Comments are cleared so only the names given to openBuilder label bars.
    track->setComments({});
}

// Row names in table order, read from each cell's name label.
QStringList rowNames(TrackBuilderViewController& builder) {
    QStringList names;
    for (int row = 0; row < builder.tableManager()->numberOfRows(); ++row)
        names << builder.tableManager()->cellForRow(row)->nameLabel()->text();
    return names;
}

// What the timeline shows that differs from the track it edits: block views against blocks,
// comment fields against bar comments, the loop end handle against the engine's loop end, and
// the pixels against a timeline freshly loaded with the same track. Empty when alike.
QString differenceFromTrack(EditorRig& rig) {
    VXTrackContentViewController& timeline = *rig.editor->trackContentViewController();
    const std::shared_ptr<VXTrack> track = rig.core->engine().currentTrack();
    const auto& items = track->trackItems();
    const auto& views = timeline.trackItemViews();
    if (views.size() != items.size())
        return QStringLiteral("%1 block views for %2 blocks").arg(views.size()).arg(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Compares pointers, so each view must hold the track's very item object, not an equal
        // copy.
        if (views[i]->trackItem() != items[i]) return QStringLiteral("block %1 differs").arg(i);
    }
    // Bar index to comment text; a comment without text maps to an empty string.
    std::map<std::uint32_t, QString> comments;
    for (const VXTrackComment& comment : track->comments())
        comments[comment.barIndex()] = QString::fromStdString(comment.comment().value_or(""));
    const auto& fields = timeline.markerViews();
    // The field at index i belongs to bar i, and bars without a comment must show empty text; the
    // message counts bars from 1.
    for (std::size_t bar = 0; bar < fields.size(); ++bar) {
        const auto it = comments.find(static_cast<std::uint32_t>(bar));
        const QString expected = it == comments.end() ? QString() : it->second;
        if (fields[bar]->text() != expected)
            return QStringLiteral("bar %1 shows \"%2\", the track says \"%3\"")
                .arg(bar + 1)
                .arg(fields[bar]->text(), expected);
    }
    const VXBarButton* end = timeline.rightBarButton();
    // No end handle is reported as -1.
    const long long rulerEnd = end ? end->barNumber() : -1;
    const long long engineEnd = rig.core->engine().loopEndBarNumber();
    if (rulerEnd != engineEnd)
        return QStringLiteral("the ruler ends the loop at %1, the engine at %2")
            .arg(rulerEnd)
            .arg(engineEnd);
    // The pixel check grabs the timeline, rebuilds it from the track, restores the scroll offset
    // and grabs again. Restoring the offset makes both images show the same stretch, and each grab
    // follows a settle so pending drawing is done.
    const double offset = timeline.scrollView()->contentOffset();
    settle(rig);
    const QImage shown = timeline.grab().toImage();
    timeline.reload();
    timeline.layout();
    timeline.scrollView()->setContentOffset(offset);
    settle(rig);
    if (timeline.grab().toImage() != shown)
        return QStringLiteral("the timeline draws something else than the track");
    return {};
}

}  // namespace

class TrackBuilderScreenTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { VXAnimator::setDurationScale(0.0); }

    // Four two-bar blocks with comments at bars 0, 2 and 6 give Intro (block 0), Verse (blocks
    // 1–2) and Chorus (block 3).
    void copyPasteAndDeleteByTouchThenUndo() {
        EditorRig rig;
        const std::uint32_t perBar = static_cast<std::uint32_t>(rig.core->engine().beatsPerBar());
        setBlocks(rig, 4, perBar * 2);  // four blocks of two bars each
        const std::shared_ptr<VXTrack> track = rig.core->engine().currentTrack();
        // setBlocks changed the track directly, so this notification tells the editor to reload
        // it.
        rig.core->notifications().post(kTrackChangedNotification, &rig.core->service());
        settle(rig);
        // Snapshot taken before openBuilder adds the comments, which is why expectedBefore adds
        // them later.
        const Value original = track->asDictionary();

        TrackBuilderViewController* builder =
            openBuilder(rig, {{"Intro", 0}, {"Verse", 2}, {"Chorus", 6}});
        QVERIFY(builder);
        QCOMPARE(rowNames(*builder), (QStringList{"Intro", "Verse", "Chorus"}));
        QVERIFY(!builder->noContentView()->isVisible());
        TrackBuilderCell* verse = builder->tableManager()->cellForRow(1);
        // Paste takes no touches until something is copied.
        QVERIFY(!verse->pasteButton()->receivesTouches());

        // Copy the verse, paste it below the chorus (the menu opens above a third row).
        click(verse->copyButton());
        QVERIFY(verse->isCopied());
        TrackBuilderCell* chorus = builder->tableManager()->cellForRow(2);
        QVERIFY(chorus->pasteButton()->receivesTouches());
        click(chorus->pasteButton());
        QVERIFY(builder->pasteMenu()->isOpen());
        // Pasting at the third row opens the menu above its button, so its arrow does not point
        // up.
        QVERIFY(!builder->pasteMenu()->arrowUp());
        click(builder->pasteMenu()->belowButton());
        QVERIFY(!builder->pasteMenu()->isOpen());
        QCOMPARE(rowNames(*builder), (QStringList{"Intro", "Verse", "Chorus", "Verse"}));
        // Above the first row: the menu opens below its button.
        click(builder->tableManager()->cellForRow(0)->pasteButton());
        QVERIFY(builder->pasteMenu()->arrowUp());
        click(builder->pasteMenu()->aboveButton());
        QCOMPARE(rowNames(*builder), (QStringList{"Verse", "Intro", "Verse", "Chorus", "Verse"}));
        // Delete the intro.
        click(builder->tableManager()->cellForRow(1)->deleteButton());
        QCOMPARE(rowNames(*builder), (QStringList{"Verse", "Verse", "Chorus", "Verse"}));
        // Verse, Verse, Chorus, Verse is 4 + 4 + 2 + 4 = 14 bars.
        QCOMPARE(builder->totalText(), QStringLiteral("14 of 360 bars"));
        saveScreenshot(*rig.stage, QStringLiteral("builder-tablet-edited"));

        // Done: the same track holds the sections, is modified, edit mode is off, and the loop
        // covers the whole track.
        click(builder->closeButton());
        settle(rig);
        QCOMPARE(rig.core->engine().currentTrack(), track);
        QCOMPARE(track->trackState(), VXTrack::kTrackStateModified);
        QVERIFY(!rig.editor->isEditMode());
        const Value rebuilt = track->asDictionary();
        // The same sections as blocks: 2 + 2 + 1 + 2 = 7. Their starting bars 0, 4, 8 and 10
        // become the comment positions checked next.
        QCOMPARE(rebuilt["TrackItems"].size(), std::size_t(7));
        QCOMPARE(QString::fromStdString(rebuilt["TrackComments"].dump()),
                 QStringLiteral(R"([{"BarIndex":0,"CommentKey":"Verse"},)"
                                R"({"BarIndex":4,"CommentKey":"Verse"},)"
                                R"({"BarIndex":8,"CommentKey":"Chorus"},)"
                                R"({"BarIndex":10,"CommentKey":"Verse"}])"));
        QCOMPARE(static_cast<long long>(rig.core->engine().loopStartBarNumber()), 0LL);

        // One undo on the timeline returns the track as it was before the builder opened
        // (with the comments the musician typed), one redo the rebuild.
        VXTrackContentViewController* timeline = rig.editor->trackContentViewController();
        QVERIFY(timeline->canUndo());
        timeline->undo();
        settle(rig);
        Value expectedBefore = original;
        expectedBefore["TrackComments"] =
            Value::array({{{"BarIndex", 0}, {"CommentKey", "Intro"}},
                          {{"BarIndex", 2}, {"CommentKey", "Verse"}},
                          {{"BarIndex", 6}, {"CommentKey", "Chorus"}}});
        QCOMPARE(QString::fromStdString(track->asDictionary().dump()),
                 QString::fromStdString(expectedBefore.dump()));
        // Undo also rebuilds the timeline's views, back to one per original block.
        QCOMPARE(timeline->trackItemViews().size(), std::size_t(4));
        timeline->redo();
        settle(rig);
        QCOMPARE(QString::fromStdString(track->asDictionary().dump()),
                 QString::fromStdString(rebuilt.dump()));
    }

    // Undo and redo of a rebuild change screen and document together, and a comment field
    // shows what the track holds, so Return in it writes nothing stale back.
    void undoAndRedoOfARebuildKeepTheScreenOnTheTrack() {
        EditorRig rig;
        const std::uint32_t perBar = static_cast<std::uint32_t>(rig.core->engine().beatsPerBar());
        setBlocks(rig, 4, perBar * 2);
        const std::shared_ptr<VXTrack> track = rig.core->engine().currentTrack();
        rig.core->notifications().post(kTrackChangedNotification, &rig.core->service());
        settle(rig);
        TrackBuilderViewController* builder =
            openBuilder(rig, {{"Intro", 0}, {"Verse", 2}, {"Chorus", 6}});
        QVERIFY(builder);
        // Taken after openBuilder, so this snapshot already holds the typed comments.
        const Value before = track->asDictionary();
        click(builder->tableManager()->cellForRow(1)->copyButton());
        click(builder->tableManager()->cellForRow(2)->pasteButton());
        click(builder->pasteMenu()->belowButton());
        click(builder->tableManager()->cellForRow(0)->deleteButton());
        click(builder->closeButton());
        settle(rig);
        const Value rebuilt = track->asDictionary();
        // The loop ends on the last bar of the rebuilt track, in the file as on the ruler.
        QCOMPARE(rig.core->engine().loopEndBarNumber(),
                 static_cast<std::int64_t>(track->beatsInTrack() / perBar));
        QCOMPARE(differenceFromTrack(rig), QString());

        VXTrackContentViewController& timeline = *rig.editor->trackContentViewController();
        // Undo, redo, undo: each step must switch the document and the screen together, ending in
        // the state before the rebuild.
        for (const bool undo : {true, false, true}) {
            undo ? timeline.undo() : timeline.redo();
            settle(rig);
            QCOMPARE(QString::fromStdString(track->asDictionary().dump()),
                     QString::fromStdString((undo ? before : rebuilt).dump()));
            QCOMPARE(differenceFromTrack(rig), QString());
        }

        // Return in the first bar's field keeps the comment the track has there.
        VXMarkerView* first = timeline.markerViews().front();
        // Editing must start before Return can be sent to the field's line edit.
        QVERIFY(first->beginEditing());
        QTest::keyClick(first->findChild<QLineEdit*>(), Qt::Key_Return);
        settle(rig);
        // The last undo left the track as `before`, and Return in the field must not change it.
        QCOMPARE(QString::fromStdString(track->asDictionary().dump()),
                 QString::fromStdString(before.dump()));
    }

    // A later rebuild to a shorter track ends the loop on its last bar too.
    void aRebuildToTwoBarsLoopsTwoBars() {
        EditorRig rig;
        const std::uint32_t perBar = static_cast<std::uint32_t>(rig.core->engine().beatsPerBar());
        // A two-bar block followed by a 300-bar block; the "Tag" comment at bar 2 makes the long
        // block its own row.
        setBlocks(rig, 1, perBar * 2);
        rig.core->engine().currentTrack()->addTrackItem(
            std::make_shared<VXTrackItem>(0, 0, 0, perBar * 300));
        TrackBuilderViewController* builder = openBuilder(rig, {{"Tag", 2}});
        QVERIFY(builder);
        // Closing once without edits makes the second opening start from a track the builder has
        // already rebuilt.
        click(builder->closeButton());
        settle(rig);
        builder = openBuilder(rig, {});
        QVERIFY(builder);
        // Deleting row 1, the long section, leaves only the first two bars.
        click(builder->tableManager()->cellForRow(1)->deleteButton());
        click(builder->closeButton());
        settle(rig);
        QCOMPARE(rig.core->engine().currentTrack()->beatsInTrack(), std::uint64_t(perBar * 2));
        QCOMPARE(rig.core->engine().loopEndBarNumber(), std::int64_t(2));
        QCOMPARE(differenceFromTrack(rig), QString());
    }

    void keysDoWhatTheButtonsDo() {
        EditorRig rig;
        const std::uint32_t perBar = static_cast<std::uint32_t>(rig.core->engine().beatsPerBar());
        setBlocks(rig, 3, perBar * 2);
        TrackBuilderViewController* builder = openBuilder(rig, {{"A", 2}});
        QVERIFY(builder);
        // No comment at bar 0, so the first two-bar block becomes a "Start" row, and A covers the
        // other two blocks.
        QCOMPARE(rowNames(*builder), (QStringList{"Start", "A"}));
        QCOMPARE(builder->tableManager()->currentRow(), 0);
        QWidget* root = builder->view();
        QVERIFY(root->hasFocus());
        QTest::keyClick(root, Qt::Key_Down);
        QCOMPARE(builder->tableManager()->currentRow(), 1);
        QTest::keyClick(root, Qt::Key_C, Qt::ControlModifier);
        // Ctrl+V pastes below the current row and Ctrl+Shift+V above it.
        QTest::keyClick(root, Qt::Key_V, Qt::ControlModifier);  // below: a third row
        QTest::keyClick(root, Qt::Key_Up);
        // Two Ups reach row 0 whether or not the paste below moved the current row.
        QTest::keyClick(root, Qt::Key_Up);
        QTest::keyClick(root, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);  // above row 0
        QCOMPARE(rowNames(*builder), (QStringList{"A", "Start", "A", "A"}));
        // The row the keys act on moved down with its section.
        QCOMPARE(builder->tableManager()->currentRow(), 1);
        QTest::keyClick(root, Qt::Key_Delete);
        QCOMPARE(rowNames(*builder), (QStringList{"A", "A", "A"}));
        // Space must not reach the editor under the builder.
        QTest::keyClick(root, Qt::Key_Space);
        QVERIFY(!rig.core->engine().isPlaying());
        QTest::keyClick(root, Qt::Key_Escape);
        settle(rig);
        // Escape closes the builder and keeps the rebuild: three A sections of two blocks each.
        QCOMPARE(rig.core->engine().currentTrack()->trackItems().size(), std::size_t(6));
    }

    void theLimitAndTheLastSectionAreRefusedWithAnAlert() {
        EditorRig rig;
        const std::uint32_t perBar = static_cast<std::uint32_t>(rig.core->engine().beatsPerBar());
        // 359 bars in one section and a two-bar section: pasting the latter passes 360 bars.
        setBlocks(rig, 359, perBar);
        rig.core->engine().currentTrack()->addTrackItem(
            std::make_shared<VXTrackItem>(0, 0, 0, perBar * 2));
        TrackBuilderViewController* builder = openBuilder(rig, {{"Body", 0}, {"Tag", 359}});
        QVERIFY(builder);
        click(builder->tableManager()->cellForRow(1)->copyButton());
        click(builder->tableManager()->cellForRow(1)->pasteButton());
        click(builder->pasteMenu()->belowButton());
        // The limit alert is looked up on the builder's own view.
        VXAlertView* alert = VXAlertView::visibleOn(builder->view());
        QVERIFY(alert);
        QCOMPARE(alert->title(), QStringLiteral("Track Limit Reached"));
        QCOMPARE(alert->message(),
                 QStringLiteral("Tracks built with the Track Builder are currently limited to 360 "
                                "bars. We are unable to add this sections to your track as you "
                                "have reached your bar limit."));
        // A single button, tapped to dismiss; the refused paste leaves the two rows as they were.
        QCOMPARE(alert->buttonCount(), 1);
        click(alert->button(0));
        settle(rig);
        QCOMPARE(builder->tableManager()->numberOfRows(), 2);

        // Deleting down to one row works; deleting that last row is refused with an alert, and the
        // row stays.
        click(builder->tableManager()->cellForRow(0)->deleteButton());
        QCOMPARE(builder->tableManager()->numberOfRows(), 1);
        click(builder->tableManager()->cellForRow(0)->deleteButton());
        alert = VXAlertView::visibleOn(builder->view());
        QVERIFY(alert);
        QCOMPARE(alert->title(), QStringLiteral("Cannot Remove More Items"));
        QCOMPARE(alert->message(),
                 QStringLiteral("You must have a minimum of 1 section available on your track."));
        QCOMPARE(builder->tableManager()->numberOfRows(), 1);
    }

    // The device idiom for the rig and the base name for its screenshots.
    void theBuilderLooksFinished_data() {
        QTest::addColumn<DeviceIdiom>("idiom");
        QTest::addColumn<QString>("name");
        QTest::newRow("tablet") << DeviceIdiom::Tablet << "builder-tablet";
        QTest::newRow("phone") << DeviceIdiom::Phone << "builder-phone";
    }
    void theBuilderLooksFinished() {
        QFETCH(DeviceIdiom, idiom);
        QFETCH(QString, name);
        EditorRig rig(idiom);
        rig.core->service().openTrack(EditorRig::demo("Rock-1a.kvd"));
        settle(rig);
        TrackBuilderViewController* builder =
            openBuilder(rig, {{"Intro", 0}, {"Verse", 2}, {"Chorus", 4}, {"Bridge", 6}});
        QVERIFY(builder);
        click(builder->tableManager()->cellForRow(1)->copyButton());
        saveScreenshot(*rig.stage, name);
        // Scrolled to its end, the list's last row stands whole above the hint's band.
        QWidget* root = builder->view();
        InfoScrollView* table = builder->tableView();
        auto* band = root->findChild<VXView*>(QStringLiteral("hintBand"));
        QVERIFY(table && band);
        // A far larger offset than the list can have, relied on to land at the list's end.
        table->setOffset(1e9);
        const TrackBuilderCell* last =
            builder->tableManager()->cellForRow(builder->tableManager()->numberOfRows() - 1);
        // The last cell's rectangle in the builder root's coordinates, for comparison with the
        // hint band's frame.
        const QRectF lastRow(QPointF(last->mapTo(root, QPoint())), QSizeF(last->size()));
        QVERIFY(lastRow.bottom() <= band->frame().top());
        QVERIFY(band->frame().contains(builder->hintLabel()->frame()));
        saveScreenshot(*rig.stage, name + QStringLiteral("-end"));
        // Back at the top, so row 2's paste button is on screen for the click that opens the paste
        // menu.
        table->setOffset(0);
        click(builder->tableManager()->cellForRow(2)->pasteButton());
        saveScreenshot(*rig.stage, name + QStringLiteral("-paste-menu"));
    }
};

// QTEST_MAIN supplies main(), and the .moc include is needed for the Q_OBJECT class declared in
// this file.
QTEST_MAIN(TrackBuilderScreenTest)
#include "TrackBuilderScreenTest.moc"
