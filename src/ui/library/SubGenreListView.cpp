/*
 * Draws a flat scrolling list of genre headings and their sub-genre rows, tracks presses on rows,
 * and reports taps by row number. setSections flattens the sections into items with precomputed
 * tops and heights, plus index tables from row and section number to item. Painting, hit testing
 * and the rect queries all read those items, shifted by a scroll offset kept within [0,
 * maximumOffset()]. Selection, press and key focus only change what is drawn, while rowTapped
 * reports a finger or mouse tap that began and ended on the same row.
 */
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

// Vertical movement in points after which a press becomes a scroll and stops being a tap.
constexpr double kTapSlop = 10.0;

// Horizontal margin of text and rules on the two layout sizes LayoutEngine picks between.
double inset() { return LayoutEngine::pick(14, 8); }

}  // namespace

SubGenreListView::SubGenreListView(QWidget* parent) : VXView(parent) {
    setObjectName(QStringLiteral("genresTableView"));
    setAccessibleName(tr("Sub-genres"));
    setAttribute(Qt::WA_AcceptTouchEvents);
}

void SubGenreListView::setSections(const QList<Section>& sections) {
    m_sections = sections;
    layoutItems();
    // An empty list gives names().size() - 1 = -1, which clears the selection; otherwise a
    // selection past the new end moves to the last row.
    m_selected = std::min(m_selected, static_cast<int>(m_names.size()) - 1);
    // The new list may be shorter, so the old offset is pulled back into range.
    setOffset(std::min(m_offset, maximumOffset()));
    update();
}

QStringList SubGenreListView::titles() const {
    QStringList titles;
    for (const Section& section : m_sections) titles << section.title;
    return titles;
}

// Items are laid out top to bottom: each heading at 0.6 of a row, then its rows. Rows are numbered
// through the whole list, so row n is m_names[n] and m_itemOfRow[n] finds its item.
void SubGenreListView::layoutItems() {
    m_items.clear();
    m_itemOfRow.clear();
    m_itemOfHeading.clear();
    m_names.clear();
    double top = 0.0;
    for (const Section& section : m_sections) {
        // Sections with no names still get a heading item.
        m_itemOfHeading.push_back(static_cast<int>(m_items.size()));
        m_items.push_back({section.title, -1, top, headingHeight()});
        top += headingHeight();
        for (const QString& name : section.names) {
            m_itemOfRow.push_back(static_cast<int>(m_items.size()));
            m_items.push_back({name, static_cast<int>(m_names.size()), top, m_rowHeight});
            m_names << name;
            top += m_rowHeight;
        }
    }
    m_contentHeight = top;
}

void SubGenreListView::setRowHeight(double height) {
    m_rowHeight = height;
    layoutItems();
    update();
}

void SubGenreListView::setSelectedRow(int row) {
    // -1 is allowed and clears the selection without scrolling.
    if (row < -1 || row >= m_names.size()) return;
    m_selected = row;
    if (row >= 0) {
        // Keep the selection in sight, with its genre's heading when it is the genre's first.
        const int index = m_itemOfRow[static_cast<std::size_t>(row)];
        const Item& item = m_items[static_cast<std::size_t>(index)];
        // An item whose predecessor is a heading is the first row of its genre, so scrolling up to
        // it also reveals that heading.
        const bool first = index > 0 && m_items[static_cast<std::size_t>(index - 1)].row < 0;
        const double top = first ? item.top - headingHeight() : item.top;
        if (top < m_offset) setOffset(top);
        // A row below the visible band scrolls just far enough for its bottom edge to meet the
        // view's bottom.
        if (item.top + item.height > m_offset + height())
            setOffset(item.top + item.height - height());
    }
    update();
}

void SubGenreListView::setKeyFocus(bool focus) {
    m_keyFocus = focus;
    update();
}

QRectF SubGenreListView::rowRect(int row) const {
    // Rows and headings out of range give an empty rect.
    if (row < 0 || row >= static_cast<int>(m_itemOfRow.size())) return {};
    const Item& item =
        m_items[static_cast<std::size_t>(m_itemOfRow[static_cast<std::size_t>(row)])];
    return QRectF(0, item.top - m_offset, width(), item.height);
}

QRectF SubGenreListView::headingRect(int section) const {
    if (section < 0 || section >= static_cast<int>(m_itemOfHeading.size())) return {};
    const Item& item =
        m_items[static_cast<std::size_t>(m_itemOfHeading[static_cast<std::size_t>(section)])];
    return QRectF(0, item.top - m_offset, width(), item.height);
}

