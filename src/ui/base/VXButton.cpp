/*
 * A button that keeps per-state backgrounds, icons and titles in three-slot arrays indexed by
 * State. Each setter stores a value and repaints. paint chooses each slot through pick, using
 * displayState. pointerEvent tracks a press in m_highlighted, m_pressInside and m_pressOrigin and
 * emits tapped on a clean release. Return, accessibility and tests reach the same signal through
 * sendTap. Focus comes only by Tab, and Tab passes over buttons that do not receive touches.
 */
#include "ui/base/VXButton.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

#include "ui/base/VXFonts.h"
#include "ui/base/VXImageCache.h"
#include "ui/base/VXStagePalette.h"

namespace korvane {
namespace {

// The enum values 0, 1 and 2 double as array indices, so the order of State must match the three
// slots.
int indexOf(VXButton::State state) { return static_cast<int>(state); }

}  // namespace

VXButton::VXButton(QWidget* parent) : VXView(parent), m_titleFont(VXFonts::dinCondBold(20, 12)) {
    setCursor(Qt::PointingHandCursor);
    // TabFocus only, so a click never moves the keyboard focus.
    setFocusPolicy(Qt::TabFocus);
}

void VXButton::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier && receivesTouches()) {
        sendTap();
        event->accept();
        return;
    }
    VXView::keyPressEvent(event);
}

