/*
 * Draws a row of equal buttons, one per filter value given, and keeps one of them chosen. A tap,
 * setFilterType and the Left and Right keys all go through filterSelected. It ignores values not
 * in the list, records the choice, animates each segment's background opacity toward its lit or
 * unlit level and then tells the delegate. paint fills each segment at its current opacity inside
 * a rounded outline whose border brightens while the view has the focus.
 */
#include "ui/files/VXFilterView.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "ui/base/LayoutEngine.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXImageCache.h"
#include "ui/base/VXImageView.h"

namespace korvane {
namespace {

// Background opacities of the chosen segment and of the others; m_lit moves between these two
// levels.
constexpr double kOn = 0.4;
constexpr double kOff = 0.1;

}  // namespace

QString VXFilterView::labelFor(int filter) {
    switch (filter) {
        case kSavedTracks:
            return QStringLiteral("Saved Tracks");
        case kRecordings:
            return QStringLiteral("Recordings");
        case kKvFile:
            return QStringLiteral("KV File");
        case kAudioOnly:
            return QStringLiteral("Audio Only");
        case kBoth:
            return QStringLiteral("Both");
        default:
            return QString();
    }
}

VXFilterView::VXFilterView(VXFilterDelegate* delegate, const std::vector<int>& filters,
                           QWidget* parent)
    : VXView(parent), m_delegate(delegate), m_filters(filters) {
    setObjectName(QStringLiteral("VXFilterView"));
    setFocusPolicy(Qt::StrongFocus);
    const QSizeF size(LayoutEngine::pick(600, 300), LayoutEngine::pick(60, 30));
    setFrame(QRectF(QPointF(), size));
    // Each segment gets an equal share of the width; max(1, …) avoids dividing by zero with no
    // filters, in which case no buttons are made and the choice stays -1. Example: 600 wide with
    // three filters gives segments 200 wide at x = 0, 200 and 400.
    const double width =
        size.width() / static_cast<double>(std::max<std::size_t>(1, filters.size()));
    for (std::size_t i = 0; i < filters.size(); ++i) {
        auto* button = new VXButton(this);
        button->setTitle(labelFor(filters[i]));
        button->setTitleFont(VXFonts::dinCondBold(30, 18));
        button->setTitleColor(Qt::white);
        button->setFrame(QRectF(width * static_cast<double>(i), 0, width, size.height()));
        const int value = filters[i];
        connect(button, &VXButton::tapped, this, [this, value] { filterSelected(value); });
        m_segments.push_back(button);
        m_lit.push_back(kOff);
    }
    // The first value starts lit without an animation, and the delegate hears of it before the
    // constructor returns, while the view is still being built.
    if (!filters.empty()) {
        m_filterType = filters.front();
        m_lit[0] = kOn;
        if (m_delegate) m_delegate->filterTypeChanged(this);
    }
}

VXButton* VXFilterView::segment(int filter) const {
    const auto at = std::find(m_filters.begin(), m_filters.end(), filter);
    // A value's index in m_filters is its button's index, since both vectors are filled in the
    // same order.
    return at == m_filters.end() ? nullptr
                                 : m_segments[static_cast<std::size_t>(at - m_filters.begin())];
}

void VXFilterView::setFilterType(int filter) { filterSelected(filter); }

void VXFilterView::filterSelected(int filter) {
    if (std::find(m_filters.begin(), m_filters.end(), filter) == m_filters.end()) return;
    m_filterType = filter;
    // The animation starts from the current opacities, so a choice made mid-animation continues
    // from where the previous one had got to.
    const std::vector<double> from = m_lit;
    std::vector<double> to(m_filters.size(), kOff);
    for (std::size_t i = 0; i < m_filters.size(); ++i) {
        if (m_filters[i] == filter) to[i] = kOn;
    }
    VXAnimator::animate(this, 0.5, QEasingCurve::InOutQuad, [this, from, to](double p) {
        for (std::size_t i = 0; i < m_lit.size(); ++i) m_lit[i] = from[i] + (to[i] - from[i]) * p;
        update();
    });
    // The delegate is told at once, not when the animation ends, and it is told even when the
    // value was already chosen.
    if (m_delegate) m_delegate->filterTypeChanged(this);
}

void VXFilterView::keyPressEvent(QKeyEvent* event) {
    const auto at = std::find(m_filters.begin(), m_filters.end(), m_filterType);
    // An unknown current value counts as the first segment, so Right then moves to the second.
    const auto index = at == m_filters.end() ? 0 : static_cast<std::size_t>(at - m_filters.begin());
    if (event->key() == Qt::Key_Left && index > 0) {
        filterSelected(m_filters[index - 1]);
    } else if (event->key() == Qt::Key_Right && index + 1 < m_filters.size()) {
        filterSelected(m_filters[index + 1]);
    } else {
        VXView::keyPressEvent(event);
        return;
    }
    event->accept();
}

void VXFilterView::paint(QPainter& painter) {
    const QRectF bounds(rect());
    const double radius = bounds.height() / 2;
    QPainterPath outline;
    outline.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.save();
    painter.setClipPath(outline);
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        painter.fillRect(m_segments[i]->frame(), QColor::fromRgbF(1, 1, 1, m_lit[i]));
    }
    // Hairlines between the segments.
    painter.setPen(QPen(QColor(255, 255, 255, 60), 1.0));
    for (std::size_t i = 1; i < m_segments.size(); ++i) {
        const double x = m_segments[i]->frame().left();
        painter.drawLine(QPointF(x, bounds.top()), QPointF(x, bounds.bottom()));
    }
    painter.restore();
    painter.setPen(QPen(QColor(255, 255, 255, hasFocus() ? 200 : 90), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}

}  // namespace korvane
