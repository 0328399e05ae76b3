#pragma once

#include <QAccessibleInterface>
#include <QString>

namespace korvane {

// The genre browser's interfaces by class name (the sub-genre list with a list item per
// sub-genre and a heading per genre; a style's panel named by its style with its demo rows);
// null for other classes. thread: main
QAccessibleInterface* libraryAccessibleFactory(const QString& className, QObject* object);

}  // namespace korvane
