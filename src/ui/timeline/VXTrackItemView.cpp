/*
 * Draws one timeline block and turns its touches into delegate calls. The constructor builds the
 * delete and preview buttons, hidden until the block is selected, and tap, double-tap, long-press
 * and pinch recognizers. A tap is held on a single-shot timer so that a double tap can cancel it
 * before it is reported. layout() sets the width from the block's beats and the delegate's scale,
 * and resizeEvent places the preview button over the body. paint() blits a cached body and draws
 * the fading copying and moving overlays on top. Long-press drags become whole-beat insertions or
 * removals before the block, and preview presses use a notification center so that one preview
 * ends the others.
 */
#include "ui/timeline/VXTrackItemView.h"

#include <QHashFunctions>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "model/NotificationNames.h"
#include "model/TimelineMetrics.h"
#include "model/VXBlockTypeMapper.h"
#include "model/VXTrackItem.h"
#include "platform/NotificationCenter.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXAccessible.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXImageCache.h"
#include "ui/base/VXStagePalette.h"
#include "ui/timeline/StripTouch.h"
#include "ui/timeline/TimelinePalette.h"
#include "ui/timeline/VXTrackItemViewDelegate.h"

namespace korvane {
namespace {

// Duration of the button fades and of the copying and moving overlay fades.
constexpr double kLookSeconds = 0.3;

// Built fresh on each call so it follows the current tablet setting; move() then sets zoom on its
// own copy.
TimelineMetrics metricsNow() { return TimelineMetrics(LayoutEngine::isTablet()); }

}  // namespace

double VXTrackItemView::bodyHeight() { return LayoutEngine::pick(150.0, 64.0); }
double VXTrackItemView::typeStripHeight() { return LayoutEngine::pick(34.0, 16.0); }
// Body, a 2-point gap, then the type strip: 150 + 2 + 34 = 186 with the first values of each pick,
// or 64 + 2 + 16 = 82 with the second.
double VXTrackItemView::viewHeight() { return bodyHeight() + 2.0 + typeStripHeight(); }

VXTrackItemView::VXTrackItemView(std::shared_ptr<VXTrackItem> item, QWidget* parent)
    : VXView(parent), m_item(std::move(item)) {
    // The width of 100 is provisional; layout() sets the real width from the beats.
    resize(100, static_cast<int>(viewHeight()));

    m_deleteButton = new VXButton(this);
    m_deleteButton->setImage(VXButton::State::Normal, QStringLiteral("DeleteIcon.png"));
    m_deleteButton->setHelp(tr("Delete block"), QStringLiteral("Del"));
    // One layout uses a fixed 45-point frame near the top-left corner; the other sizes the button
    // to its image at the origin.
    if (LayoutEngine::isTablet()) {
        m_deleteButton->setFrame(QRectF(3, 2, 45, 45));
    } else {
        m_deleteButton->sizeToFit();
        m_deleteButton->setOrigin(QPointF(0, 0));
    }
    // Invisible until refreshButtons fades it in on selection.
    m_deleteButton->setAlpha(0.0);
    connect(m_deleteButton, &VXButton::tapped, this, [this] {
        // The delegate is checked at tap time because it is set after construction.
        if (m_delegate) m_delegate->removeTrackItem(*this);
    });

    m_previewButton = new VXButton(this);
    m_previewButton->setImage(VXButton::State::Normal, QStringLiteral("KorvanePreviewOff.png"));
    m_previewButton->setImage(VXButton::State::Selected, QStringLiteral("KorvanePreviewOn.png"));
    m_previewButton->setHelp(tr("Hear this block"));
    m_previewButton->setAlpha(0.0);
    connect(m_previewButton, &VXButton::tapped, this, &VXTrackItemView::previewPressed);

    m_singleTap.setSingleShot(true);
    // Converts seconds to milliseconds: 0.2 s gives 200 ms.
    m_singleTap.setInterval(static_cast<int>(kSingleTapDelay * 1000));
    connect(&m_singleTap, &QTimer::timeout, this, [this] { singleTapDetected(m_pendingTapX); });

    addGesture(VXGestureKind::Tap, [this](VXGestureRecognizer&, const VXGesture& gesture) {
        // The tap is only recorded here; the timer reports it unless a double tap stops it first,
        // so a double tap never also reports a single tap.
        m_pendingTapX = gesture.location.x();
        m_singleTap.start();
    });
    addGesture(VXGestureKind::DoubleTap, [this](VXGestureRecognizer&, const VXGesture&) {
        m_singleTap.stop();
        doubleTapDetected();
    });
    // Kept so that pointerEvent can check whether a drag is active and so its start can be gated
    // below.
    m_longPress =
        addGesture(VXGestureKind::LongPress,
                   [this](VXGestureRecognizer&, const VXGesture& gesture) { move(gesture); });
    m_longPress->setMinimumPressDuration(kLongPressSeconds);
    addGesture(VXGestureKind::Pinch, [this](VXGestureRecognizer&, const VXGesture& gesture) {
        if (m_delegate) m_delegate->trackItemPinched(*this, gesture);
    });
    // A drag can begin only when a delegate exists and allows this block to move.
    m_longPress->setShouldBegin(
        [this](QPointF) { return m_delegate && m_delegate->trackItemCanMove(*this); });
}

VXTrackItemView::~VXTrackItemView() {
    // Removes the observer only if previewPressed registered one.
    if (m_listening && m_notifications) m_notifications->removeObserver(this);
}

void VXTrackItemView::setDelegate(VXTrackItemViewDelegate* delegate) {
    m_delegate = delegate;
    // The width depends on the delegate's beat-width scale, so the view is laid out again.
    layout();
}

void VXTrackItemView::setIsLastItem(bool last) {
    if (m_isLastItem == last) return;
    m_isLastItem = last;
    layout();
}

double VXTrackItemView::bodyWidth() const {
    const double scale = m_delegate ? m_delegate->beatWidthScale() : 1.0;
    // Beat width × scale × beat count; for example 20 × 1.5 × 4 = 120. The result passes through
    // float precision before it is returned.
    return static_cast<float>(metricsNow().beatWidth() * scale * m_item->beatCount());
}

void VXTrackItemView::layout() {
    // The last block is widened by the edge zone, but bodyWidth() excludes it, so painting and the
    // preview button still use the body alone.
    const double width = bodyWidth() + (m_isLastItem ? metricsNow().edgeZone() : 0.0);
    // Spacers keep their width in the layout but are not shown.
    setHidden(m_item->blockType() == kBlockTypeSpacer);
    const QSize size(static_cast<int>(std::lround(width)), static_cast<int>(viewHeight()));
    // Resizes only on a real change, which avoids needless resize events.
    if (this->size() != size) resize(size);
    update();
}

void VXTrackItemView::resizeEvent(QResizeEvent* event) {
    VXView::resizeEvent(event);
    const double side = LayoutEngine::pick(40.0, 20.0);
    const double body = bodyWidth();
    // Centres the button horizontally over the body, inset from the body's bottom edge.
    m_previewButton->setFrame(QRectF(
        (body - side) / 2.0, bodyHeight() - LayoutEngine::pick(10.0, 5.0) - side, side, side));
    // Scales the image to 60% of the side; max(1, …) guards against a zero height. A 40-point
    // button gives 0.6 × 40 / 40 = 0.6.
    m_previewButton->setImageScale(0.6 * side / std::max(1.0, m_previewButton->height() * 1.0));
}

void VXTrackItemView::setSelected(bool selected) {
    if (m_selected == selected) return;
    m_selected = selected;
    // Delete and preview fade in or out with the selection.
    refreshButtons(true);
    update();
    tellSelectionChanged(this);
}

void VXTrackItemView::setCopying(bool copying) {
    if (m_copying == copying) return;
    m_copying = copying;
    // Starts from the current alpha, so reversing in the middle of a fade does not jump.
    const double from = m_copyingAlpha;
    const double to = copying ? 1.0 : 0.0;
    VXAnimator::animate(this, kLookSeconds, QEasingCurve::InOutQuad, [this, from, to](double p) {
        m_copyingAlpha = from + (to - from) * p;
        update();
    });
    // The preview button is hidden while copying.
    refreshButtons(true);
}

void VXTrackItemView::refreshButtons(bool animated) {
    const double seconds = animated ? kLookSeconds : 0.0;
    VXAnimator::fade(m_deleteButton, m_selected ? 1.0 : 0.0, seconds);
    // Delete shows whenever the block is selected; preview shows only when it is selected and not
    // being copied.
    VXAnimator::fade(m_previewButton, m_selected && !m_copying ? 1.0 : 0.0, seconds);
}

// ---- touches ----

bool VXTrackItemView::pointerEvent(const VXPointerEvent& event) {
    // The strip scrolls when a finger slides along it, unless this block is being dragged.
    if (!m_longPress->isActive() && offerTouchToStrip(this, event)) {
        // Once the strip takes the touch, every recognizer and any pending single tap are dropped,
        // so a scroll is not also reported as a tap or a press.
        for (VXGestureRecognizer* g : gestures()) g->cancel();
        m_singleTap.stop();
        return true;
    }
    return VXView::pointerEvent(event);
}

void VXTrackItemView::wheelEvent(QWheelEvent* event) {
    // Ctrl + wheel stretches the selected block a beat per notch wherever the pointer is, and
    // the block re-centres as it changes: the timeline takes it, not the block under the pointer.
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        // Ignoring the event lets it propagate to a parent.
        event->ignore();
        return;
    }
    VXView::wheelEvent(event);
}

