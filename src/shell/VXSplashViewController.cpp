/*
 * Shows the launch image as the bottom screen and runs the start-up callback it was given, once,
 * on its first appearance. launchImageName picks the artwork, loadView shows it filling the view,
 * and viewDidAppear fires the callback.
 */
#include "shell/VXSplashViewController.h"

#include <QGuiApplication>
#include <QScreen>

#include "ui/base/LayoutEngine.h"
#include "ui/base/VXImageCache.h"
#include "ui/base/VXImageView.h"

namespace korvane {

VXSplashViewController::VXSplashViewController(std::function<void()> firstLaunch, QObject* parent)
    : VXViewController(parent), m_firstLaunch(std::move(firstLaunch)) {}

QString VXSplashViewController::launchImageName() {
    const QString tablet = QStringLiteral("2048x2732");
    if (LayoutEngine::isTablet()) return tablet;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return tablet;
    // Logical size times the pixel ratio gives the panel's pixels: a 667 × 375 screen at ratio 2
    // gives 1334 × 750, named "750x1334".
    const QSize pixels = screen->size() * screen->devicePixelRatio();
    const QString phone = QStringLiteral("%1x%2")
                              .arg(std::min(pixels.width(), pixels.height()))
                              .arg(std::max(pixels.width(), pixels.height()));
    return VXImageCache::instance().hasImageNamed(phone) ? phone : tablet;
}

VXView* VXSplashViewController::loadView() {
    auto* view = new VXImageView();
    view->setImageName(launchImageName());
    view->setFit(VXImageView::Fit::AspectFill);
    return view;
}

void VXSplashViewController::viewDidAppear() {
    // The flag is cleared before the callback runs, so a later return to this screen does not run
    // it again; setIsFirstLaunch(true) re-arms it.
    if (!m_isFirstLaunch) return;
    m_isFirstLaunch = false;
    if (m_firstLaunch) m_firstLaunch();
}

}  // namespace korvane
