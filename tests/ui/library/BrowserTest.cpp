/*
 * Drives the genre browser end to end through a LibraryRig fixture. Each slot builds a rig from a
 * starting style number, and optionally a device idiom or content folder, then opens the browser
 * from the editor. It acts through clicks, wheel events and keys, and checks the browser's labels,
 * panels and alerts against the service's current style, the engine's track and flags, and the
 * analytics log in the rig's scratch folder. Animation durations are scaled to zero once before
 * any slot runs, so pushes and dismissals settle as soon as the rig's loop runs until idle.
 * Several slots also save screenshots at tablet and phone sizes.
 */
#include <QPdfDocument>
#include <QPdfView>
#include <QTest>
#include <QWheelEvent>
#include <fstream>
#include <sstream>

#include "LibraryRig.h"
#include "model/ContentLayout.h"
#include "model/NotificationNames.h"
#include "model/VXTrack.h"
#include "platform/NotificationCenter.h"
#include "platform/UserSettings.h"
#include "platform/audio/AudioFileReader.h"
#include "ui/base/Screenshot.h"
#include "ui/base/VXAlertView.h"
#include "ui/base/VXAnimator.h"
#include "ui/info/VXHelpViewController.h"
#include "ui/library/GuideViewController.h"
#include "ui/library/StyleAudition.h"
#include "ui/library/SubGenreListView.h"
#include "ui/support/ScaledScreenshots.h"

// Registers DeviceIdiom as a metatype so it can be a QTest data column and be read back with
// QFETCH in the data-driven slots.
Q_DECLARE_METATYPE(korvane::DeviceIdiom)

using namespace korvane;
using korvane::test::click;
using korvane::test::LibraryRig;

namespace {

// The alert messages are compared verbatim with the alert view's message, so any change of wording
// in the browser fails every row that expects them.
const QString kCadenzaAlert = QStringLiteral(
    "Korvane is unable to apply style in this instance as one of the styles contains cadenzas");
const QString kTimeSignatureAlert = QStringLiteral(
    "Korvane is unable to apply style in this instance as time signatures do not match");
const QString kDemoAlert = QStringLiteral("We can't find a demo, why not create one yourself?");

// Streams the whole file into a string. If the file cannot be opened, nothing is inserted and the
// result is empty, so the later find checks fail instead of throwing.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sends a press and release of one key with no modifiers, which is all the keyboard checks below
// need.
void key(QWidget* widget, Qt::Key k) { QTest::keyClick(widget, k); }

}  // namespace

class BrowserTest : public QObject {
    Q_OBJECT
  private slots:
    // Runs once before every slot; with a zero scale, animated presentations finish within the
    // rig's idle loop instead of needing waits.
    void initTestCase() { VXAnimator::setDurationScale(0.0); }

    // Style 4 opens the browser on its own sub-genre: the list row index 1 matches "Pop Ballad",
    // the second name in the sub-genre rows, while titles lists the genre headings.
    void theGenreButtonOpensTheBrowserOnTheCurrentSubGenre() {
        LibraryRig rig(4);  // Pop Ballad, 12/8
        click(rig.editor->button("genre"));
        rig.loop.runUntilIdle();
        auto* browser = qobject_cast<VXGenreSelectorViewController*>(rig.top());
        QVERIFY(browser);
        QCOMPARE(browser->genreLabelText(), QStringLiteral("Pop & Rock"));
        QCOMPARE(browser->subGenreLabelText(), QStringLiteral("Pop Ballad"));
        QCOMPARE(browser->genresTableView()->titles(),
                 QStringList({"Pop & Rock", "Soul & Funk", "Swing & Jazz", "World & Odd Time"}));
        QCOMPARE(browser->genresTableView()->names().mid(0, 4),
                 QStringList({"Rock", "Pop Ballad", "Country", "Funk"}));
        QCOMPARE(browser->selectedIndex(), 1);
        // Two panels for this sub-genre; only the last hides its divider, which the next two
        // checks pin down.
        QCOMPARE(browser->styleCells().size(), std::size_t{2});
        // The divider shows under every panel but the last.
        QVERIFY(!browser->styleCells()[0]->isDividerHidden());
        QVERIFY(browser->styleCells()[1]->isDividerHidden());
        // Tapping a row changes only the panels.
        click(browser->genresTableView(),
              browser->genresTableView()->rowRect(2).center().toPoint());
        QCOMPARE(browser->selectedIndex(), 2);
        QCOMPARE(browser->subGenreLabelText(), QStringLiteral("Country"));
        QCOMPARE(browser->styleCells()[0]->style()->number(), std::uint64_t{5});
        QCOMPARE(rig.core->service().currentStyle()->number(), std::uint64_t{4});
        QVERIFY(fileText(rig.scratch / "analytics.jsonl").find("Genre screen loaded") !=
                std::string::npos);
        // Back pops the browser, leaving the editor on top again.
        click(browser->button("back"));
        rig.loop.runUntilIdle();
        QCOMPARE(rig.top(), static_cast<VXViewController*>(rig.editor));
    }

