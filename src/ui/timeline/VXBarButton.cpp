/*
 * A bar label of the timeline ruler, with two loop handles that slide in from beyond its edges. A
 * tap on the left or right half reaches the delegate as a loop-start or loop-end press; layout
 * then moves the handles to match m_leftEnabled and m_rightEnabled, animated or at once. Touches
 * are offered to the enclosing strip first, so a drag over the label scrolls. The face is painted
 * through a cache keyed on everything it shows.
 */
#include "ui/timeline/VXBarButton.h"

#include <QHashFunctions>
#include <QPainter>
#include <QVariantAnimation>

#include "ui/base/LayoutEngine.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXImageCache.h"
#include "ui/base/VXStagePalette.h"
#include "ui/timeline/StripTouch.h"
#include "ui/timeline/VXBarButtonDelegate.h"

namespace korvane {
namespace {

const QString kLeftHandle = QStringLiteral("TimelineSliderLeft.png");
const QString kRightHandle = QStringLiteral("TimelineSliderRight.png");

}  // namespace

double VXBarButton::labelHeight() { return LayoutEngine::pick(54.0, 27.0); }

VXBarButton::VXBarButton(int barNumber, QWidget* parent)
    : VXView(parent), m_barNumber(barNumber), m_text(QString::number(barNumber)) {
    resize(100, static_cast<int>(labelHeight()));
    // Both handles start hidden, each a full handle width beyond its edge, where paintFace skips
    // it.
    m_leftX = -handleWidth();
    m_rightX = width() + handleWidth();
    addGesture(VXGestureKind::Tap, [this](VXGestureRecognizer&, const VXGesture& gesture) {
        // Split at the middle: on a 100-wide button a tap at x 49 presses left and one at 50
        // presses right.
        if (gesture.location.x() < width() / 2.0) {
            pressLeft();
        } else {
            pressRight();
        }
    });
}

void VXBarButton::pressLeft() {
    if (m_delegate) m_delegate->barButtonLeftPressed(*this);
}

void VXBarButton::pressRight() {
    if (m_delegate) m_delegate->barButtonRightPressed(*this);
}

double VXBarButton::handleWidth() const {
    const QSizeF size = VXImageCache::instance().sizeOfImageNamed(kLeftHandle);
    // A fixed width when the image has no size, so handle positions stay defined.
    return size.isEmpty() ? LayoutEngine::pick(18.0, 9.0) : size.width();
}

void VXBarButton::setText(const QString& text) {
    if (m_text == text) return;
    m_text = text;
    update();
}

void VXBarButton::setInLoop(bool inLoop) {
    if (m_inLoop == inLoop) return;
    m_inLoop = inLoop;
    update();
}

void VXBarButton::layout(bool animated) {
    const double w = handleWidth();
    // An enabled handle sits flush inside its edge and a disabled one a full width outside; with
    // width 100 and handle 18, the right handle's x goes to 100 (drawn over 82 to 100) or 118 (not
    // drawn).
    const double toLeft = m_leftEnabled ? 0.0 : -w;
    const double toRight = m_rightEnabled ? width() : width() + w;
    const double fromLeft = m_leftX;
    const double fromRight = m_rightX;
    // Already in place: no animation is started.
    if (fromLeft == toLeft && fromRight == toRight) return;
    VXAnimator::animate(this, animated ? 0.3 : 0.0, QEasingCurve::OutCubic, [=, this](double p) {
        m_leftX = fromLeft + (toLeft - fromLeft) * p;
        m_rightX = fromRight + (toRight - fromRight) * p;
        update();
    });
}

void VXBarButton::resizeEvent(QResizeEvent* event) {
    VXView::resizeEvent(event);
    // A new width moves the end handle at once.
    const double w = handleWidth();
    // Resizing snaps both handles to their targets without animating, so the right one follows the
    // new width.
    m_leftX = m_leftEnabled ? 0.0 : -w;
    m_rightX = m_rightEnabled ? width() : width() + w;
}

bool VXBarButton::pointerEvent(const VXPointerEvent& event) {
    if (offerTouchToStrip(this, event)) {
        // Once the strip takes the touch, pending taps are cancelled so a scroll never also
        // presses a half.
        for (VXGestureRecognizer* g : gestures()) g->cancel();
        return true;
    }
    return VXView::pointerEvent(event);
}

void VXBarButton::paint(QPainter& painter) {
    // Every value the face depends on is in the key, so a change redraws and unchanged values
    // reuse the cached picture.
    const std::size_t key = qHashMulti(0, m_text, m_leftX, m_rightX, m_inLoop);
    m_face.draw(painter, size(), key, [this](QPainter& face) { paintFace(face); });
}

void VXBarButton::paintFace(QPainter& painter) const {
    const QRectF r = rect();
    painter.fillRect(r, m_inLoop ? QColor(255, 168, 46, 26) : QColor(0, 0, 0, 51));
    painter.setPen(QPen(QColor(255, 255, 255, 40), 1.0));
    painter.drawLine(QPointF(0.5, 0), QPointF(0.5, r.height()));

    const double w = handleWidth();
    auto& images = VXImageCache::instance();
    // Each handle is drawn only while some of it lies inside the button.
    if (m_leftX > -w) images.draw(painter, kLeftHandle, QRectF(m_leftX, 0, w, r.height()));
    if (m_rightX < r.width() + w)
        images.draw(painter, kRightHandle, QRectF(m_rightX - w, 0, w, r.height()));

    // The text starts past the left handle's visible right edge, never before 0, plus a small gap,
    // and leaves half a handle free at the right for the end handle.
    const double textLeft = std::max(0.0, m_leftX + w) + LayoutEngine::pick(4.0, 2.0);
    painter.setFont(VXFonts::dinCondBold(30, 18));
    painter.setPen(VXStagePalette::text());
    const QRectF textRect(textLeft, 0, std::max(0.0, r.width() - textLeft - w * 0.5), r.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(m_text, Qt::ElideRight,
                                                      static_cast<int>(textRect.width())));
}

}  // namespace korvane
