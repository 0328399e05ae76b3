/*
 * A track-builder row: two labels and three icon buttons, placed from the right by layout on every
 * resize, with the card, focus ring and number badge drawn in paint. Button taps go through the
 * *Tapped methods to the public callbacks, each skipped when unset; the paste menu's choices come
 * back in through pasteAboveMenuButtonTapped and pasteBelowMenuButtonTapped. The row, copied and
 * current state affect only the drawing, and the cell repaints when they change.
 */
#include "ui/editor/TrackBuilderCell.h"

#include <QApplication>
#include <QPainter>

#include "ui/base/LayoutEngine.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXLabel.h"
#include "ui/base/VXStagePalette.h"

namespace korvane {

TrackBuilderCell::TrackBuilderCell(QWidget* parent)
    : VXView(parent),
      m_nameLabel(new VXLabel(this)),
      m_detailsLabel(new VXLabel(this)),
      m_copyButton(iconButton(QStringLiteral("BuilderCopyIcon"), tr("Copy this section"))),
      m_pasteButton(iconButton(QStringLiteral("BuilderPasteIcon"),
                               tr("Paste the copied section above or below"))),
      m_deleteButton(iconButton(QStringLiteral("BuilderDeleteIcon"), tr("Delete this section"))) {
    setObjectName(QStringLiteral("TrackBuilderCell"));
    m_nameLabel->setFont(VXFonts::dinCondBold(35, 20));
    m_nameLabel->setTextColor(VXStagePalette::text());
    m_nameLabel->setAdjustsFontSizeToFit(true);
    m_detailsLabel->setFont(VXFonts::dinCondBold(20, 12));
    m_detailsLabel->setTextColor(VXStagePalette::textSecondary());
    connect(m_copyButton, &VXButton::tapped, this, &TrackBuilderCell::copyButtonTapped);
    connect(m_pasteButton, &VXButton::tapped, this, &TrackBuilderCell::pasteButtonTapped);
    connect(m_deleteButton, &VXButton::tapped, this, &TrackBuilderCell::deleteButtonTapped);
}

// A small icon button with normal and highlighted backgrounds, sized to its images, that never
// takes keyboard focus.
VXButton* TrackBuilderCell::iconButton(const QString& icon, const QString& help) {
    auto* button = new VXButton(this);
    button->setBackgroundImage(VXButton::State::Normal, QStringLiteral("ButtonSmall.png"));
    button->setBackgroundImage(VXButton::State::Highlighted, QStringLiteral("ButtonSmallOn.png"));
    button->setImage(VXButton::State::Normal, icon);
    button->sizeToFit();
    button->setHelp(help);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void TrackBuilderCell::setIndexPath(int row) {
    m_row = row;
    update();
}

void TrackBuilderCell::configure(const QString& name, const QString& details, bool pasteEnabled) {
    m_nameLabel->setText(name);
    m_detailsLabel->setText(details);
    // A disabled paste button lets touches through and shows at 0.3 alpha rather than
    // disappearing.
    m_pasteButton->setUserInteractionEnabled(pasteEnabled);
    m_pasteButton->setAlpha(pasteEnabled ? 1.0 : 0.3);
    update();
}

void TrackBuilderCell::setCopied(bool copied) {
    if (m_copied == copied) return;
    m_copied = copied;
    update();
}

void TrackBuilderCell::setCurrent(bool current) {
    if (m_current == current) return;
    m_current = current;
    update();
}

// True when the focused widget contains this cell; this is read only at paint time.
bool TrackBuilderCell::showsKeyFocus() const {
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && focus->isAncestorOf(this);
}

// Each action calls its callback with this cell only when one is set, so an owner may leave any of
// them unset.
void TrackBuilderCell::copyButtonTapped() {
    if (copyBlock) copyBlock(*this);
}
void TrackBuilderCell::deleteButtonTapped() {
    if (deleteBlock) deleteBlock(*this);
}
void TrackBuilderCell::pasteButtonTapped() {
    if (pasteMenuRequested) pasteMenuRequested(*this);
}
void TrackBuilderCell::pasteAboveMenuButtonTapped() {
    if (pasteAboveBlock) pasteAboveBlock(*this);
}
void TrackBuilderCell::pasteBelowMenuButtonTapped() {
    if (pasteBelowBlock) pasteBelowBlock(*this);
}

void TrackBuilderCell::resizeEvent(QResizeEvent* event) {
    VXView::resizeEvent(event);
    // Children are placed afresh for the new size.
    layout();
}

void TrackBuilderCell::layout() {
    const double u = LayoutEngine::deviceScale();
    const QRectF bounds(rect());
    const double cy = bounds.height() / 2;
    const double gap = 8 * u;
    double x = bounds.width() - 10 * u;
    // Buttons are placed right to left, with delete nearest the edge. E.g. width 400, u 1 and
    // 40-wide buttons give centres at 370, 322 and 274, which leaves the copy button's left edge
    // at 254.
    for (VXButton* b : {m_deleteButton, m_pasteButton, m_copyButton}) {
        b->setCentre(QPointF(x - b->width() / 2.0, cy));
        x -= b->width() + gap;
    }
    const double badge = bounds.height() * 0.55;
    // The labels start right of the badge drawn in paint (a 12u inset, then the badge, then 10u)
    // and end one gap before the copy button; a height of 60 gives a 33 badge, left at 55, and
    // width 254 − 8 − 55 = 191.
    const double left = 12 * u + badge + 10 * u;
    const double width = m_copyButton->frame().left() - gap - left;
    const double nameHeight = bounds.height() * 0.52;
    // The name takes 52 % of the height starting 8 % down; the details take the next 30 %.
    m_nameLabel->setFrame(QRectF(left, bounds.height() * 0.08, width, nameHeight));
    m_detailsLabel->setFrame(
        QRectF(left, bounds.height() * 0.08 + nameHeight, width, bounds.height() * 0.3));
}

void TrackBuilderCell::paint(QPainter& painter) {
    const double u = LayoutEngine::deviceScale();
    // The card leaves 2u free above and below, so neighbouring rows show a gap.
    const QRectF card = QRectF(rect()).adjusted(0, 2 * u, 0, -2 * u);
    painter.setPen(m_copied ? QPen(VXStagePalette::accent(), 1.5 * u)
                            : QPen(VXStagePalette::panelEdge(), 1.0));
    painter.setBrush(m_current ? VXStagePalette::panelEdge() : VXStagePalette::panel());
    // The half-pixel inset keeps the 1-point edge inside the card.
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 5 * u, 5 * u);
    if (m_current && showsKeyFocus()) {
        // The row the keys act on, while the keys are the builder's: the focus ring.
        const double ring = 2.0 * u;
        painter.setPen(QPen(VXStagePalette::accent(), ring));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the ring's width, so the whole stroke lies inside the card.
        painter.drawRoundedRect(card.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2), 5 * u,
                                5 * u);
    }

    // The section's number in a badge, amber when it is the copied one.
    const double badge = rect().height() * 0.55;
    const QRectF circle(12 * u, (rect().height() - badge) / 2, badge, badge);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_copied ? VXStagePalette::accent() : VXStagePalette::backgroundRaised());
    painter.drawEllipse(circle);
    painter.setPen(m_copied ? VXStagePalette::background() : VXStagePalette::text());
    painter.setFont(VXFonts::dinCondBold(LayoutEngine::pick(24, 14)));
    // Rows count from 0 and badges from 1; before setIndexPath the row is −1, so the badge reads
    // 0.
    painter.drawText(circle, Qt::AlignCenter, QString::number(m_row + 1));
}

}  // namespace korvane
