#include "ui/timeline/StripSnapshot.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "ui/base/VXImageCache.h"
#include "ui/base/VXView.h"

namespace korvane {
namespace {

// Columns kept beyond those in view, on each side: the next ones to scroll in.
constexpr long long kSpareColumns = 2;

}  // namespace

StripSnapshot::StripSnapshot(QWidget& layer, PaintBackground background)
    : m_layer(layer), m_background(std::move(background)) {}

StripSnapshot::~StripSnapshot() { giveViewsBack(); }

void StripSnapshot::setActive(bool active) {
    if (active == m_active) return;
    m_active = active;
    m_columns.clear();
    if (active) {
        m_viewsStale = true;
    } else {
        giveViewsBack();
    }
}

void StripSnapshot::forget(double left, double right) {
    if (m_columns.empty() || m_ratio <= 0.0) return;
    // A column also holds the pixel past its end (see `column`).
    const auto first = static_cast<long long>(std::floor((left - 2.0 / m_ratio) / kColumnPoints));
    const auto last = static_cast<long long>(std::floor(right / kColumnPoints));
    m_columns.erase(m_columns.lower_bound(first), m_columns.upper_bound(last));
}

void StripSnapshot::forgetAll() {
    m_columns.clear();
    m_viewsStale = true;
}

bool StripSnapshot::staysLive(const QWidget& view) const {
    const auto* vx = qobject_cast<const VXView*>(&view);
    if (vx == nullptr || vx->isPaintedOverSnapshot()) return true;
    // A text field and the like repaint themselves without telling anyone.
    for (const QWidget* inner : view.findChildren<QWidget*>()) {
        if (qobject_cast<const VXView*>(inner) == nullptr) return true;
    }
    return false;
}

void StripSnapshot::takeViews() {
    giveViewsBack();
    for (QObject* child : m_layer.children()) {
        auto* view = qobject_cast<QWidget*>(child);
        if (view == nullptr || view->isWindow() || staysLive(*view)) continue;
        view->setUpdatesEnabled(false);
        m_taken.emplace_back(view);
    }
    m_viewsStale = false;
}

void StripSnapshot::giveViewsBack() {
    for (const QPointer<QWidget>& view : m_taken) {
        if (view) view->setUpdatesEnabled(true);
    }
    m_taken.clear();
    m_viewsStale = true;
}

const QPixmap& StripSnapshot::column(long long index) {
    if (auto found = m_columns.find(index); found != m_columns.end()) return found->second;
    // One pixel more than the column takes: where it lands rounds either way, and the next
    // column drawn covers what is left over.
    const double left = static_cast<double>(index) * kColumnPoints;
    const double width = kColumnPoints + 2.0 / m_ratio;
    QPixmap picture(static_cast<int>(std::ceil(kColumnPoints * m_ratio)) + 1,
                    static_cast<int>(std::ceil(m_height * m_ratio)));
    // Opaque from the start (the background covers it all): copied, never blended.
    picture.fill(Qt::black);
    {
        QPainter painter(&picture);
        painter.scale(m_ratio, m_ratio);
        painter.translate(-left, 0.0);
        m_background(painter, left, left + width);
        const QRectF span(left, 0.0, width, m_height);
        for (const QPointer<QWidget>& view : m_taken) {
            if (!view || view->isHidden() || !span.intersects(QRectF(view->geometry()))) continue;
            // Painting is switched on only for this copy.
            view->setUpdatesEnabled(true);
            view->render(&painter, view->pos(), QRegion(), QWidget::DrawChildren);
            view->setUpdatesEnabled(false);
        }
    }
    picture.setDevicePixelRatio(m_ratio);
    return m_columns.emplace(index, std::move(picture)).first->second;
}

void StripSnapshot::draw(QPainter& painter, double left, double right) {
    const qreal ratio = VXImageCache::instance().devicePixelRatio();
    if (ratio != m_ratio || m_layer.height() != m_height) {
        m_columns.clear();
        m_ratio = ratio;
        m_height = m_layer.height();
    }
    if (m_ratio <= 0.0 || right <= left) return;
    if (m_viewsStale) {
        m_columns.clear();
        takeViews();
    }
    constexpr double width = kColumnPoints;
    const auto first = static_cast<long long>(std::floor(left / width));
    const auto last = static_cast<long long>(std::ceil(right / width)) - 1;
    for (long long i = first; i <= last; ++i) {
        VXImageCache::drawAligned(painter, QPointF(static_cast<double>(i) * width, 0.0), column(i));
    }
    // Keep what is in view and near it, whatever part this paint was for.
    const QWidget* frame = m_layer.parentWidget();
    const double shownLeft = -m_layer.x();
    const double shownRight = shownLeft + (frame != nullptr ? frame->width() : m_layer.width());
    const auto keepFirst = static_cast<long long>(std::floor(shownLeft / width)) - kSpareColumns;
    const auto keepLast = static_cast<long long>(std::floor(shownRight / width)) + kSpareColumns;
    m_columns.erase(m_columns.begin(), m_columns.lower_bound(keepFirst));
    m_columns.erase(m_columns.upper_bound(keepLast), m_columns.end());
}

}  // namespace korvane
