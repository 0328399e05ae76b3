#pragma once

#include <QSize>
#include <optional>

namespace korvane {

// The X11 screen's size in pixels, read straight from the display server so the window scale
// can be chosen before Qt starts (a throw-away QGuiApplication costs half a second). Nothing
// without an X display (Wayland sessions scale on their own). thread: main, before Qt starts
std::optional<QSize> x11ScreenSize();

}  // namespace korvane