void VXTrackItemView::singleTapDetected(double x) {
    if (!m_delegate) return;
    // The zone is found from the view's full width, which includes the edge zone when this block
    // is last.
    switch (metricsNow().zoneAt(x, width(), m_isLastItem)) {
        case BlockZone::Left:
            m_delegate->trackItemWasSelectedAtLeftBoundary(*this);
            break;
        case BlockZone::Right:
            m_delegate->trackItemWasSelectedAtRightBoundary(*this);
            break;
        case BlockZone::Body:
            m_delegate->trackItemWasSelected(*this);
            break;
    }
}

void VXTrackItemView::doubleTapDetected() {
    // A double tap is reported only when the delegate allows copying.
    if (m_delegate && m_delegate->trackItemCanCopy(*this))
        m_delegate->trackItemWasDoubleTapped(*this);
}

void VXTrackItemView::move(const VXGesture& gesture) {
    if (!m_delegate) return;
    // Measured in the window, not in this view or on the strip: the view moves a beat under the
    // finger with every shift, and the strip may scroll to keep a selected block centred, yet one
    // beat of finger travel makes exactly one shift.
    const double x = mapTo(window(), gesture.location).x();
    // Animates m_movingAlpha from its current value; isMoving() is true for as long as it stays
    // above zero.
    auto fadeMoving = [this](double to) {
        const double from = m_movingAlpha;
        VXAnimator::animate(this, kLookSeconds, QEasingCurve::InOutQuad,
                            [this, from, to](double p) {
                                m_movingAlpha = from + (to - from) * p;
                                update();
                            });
    };
    switch (gesture.state) {
        case VXGestureState::Began:
            // Anchors the drag, raises the view over its neighbours while it moves, and drops any
            // pending tap.
            m_initialX = x;
            raise();
            m_singleTap.stop();
            m_delegate->trackItemMoveBegan(*this);
            fadeMoving(1.0);
            break;
        case VXGestureState::Changed: {
            // Metrics with the delegate's scale, so one step equals one beat as it is drawn.
            TimelineMetrics metrics = metricsNow();
            metrics.setZoom(m_delegate->beatWidthScale());
            metrics.setZoomed(true);
            // The travel beyond a whole beat counts towards the next shift.
            for (int step = metrics.dragStep(m_initialX, x); step != 0;
                 step = metrics.dragStep(m_initialX, x)) {
                // Each pass adds or removes one beat before the block; the anchor then moves by
                // step scaled beats, and the loop repeats until dragStep returns 0. With step 1
                // and a 30-point scaled beat, an anchor at 100 moves to 130.
                if (step > 0) m_delegate->addBeatBeforeTrackItem(*this);
                if (step < 0) m_delegate->removeBeatBeforeTrackItem(*this);
                m_initialX += step * metrics.scaledBeatWidth();
            }
            break;
        }
        case VXGestureState::Ended:
        case VXGestureState::Cancelled:
            // Ending and cancelling both fade the overlay and close the delegate's edit.
            fadeMoving(0.0);
            m_delegate->trackItemMoveEnded(*this);
            break;
    }
}

