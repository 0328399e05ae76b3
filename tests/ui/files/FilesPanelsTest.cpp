/*
 * Drives the files panels (save, open, share and recording) end to end on a FilesRig stage: it
 * clicks and types through QTest, then checks what ends up on disk, in the notice bar, in alerts
 * and in the mail arguments the rig captures. Each slot builds its own FilesRig, creates a panel
 * from the rig's context with a Reports delegate, and shows it with panelpresentation::show. It
 * then steps the rig's loop (advance, runUntilIdle, pumpUntil) so deferred work such as
 * dismissals, renders and conversions has run before it asserts. Helpers in the anonymous
 * namespace write WAV fixtures, stand in for the engine's recorder, and find alerts and notices.
 * initTestCase sets animation durations to zero, so panels and alerts are in place as soon as they
 * are shown.
 */
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsProxyWidget>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "FilesRig.h"
#include "engine/KVAudioEngineRecording.h"
#include "model/NotificationNames.h"
#include "model/VXTrack.h"
#include "platform/NotificationCenter.h"
#include "platform/audio/AudioBuffer.h"
#include "platform/audio/WavFileWriter.h"
#include "shell/StageWindow.h"
#include "support/SmallDisk.h"
#include "ui/base/Screenshot.h"
#include "ui/base/VXAlertView.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXNotificationView.h"
#include "ui/base/VXProgressHud.h"
#include "ui/editor/VXTrackEditorViewController.h"
#include "ui/files/FolderChooser.h"
#include "ui/files/MailComposer.h"
#include "ui/files/MailHandOff.h"
#include "ui/files/PanelPresentation.h"
#include "ui/files/VXOpenTrackViewController.h"
#include "ui/files/VXPanelTextField.h"
#include "ui/files/VXRecordingViewController.h"
#include "ui/files/VXSaveTrackViewController.h"
#include "ui/files/VXShareSheetView.h"
#include "ui/files/VXShareTrackViewController.h"
#include "ui/files/VXTrackDetailTableCell.h"
#include "ui/files/VXTrackListView.h"
#include "ui/timeline/VXMarkerView.h"
#include "ui/timeline/VXTrackContentViewController.h"

using namespace korvane;
using korvane::test::FilesRig;
namespace fs = std::filesystem;

namespace {

// Clicks the centre of `widget` by sending the press to its top-level window's QWindow at the
// mapped point. The window's own hit testing then decides which widget receives it, as it would
// for a real click, instead of the event going straight to `widget`.
void click(QWidget* widget) {
    QWidget* window = widget->window();
    const QPoint at = widget->mapTo(window, widget->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
}

// Counts the panels' reports.
struct Reports : VXSaveTrackViewControllerDelegate,
                 VXOpenTrackViewControllerDelegate,
                 VXShareTrackViewControllerDelegate,
                 VXRecordingViewControllerDelegate {
    // One counter per delegate callback. Tests compare them to 0 or 1 to prove that a panel did or
    // did not report a dismissal, a cancel or an open, and that it reported only once.
    int saveDismissed = 0;
    int openCancelled = 0;
    int opened = 0;
    int shareDismissed = 0;
    int recordingDismissed = 0;
    void saveTrackViewControllerWasDismissed(VXSaveTrackViewController*) override {
        ++saveDismissed;
    }
    void openTrackViewControllerDidCancel(VXOpenTrackViewController*) override { ++openCancelled; }
    void openTrackViewControllerDidOpenTrack(VXOpenTrackViewController*) override { ++opened; }
    void shareTrackViewControllerWasDismissed(VXShareTrackViewController*) override {
        ++shareDismissed;
    }
    // Counts every dismissal whatever the bool says, so a close after saving and a close without
    // saving both register.
    void recordionViewControllerWasDismissed(VXRecordingViewController*, bool) override {
        ++recordingDismissed;
    }
};

// Reduces full paths to bare file names and keeps their order, so expected lists can be written
// without the rig's scratch folders.
QStringList names(const QStringList& paths) {
    QStringList out;
    for (const QString& path : paths) out << QFileInfo(path).fileName();
    return out;
}

// A short stereo WAV: one second of a quiet tone.
fs::path writeWav(const fs::path& path, int frames = 44100) {
    // Creates any missing parent folders first, so callers can write straight into the documents
    // or temp folders of a fresh rig.
    fs::create_directories(path.parent_path());
    auto writer = WavFileWriter::create(path);
    // Two channels of `frames` samples each. The recording test's ffprobe check expects
    // duration_ts 44100 and 2 channels from the default call.
    AudioBuffer buffer(2, frames);
    for (int c = 0; c < 2; ++c) {
        float* samples = buffer.channel(c);
        // A sine stepping 0.05 radians per frame at amplitude 0.2, identical on both channels.
        // Frame 0 gives 0, so the file starts at silence and never clips.
        for (int i = 0; i < frames; ++i) samples[i] = 0.2f * std::sin(i * 0.05f);
    }
    buffer.setFrameLength(frames);
    writer->write(buffer);
    // Closed before returning, so the file is complete by the time a panel, ffprobe or a size
    // comparison reads it.
    writer->close();
    return path;
}

// Stands in for the engine's recorder: its finished file is a WAV the test made.
struct FinishedRecording : KVAudioEngineRecording {
    // Set by the test before the engine is given this recorder, and returned unchanged by both
    // path queries.
    fs::path file;
    // Never recording, and every path query returns `file` whatever the track or flag, so code
    // that reacts to a finished recording finds the test's WAV.
    bool isRecording() const override { return false; }
    void setIsRecording(bool) override {}
    fs::path recordedFilePath(bool) const override { return file; }
    fs::path recordedFilePathForTrack(const VXTrack&) const override { return file; }
};

// Names the image files-<name>-<device>. For example, ("save", Phone) gives files-save-phone. Any
// idiom other than Tablet is named phone.
QString screenshot(QWidget& stage, const char* name, DeviceIdiom idiom) {
    return saveScreenshot(stage, QStringLiteral("files-%1-%2")
                                     .arg(QString::fromLatin1(name),
                                          idiom == DeviceIdiom::Tablet ? QStringLiteral("tablet")
                                                                       : QStringLiteral("phone")));
}

// True when some pixel of `area` is close to white: the fields' text, never their background,
// placeholder or focus ring.
bool showsWhiteText(const QImage& image, QRect area) {
    // Clips to the image first, so a field rect that reaches past the grab is scanned only where
    // pixels exist.
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts as white when even its darkest channel is above 215. For example,
            // (230, 228, 240) passes and (200, 210, 220) fails. One such pixel is enough.
            if (std::min({c.red(), c.green(), c.blue()}) > 215) return true;
        }
    }
    return false;
}

// True when the notice bar shows `text` or has it waiting.
bool noticeShown(const QString& text) {
    // Checks the message on show and every queued one, because a notice posted while another is up
    // waits in the queue rather than replacing it.
    const auto& bar = *VXNotificationView::instance();
    return (bar.current() && *bar.current() == text) ||
           std::find(bar.queue().begin(), bar.queue().end(), text) != bar.queue().end();
}

// The alert over `host` saying `message`, once it shows.
VXAlertView* alertSaying(FilesRig& rig, const QWidget* host, const QString& message) {
    VXAlertView* found = nullptr;
    // Pumps the rig until some child alert of `host` carries `message` and is also the one
    // visibleOn reports. If several match, the last one found wins. If the pump ends first, the
    // result is nullptr.
    rig.pumpUntil([&] {
        for (VXAlertView* alert : host->findChildren<VXAlertView*>()) {
            if (alert->message() == message && alert == VXAlertView::visibleOn(host)) found = alert;
        }
        return found != nullptr;
    });
    return found;
}

