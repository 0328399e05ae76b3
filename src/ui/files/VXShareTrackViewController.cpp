/*
 * Runs the share/export panel in two stages. In list mode a file chooser switches a table between
 * the recordings and the saved track documents from the documents service, with play buttons for
 * recordings and a delete action. Choosing a row moves to kTrackOptions for a saved track or
 * kRecordingOptions for a recording. From there e-mail and the share sheet are reached either
 * straight from the file, or after TrackRenderer renders the saved track to audio and, for e-mail,
 * AacFileConverter converts it to m4a. These steps run through timers kept in m_delay and through
 * notification and converter callbacks, with a progress HUD meanwhile, and close() tells the
 * delegate only once.
 */
#include "ui/files/VXShareTrackViewController.h"

#include <QFileInfo>
#include <QPointer>
#include <cmath>

#include "engine/KVAudioEngine.h"
#include "engine/TrackRenderer.h"
#include "engine/VXAudioService.h"
#include "model/DocumentNaming.h"
#include "model/NotificationNames.h"
#include "model/SessionLoader.h"
#include "model/VXStyle.h"
#include "model/VXTrack.h"
#include "platform/NotificationCenter.h"
#include "platform/audio/AacFileConverter.h"
#include "service/VXBackingTrackService.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXImageView.h"
#include "ui/base/VXLabel.h"
#include "ui/base/VXProgressHud.h"
#include "ui/files/DeleteConfirmation.h"
#include "ui/files/FileWriteAlert.h"
#include "ui/files/MailComposer.h"
#include "ui/files/MailHandOff.h"
#include "ui/files/MailTexts.h"
#include "ui/files/PanelRootView.h"
#include "ui/files/VXShareSheetView.h"
#include "ui/files/VXTrackListView.h"