// ---- preview ----

void VXTrackItemView::previewPressed() {
    // Without a notification center the block still plays, but no other preview is told to stop.
    if (m_notifications) {
        // Any other block's preview button lets go first.
        m_notifications->post(kPreviewEndedNotification, this);
        // m_listening keeps this view from registering the same observer twice.
        if (!m_listening) {
            m_listening = true;
            m_notifications->addObserver(this, kPreviewEndedNotification,
                                         [this](const Notification&) { previewEnded(); });
        }
    }
    // The button stays in its on state until previewEnded runs.
    m_previewButton->setSelected(true);
    if (m_delegate) m_delegate->playTrackItem(m_item);
}

void VXTrackItemView::previewEnded() {
    m_previewButton->setSelected(false);
    // Stops listening once the preview has ended, so only a playing block keeps an observer.
    if (m_listening && m_notifications) m_notifications->removeObserver(this);
    m_listening = false;
}

// ---- drawing ----

void VXTrackItemView::paint(QPainter& painter) {
    const QRectF body(0, 0, bodyWidth(), bodyHeight());
    // A zero or negative body width draws nothing.
    if (body.width() <= 0) return;
    // The cache key covers variation, block type, beat count and selection; a change in any of
    // them redraws the cached body.
    const std::size_t key =
        qHashMulti(0, m_item->keyVariation(), m_item->blockType(), m_item->beatCount(), m_selected);
    // The cached face spans the full view height, so the type strip under the body is cached with
    // it.
    m_body.draw(painter, QSizeF(body.width(), height()), key,
                [this, body](QPainter& face) { paintBody(face, body); });

    const double radius = LayoutEngine::pick(10.0, 5.0);
    // The 1.5-point inset keeps the stroked outline inside the view.
    const QRectF inner = body.adjusted(1.5, 1.5, -1.5, -1.5);
    if (m_copyingAlpha > 0.0) {
        painter.save();
        // Multiplies the painter's opacity by the animated alpha so the overlay fades in and out.
        painter.setOpacity(painter.opacity() * m_copyingAlpha);
        QPainterPath clip;
        clip.addRoundedRect(inner, radius, radius);
        painter.setClipPath(clip);
        painter.fillRect(inner, TimelinePalette::copyTint());
        painter.setPen(QPen(TimelinePalette::copyHatch(), LayoutEngine::pick(2.0, 1.0)));
        const double step = LayoutEngine::pick(14.0, 8.0);
        // Diagonal hatch lines start one height to the left, so the slanted lines also cover the
        // bottom-left corner.
        for (double x = -inner.height(); x < inner.width(); x += step)
            painter.drawLine(QPointF(x, inner.bottom()), QPointF(x + inner.height(), inner.top()));
        // Clipping is switched off so the outline is drawn whole.
        painter.setClipping(false);
        painter.setPen(QPen(TimelinePalette::copy(), LayoutEngine::pick(3.0, 2.0)));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(inner, radius, radius);
        painter.restore();
    }
    if (m_movingAlpha > 0.0) {
        painter.save();
        painter.setOpacity(painter.opacity() * m_movingAlpha);
        painter.setPen(QPen(VXStagePalette::accent(), LayoutEngine::pick(4.0, 2.0)));
        painter.setBrush(QColor(255, 168, 46, 40));
        painter.drawRoundedRect(inner, radius, radius);
        // Arrows either side: this block slides by beats.
        painter.setPen(Qt::NoPen);
        painter.setBrush(VXStagePalette::accent());
        // Triangles pointing outward, with their tips 0.6·a from each side, their bases at 1.6·a
        // and a height of 2·a.
        const double a = LayoutEngine::pick(10.0, 5.0);
        const double cy = inner.center().y();
        QPolygonF left{QPointF(inner.left() + a * 0.6, cy), QPointF(inner.left() + a * 1.6, cy - a),
                       QPointF(inner.left() + a * 1.6, cy + a)};
        QPolygonF right{QPointF(inner.right() - a * 0.6, cy),
                        QPointF(inner.right() - a * 1.6, cy - a),
                        QPointF(inner.right() - a * 1.6, cy + a)};
        painter.drawPolygon(left);
        painter.drawPolygon(right);
        painter.restore();
    }
}

