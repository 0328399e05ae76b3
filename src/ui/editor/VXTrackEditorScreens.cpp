// The screens and panels the track editor opens (mixer, library, files, links, help), the
// documents handed over to it and the recordings it offers to keep.
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <filesystem>

#include "engine/KVAudioEngine.h"
#include "engine/VXAudioService.h"
#include "model/DocumentStore.h"
#include "model/GenreCatalogue.h"
#include "model/NotificationNames.h"
#include "model/TrackSnapshot.h"
#include "model/TrackTitle.h"
#include "model/VXGenre.h"
#include "model/VXStyle.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"
#include "platform/AnalyticsLog.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/UserSettings.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/midi/GearService.h"
#include "service/SetListSession.h"
#include "service/VXBackingTrackService.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXAlertView.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXImageView.h"
#include "ui/base/VXLabel.h"
#include "ui/base/VXNavigationController.h"
#include "ui/base/VXNotificationView.h"
#include "ui/base/VXPopoverMenuView.h"
#include "ui/editor/TempoSlider.h"
#include "ui/editor/TrackBuilderViewController.h"
#include "ui/editor/VXTrackEditorViewController.h"
#include "ui/files/PanelPresentation.h"
#include "ui/files/VXOpenTrackViewController.h"
#include "ui/files/VXRecordingViewController.h"
#include "ui/files/VXSaveTrackViewController.h"
#include "ui/files/VXShareTrackViewController.h"
#include "ui/info/InfoSettings.h"
#include "ui/info/ScreenPresenter.h"
#include "ui/info/VXBiographyViewController.h"
#include "ui/info/VXHelpViewController.h"
#include "ui/info/VXLinksViewController.h"
#include "ui/keys/VXKeySelectorViewController.h"
#include "ui/library/VXGenreSelectorViewController.h"
#include "ui/mixer/VXMixerViewController.h"
#include "ui/setlist/VXSetListView.h"
#include "ui/settings/TapTempoControl.h"
#include "ui/settings/VXGearSettingsView.h"
#include "ui/timeline/VXTrackContentViewController.h"
#include "ui/timeline/VXTrackItemView.h"