// Saves the track, opens the share panel on it and answers the mixer question: the audio
// renders and, after the usual pause, converts or goes to the share sheet.
void shareSavedTrackAudio(FilesRig& rig, VXShareTrackViewController* panel, bool byEmail) {
    // The caller must already have saved a track: row 0 of the saved list is picked blindly.
    panelpresentation::show(panel, rig.stage.get());
    // The share panel opens on recordings, so it switches to saved tracks before picking a row.
    click(panel->fileChooser()->segment(VXFilterView::kSavedTracks));
    click(panel->trackList()->cellAt(0));
    // Audio only, so sending raises the mixer automation question that the click below answers.
    click(panel->contentChooser()->segment(VXFilterView::kAudioOnly));
    click(byEmail ? panel->emailButton() : panel->otherButton());
    click(VXAlertView::visibleOn(panel->view())->button(1));  // with mixer automation
    // A tenth of a second lets the render start. The share test checks isRendering after the same
    // step.
    rig.loop.advance(0.1);
    // The render finishes in real time, so this pumps events until the panel stops rendering.
    rig.pumpUntil([&] { return !panel->isRendering(); });
    // Then runs the work the render's end posted, which starts the conversion.
    rig.loop.runUntilIdle();
    // Two seconds covers the pause before the result goes to mail or the share sheet. The other
    // share tests use the same 2.0.
    rig.loop.advance(2.0);
}

// The stage window at `scale` times the design screen, shown.
std::unique_ptr<StageWindow> stageWindowAt(qreal scale) {
    auto window = std::make_unique<StageWindow>();
    // The window is the layout design size times `scale`, rounded by toSize. A design of W×H
    // becomes 1.3W×1.3H at scale 1.3.
    window->resize((LayoutEngine::screenSize() * scale).toSize());
    window->show();
    // Only warns if the window is never exposed. The test goes on either way, and the later grabs
    // are what show trouble.
    if (!QTest::qWaitForWindowExposed(window.get())) qWarning("window not exposed");
    return window;
}

// Two decimals, so 0.75 gives "0.75" and 1.3 gives "1.30", matching the %.2f in the data tags that
// screenshot names reuse.
QString scaleName(qreal scale) { return QString::number(scale, 'f', 2); }

}  // namespace

class FilesPanelsTest : public QObject {
    Q_OBJECT
  private slots:
    // A zero duration scale makes every animation finish at once, so a panel or alert is in place
    // right after show or click, with no waiting.
    void initTestCase() { VXAnimator::setDurationScale(0.0); }

    // ---- save ----

    void saveRefusesForbiddenCharactersAndWritesNothing() {
        // The save panel must refuse bad characters whether they are typed or pasted, and must
        // refuse to save blank entries without writing a file or dismissing.
        FilesRig rig;
        Reports reports;
        auto* panel = new VXSaveTrackViewController(rig.context(), &reports, rig.stage.get());
        panelpresentation::show(panel, rig.stage.get());
        VXPanelTextField* title = panel->titleTextField();
        title->clear();
        title->setFocus();
        // The slash is dropped as it is typed, so typing "Ja/m" leaves "Jam".
        QTest::keyClicks(title, QStringLiteral("Ja/m"));
        QCOMPARE(title->text(), QStringLiteral("Jam"));
        QGuiApplication::clipboard()->setText(QStringLiteral("x*y"));
        // A paste holding a forbidden character is refused whole: the field keeps "Jam", not
        // "Jamxy".
        title->paste();
        QCOMPARE(title->text(), QStringLiteral("Jam"));
        QGuiApplication::clipboard()->setText(QStringLiteral("<Live>"));
        panel->authorTextField()->clear();
        // Angle brackets are refused too, so pasting into the cleared author field leaves it
        // empty.
        panel->authorTextField()->paste();
        QCOMPARE(panel->authorTextField()->text(), QString());

        // Missing entries: the notice, nothing written, the panel stays.
        struct Case {
            const char* author;
            const char* title;
            const char* notice;
        };
        // Each case blanks some entries and names the one notice expected. Both blank asks for
        // both. Author "Bob" without a title asks only for the title. Title "Jam" without an
        // author asks only for the author.
        for (const Case& c : {Case{"", "", "You must enter an author and a title."},
                              Case{"Bob", "", "You must enter a title."},
                              Case{"", "Jam", "You must enter an author."}}) {
            panel->authorTextField()->setText(QString::fromUtf8(c.author));
            title->setText(QString::fromUtf8(c.title));
            click(panel->saveButton());
            const auto& bar = *VXNotificationView::instance();
            // Same test as noticeShown: the notice may be on show or queued behind the previous
            // case's.
            const bool shown = (bar.current() && *bar.current() == QString::fromUtf8(c.notice)) ||
                               std::find(bar.queue().begin(), bar.queue().end(),
                                         QString::fromUtf8(c.notice)) != bar.queue().end();
            QVERIFY2(shown, c.notice);
        }
        // None of the three tries dismissed the panel, and the documents folder is still empty.
        QCOMPARE(reports.saveDismissed, 0);
        QVERIFY(fs::is_empty(rig.documents()));
    }

    void saveOverAnExistingNameAsksFirst() {
        FilesRig rig;
        // Saves Jam by Bob, then renames the current track and marks it modified, so typing Jam
        // again collides with the existing file.
        const fs::path saved = rig.saveTrack("Jam", "Bob");
        // The file's bytes are kept to prove that a declined overwrite leaves the document
        // untouched.
        const std::string before = ScratchFolder::read(saved);
        rig.core->service().currentTrack()->setTrackName("Other");
        rig.core->service().currentTrack()->setTrackState(VXTrack::kTrackStateModified);

        Reports reports;
        auto* panel = new VXSaveTrackViewController(rig.context(), &reports, rig.stage.get());
        panelpresentation::show(panel, rig.stage.get());
        // The author field is not touched. It keeps Bob from the track, which is why the name and
        // author both collide.
        panel->titleTextField()->setText(QStringLiteral("Jam"));
        // Enter in the title field saves.
        QTest::keyClick(panel->titleTextField(), Qt::Key_Return);
        VXAlertView* alert = VXAlertView::visibleOn(panel->view());
        QVERIFY(alert);
        QCOMPARE(alert->message(), QStringLiteral("There is already a track with this name and "
                                                  "author. Do you want to override?"));
        click(alert->button(0));  // No
        QCOMPARE(reports.saveDismissed, 0);
        // Declining still applies the typed title to the track ("Jam", no longer "Other"), but
        // writes nothing.
        QCOMPARE(rig.core->service().currentTrack()->trackName().value_or(""), "Jam");
        QCOMPARE(ScratchFolder::read(saved), before);

        // The track is marked modified again before the second attempt, this time through the Save
        // button.
        rig.core->service().currentTrack()->setTrackState(VXTrack::kTrackStateModified);
        click(panel->saveButton());
        click(VXAlertView::visibleOn(panel->view())->button(1));  // Yes
        QCOMPARE(reports.saveDismissed, 0);  // on the next turn of the main loop
        rig.loop.runUntilIdle();
        // After one turn of the loop, the dismissal is reported exactly once and the track is in
        // the saved state.
        QCOMPARE(reports.saveDismissed, 1);
        QCOMPARE(rig.core->service().currentTrack()->trackState(), VXTrack::kTrackStateSaved);
        // Still one file: the confirmed save replaced Jam-Bob rather than adding a second
        // document.
        QCOMPARE(std::distance(fs::directory_iterator(rig.documents()), fs::directory_iterator()),
                 1);
    }

