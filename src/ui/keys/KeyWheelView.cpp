/*
 * Builds and drives a horizontal selector wheel. The constructor repeats the entries into toggle
 * buttons laid edge to edge on an endless strip, lays soft edges and a centre frame over them, and
 * starts on the first button. The strip takes all pointer input and calls back here when a drag
 * ends, a flick settles or a tap lands, while mouse-wheel notches step through goToNext. Each
 * settle passes the centred tag to the subclass's report. turnToValue only turns and calls
 * tellValueChanged; goToNext calls both tellValueChanged and report.
 */
#include "ui/keys/KeyWheelView.h"

#include <QLinearGradient>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/base/LayoutEngine.h"
#include "ui/base/VXAccessible.h"
#include "ui/base/VXButton.h"
#include "ui/keys/KeysResources.h"
#include "ui/keys/VXInfiniteScrollView.h"
#include "ui/keys/VXToggleButton.h"

namespace korvane {
namespace {

// Soft ends over the strip, so entries fade into the wheel instead of being cut off.
class WheelEdges : public VXView {
  public:
    explicit WheelEdges(QWidget* parent) : VXView(parent) { setUserInteractionEnabled(false); }

  protected:
    void paint(QPainter& painter) override {
        // Each fade is a fifth of the width, capped at whichever size LayoutEngine::pick chooses;
        // with a cap of 56, a 200-point wheel gets 40-point fades.
        const double w = std::min(width() / 5.0, LayoutEngine::pick(56.0, 28.0));
        const QColor solid(0x14, 0x18, 0x1f);
        // The same colour at zero alpha, so the gradient changes only opacity and never blends
        // toward another hue.
        QColor clear = solid;
        clear.setAlpha(0);
        QLinearGradient left(0, 0, w, 0);
        left.setColorAt(0, solid);
        left.setColorAt(1, clear);
        painter.fillRect(QRectF(0, 0, w, height()), left);
        QLinearGradient right(width() - w, 0, width(), 0);
        right.setColorAt(0, clear);
        right.setColorAt(1, solid);
        painter.fillRect(QRectF(width() - w, 0, w, height()), right);
    }
};

}  // namespace

KeyWheelView::KeyWheelView(QSizeF size, const Entries& entries, QWidget* parent)
    : VXView(parent), m_entries(entries) {
    initKeysResources();
    resize(size.toSize());
    m_scroll = new VXInfiniteScrollView(this);
    m_scroll->setFrame(QRectF(QPointF(), size));
    m_scroll->setDelegate(this);

    std::vector<VXToggleButton*> buttons;
    // With no entries no buttons are made, which also keeps the division below from dividing by
    // zero.
    if (!entries.empty()) {
        // Rounds up to whole passes over the entries. For example, 5 entries give 2 rounds (10
        // buttons), and 3 entries give 4 rounds (12 buttons).
        const std::size_t rounds = (kMinimumButtons + entries.size() - 1) / entries.size();
        for (std::size_t round = 0; round < rounds; ++round) {
            for (const auto& [value, label] : entries) {
                auto* button = new VXToggleButton(label, false, m_scroll);
                button->resize(button->width() + static_cast<int>(kButtonWidening),
                               button->height());
                button->setTag(value);
                // Touches go to the strip, which turns the wheel.
                button->setUserInteractionEnabled(false);
                buttons.push_back(button);
            }
        }
    }
    // Buttons sit edge to edge from a small left margin, so the strip's period equals the sum of
    // their widths; y centres each one vertically.
    double x = LayoutEngine::pick(20, 10);
    for (VXToggleButton* button : buttons) {
        m_scroll->addButton(button, x, (size.height() - button->height()) / 2.0);
        x += button->width();
    }

    auto* edges = new WheelEdges(this);
    edges->setFrame(QRectF(QPointF(), size));

    // The frame that marks the centred value; a tap inside it reports that value again.
    m_centreButton = new VXButton(this);
    m_centreButton->setBackgroundImage(VXButton::State::Normal,
                                       QStringLiteral("KeyWheelButton.png"));
    m_centreButton->sizeToFit();
    if (LayoutEngine::isIpadXL()) {
        m_centreButton->resize(m_centreButton->size() * 1.2);
    }
    m_centreButton->setCentre(QPointF(size.width() / 2.0, size.height() / 2.0));
    // Drags that start on the frame must still turn the wheel, so the strip takes the touches
    // and hands taps inside the frame to the button.
    m_centreButton->setUserInteractionEnabled(false);
    connect(m_centreButton, &VXButton::tapped, this, &KeyWheelView::buttonSelected);

    // The first copy of the first entry is centred without animation, which also sets the initial
    // selection; nothing is reported.
    if (!buttons.empty()) m_scroll->scrollToItem(buttons.front(), false);
}

int KeyWheelView::centredValue() const {
    const VXToggleButton* button = m_scroll->selectedButton();
    return button ? button->tag() : -1;
}

// Among every copy of `value` on the strip, this picks the one whose centring offset is closest to
// the current offset, so the wheel turns the short way. A value with no button returns without any
// change.
void KeyWheelView::turnToValue(int value) {
    VXToggleButton* nearest = nullptr;
    double distance = 0.0;
    for (VXToggleButton* button : m_scroll->buttons()) {
        if (button->tag() != value) continue;
        const double d = std::abs(m_scroll->offsetCentring(button) - m_scroll->contentOffset());
        if (!nearest || d < distance) {
            nearest = button;
            distance = d;
        }
    }
    if (!nearest) return;
    m_scroll->scrollToItem(nearest, true);
    tellValueChanged(this, value);
}

void KeyWheelView::goToNext(int direction) {
    // Stepping from restingButton rather than the selection means quick repeated steps count from
    // the button already being turned to, not from whichever copy is passing the centre.
    if (!isUserInteractionEnabled()) return;  // a locked wheel does not turn
    VXToggleButton* next = m_scroll->neighbour(m_scroll->restingButton(), direction);
    if (!next) return;
    m_scroll->scrollToItem(next, true);
    tellValueChanged(this, next->tag());
    report(next->tag());
}

int KeyWheelView::restingValue() const {
    const VXToggleButton* button = m_scroll->restingButton();
    return button ? button->tag() : -1;
}

QString KeyWheelView::labelOf(int value) const {
    for (const auto& [entry, label] : m_entries)
        if (entry == value) return label;
    return {};
}

bool KeyWheelView::chooseValue(int value) {
    // A value is treated as missing when labelOf returns empty, so an entry whose label is empty
    // cannot be chosen either.
    if (!isUserInteractionEnabled() || labelOf(value).isEmpty()) return false;
    turnToValue(value);
    report(value);
    return true;
}

void KeyWheelView::buttonSelected() {
    if (const VXToggleButton* button = m_scroll->selectedButton()) report(button->tag());
}

void KeyWheelView::scrollViewDidEndDragging(VXInfiniteScrollView& view, bool willDecelerate) {
    // Without deceleration this settles at once. With deceleration, the strip calls
    // scrollViewDidEndDecelerating itself when its flick animation finishes.
    if (!willDecelerate) scrollViewDidEndDecelerating(view);
}

void KeyWheelView::scrollViewDidEndDecelerating(VXInfiniteScrollView& view) {
    VXToggleButton* button = view.selectedButton();
    if (!button) return;
    // Snaps the most visible button exactly to the centre before reporting, since a drag can stop
    // between two buttons.
    view.scrollToItem(button, true);
    report(button->tag());
}

void KeyWheelView::scrollViewWasTapped(VXInfiniteScrollView& view, QPointF at) {
    // The tap point is in strip coordinates, while the centre frame is in this view's coordinates.
    if (m_centreButton->frame().contains(view.mapTo(this, at.toPoint()))) {
        m_centreButton->sendTap();
        return;
    }
    // A tap on another entry turns the wheel to it.
    for (VXToggleButton* button : view.buttons()) {
        // Buttons faded almost to nothing near the edges are skipped; their geometry is in strip
        // coordinates, like `at`.
        if (button->alpha() > 0.05 && button->geometry().contains(at.toPoint())) {
            view.scrollToItem(button, true);
            report(button->tag());
            return;
        }
    }
}

void KeyWheelView::wheelEvent(QWheelEvent* event) {
    // When this view does not take touches, the event is left for the parent.
    if (!receivesTouches()) {
        event->ignore();
        return;
    }
    const QPoint delta = event->angleDelta();
    // The larger axis wins. Negating makes a negative angleDelta step to the next entry (+1).
    m_wheelRemainder += std::abs(delta.x()) > std::abs(delta.y()) ? -delta.x() : -delta.y();
    // One notch, one entry; smooth trackpads add up to a notch first.
    while (std::abs(m_wheelRemainder) >= 120) {
        const int direction = m_wheelRemainder > 0 ? 1 : -1;
        m_wheelRemainder -= direction * 120;
        goToNext(direction);
    }
    event->accept();
}

}  // namespace korvane
