#pragma once

#include <QMarginsF>
#include <QSizeF>
#include <optional>

namespace korvane {

// Which edge an inset belongs to.
enum class LayoutBorder { Top = 0, Bottom = 1, Left = 2, Right = 3, None = 4 };

// The two device kinds the screens are designed for.
enum class DeviceIdiom { Tablet, Phone };

// Turns design sizes into screen points and keeps content clear of the screen's unsafe edges.
// Class-level only; the insets are read once, on first use. All operations: thread main.
class LayoutEngine {
  public:
    LayoutEngine() = delete;

    // d × device scale + the inset of `border` (none: + 0).
    static double convertWithDimension(double dimension, LayoutBorder border);
    // d × device scale + left inset + right inset.
    static double convertHorizontalWithDimension(double dimension);
    // d × device scale + top inset + bottom inset.
    static double convertVerticalWithDimension(double dimension);
    static double edgeInsetFor(LayoutBorder border);
    static double horizontalShift();
    static double verticalShift();
    // A large tablet: the screen's native height (its longer side, in pixels) is 2700 or more.
    static bool isIpadXL();

    // 2 on tablets, 1 on phones.
    static double deviceScale();
    static DeviceIdiom idiom();
    static bool isTablet() { return idiom() == DeviceIdiom::Tablet; }
    // Picks one of a tablet / phone pair of sizes.
    static double pick(double tablet, double phone) { return isTablet() ? tablet : phone; }
    // The idiom's landscape design screen in points (tablet 1024 × 768, phone 667 × 375); every
    // screen is laid out in these points and the window scales the whole.
    static QSizeF screenSize();

    // Chosen once at start-up, before any screen is made (tests switch it freely).
    static void setIdiom(DeviceIdiom idiom);
    // Insets to use instead of the window's; also forgets the ones already read.
    static void setSafeAreaInsets(std::optional<QMarginsF> insets);
    // Native screen height to use instead of the screen's (tests).
    static void setNativeScreenHeight(std::optional<double> pixels);
};

}  // namespace korvane
