#include "ui/info/ScreenPresenter.h"

#include <QHash>
#include <QPointer>
#include <QShortcut>
#include <vector>

#include "ui/base/VXNavigationController.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXView.h"
#include "ui/base/VXViewController.h"

namespace korvane {
namespace {

constexpr double kFadeSeconds = 0.3;

// The screen each presented screen covers, and the key shortcuts switched off there, to give
// them back. The covered screen's shortcuts would otherwise take keys meant for the new one.
struct Covered {
    QPointer<VXView> host;
    std::vector<QPointer<QShortcut>> shortcuts;
};

QHash<const VXViewController*, Covered>& covered() {
    static QHash<const VXViewController*, Covered> screens;
    return screens;
}

VXNavigationController* stack() { return VXNavigationController::instance(); }

}  // namespace

void ScreenPresenter::presentOver(VXView* host, VXViewController* screen) {
    if (!host || !screen) return;
    QWidget* stage = host->parentWidget() ? host->parentWidget() : host;
    VXView* view = screen->view();
    view->setParent(stage);
    view->setFrame(QRectF(QPointF(), QSizeF(stage->size())));
    view->setAlpha(0.0);
    // The screen below takes no touches or keys while this one is up.
    if (stage != host) {
        Covered cover{host, {}};
        host->setUserInteractionEnabled(false);
        for (QShortcut* shortcut : host->findChildren<QShortcut*>()) {
            if (!shortcut->isEnabled()) continue;
            shortcut->setEnabled(false);
            cover.shortcuts.emplace_back(shortcut);
        }
        covered().insert(screen, std::move(cover));
    }
    screen->viewWillAppear();
    view->show();
    view->raise();
    QPointer<VXViewController> guard(screen);
    VXAnimator::fade(view, 1.0, kFadeSeconds, [guard] {
        if (!guard) return;
        guard->viewDidAppear();
        emit guard->appeared();
    });
}

void ScreenPresenter::dismiss(VXViewController* screen) {
    if (!screen) return;
    const Covered cover = covered().take(screen);
    if (cover.host) {
        cover.host->setUserInteractionEnabled(true);
        cover.host->setFocus(Qt::OtherFocusReason);
    }
    for (const QPointer<QShortcut>& shortcut : cover.shortcuts) {
        if (shortcut) shortcut->setEnabled(true);
    }
    if (!screen->isViewLoaded()) {
        screen->deleteLater();
        return;
    }
    screen->viewWillDisappear();
    QPointer<VXViewController> guard(screen);
    QPointer<VXView> view(screen->view());
    // The screen stops taking input at once; a second tap during the fade does nothing.
    view->setUserInteractionEnabled(false);
    VXAnimator::fade(view, 0.0, kFadeSeconds, [guard, view] {
        if (guard) guard->viewDidDisappear();
        if (view) view->deleteLater();
        if (guard) guard->deleteLater();
    });
}

void ScreenPresenter::pushFade(VXView* host, VXViewController* screen) {
    if (VXNavigationController* navigation = stack()) {
        navigation->pushFadeViewController(screen);
    } else {
        presentOver(host, screen);
    }
}

void ScreenPresenter::popFade(VXViewController* screen) {
    VXNavigationController* navigation = stack();
    if (navigation && navigation->topViewController() == screen) {
        navigation->popFadeViewController();
    } else {
        dismiss(screen);
    }
}

}  // namespace korvane
