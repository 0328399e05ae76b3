/*
 * Draws and runs a sheet over a host view that offers four actions on one file: copy it into a
 * chosen folder, open it, reveal it in the file manager, or attach it to an e-mail. present()
 * creates the sheet as a child of the context's host and fades it in, and each button's index is
 * its Action value for trigger(). Most paths end in dismiss(), which fades the sheet out and
 * deletes it later, so visibleOn() must skip sheets that are dismissed but still fading. Folder
 * choosing, URL opening and the mail program can each be supplied through the context in place of
 * the desktop defaults.
 */
#include "ui/files/VXShareSheetView.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QUrl>

#include "platform/UserSettings.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXAlertView.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXImageCache.h"
#include "ui/base/VXNotificationView.h"
#include "ui/base/VXStagePalette.h"
#include "ui/base/VXStagePanel.h"
#include "ui/files/FileTransfer.h"
#include "ui/files/FileWriteAlert.h"
#include "ui/files/FolderChooser.h"
#include "ui/files/MailComposer.h"
#include "ui/files/MailHandOff.h"
#include "ui/files/MailTexts.h"
#include "ui/files/ShowInFolder.h"

namespace korvane {
namespace {

// Uses the context's opener when one is set, otherwise the desktop's default handler for the URL.
void openAddress(const FilesContext& c, const QUrl& url) {
    if (c.openUrl) {
        c.openUrl(url);
    } else {
        QDesktopServices::openUrl(url);
    }
}

}  // namespace

// The sheet starts fully transparent (set in the constructor) and fades to opaque over 0.3 s. It
// takes focus so that Escape reaches keyPressEvent.
VXShareSheetView* VXShareSheetView::present(const FilesContext& context, const QString& file) {
    auto* sheet = new VXShareSheetView(context, file);
    sheet->raise();
    sheet->show();
    sheet->setFocus();
    VXAnimator::fade(sheet, 1.0, 0.3);
    return sheet;
}

// Returns the first child sheet not yet dismissed. A sheet fading out after dismiss() stays a
// child until it is deleted, and is skipped here.
VXShareSheetView* VXShareSheetView::visibleOn(const QWidget* host) {
    if (!host) return nullptr;
    for (VXShareSheetView* sheet : host->findChildren<VXShareSheetView*>()) {
        if (!sheet->m_dismissed) return sheet;
    }
    return nullptr;
}

VXShareSheetView::VXShareSheetView(FilesContext context, QString file)
    : VXView(context.host), m_c(std::move(context)), m_file(std::move(file)) {
    setObjectName(QStringLiteral("VXShareSheetView"));
    // Covers the whole host, so parentWidget() must exist, which means context.host must be set;
    // the drawn panel sits centred inside this area.
    setFrame(QRectF(parentWidget()->rect()));
    setFocusPolicy(Qt::StrongFocus);
    setAlpha(0.0);
    const QSizeF button = VXImageCache::instance().sizeOfImageNamed(QStringLiteral("ButtonOff"));
    const double pad = LayoutEngine::pick(28, 14);
    const double gap = LayoutEngine::pick(16, 8);
    const double titleHeight = LayoutEngine::pick(44, 26);
    const double nameHeight = LayoutEngine::pick(30, 18);
    // The panel is a 2×2 grid of buttons with gaps and padding. Example with the large sizes and
    // 200×60 buttons: width 2·200+16+2·28 = 472, height 28+44+30+28+2·60+16+28 = 294.
    const double width = 2 * button.width() + gap + 2 * pad;
    const double height = pad + titleHeight + nameHeight + pad + 2 * button.height() + gap + pad;
    m_panel = QRectF((rect().width() - width) / 2, (rect().height() - height) / 2, width, height);

    // Titles and helps are in Action order, because each button's index is cast straight to an
    // Action when it is tapped.
    const QString titles[] = {QStringLiteral("Save a Copy"), QStringLiteral("Open"),
                              QStringLiteral("Show in Folder"), QStringLiteral("Email")};
    const QString helps[] = {tr("Copy the file into a folder you choose"),
                             tr("Open the file with its default application"),
                             tr("Show the file in the file manager"),
                             tr("Attach the file to a new e-mail")};
    const double top = m_panel.top() + pad + titleHeight + nameHeight + pad;
    for (int i = 0; i < 4; ++i) {
        auto* b = new VXButton(this);
        b->setBackgroundImage(VXButton::State::Normal, QStringLiteral("ButtonOff"));
        b->setBackgroundImage(VXButton::State::Highlighted, QStringLiteral("ButtonOn"));
        b->setTitle(titles[i]);
        b->setTitleFont(VXFonts::dinCondBold(26, 15));
        b->setTitleColor(QColor(255, 255, 255, 178));
        b->setToolTip(helps[i]);
        // The column comes from i % 2 and the row from i / 2: Save a Copy and Open sit on the top
        // row, Show in Folder and Email below.
        b->setFrame(QRectF(m_panel.left() + pad + (i % 2) * (button.width() + gap),
                           top + (i / 2) * (button.height() + gap), button.width(),
                           button.height()));
        connect(b, &VXButton::tapped, this, [this, i] { trigger(static_cast<Action>(i)); });
        m_buttons.push_back(b);
    }
    m_close = new VXButton(this);
    m_close->setImage(VXButton::State::Normal, QStringLiteral("CloseIcon.png"));
    m_close->sizeToFit();
    QRectF close = m_close->frame();
    // Close sits in the panel's top-right corner, inset by half the padding.
    close.moveTopRight(QPointF(m_panel.right() - pad / 2, m_panel.top() + pad / 2));
    m_close->setFrame(close);
    m_close->setHelp(tr("Close"), QStringLiteral("Esc"));
    connect(m_close, &VXButton::tapped, this, [this] { dismiss(); });
}

bool VXShareSheetView::event(QEvent* event) {
    // Accepting the shortcut override makes keys such as Escape arrive here as key presses instead
    // of firing application shortcuts while the sheet is up.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return VXView::event(event);
}

void VXShareSheetView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    VXView::keyPressEvent(event);
}

