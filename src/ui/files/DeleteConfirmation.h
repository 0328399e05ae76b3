#pragma once

#include <functional>

namespace korvane {

class VXView;

// "Deleting Track": asks before a saved file is removed, with "Cancel" first and the
// destructive "Delete" last. Main thread only.
void askToDelete(VXView* host, std::function<void()> onDelete, std::function<void()> onCancel = {});

}  // namespace korvane
