/*
 * Scrolls a column of equal-height track rows by moving one content view that holds every cell,
 * with m_offset as the only record of the scroll position. reloadData asks the factory for fresh
 * cells, wires each delete button, lays them out, then clamps the cursor and the offset to the new
 * count, so the factory must be set before it runs. Touches, the wheel and keys all end in
 * setContentOffset or setCurrentRow, and setCurrentRow also scrolls the cursor row into view.
 * paint draws either the empty-list text or a thin scroll bar.
 */
#include "ui/files/VXTrackListView.h"

#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/base/LayoutEngine.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXStagePalette.h"
#include "ui/files/VXTrackDetailTableCell.h"

namespace korvane {

VXTrackListView::VXTrackListView(QWidget* parent) : VXView(parent) {
    setObjectName(QStringLiteral("trackList"));
    setFocusPolicy(Qt::StrongFocus);
    m_content = new VXView(this);
}

double VXTrackListView::rowHeight() const { return VXTrackDetailTableCell::rowHeight(); }

double VXTrackListView::maxOffset() const {
    // The furthest the content can move up: 10 rows of 40 in a view 300 high give 400 − 300 = 100;
    // rows that all fit give 0.
    return std::max(0.0, count() * rowHeight() - rect().height());
}

VXTrackDetailTableCell* VXTrackListView::cellAt(int row) const {
    if (row < 0 || row >= count()) return nullptr;
    return m_cells[static_cast<std::size_t>(row)];
}

void VXTrackListView::setEmptyText(const QString& text) {
    m_emptyText = text;
    update();
}

void VXTrackListView::reloadData(int rows) {
    // Old cells are deleted, not reused, so each cell's index is always its position in m_cells.
    for (VXTrackDetailTableCell* cell : m_cells) delete cell;
    m_cells.clear();
    // With no factory set, no rows are made and count() becomes 0.
    for (int row = 0; row < rows && m_factory; ++row) {
        VXTrackDetailTableCell* cell = m_factory(row, m_content);
        // The row is looked up when the button is tapped rather than captured now, so the index
        // reported is the cell's current place in the list.
        connect(cell->deleteButton(), &VXButton::tapped, this, [this, cell] {
            const auto at = std::find(m_cells.begin(), m_cells.end(), cell);
            if (at != m_cells.end()) emit deleteRequested(static_cast<int>(at - m_cells.begin()));
        });
        cell->show();
        m_cells.push_back(cell);
    }
    placeCells();
    // Keeps the cursor inside the new range: a cursor on row 7 becomes 4 after reloading 5 rows,
    // and −1 after reloading none.
    if (m_currentRow >= count()) m_currentRow = count() - 1;
    setCurrentRow(m_currentRow);
    // Reapplying the old offset clamps it to the new maxOffset, so the list keeps its scroll where
    // it still fits.
    setContentOffset(m_offset);
    update();
}

void VXTrackListView::placeCells() {
    const double height = rowHeight();
    // A gutter on the right keeps the scroll bar clear of the rows' buttons.
    const double width = rect().width() - LayoutEngine::pick(10, 6);
    // The content view is never less than 1 high, even with no rows, and its top sits at
    // −m_offset.
    m_content->setFrame(QRectF(0, -m_offset, width, std::max(1.0, count() * height)));
    for (int row = 0; row < count(); ++row) {
        VXTrackDetailTableCell* cell = m_cells[static_cast<std::size_t>(row)];
        cell->setFrame(QRectF(0, row * height, width, height));
    }
}

void VXTrackListView::resizeEvent(QResizeEvent* event) {
    VXView::resizeEvent(event);
    // Rows follow the new width; the offset itself is not clamped again here.
    placeCells();
}

void VXTrackListView::setContentOffset(double offset) {
    // maxOffset is never negative, so the clamp range is always valid. Only the content's top
    // moves; its size is left as placeCells set it.
    m_offset = std::clamp(offset, 0.0, maxOffset());
    QRectF content = m_content->frame();
    content.moveTop(-m_offset);
    m_content->setFrame(content);
    update();
}

void VXTrackListView::setCurrentRow(int row) {
    // Anything outside −1 … count−1 becomes −1, meaning no cursor, and every cell is deselected.
    if (row < -1 || row >= count()) row = -1;
    m_currentRow = row;
    for (int i = 0; i < count(); ++i) m_cells[static_cast<std::size_t>(i)]->setSelected(i == row);
    if (row < 0) return;
    const double top = row * rowHeight();
    // Scrolls the least needed to show the row. With rows 40 high, a view 300 high and offset 0,
    // row 9 has top 360; 400 > 300, so the offset becomes 100.
    if (top < m_offset) {
        setContentOffset(top);
    } else if (top + rowHeight() > m_offset + rect().height()) {
        setContentOffset(top + rowHeight() - rect().height());
    }
}

int VXTrackListView::rowAt(QPointF point) const {
    if (!rect().contains(point.toPoint())) return -1;
    // Converts a view point to content coordinates and then to a row: y 50 at offset 100 with rows
    // 40 high gives floor(3.75) = 3.
    const int row = static_cast<int>(std::floor((point.y() + m_offset) / rowHeight()));
    return row >= 0 && row < count() ? row : -1;
}

bool VXTrackListView::pointerEvent(const VXPointerEvent& event) {
    // Rows let their touches through to here, so one place tells a tap from a drag.
    const double slop = LayoutEngine::pick(12, 6);
    switch (event.phase) {
        case VXPointerPhase::Began:
            if (event.points.isEmpty()) return false;
            m_pressed = true;
            m_dragging = false;
            // The drag is measured from the press point and the offset at the press, so scrolling
            // follows the finger without building up error.
            m_pressY = event.points.first().y();
            m_pressOffset = m_offset;
            return true;
        case VXPointerPhase::Moved: {
            if (!m_pressed || event.points.isEmpty()) return true;
            const double dy = event.points.first().y() - m_pressY;
            // Once past the slop, the press stays a drag until the next press, even if it moves
            // back. A press at y 200 with offset 50 that moves to 170 gives dy −30 and offset 80.
            if (std::abs(dy) > slop) m_dragging = true;
            if (m_dragging) setContentOffset(m_pressOffset - dy);
            return true;
        }
        case VXPointerPhase::Ended: {
            if (!m_pressed) return true;
            m_pressed = false;
            // A drag ends without choosing any row.
            if (m_dragging) return true;
            const int row = rowAt(event.releasedAt);
            if (row >= 0) {
                setCurrentRow(row);
                emit rowChosen(row);
            }
            return true;
        }
        case VXPointerPhase::Cancelled:
            // Clearing m_pressed makes any later Moved or Ended of this gesture do nothing.
            m_pressed = false;
            return true;
    }
    return true;
}

void VXTrackListView::wheelEvent(QWheelEvent* event) {
    // One wheel notch is 120 units and scrolls one row; a positive delta moves the content back
    // toward the top.
    const double steps = event->angleDelta().y() / 120.0;
    // When there is nothing to scroll, the event is ignored so a parent can take it.
    if (steps == 0.0 || maxOffset() <= 0.0) {
        event->ignore();
        return;
    }
    setContentOffset(m_offset - steps * rowHeight());
    event->accept();
}

void VXTrackListView::keyPressEvent(QKeyEvent* event) {
    const int last = count() - 1;
    switch (event->key()) {
        case Qt::Key_Down:
            // With no cursor (−1), Down goes to row 0; with an empty list, last is −1 and the
            // cursor stays −1.
            setCurrentRow(std::min(last, m_currentRow + 1));
            break;
        case Qt::Key_Up:
            // Up with no cursor jumps to the last row.
            setCurrentRow(m_currentRow < 0 ? last : std::max(0, m_currentRow - 1));
            break;
        case Qt::Key_Home:
            setCurrentRow(last >= 0 ? 0 : -1);
            break;
        case Qt::Key_End:
            setCurrentRow(last);
            break;
        case Qt::Key_PageDown:
            // A page is the number of whole rows that fit, at least 1: a view 300 high with rows
            // 40 high moves 7 rows.
            setCurrentRow(std::min(
                last, m_currentRow + std::max(1, static_cast<int>(rect().height() / rowHeight()))));
            break;
        case Qt::Key_PageUp:
            setCurrentRow(std::max(
                last >= 0 ? 0 : -1,
                m_currentRow - std::max(1, static_cast<int>(rect().height() / rowHeight()))));
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (m_currentRow >= 0) emit rowChosen(m_currentRow);
            break;
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            if (m_currentRow >= 0) emit deleteRequested(m_currentRow);
            break;
        default:
            // Other keys go to the base class and are not accepted here.
            VXView::keyPressEvent(event);
            return;
    }
    event->accept();
}

void VXTrackListView::paint(QPainter& painter) {
    VXView::paint(painter);
    const QRectF bounds(rect());
    if (count() == 0 && !m_emptyText.isEmpty()) {
        painter.setPen(VXStagePalette::textSecondary());
        painter.setFont(VXFonts::dinCondBold(24, 14));
        painter.drawText(bounds, Qt::AlignCenter | Qt::TextWordWrap, m_emptyText);
        return;
    }
    // A thin scroll bar while there is more than fits.
    const double total = count() * rowHeight();
    // The 0.5 tolerance keeps the bar hidden when the rows only just fill the view.
    if (total <= bounds.height() + 0.5) return;
    const double width = LayoutEngine::pick(4, 3);
    // The thumb's length is the visible share of the track, never less than three widths: a view
    // 300 high over 1200 of rows gives 75.
    const double length = std::max(bounds.height() * bounds.height() / total, 3 * width);
    // maxOffset is positive here because total exceeds the height. At offset 450 of 900, the
    // thumb's top is (300 − 75) × 0.5 = 112.5.
    const double top = (bounds.height() - length) * (m_offset / maxOffset());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 70));
    painter.drawRoundedRect(QRectF(bounds.right() - width - 1, top, width, length), width / 2,
                            width / 2);
}

}  // namespace korvane