void VXShareSheetView::dismiss() {
    // Repeat calls do nothing. Input is cut off at once while the fade runs, and the guarded
    // pointer covers a sheet deleted before the fade ends. Focus goes back to the host.
    if (m_dismissed) return;
    m_dismissed = true;
    setUserInteractionEnabled(false);
    QPointer<VXShareSheetView> self(this);
    QWidget* host = parentWidget();
    VXAnimator::fade(this, 0.0, 0.3, [self] {
        if (self) self->deleteLater();
    });
    if (host) host->setFocus();
}

void VXShareSheetView::trigger(Action action) {
    // Open and Show in Folder dismiss at once. Save a Copy and Email dismiss the sheet themselves
    // only when they get through, so a refused folder, a failed copy or a missing mail program
    // leaves it open.
    switch (action) {
        case kSaveCopy:
            saveCopy();
            break;
        case kOpen:
            openAddress(m_c, QUrl::fromLocalFile(m_file));
            dismiss();
            break;
        case kShowInFolder:
            showInFolder();
            dismiss();
            break;
        case kEmail:
            email();
            break;
    }
}

void VXShareSheetView::saveCopy() {
    QPointer<VXShareSheetView> self(this);
    const QString folder =
        m_c.chooseFolder ? m_c.chooseFolder(m_file)
                         : folderchooser::choose(
                               this, tr("Save a copy of %1 in").arg(QFileInfo(m_file).fileName()));
    if (!self || folder.isEmpty()) return;  // the dialog runs the event loop
    // Only a folder the user chose: a relative answer would land in the working folder.
    if (!folderchooser::isUsableFolder(folder)) {
        VXNotificationView::showMessage(QStringLiteral("That folder cannot be used."));
        return;
    }
    const QString target = QDir(folder).filePath(QFileInfo(m_file).fileName());
    // Comparing canonical paths catches the same folder reached through a link or another
    // spelling, where the copy would land on the source itself.
    if (QFileInfo(target).canonicalFilePath() == QFileInfo(m_file).canonicalFilePath()) {
        VXNotificationView::showMessage(QStringLiteral("The file is already in that folder."));
        return;
    }
    if (!QFileInfo::exists(target)) {
        copyInto(folder);
        return;
    }
    // The alert is a child of the sheet, and index 1 is "Yes". The guarded pointer drops the
    // answer if the sheet is gone by then.
    auto* alert = new VXAlertView(
        QString(),
        QStringLiteral("There is already a file named \"%1\" in that folder. Do you want to "
                       "replace it?")
            .arg(QFileInfo(target).fileName()),
        QStringLiteral("No"), {QStringLiteral("Yes")}, this);
    alert->show([self, folder](int index) {
        if (self && index == 1) self->copyInto(folder);
    });
}

