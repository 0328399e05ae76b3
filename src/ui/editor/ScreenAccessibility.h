#pragma once

namespace korvane {

// Makes the interfaces of every screen's custom views (widget base, timeline, key selector,
// mixer, genre browser) known to Qt; safe to call more than once. thread: main
void installScreenAccessibility();

}  // namespace korvane
