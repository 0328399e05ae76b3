#pragma once

namespace korvane {

// Links the info screens' artwork into the program; called by each info screen. Safe to repeat.
void initInfoResources();

}  // namespace korvane
