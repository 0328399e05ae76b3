#pragma once

#include <QList>
#include <QStringList>
#include <vector>

#include "ui/base/VXView.h"

namespace korvane {

// The sub-genre list of the genre browser: every genre as a heading over the rows of its
// sub-genres, over the list's artwork, the selected row on its own background, names shrunk
// until they fit. Rows are numbered through the whole list, headings aside; rows answer taps by
// touch or mouse, headings do not; a list longer than its view scrolls by dragging or the wheel.
// Main thread only.
class SubGenreListView : public VXView {
    Q_OBJECT
  public:
    struct Section {
        QString title;
        QStringList names;
    };

    explicit SubGenreListView(QWidget* parent = nullptr);

    void setSections(const QList<Section>& sections);
    // The rows' names, in order.
    const QStringList& names() const { return m_names; }
    QStringList titles() const;
    const QList<Section>& sections() const { return m_sections; }
    // A tap on row `row`, as a finger would make it (keys, screen readers).
    void tapRow(int row) { emit rowTapped(row); }
    void setRowHeight(double height);
    double rowHeight() const { return m_rowHeight; }
    double headingHeight() const { return m_rowHeight * 0.6; }
    void setSelectedRow(int row);
    int selectedRow() const { return m_selected; }
    // Drawn with a focus mark while the keys move through this list.
    void setKeyFocus(bool focus);
    bool hasKeyFocus() const { return m_keyFocus; }
    // Where row `row` / the heading of section `section` is drawn now (view points).
    QRectF rowRect(int row) const;
    QRectF headingRect(int section) const;
    // The font size a name is drawn with: the design size shrunk until the name fits.
    double fontSizeFor(const QString& name) const;

  signals:
    void rowTapped(int row);

  protected:
    void paint(QPainter& painter) override;
    bool pointerEvent(const VXPointerEvent& event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    // A heading or a row, top to bottom.
    struct Item {
        QString text;
        int row;  // -1: a heading
        double top;
        double height;
    };

    void layoutItems();
    int rowAt(QPointF point) const;
    void setOffset(double offset);
    double maximumOffset() const;

    QList<Section> m_sections;
    QStringList m_names;
    std::vector<Item> m_items;
    std::vector<int> m_itemOfRow;
    std::vector<int> m_itemOfHeading;
    double m_contentHeight = 0.0;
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
