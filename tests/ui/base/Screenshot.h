#pragma once

#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

// Saves a grab of `widget` as <name>.png in the build's test-artifacts folder (the
// KORVANE_TEST_ARTIFACTS environment variable, else ./test-artifacts). Returns the path.
inline QString saveScreenshot(QWidget& widget, const QString& name) {
    QString folder = qEnvironmentVariable("KORVANE_TEST_ARTIFACTS");
    if (folder.isEmpty()) folder = QDir::currentPath() + QStringLiteral("/test-artifacts");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    widget.grab().save(path);
    return path;
}
