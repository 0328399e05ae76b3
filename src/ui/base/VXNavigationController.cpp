/*
 * Keeps a stack of screen controllers over one stage view, with a background image view kept
 * behind them all. Push and pop both go through transition, which fades the old top view out and
 * the new one in at the same time. The fade's completion runs the appear and disappear callbacks
 * and, on a pop, deletes the popped screen. The first navigation controller built serves as
 * instance() until it is destroyed.
 */
#include "ui/base/VXNavigationController.h"

#include <QPointer>

#include "ui/base/VXAnimator.h"
#include "ui/base/VXImageView.h"
#include "ui/base/VXViewController.h"

namespace korvane {
namespace {

// A QPointer, so instance() reads null once the registered controller has been deleted.
QPointer<VXNavigationController>& applicationStack() {
    static QPointer<VXNavigationController> stack;
    return stack;
}

}  // namespace

VXNavigationController* VXNavigationController::instance() { return applicationStack(); }

VXNavigationController::~VXNavigationController() {
    if (applicationStack() == this) applicationStack() = nullptr;
}

VXNavigationController::VXNavigationController(VXView* stage, VXViewController* root)
    : QObject(stage), m_stage(stage) {
    // Only the first live controller registers; any built while it exists leave instance() alone.
    if (!applicationStack()) applicationStack() = this;
    m_background = new VXImageView(stage);
    m_background->setImageName(QStringLiteral("Background.png"));
    m_background->setFrame(QRectF(stage->rect()));
    // Lowered once, so the root view and every screen raised later sit in front of it.
    m_background->lower();
    // Each controller is parented to this object, which is parented to the stage, so the screens
    // are deleted along with the stage.
    root->setParent(this);
    m_stack.push_back(root);
    VXView* view = root->view();
    view->setParent(m_stage);
    view->setFrame(QRectF(m_stage->rect()));
    root->viewWillAppear();
    view->show();  // its viewDidAppear comes from whoever shows the window
}

VXViewController* VXNavigationController::topViewController() const {
    return m_stack.empty() ? nullptr : m_stack.back();
}

void VXNavigationController::pushFadeViewController(VXViewController* controller) {
    if (!controller) return;
    controller->setParent(this);
    VXViewController* from = topViewController();
    m_stack.push_back(controller);
    transition(from, controller, false);
}

void VXNavigationController::popFadeViewController() {
    // The root is never popped; with a single screen this does nothing.
    if (m_stack.size() < 2) return;
    VXViewController* from = m_stack.back();
    m_stack.pop_back();
    transition(from, m_stack.back(), true);
}

void VXNavigationController::transition(VXViewController* from, VXViewController* to,
                                        bool removeFrom) {
    VXView* toView = to->view();
    if (toView->parentWidget() != m_stage) toView->setParent(m_stage);
    toView->setFrame(QRectF(m_stage->rect()));
    // Set to zero before show so the new screen never appears at full opacity for a frame.
    toView->setAlpha(0.0);
    if (from) from->viewWillDisappear();
    to->viewWillAppear();
    toView->show();
    toView->raise();
    // Either controller can be deleted before the fade ends; the guards then read null and that
    // side's callbacks are skipped.
    QPointer<VXViewController> fromGuard(from);
    QPointer<VXViewController> toGuard(to);
    if (from) VXAnimator::fade(from->view(), 0.0, kFadeSeconds);
    VXAnimator::fade(toView, 1.0, kFadeSeconds, [fromGuard, toGuard, removeFrom] {
        if (fromGuard) {
            fromGuard->view()->hide();
            // It is made opaque again while hidden, so it comes back opaque wherever it is shown
            // next.
            fromGuard->view()->setAlpha(1.0);
            fromGuard->viewDidDisappear();
            if (removeFrom) {
                // The view sits under the stage, not under its controller: it goes too, or
                // every visit would leave a whole screen behind.
                fromGuard->view()->deleteLater();
                fromGuard->deleteLater();
            }
        }
        if (toGuard) {
            toGuard->viewDidAppear();
            emit toGuard->appeared();
        }
    });
}

}  // namespace korvane
