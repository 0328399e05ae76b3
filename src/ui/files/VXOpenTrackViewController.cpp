/*
 * Runs the open panel. The constructor copies the user's document paths into m_data, and
 * buildPanel lays out a list with one row per path. Choosing a row or its delete button goes
 * through a confirmation alert before the service opens or deletes the file. Alert answers arrive
 * later through callbacks holding a QPointer, so each one checks that the panel still exists
 * before touching it. After a successful open the delegate is told; after a failed one the panel
 * stays and shows the service's error.
 */
#include "ui/files/VXOpenTrackViewController.h"

#include <QPointer>
#include <cmath>

#include "service/VXBackingTrackService.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXLabel.h"
#include "ui/files/DeleteConfirmation.h"
#include "ui/files/VXTrackDetailTableCell.h"
#include "ui/files/VXTrackListView.h"

namespace korvane {

VXOpenTrackViewController::VXOpenTrackViewController(FilesContext context,
                                                     VXOpenTrackViewControllerDelegate* delegate,
                                                     QObject* parent)
    : VXFilesPanel(std::move(context), parent), m_delegate(delegate) {
    loadMyFilesData();
}

void VXOpenTrackViewController::loadMyFilesData() {
    m_data.clear();
    for (const auto& path : m_c.service.documents().userDocuments())
        m_data << QString::fromStdString(path.string());
}

void VXOpenTrackViewController::buildPanel() {
    const QRectF panel = panelFrame();
    const double closeTop = LayoutEngine::pick(40, 15);
    VXLabel* title =
        makeHeading(QStringLiteral("Choose a track to open!"), panel.top() + 2 * closeTop);
    title->setObjectName(QStringLiteral("heading"));

    const double width = LayoutEngine::pick(560, 360);
    m_trackList = new VXTrackListView(root());
    // Centred under the heading and as tall as the room below it allows, in whole rows, so no
    // row is cut at the bottom until the list scrolls.
    const double top = title->frame().bottom() + LayoutEngine::pick(30, 12);
    const double room = panel.bottom() - top - LayoutEngine::pick(40, 16);
    const double rowHeight = VXTrackDetailTableCell::rowHeight();
    // The list height is a whole number of rows, at least one. Example: room of 430 with rows of
    // 80 gives floor(5.375) = 5 rows and a height of 400.
    const double height = std::max(1.0, std::floor(room / rowHeight)) * rowHeight;
    m_trackList->setFrame(QRectF(panel.center().x() - width / 2, top, width, height));
    m_trackList->setEmptyText(
        QStringLiteral("No saved tracks yet.\nSave one from the menu and it appears here."));
    m_trackList->setCellFactory([this](int row, QWidget* parent) {
        // Cells are made on demand by row; a row outside m_data gets an empty file name from
        // value(). The PDF button is hidden and takes no taps in this list.
        auto* cell = new VXTrackDetailTableCell(m_trackList->rect().width(), parent);
        cell->setFileName(m_data.value(row));
        cell->pdfButton()->setAlpha(0.0);
        cell->pdfButton()->setUserInteractionEnabled(false);
        return cell;
    });
    m_trackList->reloadData(static_cast<int>(m_data.size()));
    connect(m_trackList, &VXTrackListView::rowChosen, this, [this](int row) { didSelectRow(row); });
    connect(m_trackList, &VXTrackListView::deleteRequested, this,
            [this](int row) { deleteButtonTapped(row); });
}

QWidget* VXOpenTrackViewController::initialFocus() {
    // Selects the first row when none is selected, so the arrow keys and Enter act on a row from
    // the start.
    if (m_trackList->currentRow() < 0 && m_trackList->count() > 0) m_trackList->setCurrentRow(0);
    return m_trackList;
}

void VXOpenTrackViewController::didSelectRow(int row) {
    if (row < 0 || row >= m_data.size()) return;
    // The path is kept across the alert and is cleared only when the answer is yes.
    m_pathToLoad = m_data.at(row);
    QPointer<VXOpenTrackViewController> self(this);
    askQuestion(
        QString(),
        QStringLiteral("Do you want to open this track? You will lose any unsaved changes!"),
        QStringLiteral("No"), {QStringLiteral("Yes")}, [self](int index) {
            if (!self) return;
            // Any answer but index 1 (Yes) counts as No and gives the keys back to the list.
            if (index != 1) {
                self->m_trackList->setFocus();
                return;
            }
            const QString path = self->m_pathToLoad.value_or(QString());
            self->m_pathToLoad.reset();
            if (!self->m_c.service.openTrack(std::filesystem::path(path.toStdString()))) {
                // Nothing was opened: the panel stays, and the alert says why.
                self->askQuestion(QStringLiteral("Can't Open Track"),
                                  QString::fromStdString(self->m_c.service.lastOpenError()),
                                  QStringLiteral("OK"), {}, [self](int) {
                                      if (self) self->m_trackList->setFocus();
                                  });
                return;
            }
            if (self->m_delegate) self->m_delegate->openTrackViewControllerDidOpenTrack(self);
        });
}

void VXOpenTrackViewController::deleteButtonTapped(int row) {
    if (row < 0 || row >= m_data.size()) return;
    const QString path = m_data.at(row);
    QPointer<VXOpenTrackViewController> self(this);
    askToDelete(
        root(),
        [self, path] {
            if (!self) return;
            self->m_c.service.deleteTrack(std::filesystem::path(path.toStdString()));
            // By path, not index: the list may have changed while the question was open.
            self->m_data.removeOne(path);
            // The list is rebuilt from the new count, and its cells read their names from m_data
            // again.
            self->m_trackList->reloadData(static_cast<int>(self->m_data.size()));
            self->m_trackList->setFocus();
        },
        [self] {
            if (self) self->m_trackList->setFocus();
        });
}

void VXOpenTrackViewController::closeButtonPressed() {
    // The panel does nothing itself on close; dismissing it is left to the delegate.
    if (m_delegate) m_delegate->openTrackViewControllerDidCancel(this);
}

}  // namespace korvane
