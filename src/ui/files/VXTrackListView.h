#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "ui/base/VXView.h"

namespace korvane {

class VXTrackDetailTableCell;

// The scrolling list of the file panels: transparent, no separators, rows of one height. A tap
// chooses a row, a drag or the wheel scrolls; with the keyboard, the arrows move the cursor,
// Enter chooses and Delete asks to delete. Rows are rebuilt on every reload, so a row's index
// is always its place in the list. Main thread only.
class VXTrackListView : public VXView {
    Q_OBJECT
  public:
    // Makes the row for an index, as a child of `parent`.
    using CellFactory = std::function<VXTrackDetailTableCell*(int row, QWidget* parent)>;

    explicit VXTrackListView(QWidget* parent);

    void setCellFactory(CellFactory factory) { m_factory = std::move(factory); }
    // Rebuilds `count` rows; keeps the cursor and the scroll position where they still fit.
    void reloadData(int count);
    int count() const { return static_cast<int>(m_cells.size()); }
    VXTrackDetailTableCell* cellAt(int row) const;
    // Shown in the middle while the list is empty.
    void setEmptyText(const QString& text);

    // The keyboard cursor (-1 for none); the row is drawn selected and scrolled into view.
    void setCurrentRow(int row);
    int currentRow() const { return m_currentRow; }
    double contentOffset() const { return m_offset; }
    void setContentOffset(double offset);

  signals:
    void rowChosen(int row);
    void deleteRequested(int row);

  protected:
    void paint(QPainter& painter) override;
    bool pointerEvent(const VXPointerEvent& event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    double rowHeight() const;
    double maxOffset() const;
    int rowAt(QPointF point) const;
    void placeCells();

    CellFactory m_factory;
    std::vector<VXTrackDetailTableCell*> m_cells;
    VXView* m_content = nullptr;
    QString m_emptyText;
    int m_currentRow = -1;
    double m_offset = 0.0;
    // A press turns into a drag once it has moved this far.
    double m_pressY = 0.0;
    double m_pressOffset = 0.0;
    bool m_dragging = false;
    bool m_pressed = false;
};

}  // namespace korvane