void VXShareSheetView::copyInto(const QString& folder) {
    // The target is worked out again from the folder, since this can also be reached through the
    // replace question.
    const QString target = QDir(folder).filePath(QFileInfo(m_file).fileName());
    std::string why;
    if (!filetransfer::copy(m_file.toStdString(), target.toStdString(), &why)) {
        // A failed copy keeps the sheet open, so another folder can be tried.
        showFileWriteAlert(this, QStringLiteral("Could not save the copy"), target.toStdString(),
                           why, QStringLiteral("Nothing in that folder was changed."));
        return;
    }
    // Only the folder's last name is shown, e.g. "Exports" for /data/Exports.
    VXNotificationView::showMessage(
        QStringLiteral("Saved a copy in %1.").arg(QDir(folder).dirName()));
    dismiss();
}

void VXShareSheetView::showInFolder() { korvane::showInFolder(m_file, m_c.openUrl); }

void VXShareSheetView::email() {
    if (!MailComposer::canSendMail(m_c.mailProgram)) {
        VXNotificationView::showMessage(mailtexts::unavailable());
        return;
    }
    MailComposer::Message message{
        mailtexts::subject(), mailtexts::trackBody(m_c.settings), {m_file}};
    FilesContext mail = m_c;
    // The mail hand-off is hosted by the view under the sheet, because the sheet is dismissed
    // right after. The empty last argument lists no files to remove afterwards, so the shared file
    // stays.
    mail.host = qobject_cast<VXView*>(parentWidget());
    mailhandoff::send(mail, message, "share email", {});
    dismiss();
}

void VXShareSheetView::paint(QPainter& painter) {
    paintStagePanel(painter, rect(), m_panel);
    // pad and titleHeight must match the constructor's values, or the text no longer lines up
    // above the button grid.
    const double pad = LayoutEngine::pick(28, 14);
    const double titleHeight = LayoutEngine::pick(44, 26);
    painter.setPen(VXStagePalette::text());
    painter.setFont(VXFonts::dinCondBold(35, 20));
    painter.drawText(QRectF(m_panel.left(), m_panel.top() + pad, m_panel.width(), titleHeight),
                     Qt::AlignCenter, QStringLiteral("Share / Export"));
    painter.setPen(VXStagePalette::accent());
    painter.setFont(VXFonts::dinCondBold(22, 13));
    // Long names are shortened in the middle to the panel width less padding, which keeps the
    // start and the extension visible.
    const QString name = painter.fontMetrics().elidedText(
        QFileInfo(m_file).fileName(), Qt::ElideMiddle, static_cast<int>(m_panel.width() - 2 * pad));
    painter.drawText(QRectF(m_panel.left() + pad, m_panel.top() + pad + titleHeight,
                            m_panel.width() - 2 * pad, LayoutEngine::pick(30, 18)),
                     Qt::AlignCenter, name);
}

}  // namespace korvane
