/*
 * Draws a text in one font, colour and alignment, and can shrink and elide it to the view's width.
 * paint does not draw directly: it hands paintFace to the face cache together with a hash of every
 * state that changes the look. paintFace draws the view's own background, then lays out and draws
 * the text.
 */
#include "ui/base/VXLabel.h"

#include <QFontMetricsF>
#include <QHashFunctions>
#include <QPainter>

#include "ui/base/VXFonts.h"

namespace korvane {

VXLabel::VXLabel(QWidget* parent) : VXView(parent), m_font(VXFonts::dinCondBold(20, 12)) {
    setUserInteractionEnabled(false);
}

void VXLabel::setText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    update();
}

void VXLabel::setFont(const QFont& font) {
    m_font = font;
    update();
}

void VXLabel::setTextColor(const QColor& color) {
    m_color = color;
    update();
}

void VXLabel::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void VXLabel::setAdjustsFontSizeToFit(bool adjusts) {
    m_adjusts = adjusts;
    update();
}

QSizeF VXLabel::textSize() const {
    const QFontMetricsF metrics(m_font);
    // The huge box keeps the measurement from being clipped. With no wrap flag, only newlines in
    // the text add lines.
    return metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, m_text)
        .size();
}

void VXLabel::sizeToFit() {
    const QSizeF size = textSize();
    // Rounded up so a fractional text width does not get a frame just too narrow for it.
    setFrame(QRectF(frame().topLeft(), QSizeF(std::ceil(size.width()), std::ceil(size.height()))));
}

void VXLabel::paint(QPainter& painter) {
    // The key covers every setter's state plus the background colour and corner radius that
    // VXView::paint draws under the text; the size goes to the cache separately.
    const std::size_t key =
        qHashMulti(0, m_text, m_font, m_color.rgba(), static_cast<int>(m_alignment), m_adjusts,
                   backgroundColor().rgba(), cornerRadius());
    m_face.draw(painter, size(), key, [this](QPainter& face) { paintFace(face); });
}

void VXLabel::paintFace(QPainter& painter) {
    VXView::paint(painter);
    if (m_text.isEmpty()) return;
    QFont font = m_font;
    QString text = m_text;
    if (m_adjusts) {
        const qreal width = textSize().width();
        if (width > rect().width() && width > 0) {
            // Example: text 300 wide in a 200-wide view scales by 0.667, so pixel size 30 becomes
            // 20; text 500 wide is held at the 0.5 floor, so size 15, and is then elided.
            const qreal scale = std::max(0.5, rect().width() / width);
            font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * scale)));
            // Still too wide at the smallest size: end it with an ellipsis rather than overflow.
            text = QFontMetricsF(font).elidedText(m_text, Qt::ElideRight, rect().width());
        }
    }
    painter.setFont(font);
    painter.setPen(m_color);
    painter.drawText(QRectF(rect()), static_cast<int>(m_alignment), text);
}

}  // namespace korvane