namespace korvane {
namespace {

// Length of the fade between the list and the options.
constexpr double kSwitchSeconds = 0.3;

// Keeps the service's order, so a row number indexes the string list and the service's list alike.
QStringList paths(const std::vector<std::filesystem::path>& list) {
    QStringList out;
    for (const auto& path : list) out << QString::fromStdString(path.string());
    return out;
}

}  // namespace

VXShareTrackViewController::VXShareTrackViewController(FilesContext context,
                                                       VXShareTrackViewControllerDelegate* delegate,
                                                       QObject* parent)
    : VXFilesPanel(std::move(context), parent), m_delegate(delegate) {
    // Both lists are read before buildPanel, which shows one of them at once. The panel then
    // listens for sounds ending so that a recording's play icon can reset.
    loadMyRecordingsData();
    loadMyKvfData();
    if (m_c.sounds) m_c.sounds->addListener(this);
}

VXShareTrackViewController::~VXShareTrackViewController() {
    // The listener and the notification observer are both removed here, so no callback reaches a
    // destroyed panel.
    if (m_c.sounds) m_c.sounds->removeListener(this);
    m_c.notifications.removeObserver(this);
}

void VXShareTrackViewController::loadMyRecordingsData() {
    m_recordings = paths(m_c.service.documents().recordings());
}

void VXShareTrackViewController::loadMyKvfData() {
    m_savedTracks = paths(m_c.service.documents().sharedDocuments());
}

// Before the chooser exists, and for any filter other than saved tracks, the recordings list is
// current. Callers compare the returned reference's address to tell the two lists apart.
const QStringList& VXShareTrackViewController::currentList() const {
    return m_fileChooser && m_fileChooser->filterType() == VXFilterView::kSavedTracks
               ? m_savedTracks
               : m_recordings;
}

// True only while a renderer exists and reports work in progress; a finished renderer that is
// still held gives false.
bool VXShareTrackViewController::isRendering() const {
    return m_renderer && m_renderer->isRendering();
}

// ---- building ----

void VXShareTrackViewController::buildPanel() {
    const QRectF panel = panelFrame();
    const double cx = panel.center().x();
    // The panel is the file chooser's delegate, so its changes come back through
    // filterTypeChanged.
    m_fileChooser =
        new VXFilterView(this, {VXFilterView::kRecordings, VXFilterView::kSavedTracks}, root());
    QRectF chooser = m_fileChooser->frame();
    chooser.moveTopLeft(
        QPointF(cx - chooser.width() / 2, panel.top() + LayoutEngine::pick(40, 20)));
    // Clear of the close button on a narrow panel.
    const double closeLeft = closeButton()->frame().left() - LayoutEngine::pick(10, 6);
    if (chooser.right() > closeLeft) chooser.moveRight(closeLeft);
    m_fileChooser->setFrame(chooser);

    const double width = LayoutEngine::pick(560, 360);
    m_list = new VXTrackListView(root());
    // As tall as the room below the chooser allows, in whole rows.
    const double top = chooser.bottom() + LayoutEngine::pick(30, 12);
    const double room = panel.bottom() - top - LayoutEngine::pick(40, 16);
    const double rowHeight = VXTrackDetailTableCell::rowHeight();
    // Example: room 330 with 60-point rows gives floor(5.5) = 5 rows, a 300-point list. A room
    // smaller than one row still gets one row.
    m_list->setFrame(QRectF(cx - width / 2, top, width,
                            std::max(1.0, std::floor(room / rowHeight)) * rowHeight));
    // Cells are built per row for whichever list is current. A recording cell shows the playing
    // state if its row is the one auditioning, so rebuilt cells keep that state. The PDF button is
    // hidden and disabled in both kinds of cell.
    m_list->setCellFactory([this](int row, QWidget* parent) -> VXTrackDetailTableCell* {
        const double width = m_list->rect().width();
        VXTrackDetailTableCell* cell = nullptr;
        if (m_fileChooser->filterType() == VXFilterView::kSavedTracks) {
            cell = new VXTrackDetailTableCell(width, parent);
        } else {
            auto* recording = new VXRecordingDetailCell(width, this, parent);
            recording->setPlayState(m_playingRow == row);
            cell = recording;
        }
        cell->setFileName(currentList().value(row));
        cell->pdfButton()->setAlpha(0.0);
        cell->pdfButton()->setUserInteractionEnabled(false);
        return cell;
    });
    connect(m_list, &VXTrackListView::rowChosen, this, [this](int row) { didSelectRow(row); });
    connect(m_list, &VXTrackListView::deleteRequested, this,
            [this](int row) { deleteButtonTapped(row); });

    // The options, hidden until a row is chosen.
    m_optionsHeading = makeHeading(QStringLiteral("How do you want to share/export?"),
                                   panel.top() + LayoutEngine::pick(40, 15));
    const double headingBottom = m_optionsHeading->frame().bottom();
    m_emailButton = makeButton(QStringLiteral("Email"));
    QRectF email = m_emailButton->frame();
    email.moveTopLeft(QPointF(cx - email.width() / 2, headingBottom + LayoutEngine::pick(40, 14)));
    m_emailButton->setFrame(email);
    // The content chooser has no delegate. Its value, audio, the document or both, is read only
    // when e-mail is asked for.
    m_contentChooser = new VXFilterView(
        nullptr, {VXFilterView::kAudioOnly, VXFilterView::kKvFile, VXFilterView::kBoth}, root());
    QRectF content = m_contentChooser->frame();
    content.moveTopLeft(
        QPointF(cx - content.width() / 2, email.bottom() + LayoutEngine::pick(16, 8)));
    m_contentChooser->setFrame(content);

    const double dividerY = content.bottom() + LayoutEngine::pick(40, 16);
    m_divider = new VXImageView(QStringLiteral("GenreDivider.png"), root());
    m_divider->setFrame(
        QRectF(cx - content.width() / 2, dividerY, content.width(), LayoutEngine::pick(2, 1)));
    // Other and Export sit on one row on either side of the centre, with a thin white line between
    // them.
    m_otherButton = makeButton(QStringLiteral("Other"));
    m_exportButton = makeButton(QStringLiteral("Export KV File"));
    const double gap = LayoutEngine::pick(48, 24);
    QRectF other = m_otherButton->frame();
    const double rowTop = dividerY + LayoutEngine::pick(40, 16);
    other.moveTopLeft(QPointF(cx - gap / 2 - other.width(), rowTop));
    m_otherButton->setFrame(other);
    QRectF exportFrame = m_exportButton->frame();
    exportFrame.moveTopLeft(QPointF(cx + gap / 2, rowTop));
    m_exportButton->setFrame(exportFrame);
    m_line = new VXView(root());
    m_line->setBackgroundColor(Qt::white);
    m_line->setFrame(QRectF(cx - 0.5, rowTop + other.height() * 0.1, 1, other.height() * 0.8));

    // The whole group sits in the middle of the room under the heading.
    const double dy = (headingBottom + panel.bottom()) / 2 - (email.top() + other.bottom()) / 2;
    for (VXView* view : std::initializer_list<VXView*>{m_emailButton, m_contentChooser, m_divider,
                                                       m_otherButton, m_exportButton, m_line}) {
        view->setFrame(view->frame().translated(0, dy));
    }

    // Keys for the options: E-mail, Other / Export Audio, eXport the document.
    m_emailButton->setHelp(tr("E-mail it"), QStringLiteral("E"));
    m_otherButton->setHelp(tr("Save a copy, open it or show it in its folder"),
                           QStringLiteral("O"));
    m_exportButton->setHelp(tr("Share the track document itself"), QStringLiteral("X"));
    // Letters act only in an options mode and while the progress HUD is hidden, and X works only
    // for a saved track. Returning false leaves the key to other handlers.
    static_cast<PanelRootView*>(root())->setKeyHandler([this](int key) {
        if (m_mode == Mode::kList || m_hud->isVisible()) return false;
        if (key == Qt::Key_E) {
            shareEmailButtonPressed();
        } else if (key == Qt::Key_O) {
            sharingButtonPressed();
        } else if (key == Qt::Key_X && m_mode == Mode::kTrackOptions) {
            shareExportButtonPressed();
        } else {
            return false;
        }
        return true;
    });
    connect(m_emailButton, &VXButton::tapped, this, [this] { shareEmailButtonPressed(); });
    connect(m_otherButton, &VXButton::tapped, this, [this] { sharingButtonPressed(); });
    connect(m_exportButton, &VXButton::tapped, this, [this] { shareExportButtonPressed(); });
    // Everything in the options stage starts invisible and untouchable. The content chooser also
    // can't take focus, so Tab skips it in list mode.
    for (VXView* view :
         std::initializer_list<VXView*>{m_optionsHeading, m_emailButton, m_contentChooser,
                                        m_divider, m_otherButton, m_exportButton, m_line}) {
        view->setAlpha(0.0);
        view->setUserInteractionEnabled(false);
    }
    m_contentChooser->setFocusPolicy(Qt::NoFocus);

    // The chooser reported its first value before the list existed.
    filterTypeChanged(m_fileChooser);
    // Cancel stays hidden until renderAudio shows and raises it.
    m_hud = new VXProgressHud(root());
    m_cancelButton = makeButton(QStringLiteral("Cancel"));
    m_cancelButton->setHelp(tr("Stop the rendering"), QStringLiteral("Esc"));
    QRectF cancel = m_cancelButton->frame();
    cancel.moveTopLeft(QPointF(cx - cancel.width() / 2,
                               root()->rect().center().y() + LayoutEngine::pick(120, 66)));
    m_cancelButton->setFrame(cancel);
    m_cancelButton->hide();
    connect(m_cancelButton, &VXButton::tapped, this, [this] { cancelRendering(); });
}

// In an options mode the root takes focus so its key handler sees E, O and X. In list mode the
// first row is preselected if none is selected and the list is not empty.
QWidget* VXShareTrackViewController::initialFocus() {
    if (m_mode != Mode::kList) return root();
    if (m_list->currentRow() < 0 && m_list->count() > 0) m_list->setCurrentRow(0);
    return m_list;
}

// ---- the lists ----

void VXShareTrackViewController::filterTypeChanged(VXFilterView* filter) {
    // Only the file chooser counts, and only once the list exists. Any audition stops because row
    // numbers are about to refer to the other list; selection and scroll then reset, and the table
    // is rebuilt from the new list's size.
    if (filter != m_fileChooser || !m_list) return;
    stopAudition(false);
    m_list->setCurrentRow(-1);
    m_list->setEmptyText(
        filter->filterType() == VXFilterView::kSavedTracks
            ? QStringLiteral("No saved tracks yet.")
            : QStringLiteral("No recordings yet.\nRecord one while a track plays."));
    m_list->setContentOffset(0);
    m_list->reloadData(static_cast<int>(currentList().size()));
}

// Null when the row has no cell or when its cell is a saved-track cell.
VXRecordingDetailCell* VXShareTrackViewController::recordingCell(int row) const {
    return qobject_cast<VXRecordingDetailCell*>(m_list->cellAt(row));
}

void VXShareTrackViewController::deleteButtonTapped(int row) {
    const QStringList& list = currentList();
    if (row < 0 || row >= list.size()) return;
    // The path is copied, and the list is identified by its address, now, because the lists can
    // change while the confirmation is open.
    const QString path = list.at(row);
    const bool savedTrack = &list == &m_savedTracks;
    QPointer<VXShareTrackViewController> self(this);
    askToDelete(
        root(),
        [self, path, savedTrack] {
            if (!self) return;
            // Any audition stops before the removal, since every row after the deleted one moves
            // up by one.
            if (self->m_playingRow) self->stopAudition(false);
            if (savedTrack) {
                // Saved tracks are deleted through the service. A recording is removed straight
                // from disk with errors ignored. In both cases the path leaves the list whether or
                // not the file went.
                self->m_c.service.deleteTrack(std::filesystem::path(path.toStdString()));
                self->m_savedTracks.removeOne(path);
            } else {
                std::error_code ignored;
                std::filesystem::remove(std::filesystem::path(path.toStdString()), ignored);
                self->m_recordings.removeOne(path);
            }
            self->m_list->reloadData(static_cast<int>(self->currentList().size()));
            self->m_list->setFocus();
        },
        [self] {
            // Cancelling only returns focus to the list.
            if (self) self->m_list->setFocus();
        });
}

void VXShareTrackViewController::didSelectRow(int row) {
    const QStringList& list = currentList();
    // A row counts only in list mode and only within the current list.
    if (m_mode != Mode::kList || row < 0 || row >= list.size()) return;
    m_selectedRow = row;
    // The chosen path is kept in m_documentToShare or m_audioToShare for the option buttons to
    // use.
    if (&list == &m_savedTracks) {
        m_documentToShare = list.at(row);
        showShareOptions(true);
    } else {
        m_audioToShare = list.at(row);
        showAudioShareOptions(true);
    }
}

void VXShareTrackViewController::showShareOptions(bool animated) {
    // Any audition fades out. The Other button becomes Export Audio, because for a saved track it
    // renders audio before the share sheet opens.
    m_mode = Mode::kTrackOptions;
    stopAudition(true);
    m_otherTitle = QStringLiteral("Export Audio");
    m_otherButton->setTitle(m_otherTitle);
    const double seconds = animated ? kSwitchSeconds : 0.0;
    for (VXView* view : std::initializer_list<VXView*>{m_fileChooser, m_list}) {
        VXAnimator::fade(view, 0.0, seconds);
        view->setUserInteractionEnabled(false);
    }
    for (VXView* view : std::initializer_list<VXView*>{
             m_optionsHeading, m_emailButton, m_contentChooser, m_otherButton, m_exportButton}) {
        VXAnimator::fade(view, 1.0, seconds);
        view->setUserInteractionEnabled(true);
    }
    // The divider and the line fade only to 0.2 and 0.25 opacity.
    VXAnimator::fade(m_divider, 0.2, seconds);
    VXAnimator::fade(m_line, 0.25, seconds);
    // The content chooser becomes focusable only now, and it takes the focus.
    m_contentChooser->setFocusPolicy(Qt::StrongFocus);
    m_contentChooser->setFocus();
}

void VXShareTrackViewController::showAudioShareOptions(bool animated) {
    // The content chooser, divider and Export button stay hidden in this mode.
    m_mode = Mode::kRecordingOptions;
    const double seconds = animated ? kSwitchSeconds : 0.0;
    for (VXView* view : std::initializer_list<VXView*>{m_fileChooser, m_list}) {
        VXAnimator::fade(view, 0.0, seconds);
        view->setUserInteractionEnabled(false);
    }
    // E-mail and the share sheet only, side by side in the middle with the line between.
    const QRectF panel = panelFrame();
    const double cx = panel.center().x();
    // The buttons are centred vertically between the heading's bottom and the panel's bottom. The
    // line keeps its x at the centre and only moves down to the buttons.
    const double middle = (m_optionsHeading->frame().bottom() + panel.bottom()) / 2;
    const double gap = LayoutEngine::pick(48, 24);
    QRectF email = m_emailButton->frame();
    email.moveTopLeft(QPointF(cx - gap / 2 - email.width(), middle - email.height() / 2));
    m_emailButton->setFrame(email);
    QRectF other = m_otherButton->frame();
    other.moveTopLeft(QPointF(cx + gap / 2, email.top()));
    m_otherButton->setFrame(other);
    QRectF line = m_line->frame();
    line.moveTop(email.top() + email.height() * 0.1);
    m_line->setFrame(line);
    for (VXView* view :
         std::initializer_list<VXView*>{m_optionsHeading, m_emailButton, m_otherButton}) {
        VXAnimator::fade(view, 1.0, seconds);
        view->setUserInteractionEnabled(true);
    }
    VXAnimator::fade(m_line, 0.25, seconds);
    // Focus goes to the root so that E and O reach the key handler.
    root()->setFocus();
}

// ---- e-mail and the share sheet ----

bool VXShareTrackViewController::mailCheck() {
    // Shows the shared notice when no mail program can be used; each e-mail path checks this
    // before doing work.
    if (MailComposer::canSendMail(m_c.mailProgram)) return true;
    showMessage(mailtexts::unavailable());
    return false;
}

void VXShareTrackViewController::askAboutAutomation(bool forSharing) {
    QPointer<VXShareTrackViewController> self(this);
    // The buttons are Cancel, Yes and No at indexes 0, 1 and 2. Cancel does nothing, Yes renders
    // with mixer automation (blockLevelMixing true), and No renders without it.
    askQuestion(QString(), QStringLiteral("Would you like to include mixer automation?"),
                QStringLiteral("Cancel"), {QStringLiteral("Yes"), QStringLiteral("No")},
                [self, forSharing](int index) {
                    if (!self || index == 0) return;
                    const bool mixing = index == 1;
                    self->m_sharing = forSharing;
                    // For e-mail the rendered audio is always attached, and the document too when
                    // the content choice is Both. Sharing leaves the attach flags as they were.
                    if (!forSharing) {
                        self->m_attachAudio = true;
                        self->m_attachDocument =
                            self->m_contentChooser->filterType() == VXFilterView::kBoth;
                    }
                    // Rendering starts 0.1 s later from the main loop, after the alert's reply has
                    // returned. The timer is kept in m_delay, and e-mail checks the mail program
                    // again first.
                    self->m_delay =
                        TimerHandle::after(self->m_c.loop, 0.1, [self, forSharing, mixing] {
                            if (!self) return;
                            if (!forSharing && !self->mailCheck()) return;
                            self->renderAudio(mixing);
                        });
                });
}

void VXShareTrackViewController::shareEmailButtonPressed() {
    // A recording is converted next to its source under the same base name, e.g. /rec/Take 1.wav
    // becomes /rec/Take 1.m4a. convert removes any file already at that name.
    if (m_mode == Mode::kRecordingOptions) {
        if (!mailCheck()) return;
        m_attachAudio = true;
        m_attachDocument = false;
        QString m4a = m_audioToShare;
        m4a = QFileInfo(m4a).path() + QLatin1Char('/') + QFileInfo(m4a).completeBaseName() +
              QStringLiteral(".m4a");
        // The HUD shows first, and the conversion starts from a 0.01 s timer kept in m_delay.
        m_hud->showWithStatus(QStringLiteral("Converting Audio..."));
        const QString wav = m_audioToShare;
        m_delay = TimerHandle::after(m_c.loop, 0.01, [this, wav, m4a] { convert(wav, m4a); });
        return;
    }
    if (m_mode != Mode::kTrackOptions) return;
    // The document alone needs no rendering, so it is mailed straight away. Audio only and Both go
    // through the automation question.
    if (m_contentChooser->filterType() == VXFilterView::kKvFile) {
        m_attachAudio = false;
        m_attachDocument = true;
        createEmailWithAudio(false, true);
        return;
    }
    askAboutAutomation(false);
}

void VXShareTrackViewController::sharingButtonPressed() {
    // A recording goes to the share sheet as its own file. A saved track is rendered first, after
    // the automation question, and then the rendered file is shared.
    if (m_mode == Mode::kRecordingOptions) {
        presentShareSheet(m_audioToShare);
        return;
    }
    if (m_mode == Mode::kTrackOptions) askAboutAutomation(true);
}

void VXShareTrackViewController::shareExportButtonPressed() {
    if (m_mode != Mode::kTrackOptions) return;
    presentShareSheet(m_documentToShare);
}

// The panel closes, telling the delegate, before the sheet appears. A context without a host puts
// the sheet over this panel's root.
void VXShareTrackViewController::presentShareSheet(const QString& file) {
    FilesContext sheetContext = m_c;
    if (!sheetContext.host) sheetContext.host = root();
    close();
    VXShareSheetView::present(sheetContext, file);
}

void VXShareTrackViewController::createEmailWithAudio(bool audio, bool kvfFile) {
    if (!mailCheck()) return;
    // The document goes first, then the audio. An empty m_emailAudio adds no audio even when audio
    // is asked for.
    MailComposer::Message message{mailtexts::subject(), mailtexts::trackBody(m_c.settings), {}};
    if (kvfFile) {
        message.attachments << m_documentToShare;
        report(QStringLiteral("KVF file shared with email"));
    }
    if (audio && !m_emailAudio.isEmpty()) {
        message.attachments << m_emailAudio;
        report(QStringLiteral("Audio file shared with email"));
    }
    // Audio converted only for this message goes if it cannot be sent; the document stays.
    QStringList made;
    if (audio && !m_emailAudio.isEmpty()) made << m_emailAudio;
    FilesContext mail = m_c;
    // The hand-off needs a host for its messages. When the context has none, the panel's parent is
    // used if it is a VXView.
    if (!mail.host) mail.host = qobject_cast<VXView*>(parent());
    close();
    mailhandoff::send(mail, message, "share email", made);
}

// ---- rendering and conversion ----

void VXShareTrackViewController::renderAudio(bool blockLevelMixing) {
    // The saved document as it stands, in its own style and speed, whatever the editor has open.
    const std::filesystem::path document = m_documentToShare.toStdString();
    // A document the loader refuses is reported with its cause, and nothing starts.
    const SessionLoader::Result result =
        m_c.service.loader().load(document);
    if (!result) {
        showMessage(QStringLiteral("This track cannot be rendered: %1.")
                        .arg(QString::fromStdString(result.refusal.cause())));
        return;
    }
    const Session& loaded = *result.loaded->session;
    const VXTrack& track = *loaded.track();
    const std::string fileName =
        documentnaming::savedTrackFileName(track.trackName(), track.trackAuthor());
    // The base name of the document's saved file name later names the m4a in the temp folder.
    m_renderingName = QFileInfo(QString::fromStdString(fileName)).completeBaseName();
    // A new renderer replaces any earlier one.
    m_renderer = std::make_unique<TrackRenderer>(TrackRenderer::Collaborators{
        .engine = m_c.engine,
        .mainLoop = m_c.loop,
        .notifications = m_c.notifications,
        .layout = m_c.service.catalogue().layout(),
        .tempFolder = m_c.service.documents().roots().temp,
    });
    QPointer<VXShareTrackViewController> self(this);
    // Progress reaches the HUD through a guarded pointer, so reports after the panel is gone are
    // dropped.
    m_renderer->setProgressHandler([self](float progress) {
        if (self && self->m_hud) self->m_hud->setProgress(progress);
    });
    // Only the engine's finished notification is observed. It is removed again on every way out: a
    // failed start, a cancel and the finish.
    m_c.notifications.addObserver(
        this, kRenderingFinishedNotification, [this](const Notification&) { audioDidRender(); },
        &m_c.engine);
    std::error_code ignored;
    // The temp folder is created before rendering, and errors here are ignored.
    std::filesystem::create_directories(m_c.service.documents().roots().temp, ignored);
    // If the render can't start, the observer and the renderer are dropped, so isRendering stays
    // false and no finished notice is handled later.
    if (!m_renderer->renderTrack(track, loaded.style(), blockLevelMixing, loaded.speedFactor())) {
        m_c.notifications.removeObserver(this, kRenderingFinishedNotification);
        m_renderer.reset();
        showMessage(QStringLiteral("The track could not be rendered."));
        return;
    }
    // The request is recorded only once the rendering has started.
    m_lastRender =
        RenderRequest{document, loaded.style()->number(), blockLevelMixing, loaded.speedFactor()};
    // The HUD starts at 0 progress, and Cancel is raised above it so it can still be tapped.
    m_hud->showWithStatus(QStringLiteral("Recording Audio..."), 0.0);
    m_cancelButton->show();
    m_cancelButton->raise();
}

void VXShareTrackViewController::cancelRendering() {
    // Does nothing when no rendering runs. Otherwise the observer goes first, so no finished
    // notice is handled for the abandoned render.
    if (!isRendering()) return;
    m_c.notifications.removeObserver(this, kRenderingFinishedNotification);
    m_renderer.reset();  // abandons the rendering; no file is left
    endRenderingUi();
    showMessage(QStringLiteral("Rendering cancelled."));
}

void VXShareTrackViewController::endRenderingUi() {
    m_cancelButton->hide();
    m_hud->dismiss();
}

void VXShareTrackViewController::audioDidRender() {
    m_c.notifications.removeObserver(this, kRenderingFinishedNotification);
    m_cancelButton->hide();
    // No renderer or no output file counts as a failure. The error dialog appears only when the
    // renderer left an error text; otherwise only the HUD goes.
    if (!m_renderer || !m_renderer->renderedFile()) {
        endRenderingUi();
        const std::string error = m_renderer ? m_renderer->lastError() : std::string();
        if (!error.empty()) {
            askQuestion(QStringLiteral("Could not render the track"), QString::fromStdString(error),
                        QStringLiteral("OK"), {}, {});
        }
        return;
    }
    const QString rendered = QString::fromStdString(m_renderer->renderedFile()->string());
    QPointer<VXShareTrackViewController> self(this);
    // For sharing, the rendered file goes to the share sheet 2 s later, and the HUD stays up until
    // then.
    if (m_sharing) {
        m_delay = TimerHandle::after(m_c.loop, 2.0, [self, rendered] {
            if (!self) return;
            self->endRenderingUi();
            self->presentShareSheet(rendered);
        });
        return;
    }
    // For e-mail the HUD switches to conversion, and the m4a goes into the temp folder named from
    // m_renderingName, e.g. "Blues.m4a" for a rendering named Blues. Conversion starts 2 s later.
    m_hud->showWithStatus(QStringLiteral("Converting Audio..."));
    const QString m4a = QString::fromStdString(
        (m_c.service.documents().roots().temp / (m_renderingName.toStdString() + ".m4a")).string());
    m_delay = TimerHandle::after(m_c.loop, 2.0, [self, rendered, m4a] {
        if (self) self->convert(rendered, m4a);
    });
}

void VXShareTrackViewController::convert(const QString& wav, const QString& m4a) {
    std::error_code ignored;
    // Any file already at the m4a path is removed first, with errors ignored.
    std::filesystem::remove(m4a.toStdString(), ignored);
    // The converter is kept in m_converter so it stays alive until it calls back; a new one
    // replaces any earlier one.
    m_converter =
        std::make_unique<AacFileConverter>(m_c.loop, wav.toStdString(), m4a.toStdString());
    QPointer<VXShareTrackViewController> self(this);
    m_converter->start(
        [self](const std::filesystem::path& finished) {
            // On success the finished file is mailed with the attach flags set by the path that
            // led here.
            if (!self) return;
            self->m_hud->dismiss();
            self->m_emailAudio = QString::fromStdString(finished.string());
            self->createEmailWithAudio(self->m_attachAudio, self->m_attachDocument);
        },
        [self](const std::string& error) {
            // On failure the problem is only reported, and the panel stays in its options mode.
            if (!self) return;
            self->m_hud->dismiss();
            self->showMessage(
                QStringLiteral("Failed to convert audio: %1").arg(QString::fromStdString(error)));
        });
}

// ---- auditions ----

void VXShareTrackViewController::playButtonPressedForCell(VXRecordingDetailCell* cell) {
    // The row is found by matching cell pointers among the table's cells. A cell that isn't in the
    // table does nothing.
    int row = -1;
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->cellAt(i) == cell) row = i;
    }
    if (row < 0) return;
    const QString path = m_recordings.value(row);
    // Tapping the playing row stops it. Tapping another row stops the current audition before its
    // own starts.
    if (m_playingRow == row) {
        stopAudition(false);
        return;
    }
    stopAudition(false);
    if (!m_c.sounds) return;
    // The file name is the sound's tag, which stopAudition and soundDidStopPlaying use again to
    // match it.
    const std::string tag = QFileInfo(path).fileName().toStdString();
    // If playback fails to start, the cell keeps its stopped look and no row is marked as playing.
    if (!m_c.sounds->playSoundAtPath(path.toStdString(), tag, false, false)) {
        showMessage(QStringLiteral("This recording cannot be played."));
        return;
    }
    cell->setPlayState(true);
    m_playingRow = row;
}