    void tabGoesRoundThePanelsFieldsOnly() {
        FilesRig rig;
        // A focusable sibling of the panel, which Tab must never reach.
        VXView* behind = new VXView(rig.stage.get());  // a focusable view of the screen behind
        behind->setFocusPolicy(Qt::StrongFocus);
        behind->show();
        Reports reports;
        auto* panel = new VXSaveTrackViewController(rig.context(), &reports, rig.stage.get());
        panelpresentation::show(panel, rig.stage.get());
        panel->authorTextField()->setFocus();
        QTest::keyClick(panel->authorTextField(), Qt::Key_Return);  // Return moves on, too
        QVERIFY(panel->titleTextField()->hasFocus());
        // Four Tab presses starting from the title field. After each one, focus must stay inside
        // the panel's view and never land on `behind`.
        for (int i = 0; i < 4; ++i) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            QTest::keyClick(focus, Qt::Key_Tab);
            QVERIFY(!behind->hasFocus());
            QVERIFY(panel->view()->isAncestorOf(QApplication::focusWidget()));
        }
        // Space in a field types a space; the editor's play key does not see it.
        panel->titleTextField()->setFocus();
        panel->titleTextField()->setText(QStringLiteral("Jam"));
        QTest::keyClick(panel->titleTextField(), Qt::Key_Space);
        QCOMPARE(panel->titleTextField()->text(), QStringLiteral("Jam "));
        // Escape in a field closes the panel, and the delegate hears of it once.
        QTest::keyClick(panel->titleTextField(), Qt::Key_Escape);
        QCOMPARE(reports.saveDismissed, 1);
    }

    void saveOntoAFullFolderKeepsTheOldDocument() {
        FilesRig rig;
        // SmallDisk mounts a small file system of size 64 over the documents folder. The test is
        // skipped when this run cannot mount it.
        testing::SmallDisk disk(rig.documents(), 64);
        if (!disk.mounted()) QSKIP("mounting a small tmpfs needs privileges this run lacks");
        const fs::path saved = rig.saveTrack("Jam", "Bob");
        QVERIFY(fs::exists(saved));
        const std::string before = ScratchFolder::read(saved);
        // Fill the disk, then make the track larger than what is left.
        {
            // Writes up to 64 blocks of 4096 bytes (256 KiB), stopping at the first failed write,
            // so whatever room is left on the disk is used up.
            std::ofstream filler(rig.documents() / "filler.bin", std::ios::binary);
            const std::string block(4096, 'x');
            for (int i = 0; i < 64 && filler; ++i) filler << block;
        }
        auto track = rig.core->service().currentTrack();
        // 200 more items make the serialized track larger than the old file, so the replacement
        // needs space the disk no longer has.
        for (int i = 0; i < 200; ++i)
            track->addTrackItem(VXBackingTrackService::trackItemWithKey(2, 1, 8));
        Reports reports;
        auto* panel = new VXSaveTrackViewController(rig.context(), &reports, rig.stage.get());
        panelpresentation::show(panel, rig.stage.get());
        click(panel->saveButton());
        click(VXAlertView::visibleOn(panel->view())->button(1));  // replace: Yes
        rig.loop.runUntilIdle();
        // The failed save keeps the panel up and shows an alert with the file name and the
        // system's error text.
        QCOMPARE(reports.saveDismissed, 0);
        VXAlertView* failure = VXAlertView::visibleOn(panel->view());
        QVERIFY(failure);
        QVERIFY2(failure->message().contains(QStringLiteral("Jam-Bob.kvd")),
                 qPrintable(failure->message()));
        QVERIFY2(failure->message().contains(QStringLiteral("No space left on device")),
                 qPrintable(failure->message()));
        // The old document is byte for byte unchanged, and the track stays modified because
        // nothing reached the disk.
        QCOMPARE(ScratchFolder::read(saved), before);
        QCOMPARE(rig.core->service().currentTrack()->trackState(), VXTrack::kTrackStateModified);
    }

    // ---- open ----

    void openListsNamesHoldingKvdInAnyCaseAndWithDiacritics() {
        FilesRig rig;
        // Seven names. Five of them hold "kvd" somewhere: in lower or upper case, in the middle of
        // the name, or with diacritics on its letters. take.wav and alpha.kv do not.
        for (const char* name : {"zeta-Ann.kvd", "Jam-Bob-2.kvd", "song.KVD", "notes-kvd.txt",
                                 "Mix-k\xcc\x81v\xe1\xb8\x8b.txt", "take.wav", "alpha.kv"}) {
            rig.scratch.write(fs::path("documents") / name, "{}");
        }
        Reports reports;
        auto* panel = new VXOpenTrackViewController(rig.context(), &reports, rig.stage.get());
        panelpresentation::show(panel, rig.stage.get());
        // The five are listed in order without regard to case: J, M, n, s, z.
        QCOMPARE(names(panel->data()),
                 (QStringList{"Jam-Bob-2.kvd", QString::fromUtf8("Mix-k\xcc\x81v\xe1\xb8\x8b.txt"),
                              "notes-kvd.txt", "song.KVD", "zeta-Ann.kvd"}));
        VXTrackDetailTableCell* jam = panel->trackList()->cellAt(0);
        // "Jam-Bob-2.kvd" shows title Jam and author Bob.
        QCOMPARE(jam->titleText(), QStringLiteral("Jam"));
        QCOMPARE(jam->authorText(), QStringLiteral("Bob"));
        // "song.KVD" has no dash, so the whole stem is the title and the author is blank.
        QCOMPARE(panel->trackList()->cellAt(3)->titleText(), QStringLiteral("song"));
        QCOMPARE(panel->trackList()->cellAt(3)->authorText(), QString());
        // Alpha 0 means the row's PDF button is hidden.
        QCOMPARE(panel->trackList()->cellAt(0)->pdfButton()->alpha(), 0.0);
        click(panel->closeButton());
        QCOMPARE(reports.openCancelled, 1);
    }

    void openAsksBeforeLoadingOverUnsavedChanges() {
        FilesRig rig;
        const fs::path saved = rig.saveTrack("Jam", "Bob");
        // neoTrack starts a fresh untitled track, which the no-trackName check after declining
        // depends on.
        rig.core->service().neoTrack();
        Reports reports;
        auto* panel = new VXOpenTrackViewController(rig.context(), &reports, rig.stage.get());
        panelpresentation::show(panel, rig.stage.get());
        QCOMPARE(panel->data().size(), 1);
        // Arrows and Enter: the first row is the cursor's.
        QTest::keyClick(panel->trackList(), Qt::Key_Return);
        // Return on the list acts on the current row. With nothing selected, that is row 0, the
        // only document.
        VXAlertView* alert = VXAlertView::visibleOn(panel->view());
        QVERIFY(alert);
        QCOMPARE(
            alert->message(),
            QStringLiteral("Do you want to open this track? You will lose any unsaved changes!"));
        // The row's full path is held as pathToLoad while the question is up.
        QCOMPARE(panel->pathToLoad().value_or(QString()), QString::fromStdString(saved.string()));
        click(alert->button(0));
        // Declining keeps the new untitled track and opens nothing.
        QVERIFY(!rig.core->service().currentTrack()->trackName());
        QCOMPARE(reports.opened, 0);

        // A click on the row asks the same question, and Yes loads Jam and clears pathToLoad.
        click(panel->trackList()->cellAt(0));
        click(VXAlertView::visibleOn(panel->view())->button(1));
        QCOMPARE(reports.opened, 1);
        QCOMPARE(rig.core->service().currentTrack()->trackName().value_or(""), "Jam");
        QVERIFY(!panel->pathToLoad());
    }

    void anOpenThatFailsSaysWhyAndKeepsTheTrack_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        // Four broken documents, each paired with a word the error message must contain: bytes
        // that are not text, JSON cut off inside a key, a zero-length file, and TrackItems nested
        // 40 arrays deep.
        QTest::newRow("garbage") << QByteArray("\x89PNG\r\n") << QStringLiteral("not a text");
        QTest::newRow("truncated") << QByteArray("{\"Style\": 101, \"TrackItems\": [{\"Beat")
                                   << QStringLiteral("not a track");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("empty");
        // 40 opening brackets then 40 closing ones, giving {"TrackItems": [[[ … ]]]}.
        QTest::newRow("nested") << QByteArray("{\"TrackItems\": ") + QByteArray(40, '[') +
                                       QByteArray(40, ']') + "}"
                                << QStringLiteral("nested");
    }
    void anOpenThatFailsSaysWhyAndKeepsTheTrack() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        FilesRig rig;
        // Cadenza-Me is a valid document, so the list holds one good file next to the broken one.
        const fs::path saved = rig.saveTrack("Cadenza", "Me");
        // Broken-Me.kvd is written beside it. B sorts before C, so it is row 0.
        std::ofstream(saved.parent_path() / "Broken-Me.kvd", std::ios::binary)
            << bytes.toStdString();
        const auto track = rig.core->service().currentTrack();
        track->setTrackState(VXTrack::kTrackStateModified);
        Reports reports;
        auto* panel = new VXOpenTrackViewController(rig.context(), &reports, rig.stage.get());
        panelpresentation::show(panel, rig.stage.get());
        QCOMPARE(panel->data().size(), 2);  // Broken-Me first, by name
        click(panel->trackList()->cellAt(0));
        // Button 1 accepts the lose-unsaved-changes question, and only then is the file read.
        click(VXAlertView::visibleOn(panel->view())->button(1));

        VXAlertView* alert = VXAlertView::visibleOn(panel->view());
        QVERIFY(alert);
        QCOMPARE(alert->title(), QStringLiteral("Can't Open Track"));
        // A single button: this alert only reports, it asks nothing.
        QCOMPARE(alert->buttonCount(), 1);
        QVERIFY2(alert->message().contains(QStringLiteral("Broken-Me.kvd")),
                 qPrintable(alert->message()));
        QVERIFY2(alert->message().contains(why), qPrintable(alert->message()));
        QCOMPARE(reports.opened, 0);
        // Still the same track object, still modified. The failed open replaced nothing and
        // reported no open.
        QCOMPARE(rig.core->service().currentTrack(), track);
        QCOMPARE(track->trackState(), VXTrack::kTrackStateModified);
        // Dismissing the error leaves no alert behind and still reports no open.
        click(alert->button(0));
        QVERIFY(!VXAlertView::visibleOn(panel->view()));
        QCOMPARE(reports.opened, 0);
    }

    void deleteRemovesExactlyThatFileAndTheRowsBelowMoveUp() {
        FilesRig rig;
        for (const char* name : {"A-1.kvd", "B-2.kvd", "C-3.kvd", "D-4.kvd"})
            rig.scratch.write(fs::path("documents") / name, "{}");
        Reports reports;
        auto* panel = new VXOpenTrackViewController(rig.context(), &reports, rig.stage.get());
        panelpresentation::show(panel, rig.stage.get());
        // Row 1 is B-2 in the A-to-D order.
        click(panel->trackList()->cellAt(1)->deleteButton());
        VXAlertView* alert = VXAlertView::visibleOn(panel->view());
        QVERIFY(alert);
        QCOMPARE(alert->title(), QStringLiteral("Deleting Track"));
        click(alert->button(0));  // Cancel
        QVERIFY(fs::exists(rig.documents() / "B-2.kvd"));
        click(panel->trackList()->cellAt(1)->deleteButton());
        click(VXAlertView::visibleOn(panel->view())->button(1));  // Delete
        // Only B-2.kvd is removed, and the list closes the gap.
        QVERIFY(!fs::exists(rig.documents() / "B-2.kvd"));
        QCOMPARE(names(panel->data()), (QStringList{"A-1.kvd", "C-3.kvd", "D-4.kvd"}));
        // After the removal, row 1 holds C-3 and shows the title C.
        QCOMPARE(panel->trackList()->cellAt(1)->titleText(), QStringLiteral("C"));
        // The row that moved up deletes its own file; the Delete key asks too.
        panel->trackList()->setCurrentRow(1);
        // The Delete key on the current row asks the same question. Confirming removes C-3 and
        // leaves A-1 and D-4.
        QTest::keyClick(panel->trackList(), Qt::Key_Delete);
        click(VXAlertView::visibleOn(panel->view())->button(1));
        QVERIFY(!fs::exists(rig.documents() / "C-3.kvd"));
        QVERIFY(fs::exists(rig.documents() / "A-1.kvd"));
        QVERIFY(fs::exists(rig.documents() / "D-4.kvd"));
        QCOMPARE(names(panel->data()), (QStringList{"A-1.kvd", "D-4.kvd"}));
    }

    // ---- share ----

    void shareListsOnlyExactExtensionsAndRetitlesOther() {
        FilesRig rig;
        // Only the exact lower-case extensions are shared: Jam-Bob.kvd and take-One.wav. song.KVD,
        // loud.WAV and the m4a are left out.
        for (const char* name :
             {"Jam-Bob.kvd", "song.KVD", "take-One.wav", "take-One.m4a", "loud.WAV"})
            rig.scratch.write(fs::path("documents") / name, "{}");
        Reports reports;
        auto* panel = new VXShareTrackViewController(rig.context(), &reports, rig.stage.get());
        panelpresentation::show(panel, rig.stage.get());
        QCOMPARE(names(panel->savedTracks()), QStringList{"Jam-Bob.kvd"});
        QCOMPARE(names(panel->recordings()), QStringList{"take-One.wav"});
        // The share panel starts on the recordings filter, with the button titled Other.
        QCOMPARE(panel->fileChooser()->filterType(), int(VXFilterView::kRecordings));
        QCOMPARE(panel->otherButtonTitle(), QStringLiteral("Other"));
        // Choosing a recording switches to recording options. The title stays Other, and the
        // export button is hidden.
        click(panel->trackList()->cellAt(0));
        QCOMPARE(panel->mode(), VXShareTrackViewController::Mode::kRecordingOptions);
        QCOMPARE(panel->otherButtonTitle(), QStringLiteral("Other"));
        QCOMPARE(panel->exportButton()->alpha(), 0.0);
    }

    void shareRendersTheSavedDocumentAndMailsWhatWasChosen_data() {
        QTest::addColumn<int>("content");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("renders");
        QTest::addColumn<bool>("mixing");
        QTest::addColumn<QStringList>("attached");
        // Each row gives: the content segment; the mixer answer (empty when no question is
        // expected); whether audio renders; the blockLevelMixing flag the render request must
        // carry; and the attachment names. Audio asks and renders, and a document alone does
        // neither.
        QTest::newRow("audio only, automation")
            << int(VXFilterView::kAudioOnly) << "Yes" << true << true << QStringList{"Jam-Bob.m4a"};
        QTest::newRow("both, no automation") << int(VXFilterView::kBoth) << "No" << true << false
                                             << QStringList{"Jam-Bob.kvd", "Jam-Bob.m4a"};
        QTest::newRow("document only")
            << int(VXFilterView::kKvFile) << "" << false << false << QStringList{"Jam-Bob.kvd"};
    }
    void shareRendersTheSavedDocumentAndMailsWhatWasChosen() {
        QFETCH(int, content);
        QFETCH(QString, answer);
        QFETCH(bool, renders);
        QFETCH(bool, mixing);
        QFETCH(QStringList, attached);
        FilesRig rig;
        // document is kept to compare against the path the render request reads.
        const fs::path document = rig.saveTrack("Jam", "Bob");
        // The editor moves on to another track; the saved one is what goes out.
        rig.core->service().neoTrack();
        rig.core->service().currentTrack()->setTrackName("Open");

        Reports reports;
        auto* panel = new VXShareTrackViewController(rig.context(), &reports, rig.stage.get());
        panelpresentation::show(panel, rig.stage.get());
        // A saved track gives track options, and Other is retitled Export Audio.
        click(panel->fileChooser()->segment(VXFilterView::kSavedTracks));
        click(panel->trackList()->cellAt(0));
        QCOMPARE(panel->mode(), VXShareTrackViewController::Mode::kTrackOptions);
        QCOMPARE(panel->otherButtonTitle(), QStringLiteral("Export Audio"));
        click(panel->contentChooser()->segment(content));
        click(panel->emailButton());
        // Only the audio rows raise the mixer question.
        if (!answer.isEmpty()) {
            VXAlertView* alert = VXAlertView::visibleOn(panel->view());
            QVERIFY(alert);
            QCOMPARE(alert->message(),
                     QStringLiteral("Would you like to include mixer automation?"));
            // Yes is button 1 and No is button 2.
            click(alert->button(answer == QStringLiteral("Yes") ? 1 : 2));
            rig.loop.advance(0.1);
        }
        if (renders) {
            // While rendering, the HUD is visible and reads Recording Audio….
            QVERIFY(panel->isRendering());
            QVERIFY(panel->progressHud()->isVisible());
            QCOMPARE(panel->progressHud()->status(), QStringLiteral("Recording Audio..."));
            QVERIFY(rig.pumpUntil([&] { return !panel->isRendering(); }));
            QVERIFY(panel->lastRenderRequest());
            // The render reads the saved Jam-Bob document, not the "Open" track now in the editor.
            QCOMPARE(panel->lastRenderRequest()->document, document);
            // The flag follows the answer: Yes gives true, No gives false.
            QCOMPARE(panel->lastRenderRequest()->blockLevelMixing, mixing);
            rig.loop.runUntilIdle();
            // After the render's posted work, the HUD moves on to Converting Audio….
            QCOMPARE(panel->progressHud()->status(), QStringLiteral("Converting Audio..."));
            rig.loop.advance(2.0);
        } else {
            // A document-only share never makes a render request.
            QVERIFY(!panel->lastRenderRequest());
        }
        // Done once the mail arguments are captured and no MailComposer is left on the stage.
        QVERIFY(rig.pumpUntil([&] {
            return !rig.mailArguments().isEmpty() &&
                   rig.stage->findChildren<MailComposer*>().isEmpty();
        }));
        // The attachments must exist when the mail program is handed them, and must match the
        // expected names in order.
        const QStringList args = rig.mailArguments();
        QStringList files = FilesRig::attachments(args);
        for (const QString& file : files) QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        QCOMPARE(names(files), attached);
        QVERIFY(args.contains(QStringLiteral("I created a track in Korvane - Drums Vol. 1!")));
        QCOMPARE(reports.shareDismissed, 1);
        // ffprobe reads the last attachment, which is the m4a in both rendering rows. It has 20
        // seconds to finish and must report the aac codec.
        if (renders) {
            QProcess probe;
            probe.start(QStringLiteral("ffprobe"),
                        {QStringLiteral("-v"), QStringLiteral("error"),
                         QStringLiteral("-show_entries"), QStringLiteral("stream=codec_name"),
                         QStringLiteral("-of"), QStringLiteral("csv=p=0"), files.last()});
            QVERIFY(probe.waitForFinished(20000));
            QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(),
                     QStringLiteral("aac"));
        }
    }

    void aDocumentOfAnotherStyleRendersWithItsOwnStyle() {
        FilesRig rig;
        const VXStyle* first = rig.core->service().currentStyle();
        // A style other than the current one, so the saved document's style differs from the
        // editor's.
        const VXStyle* other = rig.otherStyleThan(first);
        QVERIFY(other);
        // The document is saved under `other`, then the editor goes back to `first`. The render
        // must therefore take its style from the document, not from the service.
        rig.core->service().setCurrentStyle(other);
        rig.core->service().neoTrack();
        const fs::path document = rig.saveTrack("Other", "Style");
        rig.core->service().setCurrentStyle(first);
        rig.loop.runUntilIdle();

        Reports reports;
        auto* panel = new VXShareTrackViewController(rig.context(), &reports, rig.stage.get());
        panelpresentation::show(panel, rig.stage.get());
        click(panel->fileChooser()->segment(VXFilterView::kSavedTracks));
        click(panel->trackList()->cellAt(0));
        // The folder the rig answers with when asked where to save a copy.
        rig.chosenFolder = QString::fromStdString((rig.scratch / "exports").string());
        fs::create_directories(rig.scratch / "exports");
        click(panel->otherButton());                              // "Export Audio"
        click(VXAlertView::visibleOn(panel->view())->button(2));  // No
        rig.loop.advance(0.1);
        QVERIFY(panel->isRendering());
        // styleNumber comes from the document, and the service still has `first` afterwards.
        QCOMPARE(panel->lastRenderRequest()->styleNumber, other->number());
        QVERIFY(rig.core->service().currentStyle() == first);
        QVERIFY(rig.pumpUntil([&] { return !panel->isRendering(); }));
        rig.loop.advance(2.0);
        QCOMPARE(reports.shareDismissed, 1);
        VXShareSheetView* sheet = VXShareSheetView::visibleOn(rig.stage.get());
        QVERIFY(sheet);
        // Export Audio without mail leads to the share sheet, showing a WAV named title-author.
        QCOMPARE(QFileInfo(sheet->file()).fileName(), QStringLiteral("Other-Style.wav"));
        sheet->trigger(VXShareSheetView::kSaveCopy);
        QVERIFY(fs::exists(rig.scratch / "exports" / "Other-Style.wav"));
        // The copy in exports has the same size as the rendered file it came from.
        QCOMPARE(fs::file_size(rig.scratch / "exports" / "Other-Style.wav"),
                 fs::file_size(sheet->file().toStdString()));
    }

    void renderingCanBeCancelled() {
        FilesRig rig;
        auto track = rig.core->service().currentTrack();
        // 40 items make the render long enough that it is still running when Escape arrives.
        for (int i = 0; i < 40; ++i)
            track->addTrackItem(VXBackingTrackService::trackItemWithKey(0, 0, 8));
        rig.saveTrack("Long", "Song");
        Reports reports;
        auto* panel = new VXShareTrackViewController(rig.context(), &reports, rig.stage.get());
        panelpresentation::show(panel, rig.stage.get());
        click(panel->fileChooser()->segment(VXFilterView::kSavedTracks));
        click(panel->trackList()->cellAt(0));
        click(panel->otherButton());
        click(VXAlertView::visibleOn(panel->view())->button(1));
        rig.loop.advance(0.1);
        QVERIFY(panel->isRendering());
        QVERIFY(panel->cancelButton()->isVisible());
        // Escape on the panel stops the render at once without dismissing the panel.
        QTest::keyClick(panel->view(), Qt::Key_Escape);
        QVERIFY(!panel->isRendering());
        QCOMPARE(reports.shareDismissed, 0);
        // Three seconds, past the two that conversion gets elsewhere: no share sheet appears, and
        // no Long-Song.wav is left in temp.
        rig.loop.advance(3.0);
        QVERIFY(!VXShareSheetView::visibleOn(rig.stage.get()));
        QVERIFY(!fs::exists(rig.temp() / "Long-Song.wav"));
    }

    // ---- recording ----

    void recordingPanelSavesAWavThatFfprobeReads() {
        FilesRig rig;
        // The fresh recording in temp is one second long, at the default frame count.
        const fs::path recording = writeWav(rig.temp() / "Recording.wav");
        rig.core->service().currentTrack()->setTrackName("Take");
        rig.core->service().currentTrack()->setTrackAuthor("Me");
        writeWav(rig.documents() / "Take-Me.wav", 100);  // an older one of the same name
        Reports reports;
        auto* panel = new VXRecordingViewController(
            rig.context(), QString::fromStdString(recording.string()), &reports, rig.stage.get());
        panelpresentation::show(panel, rig.stage.get());
        QCOMPARE(panel->titleTextField()->text(), QStringLiteral("Take"));
        // The e-mail button stays hidden until the recording is saved.
        QCOMPARE(panel->emailButton()->alpha(), 0.0);
        click(panel->saveButton());
        VXAlertView* alert = VXAlertView::visibleOn(panel->view());
        QVERIFY(alert);
        QCOMPARE(alert->message(), QStringLiteral("There is already a recording with this name and "
                                                  "author. Do you want to override?"));
        click(alert->button(1));
        // The saved recording takes the track's title and author: Take-Me.wav in documents.
        const fs::path saved = rig.documents() / "Take-Me.wav";
        QVERIFY(panel->isSaved());
        QCOMPARE(panel->recordingPath(), QString::fromStdString(saved.string()));
        // The temp file no longer exists once the recording is saved.
        QVERIFY(!fs::exists(recording));
        QCOMPARE(panel->emailButton()->alpha(), 1.0);
        // After saving, the title can no longer be edited: it is either disabled or read-only.
        QVERIFY(!panel->titleTextField()->isEnabled() || panel->titleTextField()->isReadOnly());

        QProcess probe;
        probe.start(
            QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
             QStringLiteral("stream=codec_name,channels,duration_ts"), QStringLiteral("-of"),
             QStringLiteral("csv=p=0"), QString::fromStdString(saved.string())});
        QVERIFY(probe.waitForFinished(20000));
        // ffprobe must report codec pcm_s16le, 2 channels and 44100 as duration_ts, which matches
        // writeWav's default frame count.
        QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(),
                 QStringLiteral("pcm_s16le,2,44100"));

        // E-mail: converted to m4a in the temporary folder and handed to the mail program.
        click(panel->emailButton());
        // Here the HUD reads Converting Audio, without dots.
        QCOMPARE(panel->progressHud()->status(), QStringLiteral("Converting Audio"));
        QVERIFY(rig.pumpUntil([&] {
            return !rig.mailArguments().isEmpty() &&
                   rig.stage->findChildren<MailComposer*>().isEmpty();
        }));
        const QStringList args = rig.mailArguments();
        QCOMPARE(names(FilesRig::attachments(args)), QStringList{"Take-Me.m4a"});
        QVERIFY(
            args.contains(QStringLiteral("Check out the recording I made in Korvane - Drums "
                                         "Vol. 1!!\n\n")));
        click(panel->closeButton());
        QCOMPARE(reports.recordingDismissed, 1);
    }

    // ---- the editor's hooks ----

    void theEditorOpensEachPanelAndTheRecordingPanelAfterARecording() {
        FilesRig rig;
        // The editor is built from the rig's service, engine, loop and notifications, so its
        // panels share the rig's state.
        VXTrackEditorViewController editor({.service = rig.core->service(),
                                            .engine = rig.core->engine(),
                                            .loop = rig.loop,
                                            .notifications = rig.core->notifications()});
        editor.view()->setParent(rig.stage.get());
        editor.view()->show();
        // Each button puts its panel in filesPanel, and closing that panel clears it.
        editor.saveButtonPressed();
        QVERIFY(qobject_cast<VXSaveTrackViewController*>(editor.filesPanel()));
        // Escape sent through the panel's initial focus widget closes the save panel.
        QTest::keyClick(editor.filesPanel()->initialFocus(), Qt::Key_Escape);
        QVERIFY(!editor.filesPanel());
        editor.openButtonPressed();
        QVERIFY(qobject_cast<VXOpenTrackViewController*>(editor.filesPanel()));
        click(editor.filesPanel()->closeButton());
        editor.shareButtonPressed();
        QVERIFY(qobject_cast<VXShareTrackViewController*>(editor.filesPanel()));
        click(editor.filesPanel()->closeButton());
        QVERIFY(!editor.filesPanel());

        // A finished recording to hand the editor in place of a real capture.
        FinishedRecording recorder;
        recorder.file = writeWav(rig.temp() / "Recording.wav");
        KVAudioEngineRecording* appRecorder = rig.core->engine().recording();
        // The engine's own recorder is kept and put back at the end, so the rig does not hold a
        // pointer to this stack object.
        rig.core->engine().setRecording(&recorder);
        rig.core->notifications().post(kTrackRecordingCompleteNotification, &rig.core->engine());
        // Nothing has opened after 0.9 seconds, but the panel is there by 1.1: the recording panel
        // opens after a delay between the two.
        rig.loop.advance(0.9);
        QVERIFY(!editor.filesPanel());
        rig.loop.advance(0.2);
        auto* recording = qobject_cast<VXRecordingViewController*>(editor.filesPanel());
        QVERIFY(recording);
        QCOMPARE(recording->recordingPath(), QString::fromStdString(recorder.file.string()));
        click(recording->closeButton());
        QVERIFY(!editor.filesPanel());
        QVERIFY(fs::exists(recorder.file));  // an unsaved recording stays where it was
        rig.core->engine().setRecording(appRecorder);
        // Runs deferred deletions, so panels and alerts closed above are destroyed before the rig
        // and stack objects go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // ---- no e-mail program, long names, the folder chooser ----

    void mailWithNoEmailProgramSaysSoAndOffersTheFile_data() {
        QTest::addColumn<bool>("showFile");
        QTest::newRow("show in folder") << true;
        QTest::newRow("ok") << false;
    }
    void mailWithNoEmailProgramSaysSoAndOffersTheFile() {
        QFETCH(bool, showFile);
        FilesRig rig;
        // Installs the rig's mail stub, with argument 3, so that the hand-off ends with the
        // no-mail-program alert.
        rig.installMailStub(3);
        rig.saveTrack("Jam", "Bob");
        Reports reports;
        auto* panel = new VXShareTrackViewController(rig.context(), &reports, rig.stage.get());
        shareSavedTrackAudio(rig, panel, true);
        // The alert may come a few turns after the conversion, so alertSaying pumps until it
        // shows.
        VXAlertView* alert = alertSaying(rig, rig.stage.get(), mailhandoff::noMailProgramMessage());
        QVERIFY(alert);
        // The hand-off was still attempted, with the one converted attachment.
        QCOMPARE(FilesRig::attachments(rig.mailArguments()).size(), 1);
        // The converted file stays in temp while the alert is up.
        const fs::path m4a = rig.temp() / "Jam-Bob.m4a";
        QVERIFY(fs::exists(m4a));
        QCOMPARE(alert->buttonCount(), 2);
        saveScreenshot(*rig.stage, QStringLiteral("files-no-mail-program-tablet"));
        // Button 1 shows the file and button 0 is OK.
        click(alert->button(showFile ? 1 : 0));
        if (showFile) {
            // Showing the file opens the temp folder exactly once and keeps the m4a. OK opens
            // nothing and removes the m4a.
            QCOMPARE(rig.openedUrls, std::vector<QUrl>{QUrl::fromLocalFile(
                                         QString::fromStdString(rig.temp().string()))});
            QVERIFY(fs::exists(m4a));
        } else {
            QVERIFY(rig.openedUrls.empty());
            QVERIFY(!fs::exists(m4a));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void aTrackWithAVeryLongTitleSavesAndShares() {
        FilesRig rig;
        std::string title;
        // The phrase is two literals, so the hex escape stops before the "b". That phrase is 24
        // bytes and holds one two-byte UTF-8 sequence. 17 repeats give 408 bytes, the first length
        // of at least 400.
        while (title.size() < 400)
            title +=
                "Sehr lange \xC3\xBC"
                "berschrift ";
        const fs::path document = rig.saveTrack(title, "Sam");
        std::error_code error;
        QVERIFY2(fs::exists(document, error), error.message().c_str());
        // The document is saved even though the title alone is longer than 400 bytes, and its file
        // name is at most 255 bytes.
        QVERIFY(document.filename().string().size() <= 255);

        // By e-mail: rendered, converted, attached.
        Reports reports;
        shareSavedTrackAudio(
            rig, new VXShareTrackViewController(rig.context(), &reports, rig.stage.get()), true);
        QVERIFY(rig.pumpUntil([&] {
            return !rig.mailArguments().isEmpty() &&
                   rig.stage->findChildren<MailComposer*>().isEmpty();
        }));
        const QStringList files = FilesRig::attachments(rig.mailArguments());
        QCOMPARE(files.size(), 1);
        QVERIFY(QFileInfo::exists(files.first()));
        // The shortened name still ends with the author and the m4a extension.
        QVERIFY(files.first().endsWith(QStringLiteral("-Sam.m4a")));

        // A copy of the rendered audio into a folder.
        shareSavedTrackAudio(
            rig, new VXShareTrackViewController(rig.context(), &reports, rig.stage.get()), false);
        // A second share panel on the same rig, this time through Other, leads to the share sheet
        // instead of mail.
        VXShareSheetView* sheet = VXShareSheetView::visibleOn(rig.stage.get());
        QVERIFY(sheet);
        fs::create_directories(rig.scratch / "exports");
        rig.chosenFolder = QString::fromStdString((rig.scratch / "exports").string());
        sheet->trigger(VXShareSheetView::kSaveCopy);
        // The copy is looked up in exports under the sheet's own file name, whatever length it was
        // cut to.
        const fs::path copy =
            rig.scratch / "exports" / QFileInfo(sheet->file()).fileName().toStdString();
        QVERIFY(fs::exists(copy));
        QCOMPARE(fs::file_size(copy), fs::file_size(sheet->file().toStdString()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void saveACopyAsksWithTheDesktopsChooserInAWindowOfItsOwn() {
        FilesRig rig;
        const fs::path file = writeWav(rig.documents() / "Take-Me.wav", 100);
        const std::unique_ptr<StageWindow> window = stageWindowAt(1.3);
        FilesContext context = rig.context();
        // The sheet is hosted on a real stage window, so the dialog's parent can be compared
        // against that window.
        context.host = window->stage();
        // With chooseFolder empty, Save a Copy uses a QFileDialog instead of the rig's prepared
        // answer.
        context.chooseFolder = {};
        VXShareSheetView* sheet =
            VXShareSheetView::present(context, QString::fromStdString(file.string()));
        struct Seen {
            bool found = false;
            bool inScene = true;
            QWidget* parent = nullptr;
            QString folder;
        } seen;
        // Queued before the trigger, so it runs inside the dialog's modal loop. It records whether
        // the dialog sits in a graphics proxy, what its parent is and which folder it starts in,
        // then rejects it.
        QTimer::singleShot(0, qApp, [&seen] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(widget);
                if (!dialog || !dialog->isVisible()) continue;
                seen.found = true;
                seen.inScene = dialog->graphicsProxyWidget() != nullptr;
                seen.parent = dialog->parentWidget();
                seen.folder = dialog->directory().absolutePath();
                dialog->reject();
            }
        });
        sheet->trigger(VXShareSheetView::kSaveCopy);
        QVERIFY(seen.found);
        // A window of its own: not embedded in the scene, parented to the stage window, and
        // starting in folderchooser's start folder.
        QVERIFY(!seen.inScene);
        QCOMPARE(seen.parent, static_cast<QWidget*>(window.get()));
        QCOMPARE(seen.folder, QDir(folderchooser::startFolder()).absolutePath());
        QVERIFY(VXShareSheetView::visibleOn(window->stage()));  // cancelled: still there
        sheet->dismiss();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void saveACopyWritesOnlyIntoAFolderTheUserChose_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("relative") << QStringLiteral("relative");
        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("a file") << QStringLiteral("file");
    }
    void saveACopyWritesOnlyIntoAFolderTheUserChose() {
        QFETCH(QString, answer);
        FilesRig rig;
        const fs::path file = writeWav(rig.documents() / "Take-Me.wav", 100);
        const fs::path exports = rig.scratch / "exports";
        fs::create_directories(exports);
        const QString absolute = QString::fromStdString(exports.string());
        // Three answers that must all be refused: a relative path to exports, an absolute path
        // that does not exist, and the WAV file itself.
        if (answer == QStringLiteral("relative")) {
            rig.chosenFolder = QDir::current().relativeFilePath(absolute);
        } else if (answer == QStringLiteral("missing")) {
            rig.chosenFolder = absolute + QStringLiteral("/not-there");
        } else {
            // The chosen "folder" is the recording file, not a directory.
            rig.chosenFolder = QString::fromStdString(file.string());
        }
        VXShareSheetView* sheet =
            VXShareSheetView::present(rig.context(), QString::fromStdString(file.string()));
        sheet->trigger(VXShareSheetView::kSaveCopy);
        // Every refused answer gives the same notice. exports stays empty, not-there is not
        // created, and documents still holds only Take-Me.wav.
        QVERIFY(noticeShown(QStringLiteral("That folder cannot be used.")));
        QVERIFY(fs::is_empty(exports));
        QVERIFY(!fs::exists(exports / "not-there"));
        QCOMPARE(std::distance(fs::directory_iterator(rig.documents()), fs::directory_iterator()),
                 1);
        sheet->dismiss();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // ---- text fields on the scaled stage ----

    void fieldsDrawTakeFocusAndShowTypingAtEveryWindowScale_data() {
        QTest::addColumn<int>("idiom");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<double>("scale");
        // Eight tablet rows (save and recording at four scales) plus one phone row. Tags look like
        // tablet-save-0.75.
        for (const double scale : {0.75, 1.0, 1.3, 1.5}) {
            for (const char* panel : {"save", "recording"}) {
                QTest::addRow("tablet-%s-%.2f", panel, scale)
                    << int(DeviceIdiom::Tablet) << QString::fromLatin1(panel) << scale;
            }
        }
        QTest::addRow("phone-save-1.30")
            << int(DeviceIdiom::Phone) << QStringLiteral("save") << 1.3;
    }
    void fieldsDrawTakeFocusAndShowTypingAtEveryWindowScale() {
        QFETCH(int, idiom);
        QFETCH(QString, panel);
        QFETCH(double, scale);
        // The rig is built for the row's idiom, so the panel lays out as tablet or phone.
        FilesRig rig(static_cast<DeviceIdiom>(idiom));
        rig.core->service().currentTrack()->setTrackName("Friday Groove");
        rig.core->service().currentTrack()->setTrackAuthor("Sam");
        const std::unique_ptr<StageWindow> window = stageWindowAt(scale);
        // The stage must scale by the requested amount to within 0.01, otherwise the rects below
        // would be off.
        QVERIFY(qAbs(window->stageScale() - scale) < 0.01);
        FilesContext context = rig.context();
        context.host = window->stage();
        Reports reports;
        // Kept so the panel can be hidden at the end, whichever kind it is.
        VXFilesPanel* shown = nullptr;
        std::vector<VXPanelTextField*> fields;
        if (panel == QStringLiteral("save")) {
            auto* save = new VXSaveTrackViewController(context, &reports, window->stage());
            panelpresentation::show(save, window->stage());
            fields = {save->authorTextField(), save->titleTextField()};
            shown = save;
        } else {
            const fs::path wav = writeWav(rig.temp() / "Recording.wav", 1000);
            auto* recording = new VXRecordingViewController(
                context, QString::fromStdString(wav.string()), &reports, window->stage());
            panelpresentation::show(recording, window->stage());
            fields = {recording->authorTextField(), recording->titleTextField()};
            shown = recording;
        }
        fields[0]->setText(QStringLiteral("Sam"));
        fields[1]->setText(QStringLiteral("Friday Groove"));

        // One grab before any interaction, used for every field check that follows.
        const QImage before = window->grab().toImage();
        saveScreenshot(
            *window,
            QStringLiteral("files-fields-%1-%2-%3")
                .arg(panel,
                     QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char('-'), 0, 0),
                     scaleName(scale)));
        for (VXPanelTextField* field : fields) {
            // The field's rect in window coordinates. It must lie wholly inside the window.
            const QRect area = window->stageViewRect(field).toAlignedRect();
            QVERIFY2(window->rect().contains(area), qPrintable(field->objectName()));
            // The filled-in text, on a background lighter than the panel around the field.
            QVERIFY2(showsWhiteText(before, area), qPrintable(field->objectName()));
            const int middle = area.center().y();
            // A pixel three in from the field's right edge must be lighter, by more than 10, than
            // a pixel six outside it: the field's background stands out from the panel.
            QVERIFY(before.pixelColor(area.right() - 3, middle).lightness() >
                    before.pixelColor(area.right() + 6, middle).lightness() + 10);
        }

        // A click through the window focuses the field; what is typed replaces the text and
        // shows where the field is.
        for (VXPanelTextField* field : fields) {
            const QRect area = window->stageViewRect(field).toAlignedRect();
            // A real click at the field's centre, through the window's viewport, must give the
            // field focus.
            QTest::mouseClick(window->viewport(), Qt::LeftButton, {}, area.center());
            QVERIFY2(field->hasFocus(), qPrintable(field->objectName()));
            // Ctrl+A then Backspace clear the field, leaving no white pixels. Typing WWW then
            // shows white text again.
            QTest::keyClick(window->viewport(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(window->viewport(), Qt::Key_Backspace);
            QCOMPARE(field->text(), QString());
            QVERIFY(!showsWhiteText(window->grab().toImage(), area));
            QTest::keyClicks(window->viewport(), QStringLiteral("WWW"));
            QCOMPARE(field->text(), QStringLiteral("WWW"));
            QVERIFY(showsWhiteText(window->grab().toImage(), area));
        }
        panelpresentation::hide(shown, window->stage());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void barCommentFieldDrawsAndTakesTypingOnTheScaledStage_data() {
        QTest::addColumn<double>("scale");
        for (const double scale : {0.75, 1.3, 1.5}) QTest::addRow("%.2f", scale) << scale;
    }
    void barCommentFieldDrawsAndTakesTypingOnTheScaledStage() {
        QFETCH(double, scale);
        FilesRig rig;
        const std::unique_ptr<StageWindow> window = stageWindowAt(scale);
        VXTrackEditorViewController editor({.service = rig.core->service(),
                                            .engine = rig.core->engine(),
                                            .loop = rig.loop,
                                            .notifications = rig.core->notifications()});
        editor.view()->setParent(window->stage());
        editor.view()->show();
        // The first marker view of the track content; the editor must create at least one.
        const auto& markers = editor.trackContentViewController()->markerViews();
        QVERIFY(!markers.empty());
        VXMarkerView* marker = markers.front();
        const QRect area = window->stageViewRect(marker).toAlignedRect();
        // One click on the marker starts editing and focuses its line edit.
        QTest::mouseClick(window->viewport(), Qt::LeftButton, {}, area.center());
        QVERIFY(marker->isEditing());
        // The first QLineEdit child is taken as the marker's comment field.
        auto* field = marker->findChild<QLineEdit*>();
        QVERIFY(field && field->hasFocus());
        QTest::keyClicks(window->viewport(), QStringLiteral("WW"));
        QCOMPARE(field->text(), QStringLiteral("WW"));
        QVERIFY(showsWhiteText(window->grab().toImage(), area));
        saveScreenshot(*window, QStringLiteral("files-fields-comment-%1").arg(scaleName(scale)));
        // Editing is ended before the editor goes out of scope.
        marker->endEditing();
    }

    // ---- looks ----

    void screenshots_data() {
        QTest::addColumn<int>("idiom");
        QTest::newRow("tablet") << int(DeviceIdiom::Tablet);
        QTest::newRow("phone") << int(DeviceIdiom::Phone);
    }
    void screenshots() {
        QFETCH(int, idiom);
        const auto device = static_cast<DeviceIdiom>(idiom);
        FilesRig rig(device);
        // Five documents and two recordings, so every list in the screenshots has rows.
        for (const char* name : {"Friday Groove-Sam.kvd", "Blues Shuffle-Ann.kvd",
                                 "Practice 3-Sam.kvd", "Warm up-Lee.kvd", "Set closer-Band.kvd"})
            rig.scratch.write(fs::path("documents") / name, "{}");
        writeWav(rig.documents() / "Live take-Sam.wav", 1000);
        writeWav(rig.documents() / "Soundcheck-Band.wav", 1000);
        rig.core->service().currentTrack()->setTrackName("Friday Groove");
        rig.core->service().currentTrack()->setTrackAuthor("Sam");
        Reports reports;
        {
            // Each panel is shown, captured and hidden in turn, so each screenshot holds one
            // panel.
            auto* save = new VXSaveTrackViewController(rig.context(), &reports, rig.stage.get());
            panelpresentation::show(save, rig.stage.get());
            screenshot(*rig.stage, "save", device);
            panelpresentation::hide(save, rig.stage.get());
        }
        {
            auto* open = new VXOpenTrackViewController(rig.context(), &reports, rig.stage.get());
            panelpresentation::show(open, rig.stage.get());
            screenshot(*rig.stage, "open", device);
            panelpresentation::hide(open, rig.stage.get());
        }
        {
            auto* share = new VXShareTrackViewController(rig.context(), &reports, rig.stage.get());
            panelpresentation::show(share, rig.stage.get());
            screenshot(*rig.stage, "share-recordings", device);
            // share-tracks is taken after switching to saved tracks, and share-options after
            // picking row 1.
            click(share->fileChooser()->segment(VXFilterView::kSavedTracks));
            screenshot(*rig.stage, "share-tracks", device);
            click(share->trackList()->cellAt(1));
            screenshot(*rig.stage, "share-options", device);
            panelpresentation::hide(share, rig.stage.get());
        }
        {
            const fs::path wav = writeWav(rig.temp() / "Recording.wav");
            auto* recording = new VXRecordingViewController(
                rig.context(), QString::fromStdString(wav.string()), &reports, rig.stage.get());
            panelpresentation::show(recording, rig.stage.get());
            screenshot(*rig.stage, "recording", device);
            // Saving moves the recording into documents. recordingPath then gives the saved path,
            // which the share sheet is opened on.
            click(recording->saveButton());
            screenshot(*rig.stage, "recording-saved", device);
            VXShareSheetView::present(rig.context(), recording->recordingPath());
            screenshot(*rig.stage, "share-sheet", device);
            panelpresentation::hide(recording, rig.stage.get());
        }
        // Runs deferred deletions, so the hidden panels and the sheet go before the rig does.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// QTEST_MAIN builds the QApplication and runs each private slot. Each _data slot supplies the rows
// for the slot of the same name without the suffix.
QTEST_MAIN(FilesPanelsTest)
#include "FilesPanelsTest.moc"
