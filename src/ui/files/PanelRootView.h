#pragma once

#include <functional>

#include "ui/base/VXView.h"

namespace korvane {

// The full-screen view under a file panel: dims what lies behind, answers Escape, takes the
// focus from the fields on a tap that no button took, and swallows the editor's shortcuts
// while the focus is inside. Main thread only.
class PanelRootView : public VXView {
    Q_OBJECT
  public:
    explicit PanelRootView(std::function<void()> onEscape, QWidget* parent = nullptr);
    // Keys the panel handles itself while the root holds the focus; true when taken.
    void setKeyHandler(std::function<bool(int key)> handler) { m_keyHandler = std::move(handler); }

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool pointerEvent(const VXPointerEvent& event) override;
    // Tab and Shift+Tab go round the panel's own fields and lists, never to the screen behind.
    bool focusNextPrevChild(bool next) override;

  private:
    std::function<void()> m_onEscape;
    std::function<bool(int)> m_keyHandler;
};

}  // namespace korvane