    // Runs the reachability check once per idiom, since tablet and phone lay out the list
    // differently.
    void everySubGenreCanBeReachedByClicksAndKeys_data() {
        QTest::addColumn<DeviceIdiom>("idiom");
        QTest::newRow("tablet") << DeviceIdiom::Tablet;
        QTest::newRow("phone") << DeviceIdiom::Phone;
    }
    void everySubGenreCanBeReachedByClicksAndKeys() {
        QFETCH(DeviceIdiom, idiom);
        LibraryRig rig(1, idiom);
        auto* browser = rig.openBrowser();
        SubGenreListView* list = browser->genresTableView();
        QStringList genres;
        std::vector<const VXGenre*> subs;
        // Flattens the genres in list order, so subs[i] is the sub-genre expected at row i, with
        // headings not counted as rows.
        for (const auto& genre : rig.core->service().genres()) {
            genres << QString::fromStdString(genre->name());
            for (const auto& sub : genre->subGenres()) subs.push_back(sub.get());
        }
        QCOMPARE(list->titles(), genres);
        // True only when every view of the selection agrees: both pointers, both labels, the panel
        // count and the first panel's style. front() assumes each sub-genre has at least one
        // style.
        const auto shows = [&](const VXGenre* sub) {
            return browser->selectedSubGenre() == sub &&
                   browser->selectedGenre() == sub->parentGenre() &&
                   browser->genreLabelText() ==
                       QString::fromStdString(sub->parentGenre()->name()) &&
                   browser->subGenreLabelText() == QString::fromStdString(sub->name()) &&
                   browser->styleCells().size() == sub->styles().size() &&
                   browser->styleCells().front()->style() == sub->styles().front().get();
        };
        // A genre's heading is no row: a click on it changes nothing.
        QVERIFY(shows(subs.front()));
        // The second genre's heading is checked to be fully visible first, so the click really
        // lands on it and the unchanged selection is meaningful.
        const QRectF heading = list->headingRect(1);
        QVERIFY(heading.top() >= 0 && heading.bottom() <= list->height());
        click(list, heading.center().toPoint());
        QVERIFY(shows(subs.front()));
        // By mouse: each row brought into view with the wheel, then clicked.
        for (std::size_t i = 0; i < subs.size(); ++i) {
            const int row = static_cast<int>(i);
            // At most 40 notches per row. A positive 120 (one standard wheel step) scrolls toward
            // rows above the view, a negative one toward rows below. A row still not in view after
            // 40 turns is caught by the QVERIFY2 below, which names it.
            for (int turn = 0; turn < 40; ++turn) {
                const QRectF r = list->rowRect(row);
                if (r.top() >= 0 && r.bottom() <= list->height()) break;
                const int notch = r.top() < 0 ? 120 : -120;
                QWheelEvent wheel(QPointF(list->rect().center()),
                                  list->mapToGlobal(QPointF(list->rect().center())), QPoint(),
                                  QPoint(0, notch), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                                  false);
                QCoreApplication::sendEvent(list, &wheel);
            }
            const QRectF r = list->rowRect(row);
            QVERIFY2(r.top() >= 0 && r.bottom() <= list->height(), subs[i]->name().c_str());
            click(list, r.center().toPoint());
            QVERIFY2(shows(subs[i]), subs[i]->name().c_str());
        }
        // By keys: Up walks back through every genre to the first row, Down to the last.
        for (std::size_t i = subs.size() - 1; i-- > 0;) {
            key(browser->view(), Qt::Key_Up);
            QVERIFY2(shows(subs[i]), subs[i]->name().c_str());
        }
        // One more Up on the first row must leave it selected, so the selection neither wraps nor
        // moves past the top.
        key(browser->view(), Qt::Key_Up);
        QVERIFY(shows(subs.front()));
        for (std::size_t i = 1; i < subs.size(); ++i) {
            key(browser->view(), Qt::Key_Down);
            QVERIFY2(shows(subs[i]), subs[i]->name().c_str());
            // Each Down must also scroll its row fully into the list's visible rect.
            QVERIFY(QRectF(list->rect()).contains(list->rowRect(static_cast<int>(i))));
        }
        // A style of another genre applies from there.
        const VXStyle* current = rig.core->service().currentStyle();
        const VXGenre* other = nullptr;
        for (const VXGenre* sub : subs) {
            if (sub->parentGenre() != current->genre().parentGenre() && !sub->isCadenza() &&
                VXGenreSelectorViewController::timeSignaturesCompatible(
                    current->timeSignature(), sub->styles().front()->timeSignature()))
                other = sub;
        }
        QVERIFY(other);
        browser->selectSubGenre(other);
        // Right moves focus into the panels, onto the first one, and Return applies that panel's
        // style, which is other's first style.
        key(browser->view(), Qt::Key_Right);
        key(browser->view(), Qt::Key_Return);
        rig.loop.runUntilIdle();
        QCOMPARE(rig.core->service().currentStyle(), other->styles().front().get());
        QCOMPARE(rig.top(), static_cast<VXViewController*>(rig.editor));
    }

