/*
 * Dims its whole host and shows a dark centred panel with a ring and a wrapped status line. A
 * progress of 0 to 1 draws a clockwise arc and a percentage; a negative progress draws a spinning
 * quarter arc that a 16 ms timer advances. showWithStatus fits the HUD to its host, raises it,
 * starts the timer and fades it in. dismiss stops the timer, fades the HUD out and hides it at the
 * end.
 */
#include "ui/base/VXProgressHud.h"

#include <QPainter>
#include <QTimerEvent>
#include <algorithm>

#include "ui/base/LayoutEngine.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXFonts.h"

namespace korvane {

// host must not be null; its rect sets the first frame.
VXProgressHud::VXProgressHud(VXView* host) : VXView(host) {
    setFrame(QRectF(host->rect()));
    setAlpha(0.0);
    hide();
}

void VXProgressHud::showWithStatus(const QString& status, double progress) {
    m_status = status;
    m_progress = progress;
    setFrame(QRectF(parentWidget()->rect()));
    raise();
    show();
    // Started only once; a timer id of 0 means none is running.
    if (!m_timer) m_timer = startTimer(16);
    VXAnimator::fade(this, 1.0, 0.2);
}

void VXProgressHud::setProgress(double progress) {
    m_progress = progress;
    update();
}

void VXProgressHud::setStatus(const QString& status) {
    m_status = status;
    update();
}

void VXProgressHud::dismiss() {
    if (m_timer) killTimer(m_timer);
    m_timer = 0;
    VXAnimator::fade(this, 0.0, 0.2, [this] { hide(); });
}

void VXProgressHud::timerEvent(QTimerEvent* event) {
    // Timers other than the spinner's are ignored.
    if (event->timerId() != m_timer) return;
    if (m_progress < 0.0) {
        // 6 degrees per tick gives a full turn every 60 ticks, about once a second at 16 ms.
        m_spin = std::fmod(m_spin + 6.0, 360.0);
        update();
    }
}

void VXProgressHud::paint(QPainter& painter) {
    painter.fillRect(rect(), QColor(0, 0, 0, 60));
    const double side = LayoutEngine::pick(200, 110);
    const QRectF panel(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 235));
    painter.drawRoundedRect(panel, LayoutEngine::pick(16, 9), LayoutEngine::pick(16, 9));
    const double ring = side * 0.36;
    const QRectF ringRect(panel.center().x() - ring / 2, panel.top() + side * 0.16, ring, ring);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, 50), 2.0));
    painter.drawEllipse(ringRect);
    painter.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap));
    if (m_progress >= 0.0) {
        // Qt arc angles are in sixteenths of a degree, and a negative span runs clockwise from 12
        // o'clock. Example: 0.25 gives -1440, a clockwise quarter.
        const int span = static_cast<int>(-std::clamp(m_progress, 0.0, 1.0) * 360 * 16);
        painter.drawArc(ringRect, 90 * 16, span);
        painter.setFont(VXFonts::dinCondBold(20, 12));
        painter.drawText(ringRect, Qt::AlignCenter,
                         QStringLiteral("%1%").arg(static_cast<int>(m_progress * 100)));
    } else {
        // A negative start angle makes the quarter arc move clockwise as m_spin grows.
        painter.drawArc(ringRect, static_cast<int>(-m_spin * 16), 90 * 16);
    }
    painter.setPen(Qt::white);
    painter.setFont(VXFonts::dinCondBold(20, 12));
    painter.drawText(
        QRectF(panel.left() + 8, ringRect.bottom() + side * 0.08, panel.width() - 16, side * 0.3),
        Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_status);
}

}  // namespace korvane
