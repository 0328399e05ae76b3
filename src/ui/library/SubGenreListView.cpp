#include "ui/library/SubGenreListView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/base/LayoutEngine.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXImageCache.h"
#include "ui/base/VXStagePalette.h"

namespace korvane {
namespace {

constexpr double kTapSlop = 10.0;

double inset() { return LayoutEngine::pick(14, 8); }

}  // namespace

SubGenreListView::SubGenreListView(QWidget* parent) : VXView(parent) {
    setObjectName(QStringLiteral("genresTableView"));
    setAttribute(Qt::WA_AcceptTouchEvents);
}

void SubGenreListView::setNames(const QStringList& names) {
    m_names = names;
    m_selected = std::min(m_selected, static_cast<int>(m_names.size()) - 1);
    setOffset(std::min(m_offset, maximumOffset()));
    update();
}

void SubGenreListView::setRowHeight(double height) {
    m_rowHeight = height;
    update();
}

void SubGenreListView::setSelectedRow(int row) {
    if (row < -1 || row >= m_names.size()) return;
    m_selected = row;
    if (row >= 0) {
        // Keep the selection in sight.
        const double top = row * m_rowHeight;
        if (top < m_offset) setOffset(top);
        if (top + m_rowHeight > m_offset + height()) setOffset(top + m_rowHeight - height());
    }
    update();
}

void SubGenreListView::setKeyFocus(bool focus) {
    m_keyFocus = focus;
    update();
}

QRectF SubGenreListView::rowRect(int row) const {
    return QRectF(0, row * m_rowHeight - m_offset, width(), m_rowHeight);
}

double SubGenreListView::fontSizeFor(const QString& name) const {
    const double design = LayoutEngine::pick(35, 20);
    const double room = width() - 2 * inset() - LayoutEngine::pick(12, 6);
    double size = design;
    while (size > design / 2) {
        const QFontMetricsF metrics(VXFonts::dinCondBold(size));
        if (metrics.horizontalAdvance(name) <= room && metrics.height() <= m_rowHeight) break;
        size -= 1.0;
    }
    return size;
}

int SubGenreListView::rowAt(QPointF point) const {
    if (!rect().contains(point.toPoint())) return -1;
    const int row = static_cast<int>(std::floor((point.y() + m_offset) / m_rowHeight));
    return row >= 0 && row < m_names.size() ? row : -1;
}

double SubGenreListView::maximumOffset() const {
    return std::max(0.0, m_names.size() * m_rowHeight - height());
}

void SubGenreListView::setOffset(double offset) {
    m_offset = std::clamp(offset, 0.0, maximumOffset());
    update();
}

void SubGenreListView::paint(QPainter& painter) {
    VXImageCache& cache = VXImageCache::instance();
    cache.draw(painter, QStringLiteral("GenreSelectionArea.png"), QRectF(rect()));
    painter.save();
    painter.setClipRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    for (int row = 0; row < m_names.size(); ++row) {
        const QRectF r = rowRect(row);
        if (r.bottom() < 0 || r.top() > height()) continue;
        const bool lit = row == m_selected || row == m_pressed;
        if (row == m_selected) {
            cache.draw(painter, QStringLiteral("GenreSelected.png"), r.adjusted(2, 0, -2, 0));
        } else if (row == m_pressed) {
            painter.fillRect(r.adjusted(4, 3, -4, -3), QColor(255, 255, 255, 18));
        }
        if (row + 1 < m_names.size() && row != m_selected && row + 1 != m_selected) {
            painter.fillRect(
                QRectF(r.left() + inset(), r.bottom() - 0.5, r.width() - 2 * inset(), 1),
                QColor(255, 255, 255, 16));
        }
        painter.setFont(VXFonts::dinCondBold(fontSizeFor(m_names[row])));
        painter.setPen(lit ? VXStagePalette::text() : VXStagePalette::textSecondary());
        painter.drawText(r.adjusted(inset() + LayoutEngine::pick(8, 4), 0, -inset(), 0),
                         Qt::AlignLeft | Qt::AlignVCenter, m_names[row]);
    }
    painter.restore();
    if (m_keyFocus) {
        painter.setPen(QPen(VXStagePalette::accent(), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
}

bool SubGenreListView::pointerEvent(const VXPointerEvent& event) {
    switch (event.phase) {
        case VXPointerPhase::Began:
            if (event.points.isEmpty()) break;
            m_pressAt = event.points.front();
            m_pressOffset = m_offset;
            m_dragging = false;
            m_pressed = rowAt(m_pressAt);
            update();
            break;
        case VXPointerPhase::Moved:
            if (event.points.isEmpty()) break;
            if (!m_dragging && std::abs(event.points.front().y() - m_pressAt.y()) > kTapSlop) {
                m_dragging = true;
                m_pressed = -1;
            }
            if (m_dragging) setOffset(m_pressOffset - (event.points.front().y() - m_pressAt.y()));
            update();
            break;
        case VXPointerPhase::Ended: {
            const int row = m_dragging ? -1 : rowAt(event.releasedAt);
            const bool tapped = row >= 0 && row == m_pressed;
            m_pressed = -1;
            m_dragging = false;
            update();
            if (tapped) emit rowTapped(row);
            break;
        }
        case VXPointerPhase::Cancelled:
            m_pressed = -1;
            m_dragging = false;
            update();
            break;
    }
    return true;
}

void SubGenreListView::wheelEvent(QWheelEvent* event) {
    setOffset(m_offset - event->angleDelta().y() / 120.0 * m_rowHeight / 2);
    event->accept();
}

}  // namespace korvane
