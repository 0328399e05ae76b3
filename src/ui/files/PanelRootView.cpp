#include "ui/files/PanelRootView.h"

#include <QKeyEvent>

#include "ui/base/VXStagePalette.h"

namespace korvane {

PanelRootView::PanelRootView(std::function<void()> onEscape, QWidget* parent)
    : VXView(parent), m_onEscape(std::move(onEscape)) {
    setBackgroundColor(VXStagePalette::dimmer());
    setFocusPolicy(Qt::StrongFocus);
}

bool PanelRootView::event(QEvent* event) {
    // Keys typed in the panel belong to it: the editor's window shortcuts (Space, E, M, …)
    // must not act on the screen behind.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return VXView::event(event);
}

void PanelRootView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (m_onEscape) m_onEscape();
        return;
    }
    if (m_keyHandler && m_keyHandler(event->key())) return;
    VXView::keyPressEvent(event);
}

bool PanelRootView::pointerEvent(const VXPointerEvent& event) {
    // A tap beside the fields puts the keyboard away, as on a touch screen.
    if (event.phase == VXPointerPhase::Began) setFocus(Qt::MouseFocusReason);
    return true;
}

}  // namespace korvane
