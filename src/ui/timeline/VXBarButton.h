#pragma once

#include <QString>

#include "ui/base/VXFaceCache.h"
#include "ui/base/VXView.h"

namespace korvane {

class VXBarButtonDelegate;

// One bar label of the ruler: the bar number (or number and comment in edit mode) with the
// loop start handle at its left edge and the loop end handle at its right edge when enabled.
// Its left half and right half report separately. Main thread only.
class VXBarButton : public VXView {
    Q_OBJECT
  public:
    explicit VXBarButton(int barNumber, QWidget* parent = nullptr);

    int barNumber() const { return m_barNumber; }
    void setDelegate(VXBarButtonDelegate* delegate) { m_delegate = delegate; }

    void setLeftEnabled(bool enabled) { m_leftEnabled = enabled; }
    void setRightEnabled(bool enabled) { m_rightEnabled = enabled; }
    bool leftEnabled() const { return m_leftEnabled; }
    bool rightEnabled() const { return m_rightEnabled; }
    // Slides the handles in or out (0.3 s when animated).
    void layout(bool animated);
    // Where the handles are drawn now: left edge of the start handle, right edge of the end one.
    double leftHandleX() const { return m_leftX; }
    double rightHandleX() const { return m_rightX; }
    double handleWidth() const;

    void setText(const QString& text);
    const QString& text() const { return m_text; }
    // Tinted while inside the loop.
    void setInLoop(bool inLoop);
    bool inLoop() const { return m_inLoop; }
    // What a tap on the left half (loop start side) and on the right half (loop end side) do;
    // for keys and screen readers.
    void pressLeft();
    void pressRight();

    static double labelHeight();

  protected:
    void paint(QPainter& painter) override;
    bool pointerEvent(const VXPointerEvent& event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void paintFace(QPainter& painter) const;

    int m_barNumber;
    VXBarButtonDelegate* m_delegate = nullptr;
    bool m_leftEnabled = false;
    bool m_rightEnabled = false;
    bool m_inLoop = false;
    double m_leftX = 0.0;
    double m_rightX = 0.0;
    QString m_text;
    VXFaceCache m_face;
};

}  // namespace korvane
