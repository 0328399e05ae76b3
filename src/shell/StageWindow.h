#pragma once

#include <QWidget>

namespace korvane {

class VXView;

// The top-level window: the stage (the idiom's design screen, in points) centred on black,
// letterboxed when the window's aspect differs. F11 toggles full screen. Closing the window
// ends the program. Main thread only.
class StageWindow : public QWidget {
    Q_OBJECT
  public:
    StageWindow();

    VXView* stage() const { return m_stage; }
    void toggleFullScreen();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    VXView* m_stage;
};

}  // namespace korvane
