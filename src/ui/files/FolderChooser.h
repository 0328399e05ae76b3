#pragma once

#include <QString>

class QWidget;

namespace korvane {

// The desktop's own folder chooser (the portal's where there is one) as a real window of its
// own, never drawn inside the scaled stage: on the stage it would be a small, unusable copy.
// Main thread only.
namespace folderchooser {

// The window a dialog opened from `view` belongs to: the stage's window when `view` lies on a
// stage shown in a scene, else `view`'s own window.
QWidget* dialogParentFor(QWidget* view);
// The folder the chooser starts in: the user's documents folder, else the home folder.
QString startFolder();
// Asks for a folder, starting in `startFolder()`. Returns an existing absolute local folder,
// or nothing when the user cancelled or chose something that is not one.
QString choose(QWidget* from, const QString& title);
// True for an absolute path of an existing folder: the only answers files are written to.
bool isUsableFolder(const QString& folder);

}  // namespace folderchooser
}  // namespace korvane