namespace korvane {

// ---- other screens ----

void VXTrackEditorViewController::notAvailable(const QString& screen) {
    // When the named screen can't be opened, only an info line is logged; the user sees nothing
    // change.
    qInfo().noquote() << "korvane: the" << screen << "is not part of this build yet";
}

void VXTrackEditorViewController::setJoinOff() {
    // Most actions that open another screen call this afterwards, so the join button's normal
    // image goes back to its off look whichever screen comes next.
    m_joinButton->setBackgroundImage(VXButton::State::Normal, QStringLiteral("JoinOff"));
}

double VXTrackEditorViewController::joinAlpha() const {
    // With no join address stored the button is dimmed rather than hidden; refreshEditModeControls
    // multiplies this in, so outside edit mode it shows at 1.0 × 0.35 = 0.35, and in edit mode at
    // 0.
    return InfoSettings::address(m_c.settings, kJoinAddressKey).isEmpty() ? 0.35 : 1.0;
}

void VXTrackEditorViewController::loadMixer() {
    // Passing true hides the action menu, so an open menu never sits over the mixer.
    if (isMenuOpen()) drawActionMenu(true);
    setJoinOff();
    auto* mixer = new VXMixerViewController({m_c.service, m_c.engine, m_c.loop, m_c.notifications,
                                             m_c.analytics, m_c.settings, m_c.openUrl});
    // The mixer opens on the service's current loop bounds, so its loop controls start where
    // playback loops now.
    mixer->setLoopStartIndex(static_cast<std::uint64_t>(m_c.service.loopStartBarNumber()));
    mixer->setLoopEndIndex(static_cast<std::uint64_t>(m_c.service.loopEndBarNumber()));
    // qobject_cast gives null when the parent is not a VXNavigationController, and present
    // receives that null as is.
    VXMixerViewController::present(mixer, m_root, qobject_cast<VXNavigationController*>(parent()));
}

void VXTrackEditorViewController::genreButtonPressed() {
    // While recording, the genre browser can't open, so the genre and style can't change under the
    // recorder.
    if (m_c.engine.isRecording()) return;
    // Before the browser is pushed, the menu closes, tempo editing ends, selection clears and the
    // timeline relays out, so the editor is in its plain state when it comes back.
    drawActionMenu(true);
    drawBpmButton(false, true);
    timelineDeselectAllTrackItems();
    timelineLayoutAnimated(true);
    setJoinOff();
    auto* navigation = qobject_cast<VXNavigationController*>(parent());
    // Without a navigation controller there is nothing to push onto, so only the log line is
    // written.
    if (!navigation) return notAvailable(QStringLiteral("genre browser"));
    auto* browser = new VXGenreSelectorViewController({m_c.service, m_c.engine, m_c.notifications,
                                                       m_c.analytics, m_c.settings, m_c.openUrl,
                                                       VXAudioService::instance()});
    // The two delegate callbacks below clear the genre button's selected look when the browser
    // picks a genre or loads a demo.
    browser->setDelegate(this);
    navigation->pushFadeViewController(browser);
}

void VXTrackEditorViewController::genreSelectorViewController(VXGenreSelectorViewController&,
                                                              const VXGenre*) {
    // Any pick, even a null genre, only deselects the genre button; the genre change itself
    // reaches the editor through kGenreChangedNotification.
    m_genreButton->setSelected(false);
}

void VXTrackEditorViewController::genreSelectorViewControllerDidLoadDemo(
    VXGenreSelectorViewController&) {
    m_genreButton->setSelected(false);
}

void VXTrackEditorViewController::bioButtonPressed() {
    setJoinOff();
    ScreenPresenter::pushFade(
        m_root, new VXBiographyViewController(m_c.service.catalogue().layout().roots().resources,
                                              m_c.analytics, this));
}

void VXTrackEditorViewController::openAddress(const char* key, const QString& what) {
    // With no settings object the address is empty and the request ends at the log line below.
    const QString address =
        m_c.settings ? QString::fromStdString(m_c.settings->text(key)) : QString();
    if (address.isEmpty()) {
        qInfo().noquote() << "korvane: no address is set for the" << what << "(setting" << key
                          << ")";
        return;
    }
    // The stored text is used as the URL unchanged.
    const QUrl url(address);
    // An injected openUrl callback takes precedence; only without one is the system's default
    // handler asked.
    if (m_c.openUrl) {
        m_c.openUrl(url);
    } else {
        QDesktopServices::openUrl(url);
    }
}

void VXTrackEditorViewController::joinButtonPressed() {
    // The join button is reset even when no address is set and nothing opens.
    openAddress(kJoinAddressKey, QStringLiteral("join page"));
    setJoinOff();
}

void VXTrackEditorViewController::helpButtonPressed() {
    // The main help opens on the Play topic; the editor's own help button opens the Edit topic
    // instead and leaves the join button alone.
    VXHelpViewController::openHelp(HelpTopic::Play, m_root, m_c.settings, m_c.openUrl);
    setJoinOff();
    report(QStringLiteral("Main help loaded"));
}

void VXTrackEditorViewController::editorHelpButtonPressed() {
    VXHelpViewController::openHelp(HelpTopic::Edit, m_root, m_c.settings, m_c.openUrl);
    report(QStringLiteral("Editor help loaded"));
}

void VXTrackEditorViewController::trackBuilderButtonTapped() {
    const std::shared_ptr<VXTrack> track = m_c.service.currentTrack();
    const std::int64_t beatsPerBar = m_c.service.session().beatsPerBar();
    // With no current track, or a session reporting zero or negative beats per bar, the builder
    // isn't offered at all.
    if (!track || beatsPerBar <= 0) return;
    TrackBuilderViewController* builder = TrackBuilderViewController::createWith(
        track, static_cast<std::uint32_t>(beatsPerBar), this, {m_c.settings, m_c.openUrl}, this);
    // The snapshot is only taken once a builder exists; trackBuilderDidUpdateWithTrack consumes it
    // so the whole rebuild can be undone in one step.
    if (!builder) return;
    m_trackBeforeBuilder = std::make_unique<TrackSnapshot>(TrackSnapshot::of(*track));
    ScreenPresenter::presentOver(m_root, builder);
}

// ---- file menu ----

void VXTrackEditorViewController::showAlert(const QString& title, const QString& message,
                                            std::function<void(int)> answer) {
    // The alert has "No" and one "Yes" button; every caller here treats index 1 as Yes.
    auto* alert =
        new VXAlertView(title, message, QStringLiteral("No"), {QStringLiteral("Yes")}, m_root);
    alert->show(std::move(answer));
}

void VXTrackEditorViewController::neoButtonPressed() {
    // With the menu open, actionButtonPressed flips the action button to unselected and hides the
    // menu before the alert appears.
    if (isMenuOpen()) actionButtonPressed();
    showAlert(
        QStringLiteral("New Track"),
        QStringLiteral("Do you want to create a new track? You will lose any unsaved changes!"),
        [this](int index) {
            // Only Yes makes a new track, but any pending handed-over document is dropped
            // whichever button is chosen.
            if (index == 1) m_c.service.neoTrack();
            m_c.service.dropHandedOverDocument();
        });
}

void VXTrackEditorViewController::saveButtonPressed() {
    if (isMenuOpen()) actionButtonPressed();
    showFilesPanel(new VXSaveTrackViewController(filesContext(), this, this));
}

void VXTrackEditorViewController::openButtonPressed() {
    if (isMenuOpen()) actionButtonPressed();
    showFilesPanel(new VXOpenTrackViewController(filesContext(), this, this));
}

void VXTrackEditorViewController::shareButtonPressed() {
    if (isMenuOpen()) actionButtonPressed();
    showFilesPanel(new VXShareTrackViewController(filesContext(), this, this));
}

// ---- file panels ----

FilesContext VXTrackEditorViewController::filesContext() const {
    // A fresh context is built for each panel from the editor's collaborators, with the editor's
    // root view as host and the shared audio service for sounds.
    return FilesContext{.service = m_c.service,
                        .engine = m_c.engine,
                        .loop = m_c.loop,
                        .notifications = m_c.notifications,
                        .analytics = m_c.analytics,
                        .settings = m_c.settings,
                        .sounds = VXAudioService::instance(),
                        .host = m_root,
                        .openUrl = m_c.openUrl};
}

void VXTrackEditorViewController::showFilesPanel(VXFilesPanel* panel) {
    // One panel at a time; a new one replaces the one showing.
    if (m_filesPanel) panelpresentation::hide(m_filesPanel, m_root);
    // Only this one raw pointer is tracked; hideFilesPanel clears it when that same panel goes
    // away.
    m_filesPanel = panel;
    panelpresentation::show(panel, m_root);
}

void VXTrackEditorViewController::hideFilesPanel(VXFilesPanel* panel) {
    // A panel that was already replaced still gets hidden, but leaves the tracked pointer on the
    // panel now showing.
    if (m_filesPanel == panel) m_filesPanel = nullptr;
    panelpresentation::hide(panel, m_root);
}

void VXTrackEditorViewController::saveTrackViewControllerWasDismissed(
    VXSaveTrackViewController* controller) {
    hideFilesPanel(controller);
}

void VXTrackEditorViewController::openTrackViewControllerDidCancel(
    VXOpenTrackViewController* controller) {
    hideFilesPanel(controller);
}

void VXTrackEditorViewController::openTrackViewControllerDidOpenTrack(
    VXOpenTrackViewController* controller) {
    hideFilesPanel(controller);
}

void VXTrackEditorViewController::shareTrackViewControllerWasDismissed(
    VXShareTrackViewController* controller) {
    hideFilesPanel(controller);
}

void VXTrackEditorViewController::recordionViewControllerWasDismissed(
    VXRecordingViewController* controller, bool successful) {
    hideFilesPanel(controller);
    // "Recording Saved" appears only on success; a cancelled or failed recording panel just
    // closes.
    if (successful) VXNotificationView::showMessage(QStringLiteral("Recording Saved"));
}

void VXTrackEditorViewController::moreButtonPressed() {
    if (isMenuOpen()) actionButtonPressed();
    // Any links screen still showing is dismissed first, so at most one is tracked in
    // m_linksViewController.
    if (m_linksViewController) ScreenPresenter::dismiss(m_linksViewController);
    m_linksViewController =
        new VXLinksViewController({.settings = m_c.settings,
                                   .analytics = m_c.analytics,
                                   .resources = m_c.service.catalogue().layout().roots().resources,
                                   .openUrl = m_c.openUrl},
                                  this);
    m_linksViewController->setDelegate(this);
    ScreenPresenter::presentOver(m_root, m_linksViewController);
}

void VXTrackEditorViewController::gearSettingsRequested() {
    if (isMenuOpen()) actionButtonPressed();
    (new VXGearSettingsView(GearService::instance(), m_root))->show();
}

void VXTrackEditorViewController::setListRequested() {
    if (isMenuOpen()) actionButtonPressed();
    // findChild searches the whole tree under the root, so a set list already open anywhere there
    // blocks a second one.
    if (m_root->findChild<VXSetListView*>() != nullptr) return;
    const StorageRoots& roots = m_c.service.catalogue().layout().roots();
    // The session is made on the first request and kept, so the set, its position and nextSong and
    // previousSong survive closing the view.
    if (!m_setList) {
        m_setList = std::make_unique<SetListSession>(m_c.service.catalogue(), roots.documents,
                                                     roots.resources);
        m_setList->newSet("New Set");
        // A song goes into the player with the set's tempo and count-in; the notice names the
        // song after it.
        m_setList->setSongLoader([this](const LoadedSetSong& song) {
            // When the file won't open, the loader reports false and leaves speed and count-in as
            // they were.
            if (!m_c.service.openTrack(song.file)) return false;
            m_c.service.setSpeedFactor(song.loaded->session->speedFactor());
            m_c.service.setCountIn(song.song.countInBars);
            return true;
        });
    }
    // The list offers the user's documents first, then the shipped ones appended after them.
    std::vector<std::filesystem::path> tracks = m_c.service.documents().userDocuments();
    for (auto& demo : m_c.service.documents().shippedDocuments()) tracks.push_back(demo);
    (new VXSetListView(*m_setList, std::move(tracks), m_root))->show();
}

void VXTrackEditorViewController::nextSong() {
    // Without a session, or when next() reports no move, nothing is shown.
    if (!m_setList || !m_setList->next()) return;
    const auto next = m_setList->nextTitle();
    // For example, with a current title "Intro" and a next one "Coda" the message reads "Intro  —
    // Next: Coda"; at the last song only "Intro" shows.
    VXNotificationView::showMessage(
        QString::fromStdString(m_setList->currentTitle()) +
        (next ? QStringLiteral("  \u2014  Next: ") + QString::fromStdString(*next) : QString()));
}

void VXTrackEditorViewController::previousSong() {
    if (!m_setList || !m_setList->previous()) return;
    // After stepping back, the message still names the song that now follows, in the same form as
    // nextSong.
    const auto next = m_setList->nextTitle();
    VXNotificationView::showMessage(
        QString::fromStdString(m_setList->currentTitle()) +
        (next ? QStringLiteral("  \u2014  Next: ") + QString::fromStdString(*next) : QString()));
}

void VXTrackEditorViewController::didDismissLinksViewController(VXLinksViewController& links) {
    ScreenPresenter::dismiss(&links);
    // The pointer is cleared only when it is this same links screen, so a newer one stays tracked.
    if (m_linksViewController == &links) m_linksViewController = nullptr;
}

void VXTrackEditorViewController::linksViewControllerDidRequestGearSettings(
    VXLinksViewController& links) {
    // The links screen goes first, then the gear view opens on the bare editor.
    didDismissLinksViewController(links);
    gearSettingsRequested();
}

// ---- handed-over documents and recordings ----

void VXTrackEditorViewController::checkLoad() {
    const std::optional<std::filesystem::path>& pending = m_c.service.handedOverDocument();
    // Before the editor shows, the question waits for it to appear.
    if (!pending || !m_root) return;
    // An empty path is dropped silently, with no question asked.
    if (pending->empty()) {
        m_c.service.dropHandedOverDocument();
        return;
    }
    if (visibleAlert()) return;  // one question at a time; asked again when the editor shows
    showAlert(QStringLiteral("Open Track"),
              QStringLiteral("Do you want to open this track? You will lose any unsaved changes!"),
              [this](int index) {
                  // Any button but Yes drops the document, so it won't be asked about again.
                  if (index != 1) {
                      m_c.service.dropHandedOverDocument();
                      return;
                  }
                  if (m_c.service.openHandedOverDocument()) return;
                  // Nothing was opened; the track stays as it was and the alert says why.
                  auto* alert = new VXAlertView(QStringLiteral("Can't Open Track"),
                                                QString::fromStdString(m_c.service.lastOpenError()),
                                                QStringLiteral("OK"), {}, m_root);
                  // The error alert has only "OK" and nothing to do on its answer.
                  alert->show([](int) {});
              });
}

void VXTrackEditorViewController::handleRecording() {
    // The check runs on the run loop after a delay of 1.0 rather than straight away, and the
    // handle is kept in m_recordingTimer.
    m_recordingTimer = TimerHandle::after(m_c.loop, 1.0, [this] {
        const std::filesystem::path path = m_c.engine.recordedFilePath(false);
        std::error_code error;
        // The error_code overload doesn't throw; a filesystem error counts as a missing file and
        // no panel appears.
        if (path.empty() || !std::filesystem::exists(path, error)) return;
        const auto reader = AudioFileReader::open(path);
        // A file the reader can't open, or one with no length, offers nothing to keep.
        if (!reader || reader->length() <= 0) return;
        // The recording panel goes through showFilesPanel, so it replaces any files panel showing.
        showFilesPanel(new VXRecordingViewController(
            filesContext(), QString::fromStdString(path.string()), this, this));
    });
}

// ---- analytics ----

void VXTrackEditorViewController::report(const QString& phrase) {
    // With no analytics log, reports are silently skipped.
    if (m_c.analytics) m_c.analytics->event(phrase.toStdString());
}

void VXTrackEditorViewController::report(const QString& phrase, const QString& key,
                                         const QString& value) {
    // The event carries exactly one key and value pair.
    if (m_c.analytics)
        m_c.analytics->event(phrase.toStdString(), {{key.toStdString(), value.toStdString()}});
}

}  // namespace korvane
