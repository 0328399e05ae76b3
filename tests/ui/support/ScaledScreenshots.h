#pragma once

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QWidget>

#include "ui/base/VXImageCache.h"

namespace korvane::test {

// Saves `widget` as the window shows it at the window scales worth looking at (a small window,
// and two larger than the design), as <name>-x<scale>.png in the test-artifacts folder, with the
// artwork rendered at each scale's pixel ratio as the window does.
inline void saveScaledScreenshots(QWidget& widget, const QString& name) {
    QString folder = qEnvironmentVariable("KORVANE_TEST_ARTIFACTS");
    if (folder.isEmpty()) folder = QDir::currentPath() + QStringLiteral("/test-artifacts");
    QDir().mkpath(folder);
    VXImageCache& cache = VXImageCache::instance();
    const qreal before = cache.devicePixelRatio();
    for (const qreal scale : {0.75, 1.3, 1.5}) {
        cache.setDevicePixelRatio(scale);
        QImage image((QSizeF(widget.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.scale(scale, scale);
        widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        image.save(folder + QLatin1Char('/') + name + QStringLiteral("-x") +
                   QString::number(scale) + QStringLiteral(".png"));
    }
    cache.setDevicePixelRatio(before);
}

}  // namespace korvane::test
