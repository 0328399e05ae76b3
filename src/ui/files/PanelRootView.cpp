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

bool PanelRootView::focusNextPrevChild(bool next) {
    QList<QWidget*> chain;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
            chain << w;
        }
    }
    if (chain.isEmpty()) return true;
    qsizetype at = chain.indexOf(focusWidget());
    at = at < 0 ? (next ? 0 : chain.size() - 1)
                : (at + (next ? 1 : chain.size() - 1)) % chain.size();
    chain[at]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool PanelRootView::pointerEvent(const VXPointerEvent& event) {
    // A tap beside the fields puts the keyboard away, as on a touch screen.
    if (event.phase == VXPointerPhase::Began) setFocus(Qt::MouseFocusReason);
    return true;
}

}  // namespace korvane