    // Each row gives the starting style number, the style whose panel is applied, and the expected
    // alert; an empty alert means the apply must succeed.
    void applyFollowsTheCadenzaAndTimeSignatureRules_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("applied");
        QTest::addColumn<QString>("alert");
        QTest::newRow("4/4 onto 12/8") << 1 << 4 << QString();
        QTest::newRow("12/8 onto 4/4") << 4 << 3 << QString();
        QTest::newRow("4/4 to 4/4 of another sub-genre") << 1 << 6 << QString();
        QTest::newRow("4/4 to 4/4 of another genre") << 1 << 7 << QString();
        QTest::newRow("4/4 onto an odd time of another genre") << 1 << 16 << kTimeSignatureAlert;
        QTest::newRow("3/4 onto 4/4") << 1 << 5 << kTimeSignatureAlert;
        QTest::newRow("4/4 onto 3/4") << 5 << 6 << kTimeSignatureAlert;
        QTest::newRow("into a cadenza genre") << 11 << 13 << kCadenzaAlert;
        QTest::newRow("out of a cadenza genre") << 13 << 11 << kCadenzaAlert;
        QTest::newRow("within the cadenza genre") << 13 << 13 << kCadenzaAlert;
    }
    void applyFollowsTheCadenzaAndTimeSignatureRules() {
        QFETCH(int, current);
        QFETCH(int, applied);
        QFETCH(QString, alert);
        LibraryRig rig(static_cast<std::uint64_t>(current));
        const auto track = rig.core->engine().currentTrack();
        // Kept so the failing rows can prove that the refused apply left the same track with the
        // same number of blocks.
        const auto blocks = track->trackItems().size();
        auto* browser = rig.openBrowser();
        VXStyleViewCell* panel = LibraryRig::panelOf(*browser, rig.style(applied));
        QVERIFY(panel);
        click(panel->applyButton());
        rig.loop.runUntilIdle();
        // On success the style and its genre become current and the browser is dismissed back to
        // the editor.
        if (alert.isEmpty()) {
            QCOMPARE(rig.core->service().currentStyle(), rig.style(applied));
            QCOMPARE(rig.core->service().currentGenre(), &rig.style(applied)->genre());
            QCOMPARE(rig.top(), static_cast<VXViewController*>(rig.editor));
            return;
        }
        // On refusal the alert has no title and a single button; dismissing it leaves the browser
        // on top and the style, track and blocks unchanged.
        VXAlertView* shown = browser->visibleAlert();
        QVERIFY(shown);
        QCOMPARE(shown->title(), QString());
        QCOMPARE(shown->message(), alert);
        QCOMPARE(shown->buttonCount(), 1);
        click(shown->button(0));
        QVERIFY(!browser->visibleAlert());
        QCOMPARE(rig.top(), static_cast<VXViewController*>(browser));
        QCOMPARE(rig.core->service().currentStyle(), rig.style(current));
        QCOMPARE(rig.core->engine().currentTrack(), track);
        QCOMPARE(track->trackItems().size(), blocks);
    }

    // The answer is the alert button index: 0 declines, 1 accepts.
    void createNewAsksFirst_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("No keeps the track") << 0;
        QTest::newRow("Yes makes a new one") << 1;
    }
    void createNewAsksFirst() {
        QFETCH(int, answer);
        LibraryRig rig(1);  // 4/4
        const auto track = rig.core->engine().currentTrack();
        // Muting the cymbal first lets the slot tell the kept track (still muted) from a fresh one
        // (unmuted).
        rig.core->engine().setIsCymbalMute(true);
        auto* browser = rig.openBrowser();
        // Neither rule applies to a new track: a 3/4 style of another sub-genre.
        VXStyleViewCell* panel = LibraryRig::panelOf(*browser, rig.style(5));
        QVERIFY(panel);
        click(panel->createButton());
        VXAlertView* alert = browser->visibleAlert();
        QVERIFY(alert);
        QCOMPARE(alert->title(), QStringLiteral("New Track"));
        QCOMPARE(alert->message(),
                 QStringLiteral(
                     "Do you want to create a new track? You will lose any unsaved changes!"));
        // The panel's style is selected before the question is answered, whichever answer follows.
        QCOMPARE(browser->selectedStyle(), rig.style(5));
        click(alert->button(answer));
        rig.loop.runUntilIdle();
        // Declining keeps the track, the style, the mute and the browser on top.
        if (answer == 0) {
            QCOMPARE(rig.core->engine().currentTrack(), track);
            QCOMPARE(rig.core->service().currentStyle(), rig.style(1));
            QVERIFY(rig.core->engine().isCymbalMute());
            QCOMPARE(rig.top(), static_cast<VXViewController*>(browser));
            return;
        }
        QVERIFY(rig.core->engine().currentTrack() != track);
        QCOMPARE(rig.core->service().currentStyle(), rig.style(5));
        QVERIFY(!rig.core->engine().isCymbalMute());
        QCOMPARE(rig.top(), static_cast<VXViewController*>(rig.editor));
    }

    void aDemoOpensWithBlockLevelMixingAndTheCymbalOn() {
        LibraryRig rig(3);
        // Block-level mixing is turned off and the cymbal muted first, so loading the demo is what
        // must turn mixing on and unmute.
        rig.core->engine().setUsesBlockLevelMixing(false);
        rig.core->engine().setIsCymbalMute(true);
        auto* browser = rig.openBrowser();
        VXStyleViewCell* panel = LibraryRig::panelOf(*browser, rig.style(1));
        QVERIFY(panel);
        QCOMPARE(panel->demoCount(), 2);
        // Row 1 of the two demo rows loads the track named "Groove Study" and applies style 1.
        click(panel, panel->demoRowRect(1).center().toPoint());
        rig.loop.runUntilIdle();
        const auto track = rig.core->engine().currentTrack();
        QVERIFY(track && track->trackName());
        QCOMPARE(*track->trackName(), std::string("Groove Study"));
        QCOMPARE(rig.core->service().currentStyle(), rig.style(1));
        QVERIFY(rig.core->engine().usesBlockLevelMixing());
        QVERIFY(!rig.core->engine().isCymbalMute());
        QCOMPARE(rig.top(), static_cast<VXViewController*>(rig.editor));
        const std::string log = fileText(rig.scratch / "analytics.jsonl");
        QVERIFY(log.find("Demo Loaded") != std::string::npos);
        // The log entry must carry the quoted genre name "Rock" alongside the event.
        QVERIFY(log.find("\"Rock\"") != std::string::npos);
    }

    // Builds a content folder of symlinks to every test resource except one demo document, and
    // points the rig at it. create_symlink throws on failure, which fails the slot.
    void aMissingDemoShowsItsAlert() {
        // The pack without one demo document: every other entry linked in.
        ScratchFolder copy;
        for (const auto& entry : std::filesystem::directory_iterator(KORVANE_TEST_RESOURCES_DIR)) {
            if (entry.path().filename() == "Rock-1a.kvd") continue;
            std::filesystem::create_symlink(entry.path(), copy / entry.path().filename());
        }
        LibraryRig rig(2, DeviceIdiom::Tablet, copy.path());
        const auto track = rig.core->engine().currentTrack();
        auto* browser = rig.openBrowser();
        VXStyleViewCell* panel = LibraryRig::panelOf(*browser, rig.style(1));
        QVERIFY(panel);
        // Demo row 0 needs the left-out document, so it shows the demo alert and keeps the current
        // track.
        click(panel, panel->demoRowRect(0).center().toPoint());
        VXAlertView* alert = browser->visibleAlert();
        QVERIFY(alert);
        QCOMPARE(alert->message(), kDemoAlert);
        QCOMPARE(rig.core->engine().currentTrack(), track);
        saveScreenshot(*rig.stage, QStringLiteral("browser-tablet-alert"));
        // dismiss(0) closes the alert as if its first button were pressed, returning to the
        // browser.
        alert->dismiss(0);
        QCOMPARE(rig.top(), static_cast<VXViewController*>(browser));
    }

    void auditionPlaysGrooveAApartFromTheTrack() {
        LibraryRig rig(1);
        const auto track = rig.core->engine().currentTrack();
        auto* browser = rig.openBrowser();
        VXStyleViewCell* first = LibraryRig::panelOf(*browser, rig.style(1));
        QVERIFY(first);
        // Auditioning plays a looping player tagged StyleAudition::kTag, marks the panel and
        // selects its button, but leaves the engine's track in place and not playing.
        click(first->auditionButton());
        QCOMPARE(browser->audition().playing(), rig.style(1));
        QVERIFY(rig.audio->tagIsPlaying(StyleAudition::kTag));
        QVERIFY(first->isAuditioning());
        QVERIFY(first->auditionButton()->isSelected());
        // One block of groove A at 120 BPM: 8 beats of 22 050 frames, every channel mixed in.
        const auto players = rig.audio->playersWithTag(StyleAudition::kTag);
        QCOMPARE(players.size(), std::size_t{1});
        // 8 × 22050 = 176400 frames in the single tagged player.
        QCOMPARE(players.front()->frameLength(), std::int64_t{8 * 22050});
        QVERIFY(players.front()->isLooping());
        QCOMPARE(rig.core->engine().currentTrack(), track);
        QVERIFY(!rig.core->engine().isPlaying());
        saveScreenshot(*rig.stage, QStringLiteral("browser-tablet-audition"));

        // Another style stops the first.
        VXStyleViewCell* second = LibraryRig::panelOf(*browser, rig.style(2));
        click(second->auditionButton());
        QCOMPARE(browser->audition().playing(), rig.style(2));
        QCOMPARE(rig.audio->playersWithTag(StyleAudition::kTag).size(), std::size_t{1});
        QVERIFY(!LibraryRig::panelOf(*browser, rig.style(1))->isAuditioning());
        // Again on the same one stops it; closing the browser stops any.
        click(second->auditionButton());
        QVERIFY(!rig.audio->tagIsPlaying(StyleAudition::kTag));
        click(LibraryRig::panelOf(*browser, rig.style(1))->auditionButton());
        QVERIFY(rig.audio->tagIsPlaying(StyleAudition::kTag));
        // Escape closes the browser, and closing must stop the audition started just before.
        QTest::keyClick(browser->view(), Qt::Key_Escape);
        rig.loop.runUntilIdle();
        QVERIFY(!rig.audio->tagIsPlaying(StyleAudition::kTag));
        QCOMPARE(rig.top(), static_cast<VXViewController*>(rig.editor));
    }

    void theAuditionIsTheTrimmedSumOfTheStems() {
        // loopFile either builds the mix in the given folder or returns one already there, and
        // fills error on failure for QVERIFY2 to print.
        LibraryRig rig(7);  // Funk: five channels
        const VXStyle* style = rig.style(7);
        std::string error;
        const auto file = StyleAudition::loopFile(*style, rig.scratch / "auditions", &error);
        QVERIFY2(file, error.c_str());
        const auto mix = AudioFileReader::readAll(*file);
        QVERIFY(mix);
        // 8 × 26460 = 211680 frames expected in the mix.
        QCOMPARE(mix->frameLength(), std::int64_t{8 * 26460});
        // The first channel's groove A is in it: the mix is not silent where the stem is not.
        const auto stem = AudioFileReader::readAll(
            *ContentLayout::stemPath(style->genre(), 0, ContentLayout::stemIndex(*style, 1)));
        QVERIFY(stem);
        double mixEnergy = 0, stemEnergy = 0;
        // Sums squared samples of the first audio channel over the mix length for both files, so
        // the stem must be at least that long. With a stem energy of 10 the mix needs more than 5.
        for (std::int64_t i = 0; i < mix->frameLength(); ++i) {
            mixEnergy += mix->channel(0)[i] * mix->channel(0)[i];
            stemEnergy += stem->channel(0)[i] * stem->channel(0)[i];
        }
        QVERIFY(stemEnergy > 0);
        QVERIFY(mixEnergy > stemEnergy * 0.5);
        // Made once: a second call reuses the file.
        const auto made = std::filesystem::last_write_time(*file);
        QCOMPARE(*StyleAudition::loopFile(*style, rig.scratch / "auditions"), *file);
        QCOMPARE(std::filesystem::last_write_time(*file), made);
    }

    void keysBrowseApplyAndGoBack() {
        LibraryRig rig(3);  // Pop Ballad 4/4
        auto* browser = rig.openBrowser();
        QWidget* view = browser->view();
        QCOMPARE(browser->selectedIndex(), 1);
        // Down and Up move the list selection: 1 → 2, then two Ups → 0.
        key(view, Qt::Key_Down);
        QCOMPARE(browser->selectedIndex(), 2);
        key(view, Qt::Key_Up);
        key(view, Qt::Key_Up);
        QCOMPARE(browser->selectedIndex(), 0);  // Rock
        // Right focuses panel 0 and Down panel 1; Space auditions the focused panel (style 2 in
        // Rock); Left returns focus to the list, reported as -1.
        key(view, Qt::Key_Right);
        QCOMPARE(browser->focusedPanel(), 0);
        key(view, Qt::Key_Down);
        QCOMPARE(browser->focusedPanel(), 1);
        key(view, Qt::Key_Space);
        QCOMPARE(browser->audition().playing(), rig.style(2));
        key(view, Qt::Key_Left);
        QCOMPARE(browser->focusedPanel(), -1);
        // Right and Down refocus panel 1, and Return applies it, which also dismisses the browser
        // and stops the audition.
        key(view, Qt::Key_Right);
        key(view, Qt::Key_Down);
        key(view, Qt::Key_Return);
        rig.loop.runUntilIdle();
        QCOMPARE(rig.core->service().currentStyle(), rig.style(2));
        QCOMPARE(rig.top(), static_cast<VXViewController*>(rig.editor));
        QVERIFY(!rig.audio->tagIsPlaying(StyleAudition::kTag));
    }

    void theGenreChangeUpdatesTheTitles() {
        LibraryRig rig(1);
        auto* browser = rig.openBrowser();
        // Setting the style through the service while the browser is open must refresh both labels
        // through the browser's own update.
        rig.core->service().setCurrentStyle(rig.style(11));
        rig.loop.runUntilIdle();
        QCOMPARE(browser->genreLabelText(), QStringLiteral("Swing & Jazz"));
        QCOMPARE(browser->subGenreLabelText(), QStringLiteral("Jazz"));
        QCOMPARE(browser->selectedIndex(), 0);  // the list stays where the user left it
    }

    void theGuideOpensAndClosesBackToTheBrowser() {
        LibraryRig rig(1);
        auto* browser = rig.openBrowser();
        // Selects row 1 before opening the guide, so the last check can tell that closing the
        // guide keeps this row rather than reselecting the current genre's.
        browser->selectRow(1);
        click(browser->button("pdf"));
        rig.loop.runUntilIdle();
        QVERIFY(browser->isDisplayingDocument());
        GuideViewController* guide = browser->guide();
        QVERIFY(guide);
        QCOMPARE(rig.top(), static_cast<VXViewController*>(guide));
        QVERIFY(guide->isLoaded());
        QCOMPARE(guide->document()->pageCount(), 4);
        // A fixed wait lets the viewer finish rendering before the screenshot.
        QTest::qWait(500);  // the viewer renders its pages on a worker thread
        saveScreenshot(*rig.stage, QStringLiteral("guide-tablet"));
        const double fit = guide->zoomFactor();
        // One zoom step must exceed 1.2 times the fit factor; zoomToFit restores it before Escape
        // closes the guide.
        guide->zoomIn();
        QVERIFY(guide->zoomFactor() > fit * 1.2);
        guide->zoomToFit();
        QTest::keyClick(guide->pdfView(), Qt::Key_Escape);
        rig.loop.runUntilIdle();
        QCOMPARE(rig.top(), static_cast<VXViewController*>(browser));
        QVERIFY(!browser->isDisplayingDocument());
        // Coming back does not reselect the current genre's row.
        QCOMPARE(browser->selectedIndex(), 1);
    }

    // Covers the help button and F1, each with and without a help address set in the user
    // settings.
    void helpOpensTheBrowserPageOrItsAddress_data() {
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<QString>("address");
        QTest::newRow("button") << false << QString();
        QTest::newRow("F1") << true << QString();
        QTest::newRow("button, address set") << false << QStringLiteral("https://example.org/s");
        QTest::newRow("F1, address set") << true << QStringLiteral("https://example.org/s");
    }
    void helpOpensTheBrowserPageOrItsAddress() {
        QFETCH(bool, byKey);
        QFETCH(QString, address);
        LibraryRig rig(1);
        // A non-empty address is stored under the setting key the browser reads; otherwise the
        // in-app page is expected.
        if (!address.isEmpty())
            rig.core->settings().setText("Korvane_BrowserHelpAddress", address.toStdString());
        auto* browser = rig.openBrowser();
        if (byKey) {
            key(browser->view(), Qt::Key_F1);
        } else {
            click(browser->button("help"));
        }
        rig.loop.runUntilIdle();
        VXHelpViewController* help = nullptr;
        // Finds a help controller that is loaded and visible among the browser view's children; if
        // several match, the last one wins.
        for (auto* shown : browser->view()->findChildren<VXHelpViewController*>()) {
            if (shown->isViewLoaded() && shown->view()->isVisible()) help = shown;
        }
        if (address.isEmpty()) {
            QVERIFY(help);
            QCOMPARE(help->source(), QUrl(QStringLiteral("qrc:/guide/browser.html")));
            QVERIFY(rig.opened.empty());
            // The browser takes no keys under its help.
            key(browser->view(), Qt::Key_Down);
            QCOMPARE(browser->selectedIndex(), 0);
            click(help->button(QStringLiteral("close")));
            rig.loop.runUntilIdle();
            key(browser->view(), Qt::Key_Down);
            QCOMPARE(browser->selectedIndex(), 1);
        } else {
            // With an address set no help view appears and the address is handed to rig.opened
            // exactly once.
            QVERIFY(!help);
            QCOMPARE(rig.opened, std::vector<QUrl>{QUrl(address)});
        }
        // Either way the help event is logged.
        QVERIFY(fileText(rig.scratch / "analytics.jsonl").find("Genre selector help loaded") !=
                std::string::npos);
    }

    void panelsScrollByDragAndFlick() {
        // Style 16 on a phone has three panels, more than fit, so the panel view has a positive
        // maximum offset to scroll.
        LibraryRig rig(16, DeviceIdiom::Phone);  // Odd Time: three panels
        auto* browser = rig.openBrowser();
        StylePanelScrollView* scroll = browser->genreDetailTableView();
        QVERIFY(scroll->maximumOffset() > 0);
        QWidget* panel = browser->styleCells()[0];
        QWindow* window = panel->window()->windowHandle();
        const QPoint start = panel->mapTo(panel->window(), panel->rect().center());
        // Window-level events drag 120 pixels upward in 10-pixel steps; an offset above 60 means
        // the content followed at least half the drag.
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        for (int dy = 10; dy <= 120; dy += 10) QTest::mouseMove(window, start - QPoint(0, dy));
        QTest::mouseRelease(window, Qt::LeftButton, {}, start - QPoint(0, 120));
        QVERIFY(scroll->contentOffset() > 60);
        // A drag is no tap: nothing was opened or played.
        QCOMPARE(rig.top(), static_cast<VXViewController*>(browser));
        QVERIFY(!browser->audition().playing());
    }

    void aNoticeCoversNoControl_data() {
        QTest::addColumn<DeviceIdiom>("idiom");
        QTest::newRow("tablet") << DeviceIdiom::Tablet;
        QTest::newRow("phone") << DeviceIdiom::Phone;
    }
    void aNoticeCoversNoControl() {
        QFETCH(DeviceIdiom, idiom);
        LibraryRig rig(16, idiom);
        auto* browser = rig.openBrowser();
        QWidget* root = browser->view();
        // The notice is shown while the browser is open on style 16 and must attach to the
        // browser's root view.
        VXNotificationView::showMessage(QStringLiteral("Groove A of style 16 cannot be played"));
        rig.loop.runUntilIdle();
        VXNotificationView* bar = VXNotificationView::instance();
        QCOMPARE(bar->parentWidget(), root);
        // Maps a widget's frame into the root's coordinates, so the notice and controls from
        // different parents compare in one space.
        const auto frameOn = [root](const QWidget* w) {
            return QRectF(w->mapTo(root, QPointF()), QSizeF(w->size()));
        };
        const QRectF notice = frameOn(bar);
        // The notice must lie inside the root and overlap neither the list, the panels nor the
        // back, help and pdf buttons.
        QVERIFY(QRectF(root->rect()).contains(notice));
        QVERIFY(!notice.intersects(frameOn(browser->genresTableView())));
        QVERIFY(!notice.intersects(frameOn(browser->genreDetailTableView())));
        for (const char* name : {"back", "help", "pdf"})
            QVERIFY2(!notice.intersects(frameOn(browser->button(name))), name);
        const QString shot = idiom == DeviceIdiom::Tablet ? QStringLiteral("browser-tablet-notice")
                                                          : QStringLiteral("browser-phone-notice");
        saveScreenshot(*rig.stage, shot);
        test::saveScaledScreenshots(*rig.stage, shot);
    }

    void screenshotsAtTabletAndPhoneSize() {
        {
            LibraryRig rig(7);
            auto* browser = rig.openBrowser();
            saveScreenshot(*rig.stage, QStringLiteral("browser-tablet"));
            test::saveScaledScreenshots(*rig.stage, QStringLiteral("browser-tablet"));
            // The keys' place: the second panel, scrolled into view.
            key(browser->view(), Qt::Key_Right);
            key(browser->view(), Qt::Key_Down);
            QTest::qWait(400);  // the eased scroll
            saveScreenshot(*rig.stage, QStringLiteral("browser-tablet-keys"));
        }
        LibraryRig rig(16, DeviceIdiom::Phone);
        auto* browser = rig.openBrowser();
        saveScreenshot(*rig.stage, QStringLiteral("browser-phone"));
        test::saveScaledScreenshots(*rig.stage, QStringLiteral("browser-phone"));
        // The phone screenshots end on the guide opened from the pdf button, after the wait for
        // its rendering.
        click(browser->button("pdf"));
        rig.loop.runUntilIdle();
        QTest::qWait(500);
        saveScreenshot(*rig.stage, QStringLiteral("guide-phone"));
    }
};

// QTEST_MAIN supplies main, which runs the private slots in declaration order. The moc include is
// needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(BrowserTest)
#include "BrowserTest.moc"