void VXShareTrackViewController::stopAudition(bool fadeOut) {
    if (!m_playingRow) return;
    const int row = *m_playingRow;
    // The row is cleared before the sound stops, so a stop report that arrives during
    // stopSoundWithTag finds no playing row and is ignored.
    m_playingRow.reset();
    if (m_c.sounds) {
        m_c.sounds->stopSoundWithTag(QFileInfo(m_recordings.value(row)).fileName().toStdString(),
                                     fadeOut);
    }
    // The cell may be missing if the list was rebuilt; then only the state is cleared.
    if (VXRecordingDetailCell* cell = recordingCell(row)) cell->setPlayState(false);
}

void VXShareTrackViewController::soundDidStopPlaying(const std::string& tag) {
    if (!m_playingRow) return;
    const QString path = m_recordings.value(*m_playingRow);
    // Only a stop of the auditioned recording's tag counts, and then the play icon resets.
    if (QFileInfo(path).fileName().toStdString() != tag) return;
    if (VXRecordingDetailCell* cell = recordingCell(*m_playingRow)) cell->setPlayState(false);
}

// ---- closing ----

void VXShareTrackViewController::close() {
    // Runs once: the audition fades out and the delegate hears of the dismissal. Later calls do
    // nothing.
    if (m_closed) return;
    m_closed = true;
    stopAudition(true);
    if (m_delegate) m_delegate->shareTrackViewControllerWasDismissed(this);
}

void VXShareTrackViewController::closeButtonPressed() {
    // While rendering, Close only cancels the render and the panel stays open; a second press then
    // closes it.
    if (isRendering()) {
        cancelRendering();
        return;
    }
    // Otherwise the converter and any pending timer are dropped before closing.
    m_converter.reset();
    m_delay.reset();
    close();
}

}  // namespace korvane
