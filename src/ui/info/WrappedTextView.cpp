/*
 * Draws one word-wrapped paragraph from its top-left corner in a chosen font and colour, and
 * measures how tall that paragraph is at a given width so an owner can size the view before laying
 * it out. Each setter stores its value and asks for a repaint.
 */
#include "ui/info/WrappedTextView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace korvane {

WrappedTextView::WrappedTextView(QWidget* parent) : VXView(parent) {
    setUserInteractionEnabled(false);
}

void WrappedTextView::setText(const QString& text) {
    m_text = text;
    update();
}

void WrappedTextView::setFont(const QFont& font) {
    m_font = font;
    update();
}

void WrappedTextView::setTextColor(const QColor& color) {
    m_color = color;
    update();
}

// The box is 1e6 high so the height never limits the measured text, and the result is rounded up
// so a fractional last line still fits in the frame.
double WrappedTextView::heightForWidth(double width) const {
    const QFontMetricsF metrics(m_font);
    const QRectF needed = metrics.boundingRect(
        QRectF(0, 0, width, 1e6), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_text);
    return std::ceil(needed.height());
}

void WrappedTextView::paint(QPainter& painter) {
    VXView::paint(painter);
    painter.setFont(m_font);
    painter.setPen(m_color);
    painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_text);
}

}  // namespace korvane