double SubGenreListView::fontSizeFor(const QString& name) const {
    const double design = LayoutEngine::pick(35, 20);
    const double room = width() - 2 * inset() - LayoutEngine::pick(12, 6);
    double size = design;
    // Shrinks one point at a time until the name fits both the width and the row height, but never
    // far below half the design size: with design 35 the smallest result is 17, even if the name
    // still does not fit.
    while (size > design / 2) {
        const QFontMetricsF metrics(VXFonts::dinCondBold(size));
        if (metrics.horizontalAdvance(name) <= room && metrics.height() <= m_rowHeight) break;
        size -= 1.0;
    }
    return size;
}

int SubGenreListView::rowAt(QPointF point) const {
    // Points outside the view miss, even though content may lie there when scrolled.
    if (!rect().contains(point.toPoint())) return -1;
    const double y = point.y() + m_offset;
    for (const Item& item : m_items) {
        // Headings carry row -1, so a press on a heading yields no row and cannot become a tap.
        if (y >= item.top && y < item.top + item.height) return item.row;
    }
    return -1;
}

double SubGenreListView::maximumOffset() const { return std::max(0.0, m_contentHeight - height()); }

void SubGenreListView::setOffset(double offset) {
    // The single place the offset changes; the clamp keeps the list from scrolling past either
    // end.
    m_offset = std::clamp(offset, 0.0, maximumOffset());
    update();
}

void SubGenreListView::paint(QPainter& painter) {
    VXImageCache& cache = VXImageCache::instance();
    cache.draw(painter, QStringLiteral("GenreSelectionArea.png"), QRectF(rect()));
    painter.save();
    // The clip keeps scrolled items inside the one-point border of the background.
    painter.setClipRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    const double textInset = inset() + LayoutEngine::pick(8, 4);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items[i];
        const QRectF r(0, item.top - m_offset, width(), item.height);
        // Items wholly above or below the view are skipped.
        if (r.bottom() < 0 || r.top() > height()) continue;
        if (item.row < 0) {
            // A genre: small amber capitals over a rule, apart from the rows it heads.
            painter.setFont(VXFonts::dinCondBold(LayoutEngine::pick(22, 13)));
            painter.setPen(VXStagePalette::accent());
            painter.drawText(r.adjusted(textInset, 0, -inset(), -LayoutEngine::pick(4, 2)),
                             Qt::AlignLeft | Qt::AlignBottom, item.text.toUpper());
            painter.fillRect(QRectF(r.left() + inset(), r.bottom() - 1, r.width() - 2 * inset(), 1),
                             QColor(0xff, 0xa8, 0x2e, 90));
            continue;
        }
        const int row = item.row;
        // A pressed row gets the same bright text as the selected one, only a faint fill instead
        // of the selection image.
        const bool lit = row == m_selected || row == m_pressed;
        if (row == m_selected) {
            cache.draw(painter, QStringLiteral("GenreSelected.png"), r.adjusted(2, 0, -2, 0));
        } else if (row == m_pressed) {
            painter.fillRect(r.adjusted(4, 3, -4, -3), QColor(255, 255, 255, 18));
        }
        // A separator is drawn only between two rows, and not next to the selected row, whose own
        // background marks it; consecutive rows of one genre have consecutive numbers, so row + 1
        // is the row below.
        const bool nextIsRow = i + 1 < m_items.size() && m_items[i + 1].row >= 0;
        if (nextIsRow && row != m_selected && row + 1 != m_selected) {
            painter.fillRect(
                QRectF(r.left() + inset(), r.bottom() - 0.5, r.width() - 2 * inset(), 1),
                QColor(255, 255, 255, 16));
        }
        painter.setFont(VXFonts::dinCondBold(fontSizeFor(item.text)));
        painter.setPen(lit ? VXStagePalette::text() : VXStagePalette::textSecondary());
        painter.drawText(r.adjusted(textInset, 0, -inset(), 0), Qt::AlignLeft | Qt::AlignVCenter,
                         item.text);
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
            // Once past the slop, the press is dropped so releasing cannot also count as a tap.
            if (!m_dragging && std::abs(event.points.front().y() - m_pressAt.y()) > kTapSlop) {
                m_dragging = true;
                m_pressed = -1;
            }
            // Dragging follows the finger one to one from where the press began; there is no
            // fling.
            if (m_dragging) setOffset(m_pressOffset - (event.points.front().y() - m_pressAt.y()));
            update();
            break;
        case VXPointerPhase::Ended: {
            const int row = m_dragging ? -1 : rowAt(event.releasedAt);
            // A tap needs the release on the same row as the press; a drag yields -1 and never
            // taps.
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
    // Every pointer event is consumed here.
    return true;
}

void SubGenreListView::wheelEvent(QWheelEvent* event) {
    // One 120-unit notch scrolls half a row: 44 points at the 88-point row height.
    setOffset(m_offset - event->angleDelta().y() / 120.0 * m_rowHeight / 2);
    event->accept();
}

}  // namespace korvane
