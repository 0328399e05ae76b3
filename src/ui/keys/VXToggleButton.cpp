/*
 * Draws a wheel entry's title in a colour chosen from its enabled and selected flags, with an
 * optional round lamp at its left, and sizes the button once from the title's font metrics. Each
 * setter stores its value and asks for a repaint.
 */
#include "ui/keys/VXToggleButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "ui/base/LayoutEngine.h"
#include "ui/base/VXFonts.h"

namespace korvane {

VXToggleButton::VXToggleButton(const QString& title, bool showToggle, QWidget* parent)
    : VXView(parent),
      m_title(title),
      m_font(VXFonts::dinCondBold(30, 18)),
      m_color(normalTitleColor()),
      m_showToggle(showToggle) {
    // Sized to the title with its left inset, then made taller.
    const QFontMetricsF metrics(m_font);
    const double inset = 5.0;
    // A title 40.3 points wide with 5 on each side gives ceil(50.3) = 51.
    const double width = std::ceil(metrics.horizontalAdvance(m_title) + 2 * inset);
    const double height = std::ceil(metrics.height()) + LayoutEngine::pick(10, 5);
    resize(static_cast<int>(width), static_cast<int>(height));
}

void VXToggleButton::setSelected(bool selected) {
    // Setting the same state again returns without a repaint.
    if (m_selected == selected) return;
    m_selected = selected;
    update();
}

void VXToggleButton::setEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    update();
}

void VXToggleButton::setTitleColor(const QColor& color) {
    m_color = color;
    update();
}

QColor VXToggleButton::titleColor() const {
    // Disabled wins over selected: a disabled entry draws grey even while it is the selected one.
    if (!m_enabled) return disabledTitleColor();
    return m_selected ? QColor(Qt::white) : m_color;
}

void VXToggleButton::paint(QPainter& painter) {
    painter.setFont(m_font);
    painter.setPen(titleColor());
    // The title sits 5 points in from the left of its own width, centred in the widened button.
    painter.drawText(QRectF(rect()), Qt::AlignCenter, m_title);
    if (m_showToggle) {
        const double r = LayoutEngine::pick(4, 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_selected ? QColor(0xff, 0xa8, 0x2e) : QColor(255, 255, 255, 40));
        // The lamp's centre sits two radii in from the left edge at half the height; it is amber
        // while selected and faint white otherwise.
        painter.drawEllipse(QPointF(r * 2, height() / 2.0), r, r);
    }
}

}  // namespace korvane
