#pragma once

#include <functional>

#include "ui/base/VXView.h"

namespace korvane {

// A vertically scrolling area: its content view holds the rows or text; a drag by finger or
// mouse and the wheel move it, and a thin bar shows where the visible part lies. A tap on the
// content is reported with its point in content coordinates. Main thread only.
class InfoScrollView : public VXView {
    Q_OBJECT
  public:
    explicit InfoScrollView(QWidget* parent = nullptr);

    VXView* contentView() const { return m_content; }
    // Height of the content; the content view spans the width of the area.
    void setContentHeight(double height);
    double contentHeight() const { return m_contentHeight; }
    double offset() const { return m_offset; }
    // Clamped to the scrollable range.
    void setOffset(double offset);
    void scrollToTop() { setOffset(0.0); }
    // Scrolls the least needed to show `top` … `bottom` (content coordinates).
    void ensureVisible(double top, double bottom);
    void setIndicatorColor(const QColor& color);
    // Hears taps on the content (content coordinates).
    void onTap(std::function<void(QPointF)> handler) { m_tap = std::move(handler); }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void place();

    VXView* m_content;
    VXView* m_bar;  // where the visible part lies, over the content
    double m_contentHeight = 0.0;
    double m_offset = 0.0;
    std::function<void(QPointF)> m_tap;
};

}  // namespace korvane
