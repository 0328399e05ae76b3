#include "ui/base/VXNotificationView.h"

#include <QDebug>
#include <QPainter>
#include <QPointer>
#include <algorithm>

#include "platform/RunLoop.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXLabel.h"
#include "ui/base/VXStagePalette.h"

namespace korvane {
namespace {

QPointer<VXNotificationView>& shared() {
    static QPointer<VXNotificationView> bar;
    return bar;
}

}  // namespace

VXNotificationView* VXNotificationView::instance() { return shared().data(); }

VXNotificationView* VXNotificationView::install(RunLoop& loop) {
    uninstall();
    shared() = new VXNotificationView(loop);
    return shared().data();
}

void VXNotificationView::uninstall() {
    delete shared().data();
    shared() = nullptr;
}

void VXNotificationView::showMessage(const QString& text) {
    if (VXNotificationView* bar = instance()) {
        bar->show(text);
    } else {
        qInfo().noquote() << "korvane:" << text;
    }
}

VXNotificationView::VXNotificationView(RunLoop& loop) : VXView(nullptr), m_loop(loop) {
    const QSizeF screen = LayoutEngine::screenSize();
    const double width = screen.width() - LayoutEngine::pick(50, 10);
    setFrame(QRectF(0, 0, width, LayoutEngine::pick(70, 30)));
    setBackgroundColor(VXStagePalette::noticeBar());
    setCornerRadius(LayoutEngine::pick(24, 12));
    setUserInteractionEnabled(false);
    setAlpha(0.0);
    m_label = new VXLabel(this);
    m_label->setFont(VXFonts::dinCondBold(30, 18));
    m_label->setTextColor(VXStagePalette::text());
    m_label->setAlignment(Qt::AlignCenter);
}

VXNotificationView::~VXNotificationView() = default;

void VXNotificationView::attachTo(VXView* host) {
    if (!host) return;
    setParent(host);
    const QRectF bounds(host->rect());
    setFrame(QRectF(bounds.center().x() - frame().width() / 2,
                    bounds.bottom() - 8 - frame().height(), frame().width(), frame().height()));
    raise();
    QWidget::show();
}

void VXNotificationView::show(const QString& text) {
    if (std::find(m_queue.begin(), m_queue.end(), text) != m_queue.end()) return;
    m_queue.push_back(text);
    process();
}

void VXNotificationView::process() {
    if (m_current) return;
    if (!m_queue.empty()) {
        m_current = m_queue.front();
        m_queue.pop_front();
        m_label->setText(*m_current);
        m_label->sizeToFit();
        m_label->setCentre(QRectF(rect()).center());
        // Screens raise their own controls as modes change; a notice is always read on top.
        raise();
        if (m_isShowing) {
            m_hold = TimerHandle::after(m_loop, kHoldSeconds, [this] { moveOn(); });
        } else {
            fadeIn();
        }
    } else if (m_isShowing) {
        fadeOut();
    }
}

void VXNotificationView::moveOn() {
    m_current.reset();
    process();
}

void VXNotificationView::fadeIn() {
    m_isShowing = true;
    VXAnimator::fade(this, 1.0, kFadeSeconds, [this] {
        m_hold = TimerHandle::after(m_loop, kHoldSeconds, [this] { moveOn(); });
    });
}

void VXNotificationView::fadeOut() {
    m_isShowing = false;
    ++m_fadeOuts;
    VXAnimator::fade(this, 0.0, kFadeSeconds);
}

void VXNotificationView::paint(QPainter& painter) {
    VXView::paint(painter);
    painter.setPen(QPen(QColor(255, 255, 255, 28), 1.0));
    painter.setBrush(Qt::NoBrush);
    const qreal r = LayoutEngine::pick(24, 12);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

}  // namespace korvane
