/*
 * Keeps the layout settings for the whole process in one function-local state and turns design
 * sizes into points from them. The idiom, Tablet until setIdiom changes it, decides the scale and
 * the design screen. Insets are read into a cache on first use, and setSafeAreaInsets empties that
 * cache so the next read takes the new override. Every conversion multiplies by the scale and then
 * adds insets.
 */
#include "ui/base/LayoutEngine.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace korvane {
namespace {

struct LayoutState {
    DeviceIdiom idiom = DeviceIdiom::Tablet;
    std::optional<QMarginsF> insets;          // read once
    std::optional<QMarginsF> insetsOverride;  // set by the application or tests
    std::optional<double> nativeHeight;
};

LayoutState& state() {
    static LayoutState s;
    return s;
}

// Qt 6.4 reports no safe area on desktop platforms, so the insets are 0 unless overridden.
const QMarginsF& insets() {
    LayoutState& s = state();
    // Only an empty cache consults the override, which is why setSafeAreaInsets resets insets as
    // well as setting insetsOverride.
    if (!s.insets) s.insets = s.insetsOverride.value_or(QMarginsF());
    return *s.insets;
}

}  // namespace

double LayoutEngine::deviceScale() { return idiom() == DeviceIdiom::Tablet ? 2.0 : 1.0; }

DeviceIdiom LayoutEngine::idiom() { return state().idiom; }

QSizeF LayoutEngine::screenSize() {
    return isTablet() ? QSizeF(1024.0, 768.0) : QSizeF(667.0, 375.0);
}

void LayoutEngine::setIdiom(DeviceIdiom idiom) { state().idiom = idiom; }

void LayoutEngine::setSafeAreaInsets(std::optional<QMarginsF> insets) {
    state().insetsOverride = insets;
    state().insets.reset();
}

void LayoutEngine::setNativeScreenHeight(std::optional<double> pixels) {
    state().nativeHeight = pixels;
}

double LayoutEngine::edgeInsetFor(LayoutBorder border) {
    const QMarginsF& m = insets();
    switch (border) {
        case LayoutBorder::Top:
            return m.top();
        case LayoutBorder::Bottom:
            return m.bottom();
        case LayoutBorder::Left:
            return m.left();
        case LayoutBorder::Right:
            return m.right();
        case LayoutBorder::None:
            break;
    }
    return 0.0;
}

double LayoutEngine::convertWithDimension(double dimension, LayoutBorder border) {
    // Tablet, 10 on the Top border with no insets: 10 × 2 + 0 = 20.
    return dimension * deviceScale() + edgeInsetFor(border);
}

double LayoutEngine::convertHorizontalWithDimension(double dimension) {
    return dimension * deviceScale() + horizontalShift();
}

double LayoutEngine::convertVerticalWithDimension(double dimension) {
    return dimension * deviceScale() + verticalShift();
}

// Both sides are added: a 20-point left and a 10-point right inset shift by 30.
double LayoutEngine::horizontalShift() { return insets().left() + insets().right(); }

double LayoutEngine::verticalShift() { return insets().top() + insets().bottom(); }

bool LayoutEngine::isIpadXL() {
    // A height set through setNativeScreenHeight is used before the screen's, so tests need no
    // real display.
    if (state().nativeHeight) return *state().nativeHeight >= 2700.0;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return false;
    const QSize size = screen->size();
    // Logical size times the ratio gives the panel's pixels whatever scaling is applied.
    const double longer = std::max(size.width(), size.height()) * screen->devicePixelRatio();
    return longer >= 2700.0;
}

}  // namespace korvane