void VXTrackItemView::paintBody(QPainter& painter, const QRectF& body) const {
    const double radius = LayoutEngine::pick(10.0, 5.0);
    const QRectF inner = body.adjusted(1.5, 1.5, -1.5, -1.5);
    const auto [top, bottom] = TimelinePalette::blockColours(m_item->keyVariation());

    QLinearGradient fill(inner.topLeft(), inner.bottomLeft());
    fill.setColorAt(0.0, top);
    fill.setColorAt(1.0, bottom);
    // A selected block gets the accent colour and a thicker pen.
    painter.setPen(QPen(m_selected ? VXStagePalette::accent() : TimelinePalette::blockEdge(),
                        m_selected ? LayoutEngine::pick(3.0, 2.0) : 1.0));
    painter.setBrush(fill);
    painter.drawRoundedRect(inner, radius, radius);

    // A soft highlight along the top edge.
    QLinearGradient gloss(inner.topLeft(),
                          QPointF(inner.left(), inner.top() + inner.height() * 0.45));
    gloss.setColorAt(0.0, QColor(255, 255, 255, 46));
    gloss.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gloss);
    // The gloss covers roughly the top 45% of the body, inset by 2 points.
    painter.drawRoundedRect(inner.adjusted(2, 2, -2, -inner.height() * 0.55), radius - 2,
                            radius - 2);

    // One tick per beat along the bottom, a longer one at each bar.
    const std::uint32_t beats = m_item->beatCount();
    if (beats > 0) {
        // Ticks go only on interior beat boundaries, beats − 1 in all: 4 beats on a 120-point
        // inner width give ticks at 30, 60 and 90.
        const double beat = inner.width() / beats;
        const double tick = LayoutEngine::pick(8.0, 4.0);
        for (std::uint32_t i = 1; i < beats; ++i) {
            const double x = inner.left() + beat * i;
            painter.setPen(QPen(QColor(255, 255, 255, 60), 1.0));
            painter.drawLine(QPointF(x, inner.bottom() - tick), QPointF(x, inner.bottom() - 2));
        }
    }

    // The variation letter.
    QFont font = VXFonts::dinCondBold(30, 18);
    const QString letter = QString::fromStdString(m_item->trackItemDescription());
    const double pad = LayoutEngine::pick(4.0, 2.0);
    // The label rect leaves room at the bottom for the ticks and the preview button.
    const QRectF labelRect(pad, 0, std::max(0.0, inner.width() - 2 * pad),
                           bodyHeight() - LayoutEngine::pick(54.0, 22.0));
    QFontMetricsF fm(font);
    // Shrinks the font in proportion, with a floor of 6 points: text 100 wide in an 80-wide rect
    // gets 0.8 × its size.
    if (fm.horizontalAdvance(letter) > labelRect.width() && labelRect.width() > 0) {
        font.setPointSizeF(
            std::max(6.0, font.pointSizeF() * labelRect.width() / fm.horizontalAdvance(letter)));
    }
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(labelRect, Qt::AlignCenter, letter);

    // The type strip of fills and endings.
    const int type = m_item->blockType();
    // Only block types numbered from kBlockTypeFillA through kBlockTypeEnding get a type strip.
    if (type >= kBlockTypeFillA && type <= kBlockTypeEnding) {
        // Placed 2 points below the body, matching the gap counted in viewHeight().
        const QRectF strip(inner.left(), body.bottom() + 2.0, inner.width(), typeStripHeight());
        const double r = LayoutEngine::pick(6.0, 3.0);
        QLinearGradient stripFill(strip.topLeft(), strip.bottomLeft());
        const QColor base =
            type == kBlockTypeEnding ? TimelinePalette::ending() : VXStagePalette::accentDeep();
        stripFill.setColorAt(0.0, base.lighter(118));
        stripFill.setColorAt(1.0, base);
        painter.setPen(Qt::NoPen);
        painter.setBrush(stripFill);
        painter.drawRoundedRect(strip, r, r);
        const auto name = m_item->blockTypeDescription();
        painter.setFont(VXFonts::dinCondBold(20, 12));
        painter.setPen(Qt::white);
        painter.drawText(strip, Qt::AlignCenter,
                         QString::fromStdString(name.value_or("")).trimmed());
    }
}

}  // namespace korvane
