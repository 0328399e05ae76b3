#include "ui/base/VXClockLabel.h"

#include <QFontMetricsF>
#include <QHashFunctions>
#include <QPainter>

#include "ui/base/VXFonts.h"

namespace korvane {
namespace {

// Room around each character's advance for ink that reaches past it.
constexpr qreal kInkMargin = 4.0;

}  // namespace

VXClockLabel::VXClockLabel(QWidget* parent) : VXView(parent), m_font(VXFonts::dinCondBold(20, 12)) {
    setUserInteractionEnabled(false);
}

void VXClockLabel::setText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    update();
}

void VXClockLabel::setFont(const QFont& font) {
    m_font = font;
    forgetCharacters();
}

void VXClockLabel::setTextColor(const QColor& color) {
    m_color = color;
    forgetCharacters();
}

void VXClockLabel::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

void VXClockLabel::forgetCharacters() {
    m_characters.clear();
    update();
}

void VXClockLabel::paint(QPainter& painter) {
    VXView::paint(painter);
    if (m_text.isEmpty()) return;
    const QFontMetricsF metrics(m_font);
    qreal width = 0.0;
    for (const QChar c : m_text) width += metrics.horizontalAdvance(c);
    qreal x = 0.0;
    if (m_alignment & Qt::AlignHCenter) x = (rect().width() - width) / 2.0;
    if (m_alignment & Qt::AlignRight) x = rect().width() - width;
    const qreal height = rect().height();
    const std::size_t key = qHashMulti(0, m_font, m_color.rgba());
    for (const QChar c : m_text) {
        const qreal advance = metrics.horizontalAdvance(c);
        const QSizeF size(advance + 2.0 * kInkMargin, height);
        painter.save();
        painter.translate(x - kInkMargin, 0.0);
        m_characters[c.unicode()].draw(painter, size, key, [&](QPainter& face) {
            face.setFont(m_font);
            face.setPen(m_color);
            face.drawText(QRectF(QPointF(), size), Qt::AlignCenter, QString(c));
        });
        painter.restore();
        x += advance;
    }
}

}  // namespace korvane
