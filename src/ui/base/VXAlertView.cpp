/*
 * Shows a modal alert over a host view: a painted panel with a title and a message, and a row or
 * stack of buttons, with cancel first in the title list. The constructor lays everything out once
 * for the host's size and leaves the alert transparent. show fades it in and takes the focus.
 * dismiss, from a button, Escape or Return, answers once, gives the focus back, calls the handler
 * with the button's index and deletes the alert after it fades. visibleOn finds an alert still
 * waiting for its answer.
 */
#include "ui/base/VXAlertView.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>

#include "ui/base/LayoutEngine.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXAnnouncer.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXImageCache.h"
#include "ui/base/VXStagePalette.h"
#include "ui/base/VXStagePanel.h"

namespace korvane {

VXAlertView::VXAlertView(const QString& title, const QString& message, const QString& cancelTitle,
                         const QStringList& otherTitles, VXView* host)
    : VXView(host), m_title(title), m_message(message) {
    setObjectName(QStringLiteral("VXAlertView"));
    setFrame(QRectF(host->rect()));
    setFocusPolicy(Qt::StrongFocus);
    const double pad = LayoutEngine::pick(28, 14);
    const double gap = LayoutEngine::pick(20, 10);
    const QFont buttonFont = VXFonts::dinCondBold(28, 16);
    QStringList titles{cancelTitle};
    titles += otherTitles;
    const auto count = static_cast<double>(titles.size());

    // The buttons side by side at their artwork's size, the panel widened for them up to the
    // screen's margins; narrower buttons when even that is too little, and one above the other
    // when their titles would no longer fit.
    const QSizeF artwork = VXImageCache::instance().sizeOfImageNamed(QStringLiteral("ButtonOff"));
    const double widest = rect().width() - 2 * LayoutEngine::pick(24, 12);
    double titleWidth = 0.0;
    const QFontMetricsF buttonMetrics(buttonFont);
    for (const QString& t : titles)
        titleWidth = std::max(titleWidth, buttonMetrics.horizontalAdvance(t));
    const double titleRoom = titleWidth + 2 * pad;
    QSizeF buttonSize(std::max(artwork.width(), titleRoom), artwork.height());
    const double designWidth = LayoutEngine::pick(560, 340);
    const double row = count * buttonSize.width() + (count - 1) * gap;
    double width = std::min(widest, std::max(designWidth, row + 2 * pad));
    bool stacked = false;
    // Tablet, five buttons 200 wide, titles needing 150, host 1024 wide: the row is 5 × 200 + 4 ×
    // 20 = 1080 and the panel is capped at 976, so the room inside is 920 and each button gets
    // (920 − 80) / 5 = 168, which still fits its title. Were the titles to need 180, 168 would be
    // too little, and the 200-wide buttons would stack in a 560-wide panel.
    if (row > width - 2 * pad) {
        const double shared = (width - 2 * pad - (count - 1) * gap) / count;
        if (shared >= titleRoom) {
            buttonSize.setWidth(shared);
        } else {
            stacked = true;
            width = std::min(widest, std::max(designWidth, buttonSize.width() + 2 * pad));
            buttonSize.setWidth(std::min(buttonSize.width(), width - 2 * pad));
        }
    }
    const double buttonsHeight =
        stacked ? count * buttonSize.height() + (count - 1) * gap / 2 : buttonSize.height();

    const QFontMetricsF messageMetrics(VXFonts::dinCondBold(24, 14));
    const QRectF messageBox = messageMetrics.boundingRect(
        QRectF(0, 0, width - 2 * pad, 1000), Qt::AlignHCenter | Qt::TextWordWrap, message);
    const double titleHeight = LayoutEngine::pick(44, 26);
    const double height =
        pad + titleHeight + pad / 2 + messageBox.height() + pad + buttonsHeight + pad;
    m_panel = QRectF((rect().width() - width) / 2, (rect().height() - height) / 2, width, height);

    const double rowWidth = count * buttonSize.width() + (count - 1) * gap;
    const double buttonsTop = m_panel.bottom() - pad - buttonsHeight;
    for (int i = 0; i < titles.size(); ++i) {
        auto* button = new VXButton(this);
        // The last title is drawn as the preferred button, but only when there is more than the
        // cancel one.
        const bool preferred = i == titles.size() - 1 && titles.size() > 1;
        button->setBackgroundImage(VXButton::State::Normal, preferred
                                                                ? QStringLiteral("ButtonOn")
                                                                : QStringLiteral("ButtonOff"));
        button->setBackgroundImage(VXButton::State::Highlighted, QStringLiteral("ButtonOn"));
        button->setTitle(titles[i]);
        button->setTitleFont(buttonFont);
        button->setTitleColor(preferred ? QColor(0x1a, 0x12, 0x08) : Qt::white);
        QPointF origin;
        if (stacked) {
            // Cancel at the bottom, the others above it in their order.
            const int place = i == 0 ? static_cast<int>(titles.size()) - 1 : i - 1;
            origin = QPointF(m_panel.center().x() - buttonSize.width() / 2,
                             buttonsTop + place * (buttonSize.height() + gap / 2));
        } else {
            origin = QPointF(m_panel.center().x() - rowWidth / 2 + i * (buttonSize.width() + gap),
                             buttonsTop);
        }
        button->setFrame(QRectF(origin, buttonSize));
        // The index handed back is the position in the titles, with cancel as 0, whatever the
        // layout.
        connect(button, &VXButton::tapped, this, [this, i] { dismiss(i); });
        m_buttons.push_back(button);
    }
    setAlpha(0.0);
}

VXAlertView* VXAlertView::visibleOn(const QWidget* host) {
    if (!host) return nullptr;
    for (VXAlertView* alert : host->findChildren<VXAlertView*>()) {
        // An alert already answered but still fading out is passed over.
        if (!alert->m_answered) return alert;
    }
    return nullptr;
}

void VXAlertView::show(Handler handler) {
    m_handler = std::move(handler);
    // Keys go back where they were when the alert is answered.
    m_focusBefore = QApplication::focusWidget();
    // A focus widget in another window is not where keys should return, so this window's own focus
    // widget is used instead.
    if (m_focusBefore && m_focusBefore->window() != window())
        m_focusBefore = window()->focusWidget();
    raise();
    QWidget::show();
    setFocus();
    VXAnimator::fade(this, 1.0, 0.3);
    VXAnnouncer::announce(m_message.isEmpty() ? m_title
                                              : m_title + QStringLiteral(": ") + m_message);
}

void VXAlertView::dismiss(int index) {
    // A second answer, such as a key pressed during the fade-out, is ignored.
    if (m_answered) return;
    m_answered = true;
    setUserInteractionEnabled(false);
    Handler handler = std::move(m_handler);
    // Focus goes back only if it is still on the alert.
    if (m_focusBefore && hasFocus()) m_focusBefore->setFocus(Qt::OtherFocusReason);
    QPointer<VXAlertView> self(this);
    // The QPointer skips the deletion when the alert is already gone by the time the fade ends.
    VXAnimator::fade(this, 0.0, 0.3, [self] {
        if (self) self->deleteLater();
    });
    if (handler) handler(index);
}

void VXAlertView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss(0);
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Return picks the last button: the preferred one, or cancel when it is the only one.
        dismiss(buttonCount() - 1);
    } else {
        VXView::keyPressEvent(event);
    }
}

void VXAlertView::paint(QPainter& painter) {
    paintStagePanel(painter, rect(), m_panel);
    // These must match the constructor's values, or the text leaves the places the panel was sized
    // for.
    const double pad = LayoutEngine::pick(28, 14);
    const double titleHeight = LayoutEngine::pick(44, 26);
    painter.setPen(VXStagePalette::text());
    painter.setFont(VXFonts::dinCondBold(35, 20));
    painter.drawText(QRectF(m_panel.left(), m_panel.top() + pad, m_panel.width(), titleHeight),
                     Qt::AlignCenter, m_title);
    painter.setPen(VXStagePalette::textSecondary());
    painter.setFont(VXFonts::dinCondBold(24, 14));
    painter.drawText(QRectF(m_panel.left() + pad, m_panel.top() + pad + titleHeight + pad / 2,
                            m_panel.width() - 2 * pad, m_panel.height()),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_message);
}

}  // namespace korvane