void VXButton::focusInEvent(QFocusEvent* event) {
    VXView::focusInEvent(event);
    // Tab passes over buttons a finger could not press now (faded out, switched off).
    static int skipped = 0;
    const bool tabbing =
        event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    // The static depth counter caps the recursion, since focusNextPrevChild can land on another
    // untouchable button that skips again; at 500 nested skips the focus simply stays.
    if (tabbing && !receivesTouches() && skipped < 500) {
        ++skipped;
        focusNextPrevChild(event->reason() == Qt::TabFocusReason);
        --skipped;
        return;
    }
    // Repaints so the focus ring appears.
    update();
    // Reached only when the button keeps the focus, so a reader never hears about a skipped
    // button.
    if (QAccessible::isActive()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

void VXButton::focusOutEvent(QFocusEvent* event) {
    VXView::focusOutEvent(event);
    update();
}

void VXButton::setBackgroundImage(State state, const QString& name) {
    m_backgrounds[indexOf(state)] = name;
    update();
}

void VXButton::setImage(State state, const QString& name) {
    m_images[indexOf(state)] = name;
    update();
}

void VXButton::setTitle(State state, const QString& title) {
    m_titles[indexOf(state)] = title;
    update();
}

void VXButton::setTitleFont(const QFont& font) {
    m_titleFont = font;
    update();
}

void VXButton::setTitleColor(const QColor& color) {
    m_titleColor = color;
    update();
}

void VXButton::setImageScale(qreal scale) {
    m_imageScale = scale;
    update();
}

void VXButton::setSelected(bool selected) {
    // An unchanged value returns early: no repaint and no duplicate state-change event.
    if (m_selected == selected) return;
    m_selected = selected;
    update();
    // Only toggle buttons tell a reader that their checked state changed.
    if (m_toggle && QAccessible::isActive()) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

namespace {

// Tooltips are drawn by Qt for the whole program: once, in the stage's colours and type.
void styleToolTips() {
    // The static initialiser runs once, on the first setHelp, and styles tooltips for the whole
    // program.
    static const bool styled = [] {
        QPalette palette = QToolTip::palette();
        palette.setColor(QPalette::ToolTipBase, VXStagePalette::panel());
        palette.setColor(QPalette::ToolTipText, VXStagePalette::text());
        palette.setColor(QPalette::Window, VXStagePalette::panel());
        palette.setColor(QPalette::WindowText, VXStagePalette::text());
        QToolTip::setPalette(palette);
        QToolTip::setFont(VXFonts::dinCondBold(18, 13));
        return true;
    }();
    (void)styled;
}

}  // namespace

void VXButton::setHelp(const QString& text, const QString& key) {
    styleToolTips();
    m_helpKey = key;
    // Example: ("Play / pause", "Space") gives "Play / pause (Space)"; an empty key leaves the
    // text alone.
    setToolTip(key.isEmpty() ? text : QStringLiteral("%1 (%2)").arg(text, key));
}

void VXButton::sizeToFit() {
    // The normal background's size comes first; if it is empty, the normal icon's size times the
    // image scale; if both are empty, the frame stays as it is. The top-left corner is kept.
    QSizeF size = VXImageCache::instance().sizeOfImageNamed(m_backgrounds[0]);
    if (size.isEmpty())
        size = VXImageCache::instance().sizeOfImageNamed(m_images[0]) * m_imageScale;
    if (size.isEmpty()) return;
    setFrame(QRectF(frame().topLeft(), size));
}

VXButton::State VXButton::displayState() const {
    // A press outranks selection: a selected button being pressed draws as Highlighted.
    if (m_highlighted) return State::Highlighted;
    return m_selected ? State::Selected : State::Normal;
}

QString VXButton::pick(const QString (&names)[3], State state) const {
    // An empty Highlighted slot falls back to Selected on a selected button, and to Normal
    // otherwise; an empty chosen slot then falls back to Normal.
    if (state == State::Highlighted && names[indexOf(State::Highlighted)].isEmpty())
        state = m_selected ? State::Selected : State::Normal;
    if (state == State::Highlighted && names[indexOf(State::Highlighted)].isEmpty())
        state = State::Selected;
    const QString& name = names[indexOf(state)];
    return name.isEmpty() ? names[indexOf(State::Normal)] : name;
}

void VXButton::paint(QPainter& painter) {
    VXView::paint(painter);
    const State state = displayState();
    VXImageCache& cache = VXImageCache::instance();
    const QRectF bounds(rect());
    const QString background = pick(m_backgrounds, state);
    if (!background.isEmpty()) cache.draw(painter, background, bounds);
    const QString image = pick(m_images, state);
    if (!image.isEmpty()) {
        // The icon is drawn at its natural size times the scale, centred on the bounds.
        const QSizeF size = cache.sizeOfImageNamed(image) * m_imageScale;
        QRectF target(QPointF(), size);
        target.moveCenter(bounds.center());
        cache.draw(painter, image, target);
    }
    const QString title = pick(m_titles, state);
    if (!title.isEmpty()) {
        painter.setFont(m_titleFont);
        painter.setPen(m_titleColor);
        painter.drawText(bounds, Qt::AlignCenter, title);
    }
    // A press without its own pressed artwork still shows, as a soft darkening.
    if (m_highlighted && m_backgrounds[indexOf(State::Highlighted)].isEmpty() &&
        m_images[indexOf(State::Highlighted)].isEmpty()) {
        painter.setPen(Qt::NoPen);
        // Black at alpha 70 of 255, drawn as an ellipse inset 2 points.
        painter.setBrush(QColor(0, 0, 0, 70));
        painter.drawEllipse(bounds.adjusted(2, 2, -2, -2));
    }
    if (hasFocus()) {
        // Full opacity so the focus ring shows at full strength whatever opacity the painter had.
        painter.setOpacity(1.0);
        painter.setPen(QPen(VXStagePalette::accent(), 2.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(bounds.adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);
    }
}

bool VXButton::pointerEvent(const VXPointerEvent& event) {
    switch (event.phase) {
        case VXPointerPhase::Began:
            m_pressInside = true;
            // The button's origin in its window is saved so a release can tell whether the button
            // itself moved.
            m_pressOrigin = event.viewOrigin;
            m_highlighted = true;
            update();
            break;
        case VXPointerPhase::Moved: {
            // The bounds grow by 20 points on each side: a 60-wide button keeps its highlight from
            // x = −20 to 80. An event with no points counts as outside.
            const bool inside =
                !event.points.isEmpty() &&
                rect().adjusted(-20, -20, 20, 20).contains(event.points.first().toPoint());
            if (inside != m_highlighted) {
                m_highlighted = inside;
                update();
            }
            m_pressInside = inside;
            break;
        }
        case VXPointerPhase::Ended: {
            // A button that moved under the finger (a knob being dragged) was not tapped, even
            // though the finger lifts inside it.
            const QPointF moved = event.viewOrigin - m_pressOrigin;
            // Manhattan distance. Example: a move of (0.6, 0.5) sums to 1.1, which counts as a
            // drag, so no tap.
            const bool dragged = std::abs(moved.x()) + std::abs(moved.y()) >= 1.0;
            const bool inside =
                m_pressInside && !dragged &&
                rect().adjusted(-20, -20, 20, 20).contains(event.releasedAt.toPoint());
            // The state is reset and repainted before tapped, so handlers see a released button.
            m_highlighted = false;
            m_pressInside = false;
            update();
            if (inside) emit tapped();
            break;
        }
        case VXPointerPhase::Cancelled:
            // A cancelled press never taps.
            m_highlighted = false;
            m_pressInside = false;
            update();
            break;
    }
    VXView::pointerEvent(event);  // recognisers attached to the button (a pan on a knob)
    // Always true: the button claims every pointer phase.
    return true;
}

}  // namespace korvane
