/*
 * Backs the save panel. buildPanel lays out a heading, the author and title fields and a Save
 * button, and both the button and Return in the title field lead to saveButtonPressed. That method
 * checks the fields and writes the names onto the service's current track. It then either saves at
 * once or asks before replacing a saved document, and save() reports success or shows a file-write
 * alert. The delegate hears of the dismissal after a successful save or when the panel is closed.
 */
#include "ui/files/VXSaveTrackViewController.h"

#include <QPointer>

#include "model/VXTrack.h"
#include "platform/RunLoop.h"
#include "service/VXBackingTrackService.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXLabel.h"
#include "ui/files/FileWriteAlert.h"
#include "ui/files/VXPanelTextField.h"

namespace korvane {

VXSaveTrackViewController::VXSaveTrackViewController(FilesContext context,
                                                     VXSaveTrackViewControllerDelegate* delegate,
                                                     QObject* parent)
    : VXFilesPanel(std::move(context), parent), m_delegate(delegate) {}

void VXSaveTrackViewController::buildPanel() {
    const QRectF panel = panelFrame();
    VXLabel* title =
        makeHeading(QStringLiteral("Save your track!"), panel.top() + LayoutEngine::pick(40, 15));
    title->setObjectName(QStringLiteral("heading"));
    const double headingBottom = title->frame().bottom();
    m_saveButton = makeButton(QStringLiteral("Save"));
    m_saveButton->setHelp(tr("Save the track"), QStringLiteral("Enter"));
    m_fields = NameFields::buildWithButton(root(), panel, headingBottom,
                                           m_c.service.currentTrack().get(), m_saveButton);
    connect(m_saveButton, &VXButton::tapped, this, [this] { saveButtonPressed(); });
    connect(m_fields.title, &QLineEdit::returnPressed, this, [this] { saveButtonPressed(); });
}

// Author gets focus when it is empty or when both fields are filled; only a filled author with an
// empty title sends focus to the title. Example: author "Ann", title empty gives the title field;
// both empty gives the author field.
QWidget* VXSaveTrackViewController::initialFocus() {
    return m_fields.author->text().isEmpty() || !m_fields.title->text().isEmpty()
               ? static_cast<QWidget*>(m_fields.author)
               : static_cast<QWidget*>(m_fields.title);
}

void VXSaveTrackViewController::saveButtonPressed() {
    // A missing entry stops here with the message, before the track is touched.
    if (const auto missing = m_fields.missingEntryMessage()) {
        showMessage(*missing);
        return;
    }
    const std::shared_ptr<VXTrack> track = m_c.service.currentTrack();
    // Without a current track there is nothing to name or save, and the press does nothing.
    if (!track) return;
    // Set first: they stay even when the user then declines to replace the saved track.
    track->setTrackAuthor(m_fields.author->text().toStdString());
    track->setTrackName(m_fields.title->text().toStdString());
    // With no document under these names the save runs at once, and the panel is dismissed only if
    // it succeeds.
    if (!m_c.service.fileExistsForCurrentTrack()) {
        if (save() && m_delegate) m_delegate->saveTrackViewControllerWasDismissed(this);
        return;
    }
    // The alert outlives this call, so the reply holds a guarded pointer. Index 1 is "Yes"; a
    // "No", a failed save or a panel already gone does nothing more.
    QPointer<VXSaveTrackViewController> self(this);
    askQuestion(QString(),
                QStringLiteral("There is already a track with this name and author. Do you want "
                               "to override?"),
                QStringLiteral("No"), {QStringLiteral("Yes")}, [self](int index) {
                    if (!self || index != 1 || !self->save()) return;
                    // Closed on the next turn of the main loop, once the alert has gone.
                    self->m_c.loop.async([self] {
                        if (self && self->m_delegate)
                            self->m_delegate->saveTrackViewControllerWasDismissed(self);
                    });
                });
}

bool VXSaveTrackViewController::save() {
    // On failure the alert names the path the track would have had, built from the names just set,
    // and gives the service's last error. The panel stays open.
    if (!m_c.service.saveCurrentTrack()) {
        const std::shared_ptr<VXTrack> track = m_c.service.currentTrack();
        const auto path =
            m_c.service.documents().savedTrackPath(track->trackName(), track->trackAuthor());
        showFileWriteAlert(root(), QStringLiteral("Could not save your track"), path,
                           m_c.service.lastSaveError(),
                           QStringLiteral("A track saved there before is unchanged."));
        return false;
    }
    showMessage(QStringLiteral("Your track has been saved."));
    return true;
}

void VXSaveTrackViewController::closeButtonPressed() {
    if (m_delegate) m_delegate->saveTrackViewControllerWasDismissed(this);
}

}  // namespace korvane
