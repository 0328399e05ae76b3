#pragma once

#include <QStringList>

#include "ui/base/VXView.h"

namespace korvane {

// The sub-genre list of the genre browser: one row per name over the list's artwork, the
// selected row on its own background, names shrunk until they fit. Rows answer taps by touch or
// mouse; a list longer than its view scrolls by dragging or the wheel. Main thread only.
class SubGenreListView : public VXView {
    Q_OBJECT
  public:
    explicit SubGenreListView(QWidget* parent = nullptr);

    void setNames(const QStringList& names);
    const QStringList& names() const { return m_names; }
    void setRowHeight(double height);
    double rowHeight() const { return m_rowHeight; }
    void setSelectedRow(int row);
    int selectedRow() const { return m_selected; }
    // Drawn with a focus mark while the keys move through this list.
    void setKeyFocus(bool focus);
    bool hasKeyFocus() const { return m_keyFocus; }
    // Where row `row` is drawn now (view points).
    QRectF rowRect(int row) const;
    // The font size a name is drawn with: the design size shrunk until the name fits.
    double fontSizeFor(const QString& name) const;

  signals:
    void rowTapped(int row);

  protected:
    void paint(QPainter& painter) override;
    bool pointerEvent(const VXPointerEvent& event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    int rowAt(QPointF point) const;
    void setOffset(double offset);
    double maximumOffset() const;

    QStringList m_names;
    double m_rowHeight = 88.0;
    int m_selected = -1;
    int m_pressed = -1;
    bool m_keyFocus = false;
    double m_offset = 0.0;
    QPointF m_pressAt;
    double m_pressOffset = 0.0;
    bool m_dragging = false;
};

}  // namespace korvane
