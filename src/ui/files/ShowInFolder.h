#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace korvane {

// Shows `file` in the desktop's file manager with the file selected; without a file manager that
// can, opens its folder through `openUrl` (the desktop's default application when empty).
// Main thread only.
void showInFolder(const QString& file, const std::function<void(const QUrl&)>& openUrl);

}  // namespace korvane
