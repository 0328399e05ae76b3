#pragma once

#include <functional>

#include "ui/base/VXView.h"

namespace korvane {

class VXButton;

// The small menu a paste button opens: "Paste above" and "Paste below", on a panel whose arrow
// points at the button (up when the menu opens below it). A tap anywhere else or Escape closes
// it. Covers its whole parent while open. Main thread only.
class TrackBuilderPasteMenu : public VXView {
    Q_OBJECT
  public:
    enum class Choice { Above, Below };

    explicit TrackBuilderPasteMenu(QWidget* parent);

    // Shows the menu pointing at `target` (in this view's parent's points), below it when
    // `arrowUp`, above it otherwise; `chosen` hears the choice once.
    void showAt(const QRectF& target, bool arrowUp, std::function<void(Choice)> chosen);
    void close();
    bool isOpen() const { return isVisible(); }
    bool arrowUp() const { return m_arrowUp; }
    VXButton* aboveButton() const { return m_above; }
    VXButton* belowButton() const { return m_below; }
    QRectF panelFrame() const { return m_panel; }

  protected:
    void paint(QPainter& painter) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void choose(Choice choice);

    VXButton* m_above;
    VXButton* m_below;
    QRectF m_panel;
    QPointF m_tip;
    bool m_arrowUp = true;
    std::function<void(Choice)> m_chosen;
};

}  // namespace korvane
