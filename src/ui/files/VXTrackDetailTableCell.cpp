/*
 * Builds one row of the file lists from two labels and two square image buttons, and lays them out
 * again on construction, on each file-name change and on each resize. setFileName splits the
 * file's base name into title and author text. Selection only switches a highlight image drawn
 * over the base painting. Subclasses reserve room at the right edge through trailingButtonsWidth,
 * which every layout step subtracts.
 */
#include "ui/files/VXTrackDetailTableCell.h"

#include <QFileInfo>
#include <QPainter>

#include "ui/base/LayoutEngine.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXImageCache.h"
#include "ui/base/VXLabel.h"
#include "ui/base/VXStagePalette.h"

namespace korvane {

double VXTrackDetailTableCell::rowHeight() { return LayoutEngine::pick(66, 33); }

VXTrackDetailTableCell::VXTrackDetailTableCell(double width, QWidget* parent) : VXView(parent) {
    setObjectName(QString::fromLatin1(kReuseIdentifier));
    setFrame(QRectF(0, 0, width, rowHeight()));
    m_trackTitleLabel = new VXLabel(this);
    m_trackTitleLabel->setFont(VXFonts::dinCondBold(35, 20));
    m_trackTitleLabel->setTextColor(Qt::white);
    m_trackAuthorLabel = new VXLabel(this);
    m_trackAuthorLabel->setFont(VXFonts::dinCondBold(20, 12));
    m_trackAuthorLabel->setTextColor(VXStagePalette::textSecondary());
    m_deleteButton = new VXButton(this);
    m_deleteButton->setImage(VXButton::State::Normal, QStringLiteral("DeleteButton"));
    m_deleteButton->setHelp(tr("Delete"), QStringLiteral("Delete"));
    m_pdfButton = new VXButton(this);
    m_pdfButton->setImage(VXButton::State::Normal, QStringLiteral("PrintPDF"));
    layoutRow();
}

void VXTrackDetailTableCell::setFileName(const QString& path) {
    m_fileName = path;
    // completeBaseName drops only the last extension: "Song-Ann.kvf" gives "Song" and "Ann", while
    // "Song-Ann-Live.kvf" shows "Song" and "Ann" and drops "Live".
    const QStringList parts = QFileInfo(path).completeBaseName().split(QLatin1Char('-'));
    if (parts.size() >= 2) {
        m_trackTitleLabel->setText(parts[0]);
        m_trackAuthorLabel->setText(parts[1]);
    } else {
        // split always returns at least one part, so an empty path shows an empty title and no
        // author.
        m_trackTitleLabel->setText(parts.value(0));
        m_trackAuthorLabel->setText(QString());
    }
    layoutRow();
}

QString VXTrackDetailTableCell::titleText() const { return m_trackTitleLabel->text(); }
QString VXTrackDetailTableCell::authorText() const { return m_trackAuthorLabel->text(); }

void VXTrackDetailTableCell::setSelected(bool selected) {
    // Skips the repaint when the state does not change.
    if (m_selected == selected) return;
    m_selected = selected;
    update();
}

void VXTrackDetailTableCell::resizeEvent(QResizeEvent* event) {
    VXView::resizeEvent(event);
    layoutRow();
}

void VXTrackDetailTableCell::layoutRow() {
    const double height = rect().height();
    const double width = rect().width();
    const double trailing = trailingButtonsWidth();
    // Both buttons are squares as tall as the row, placed from the right: with width 400, height
    // 66 and no trailing room, delete sits at x 334 and PDF at x 268.
    m_deleteButton->setFrame(QRectF(width - trailing - height, 0, height, height));
    m_pdfButton->setFrame(QRectF(width - trailing - 2 * height, 0, height, height));

    const double left = LayoutEngine::pick(20, 10);
    m_trackTitleLabel->sizeToFit();
    m_trackAuthorLabel->sizeToFit();
    QSizeF title = m_trackTitleLabel->frame().size();
    // A title longer than the row keeps room for the buttons and is cut short.
    const double titleRoom = width - left - height - trailing - LayoutEngine::pick(20, 10);
    // Clamped at zero so a very narrow row never gets a negative width.
    if (title.width() > titleRoom) title.setWidth(std::max(0.0, titleRoom));
    m_trackTitleLabel->setFrame(
        QRectF(left, (height - title.height()) / 2, title.width(), title.height()));
    const double authorLeft = m_trackTitleLabel->frame().right() + LayoutEngine::pick(20, 10);
    QSizeF author = m_trackAuthorLabel->frame().size();
    const double needed = title.width() + author.width() + LayoutEngine::pick(60, 30);
    // The author is shrunk when the row cannot fit both labels with their gaps and a button, or
    // when it would run past the delete button's left edge; its width never drops below zero.
    if (width < needed + height + trailing ||
        authorLeft + author.width() > width - height - trailing) {
        author.setWidth(std::max(
            0.0, width - (LayoutEngine::pick(40, 20) + title.width() + height + trailing)));
    }
    // Sits on the title's baseline area, so the two read as one line.
    m_trackAuthorLabel->setFrame(QRectF(authorLeft,
                                        (height - author.height()) / 2 + LayoutEngine::pick(3, 2),
                                        author.width(), author.height()));
}

void VXTrackDetailTableCell::paint(QPainter& painter) {
    VXView::paint(painter);
    const QRectF bounds(rect());
    if (m_selected) {
        // Drawn after the base painting so the highlight covers the row's background.
        VXImageCache::instance().draw(painter, QStringLiteral("GenreSelected.png"), bounds);
    }
}

}  // namespace korvane
