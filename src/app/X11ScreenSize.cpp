/*
 * Reads the pixel size of the X screen that DISPLAY names. It opens its own XCB connection, steps
 * through the root screens to the number xcb_connect reports, and closes the connection before
 * returning. An empty or unset DISPLAY, a failed connection or a missing screen all give nothing.
 */
#include "X11ScreenSize.h"

#include <cstdlib>

#ifdef KORVANE_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace korvane {

std::optional<QSize> x11ScreenSize() {
#ifdef KORVANE_HAVE_XCB
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return std::nullopt;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display, &screenNumber);
    std::optional<QSize> size;
    if (connection != nullptr && xcb_connection_has_error(connection) == 0) {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; it.rem > 0 && i < screenNumber; ++i) xcb_screen_next(&it);
        if (it.rem > 0) size = QSize(it.data->width_in_pixels, it.data->height_in_pixels);
    }
    // xcb_connect returns an object that must be freed even when the connection failed, so it is
    // disconnected whether or not it has an error.
    if (connection != nullptr) xcb_disconnect(connection);
    return size;
#else
    return std::nullopt;
#endif
}

}  // namespace korvane
