/*
 * Draws label text one character at a time, each placed at its own advance. Each character's
 * picture is cached in m_characters by UTF-16 code unit and redrawn only when the font or colour
 * changes the key. Each character cell is as tall as the view.
 */
#include "ui/base/VXClockLabel.h"

#include <QFontMetricsF>
#include <QHashFunctions>
#include <QPainter>

namespace korvane {
namespace {

// Room around each character's advance for ink that reaches past it.
constexpr qreal kInkMargin = 4.0;

}  // namespace

VXClockLabel::VXClockLabel(QWidget* parent) : VXLabel(parent) { setAlignment(Qt::AlignCenter); }

void VXClockLabel::paint(QPainter& painter) {
    VXView::paint(painter);
    const QString& shown = text();
    if (shown.isEmpty()) return;
    const QFont typeface = font();
    const QColor colour = textColor();
    const QFontMetricsF metrics(typeface);
    qreal width = 0.0;
    // The width is the sum of per-character advances, matching how the loop below places them.
    for (const QChar c : shown) width += metrics.horizontalAdvance(c);
    qreal x = 0.0;
    // Example: a 100-wide view with 60 of text gives x = 20 when centred, 40 when right-aligned
    // and 0 otherwise.
    if (alignment() & Qt::AlignHCenter) x = (rect().width() - width) / 2.0;
    if (alignment() & Qt::AlignRight) x = rect().width() - width;
    const qreal height = rect().height();
    // A character's picture is drawn again when the font or colour changes.
    const std::size_t key = qHashMulti(0, typeface, colour.rgba());
    for (const QChar c : shown) {
        const qreal advance = metrics.horizontalAdvance(c);
        // Example: an advance of 10 gives an 18-wide cell starting at x − 4, so the character
        // stays centred on its advance.
        const QSizeF size(advance + 2.0 * kInkMargin, height);
        painter.save();
        painter.translate(x - kInkMargin, 0.0);
        m_characters[c.unicode()].draw(painter, size, key, [&](QPainter& face) {
            face.setFont(typeface);
            face.setPen(colour);
            face.drawText(QRectF(QPointF(), size), Qt::AlignCenter, QString(c));
        });
        painter.restore();
        x += advance;
    }
}

}  // namespace korvane
