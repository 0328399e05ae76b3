/*
 * Draws a stretchable pill from one artwork: the pressed or normal image is cut into two round end
 * caps and a middle that stretches to any width, with the white title centred over it. sizeToTitle
 * sets the width from the title's font and the height from the artwork.
 */
#include "ui/library/OptionButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/base/LayoutEngine.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXImageCache.h"

namespace korvane {
namespace {

const QString kNormal = QStringLiteral("GenreOptionButton.png");
const QString kPressed = QStringLiteral("GenreOptionButtonOn.png");

}  // namespace

OptionButton::OptionButton(const QString& title, QWidget* parent)
    : VXButton(parent), m_text(title) {
    setObjectName(title);
}

void OptionButton::sizeToTitle(double extra) {
    const QFontMetricsF metrics(VXFonts::dinCondBold(20, 12));
    const double height = VXImageCache::instance().sizeOfImageNamed(kNormal).height();
    // Keeps the origin; a title 83.2 points wide with extra 30 gets a width of ceil(113.2) = 114.
    setFrame(QRectF(frame().topLeft(),
                    QSizeF(std::ceil(metrics.horizontalAdvance(m_text) + extra), height)));
}

void OptionButton::paint(QPainter& painter) {
    const QPixmap art = VXImageCache::instance().imageNamed(isHighlighted() ? kPressed : kNormal);
    if (!art.isNull()) {
        // Caps as wide as half the height keep the round ends round at any width.
        const double h = height();
        // A button 40 high and 114 wide gets 20-wide caps and a 74-wide middle drawn from the
        // artwork's middle strip; a button narrower than its height gets half-width caps and no
        // middle.
        const double cap = std::min(h / 2.0, width() / 2.0);
        const double sourceCap = art.height() / 2.0;
        const double sw = art.width();
        const double sh = art.height();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRectF(0, 0, cap, h), art, QRectF(0, 0, sourceCap, sh));
        painter.drawPixmap(QRectF(cap, 0, width() - 2 * cap, h), art,
                           QRectF(sourceCap, 0, sw - 2 * sourceCap, sh));
        painter.drawPixmap(QRectF(width() - cap, 0, cap, h), art,
                           QRectF(sw - sourceCap, 0, sourceCap, sh));
    }
    painter.setFont(VXFonts::dinCondBold(20, 12));
    painter.setPen(Qt::white);
    // Trimming the bottom lifts the title slightly above the true centre.
    painter.drawText(QRectF(rect()).adjusted(0, 0, 0, -LayoutEngine::pick(2, 1)), Qt::AlignCenter,
                     m_text);
}

}  // namespace korvane
