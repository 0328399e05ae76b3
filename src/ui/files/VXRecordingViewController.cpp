/*
 * Runs the panel shown after a recording is made. It first asks for a title and author and moves
 * the recorded file into the documents folder under a cleaned name, then switches to a share state
 * offering email and other sharing. m_saved separates the two states and gates the save, email and
 * share actions. Playback runs through the sound service under kPlaybackTag, with the panel
 * listening so the play button clears when the sound ends; the destructor stops it and
 * unregisters. Email first converts the recording to M4A in the temp folder, behind a progress
 * overlay.
 */
#include "ui/files/VXRecordingViewController.h"

#include <QFileInfo>
#include <QPointer>

#include "engine/VXAudioService.h"
#include "model/DocumentNaming.h"
#include "model/VXTrack.h"
#include "platform/audio/AacFileConverter.h"
#include "service/VXBackingTrackService.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXImageView.h"
#include "ui/base/VXLabel.h"
#include "ui/base/VXProgressHud.h"
#include "ui/files/FileTransfer.h"
#include "ui/files/FileWriteAlert.h"
#include "ui/files/MailComposer.h"
#include "ui/files/MailHandOff.h"
#include "ui/files/MailTexts.h"
#include "ui/files/PanelRootView.h"
#include "ui/files/VXPanelTextField.h"
#include "ui/files/VXShareSheetView.h"

