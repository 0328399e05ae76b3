/*
 * Puts a files panel's view over the host and fades it in, remembering which host widget had the
 * focus. On hide it fades the view out, returns the focus, and schedules both the panel and its
 * view for deletion.
 */
#include "ui/files/PanelPresentation.h"

#include <QPointer>

#include "ui/base/VXAnimator.h"
#include "ui/files/VXFilesPanel.h"

namespace korvane::panelpresentation {

void show(VXFilesPanel* panel, VXView* host) {
    VXView* view = panel->view();
    view->setParent(host);
    view->setFrame(QRectF(host->rect()));
    view->setAlpha(0.0);
    view->show();
    view->raise();
    // viewWillAppear runs once the view is in place and before the focus moves. viewDidAppear runs
    // only after the fade, and only if the panel still exists.
    panel->viewWillAppear();
    QWidget* focused = host->window()->focusWidget();
    // Only a focused widget inside the host is remembered, so hide never refocuses something
    // outside it.
    panel->setFocusBefore(focused && host->isAncestorOf(focused) ? focused : nullptr);
    if (QWidget* focus = panel->initialFocus()) focus->setFocus(Qt::OtherFocusReason);
    QPointer<VXFilesPanel> guard(panel);
    VXAnimator::fade(view, 1.0, 0.3, [guard] {
        if (guard) guard->viewDidAppear();
    });
}

void hide(VXFilesPanel* panel, VXView* host) {
    if (!panel) return;
    QPointer<VXView> view = panel->isViewLoaded() ? panel->view() : nullptr;
    panel->viewWillDisappear();
    if (QWidget* before = panel->focusBefore(); before && before->isVisible()) {
        before->setFocus(Qt::OtherFocusReason);
    } else if (host) {
        host->setFocus(Qt::OtherFocusReason);
    }
    // A panel whose view was never loaded is deleted later, with no fade.
    if (!view) {
        panel->deleteLater();
        return;
    }
    // Input is shut off during the fade, so taps cannot reach a closing panel.
    view->setUserInteractionEnabled(false);
    QPointer<VXFilesPanel> guard(panel);
    // Deletion waits for the end of the fade. The guards skip any object that was already
    // destroyed in the meantime.
    VXAnimator::fade(view, 0.0, 0.3, [view, guard] {
        if (view) view->deleteLater();
        if (guard) guard->deleteLater();
    });
}

}  // namespace korvane::panelpresentation