namespace korvane {
namespace {

// Length of the fades and the move when switching to the share state.
constexpr double kSwitchSeconds = 0.3;

// "<title>-<author>.<extension>", cleaned as saved tracks are, so no name hides the file or
// reaches another folder.
std::string cleanName(const QString& title, const QString& author, const char* extension) {
    // replace_extension swaps whatever extension the saved-track name has for the one given.
    std::filesystem::path name =
        documentnaming::savedTrackFileName(title.toStdString(), author.toStdString());
    name.replace_extension(extension);
    return name.string();
}

}  // namespace

VXRecordingViewController::VXRecordingViewController(FilesContext context,
                                                     const QString& recordingPath,
                                                     VXRecordingViewControllerDelegate* delegate,
                                                     QObject* parent)
    : VXFilesPanel(std::move(context), parent),
      m_delegate(delegate),
      m_recordingPath(recordingPath) {
    if (m_c.sounds) m_c.sounds->addListener(this);
}

VXRecordingViewController::~VXRecordingViewController() {
    if (m_c.sounds) {
        m_c.sounds->stopSoundWithTag(kPlaybackTag, false);
        m_c.sounds->removeListener(this);
    }
}

void VXRecordingViewController::buildPanel() {
    const QRectF panel = panelFrame();
    const double headingTop = panel.top() + LayoutEngine::pick(40, 15);
    m_saveInfoLabel = makeHeading(QStringLiteral("Save your recording!"), headingTop);
    // Both headings sit in the same place; the share heading starts invisible and cross-fades in
    // during showShareState.
    m_shareInfoLabel = makeHeading(QStringLiteral("Share your recording?"), headingTop);
    m_shareInfoLabel->setAlpha(0.0);
    const double headingBottom = m_saveInfoLabel->frame().bottom();

    m_saveButton = makeButton(QStringLiteral("Save"));
    m_saveButton->setHelp(tr("Save the recording"), QStringLiteral("Enter"));
    // Lays out the author and title fields under the heading together with the save button, and is
    // given the editor's current track.
    m_fields = NameFields::buildWithButton(root(), panel, headingBottom,
                                           m_c.service.currentTrack().get(), m_saveButton);
    connect(m_fields.title, &QLineEdit::returnPressed, this, [this] { saveButtonPressed(); });

    // The action icon: a large faint sign of what the panel does now, between the heading and
    // the fields.
    m_actionIcon = new VXImageView(QStringLiteral("Save"), root());
    m_actionIcon->sizeToFit();
    const double gapAbove = m_fields.author->geometry().top() - headingBottom;
    QRectF icon = m_actionIcon->frame();
    // The icon is no taller than its artwork and at most three quarters of the gap. Example: a gap
    // of 200 with artwork 180 high gives a 150 square centred 100 below the heading.
    const double side = std::min(icon.height(), gapAbove * 0.75);
    icon.setSize(QSizeF(side, side));
    icon.moveCenter(QPointF(panel.center().x(), headingBottom + gapAbove / 2));
    m_actionIcon->setFrame(icon);
    m_actionIcon->setAlpha(0.25);

    const QRectF save = m_saveButton->frame();
    m_sharingButton = makeButton(QStringLiteral("Other"));
    // Other takes the save button's exact place, and Email sits one gap to its left; both stay
    // hidden and untappable until the recording is saved.
    m_sharingButton->setFrame(save);
    m_emailButton = makeButton(QStringLiteral("Email"));
    QRectF email = save;
    email.moveRight(save.left() - LayoutEngine::pick(20, 10));
    m_emailButton->setFrame(email);
    for (VXButton* hidden : {m_sharingButton, m_emailButton}) {
        hidden->setAlpha(0.0);
        hidden->setUserInteractionEnabled(false);
    }

    m_playbackButton = new VXButton(root());
    m_playbackButton->setObjectName(QStringLiteral("playbackButton"));
    m_playbackButton->setBackgroundImage(VXButton::State::Normal,
                                         QStringLiteral("ButtonSmall.png"));
    m_playbackButton->setBackgroundImage(VXButton::State::Highlighted,
                                         QStringLiteral("ButtonSmallOn.png"));
    m_playbackButton->setImage(VXButton::State::Normal, QStringLiteral("PlayIconMedium.png"));
    m_playbackButton->setImage(VXButton::State::Selected, QStringLiteral("PauseIconMedium.png"));
    m_playbackButton->sizeToFit();
    m_playbackButton->setHelp(tr("Play / stop the recording"), QStringLiteral("Space"));
    QRectF play = m_playbackButton->frame();
    // Play starts left of Save and is centred on its row; showShareState later moves it left of
    // Email.
    play.moveCenter(
        QPointF(save.left() - LayoutEngine::pick(20, 10) - play.width() / 2, save.center().y()));
    m_playbackButton->setFrame(play);

    connect(m_playbackButton, &VXButton::tapped, this, [this] { playbackButtonPressed(); });
    connect(m_saveButton, &VXButton::tapped, this, [this] { saveButtonPressed(); });
    connect(m_emailButton, &VXButton::tapped, this, [this] { emailButtonPressed(); });
    connect(m_sharingButton, &VXButton::tapped, this, [this] { sharingButtonPressed(); });
    m_emailButton->setHelp(tr("E-mail the recording"), QStringLiteral("E"));
    m_sharingButton->setHelp(tr("Save a copy, open it or show it in its folder"),
                             QStringLiteral("O"));
    // Space works in both states, but E and O only after saving; returning false leaves any other
    // key to the root view.
    static_cast<PanelRootView*>(root())->setKeyHandler([this](int key) {
        if (key == Qt::Key_Space) {
            playbackButtonPressed();
        } else if (key == Qt::Key_E && m_saved) {
            emailButtonPressed();
        } else if (key == Qt::Key_O && m_saved) {
            sharingButtonPressed();
        } else {
            return false;
        }
        return true;
    });
    m_hud = new VXProgressHud(root());
}

QWidget* VXRecordingViewController::initialFocus() {
    if (m_saved) return root();
    // The title gets the keys only when it is empty and the author is already filled; otherwise
    // the author does.
    return m_fields.title->text().isEmpty() && !m_fields.author->text().isEmpty()
               ? static_cast<QWidget*>(m_fields.title)
               : static_cast<QWidget*>(m_fields.author);
}

// ---- playback ----

void VXRecordingViewController::playbackButtonPressed() {
    // The button's selected state stands for whether the recording is playing.
    const bool play = !m_playbackButton->isSelected();
    if (!play) {
        stopPlayback();
        return;
    }
    if (!m_c.sounds ||
        !m_c.sounds->playSoundAtPath(m_recordingPath.toStdString(), kPlaybackTag, false, false)) {
        showMessage(QStringLiteral("This recording cannot be played."));
        return;
    }
    // Shown as playing only after the sound service has accepted the file.
    m_playbackButton->setSelected(true);
}

void VXRecordingViewController::stopPlayback() {
    m_playbackButton->setSelected(false);
    if (m_c.sounds) m_c.sounds->stopSoundWithTag(kPlaybackTag, false);
}

void VXRecordingViewController::soundDidStopPlaying(const std::string& tag) {
    if (tag == kPlaybackTag && m_playbackButton) m_playbackButton->setSelected(false);
}

// ---- saving ----

std::filesystem::path VXRecordingViewController::targetPath() const {
    return m_c.service.documents().roots().documents /
           cleanName(m_fields.title->text(), m_fields.author->text(), ".wav");
}

void VXRecordingViewController::saveButtonPressed() {
    if (m_saved) return;
    // Any missing entry is shown as a message, and nothing is saved.
    if (const auto missing = m_fields.missingEntryMessage()) {
        showMessage(*missing);
        return;
    }
    std::error_code error;
    // An error while checking counts as no file, so the save goes ahead without asking.
    if (!std::filesystem::exists(targetPath(), error)) {
        save(false);
        return;
    }
    QPointer<VXRecordingViewController> self(this);
    askQuestion(QString(),
                QStringLiteral("There is already a recording with this name and author. Do you "
                               "want to override?"),
                QStringLiteral("No"), {QStringLiteral("Yes")}, [self](int index) {
                    // Only Yes (index 1) saves, and it passes replacing so that a failure message
                    // says the earlier recording is unchanged.
                    if (self && index == 1) self->save(true);
                });
}

void VXRecordingViewController::save(bool replacing) {
    const std::filesystem::path target = targetPath();
    std::error_code ignored;
    std::filesystem::create_directories(target.parent_path(), ignored);
    // Playback stops before the file is moved away from the path it plays from.
    stopPlayback();
    std::string why;
    // The old recording is replaced by the rename itself, never removed first: a move that
    // fails (a full disk) leaves both recordings as they were.
    if (!filetransfer::move(m_recordingPath.toStdString(), target, &why)) {
        showMessage(QStringLiteral("Failed to save track!"));
        report(QStringLiteral("Failed To Save Recording"));
        showFileWriteAlert(root(), QStringLiteral("Could not save your recording"), target, why,
                           replacing ? QStringLiteral("The recording saved there before is "
                                                      "unchanged, and the new one is kept.")
                                     : QStringLiteral("The new recording is kept."));
        return;
    }
    // From here on the recording lives at the saved path, which playback, email and sharing all
    // use.
    m_recordingPath = QString::fromStdString(target.string());
    report(QStringLiteral("Recording Saved"));
    showShareState(true);
}

void VXRecordingViewController::showShareState(bool animated) {
    m_saved = true;
    // With animated false, every fade and the move take zero seconds, so the share state appears
    // at once.
    const double seconds = animated ? kSwitchSeconds : 0.0;
    for (VXPanelTextField* field : {m_fields.author, m_fields.title}) field->setEditable(false);
    m_actionIcon->setImageName(QStringLiteral("Share"));
    VXAnimator::fade(m_saveButton, 0.0, seconds);
    m_saveButton->setUserInteractionEnabled(false);
    VXAnimator::fade(m_saveInfoLabel, 0.0, seconds);
    VXAnimator::fade(m_shareInfoLabel, 1.0, seconds);
    // The play button makes way for "Email".
    QRectF play = m_playbackButton->frame();
    play.moveRight(m_emailButton->frame().left() - LayoutEngine::pick(20, 10));
    VXAnimator::move(m_playbackButton, play, seconds);
    for (VXButton* shown : {m_emailButton, m_sharingButton}) {
        VXAnimator::fade(shown, 1.0, seconds);
        shown->setUserInteractionEnabled(true);
    }
    // The keys go to the root view, whose key handler takes Space, E and O.
    root()->setFocus();
}

// ---- sharing ----

void VXRecordingViewController::emailButtonPressed() {
    if (!m_saved) return;
    const std::filesystem::path m4a =
        m_c.service.documents().roots().temp /
        cleanName(m_fields.title->text(), m_fields.author->text(), ".m4a");
    std::error_code ignored;
    std::filesystem::create_directories(m4a.parent_path(), ignored);
    // Any M4A of this name left from an earlier send is removed before converting.
    std::filesystem::remove(m4a, ignored);
    m_hud->showWithStatus(QStringLiteral("Converting Audio"));
    // The panel owns the converter, and closeButtonPressed releases it; its callbacks check the
    // QPointer in case the panel is gone.
    m_converter = std::make_unique<AacFileConverter>(m_c.loop, m_recordingPath.toStdString(), m4a);
    QPointer<VXRecordingViewController> self(this);
    m_converter->start(
        [self](const std::filesystem::path& finished) {
            if (!self) return;
            self->m_hud->dismiss();
            if (!MailComposer::canSendMail(self->m_c.mailProgram)) {
                std::error_code ignored;
                std::filesystem::remove(finished, ignored);  // made only for the message
                self->showMessage(mailtexts::unavailable());
                return;
            }
            const QString m4a = QString::fromStdString(finished.string());
            MailComposer::Message message{
                mailtexts::subject(), mailtexts::recordingBody(self->m_c.settings), {m4a}};
            FilesContext mail = self->m_c;
            // A context without a host gets the panel's root view as its host.
            if (!mail.host) mail.host = self->root();
            mailhandoff::send(mail, message, "share recording email", {m4a});
        },
        [self](const std::string&) {
            // On a failed conversion the overlay goes away and a message is shown instead.
            if (!self) return;
            self->m_hud->dismiss();
            self->showMessage(QStringLiteral("Failed to convert recording!"));
        });
}

void VXRecordingViewController::sharingButtonPressed() {
    if (!m_saved) return;
    report(QStringLiteral("Audio Copy Loaded"));
    FilesContext sheet = m_c;
    if (!sheet.host) sheet.host = root();
    // The share sheet gets the saved WAV path, not an M4A.
    VXShareSheetView::present(sheet, m_recordingPath);
}

void VXRecordingViewController::closeButtonPressed() {
    stopPlayback();
    // Releases any converter before the delegate is told.
    m_converter.reset();
    if (m_delegate) m_delegate->recordionViewControllerWasDismissed(this, false);
}

}  // namespace korvane
