/*
 * Resolves screen image names to artwork in Qt resources and keeps rendered pixmaps keyed by path,
 * size in points, pixel ratio and device scale. sourcePath maps each name to a file once and
 * svgRenderer parses each drawing once. render paints at points times ratio and tags the pixmap
 * with that ratio. drawAligned copies such a pixmap pixel for pixel when the painter's transform
 * matches it. A ratio change empties only the pixmap cache; resolved paths and parsed drawings
 * stay.
 */
#include "ui/base/VXImageCache.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <cmath>

#include "ui/base/BaseResources.h"
#include "ui/base/LayoutEngine.h"

namespace korvane {

VXImageCache::VXImageCache() = default;
VXImageCache::~VXImageCache() = default;

VXImageCache& VXImageCache::instance() {
    initBaseResources();
    static VXImageCache cache;
    return cache;
}

QString VXImageCache::baseName(const QString& name) {
    QString base = name;
    for (const char* suffix : {".png", ".jpg", ".svg"}) {
        if (base.endsWith(QLatin1String(suffix), Qt::CaseInsensitive)) {
            base.chop(4);
            break;
        }
    }
    if (base.endsWith(QLatin1String("@2x"))) base.chop(3);
    return base;
}

QString VXImageCache::sourcePath(const QString& name) const {
    auto known = m_paths.constFind(name);
    if (known != m_paths.constEnd()) return *known;
    QString found;
    const QString base = baseName(name);
    // An SVG wins over a PNG with the same base name.
    for (const char* ext : {".svg", ".png"}) {
        const QString path = QStringLiteral(":/artwork/") + base + QLatin1String(ext);
        if (!base.isEmpty() && QFile::exists(path)) {
            found = path;
            break;
        }
    }
    // Misses are stored as empty paths too, so an unknown name is probed only once. Entries are
    // keyed by the name exactly as given.
    m_paths.insert(name, found);
    return found;
}

bool VXImageCache::hasImageNamed(const QString& name) const { return !sourcePath(name).isEmpty(); }

void VXImageCache::setDevicePixelRatio(qreal ratio) {
    // Only the pixmaps are dropped; resolved paths and parsed drawings survive.
    if (ratio != m_ratio) clear();
    m_ratio = ratio;
}

qreal VXImageCache::devicePixelRatio() const {
    if (m_ratio > 0.0) return m_ratio;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

QSizeF VXImageCache::sizeOfImageNamed(const QString& name) {
    const QString path = sourcePath(name);
    if (path.isEmpty()) return {};
    if (path.endsWith(QLatin1String(".svg"))) {
        return QSizeF(svgRenderer(path)->defaultSize()) * LayoutEngine::deviceScale();
    }
    // A PNG is taken as drawn at twice the design size: a 40×40 file is 40×40 points at device
    // scale 2 and 20×20 at scale 1.
    return QSizeF(QImage(path).size()) * (LayoutEngine::deviceScale() / 2.0);
}

QPixmap VXImageCache::imageNamed(const QString& name) {
    return imageNamed(name, sizeOfImageNamed(name));
}

QPixmap VXImageCache::imageNamed(const QString& name, QSizeF size) {
    const QString path = sourcePath(name);
    if (path.isEmpty() || size.isEmpty()) return {};
    // Size is rounded to two decimals and ratio to three, so near-equal requests share one entry.
    // The device scale is appended, so an idiom change misses. Entries stay until clear.
    const QString key = QStringLiteral("%1@%2x%3@%4")
                            .arg(path)
                            .arg(size.width(), 0, 'f', 2)
                            .arg(size.height(), 0, 'f', 2)
                            .arg(devicePixelRatio(), 0, 'f', 3)
                            .append(QString::number(LayoutEngine::deviceScale()));
    auto found = m_pixmaps.constFind(key);
    if (found != m_pixmaps.constEnd()) return *found;
    QPixmap pixmap = render(path, size);
    m_pixmaps.insert(key, pixmap);
    return pixmap;
}

QSvgRenderer* VXImageCache::svgRenderer(const QString& path) {
    // operator[] creates the slot on first use, so each path is parsed once.
    std::unique_ptr<QSvgRenderer>& renderer = m_renderers[path];
    if (!renderer) renderer = std::make_unique<QSvgRenderer>(path);
    return renderer.get();
}

void VXImageCache::paintSource(QPainter& painter, const QString& path, const QRectF& target) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (path.endsWith(QLatin1String(".svg"))) {
        svgRenderer(path)->render(&painter, target);
    } else {
        painter.drawImage(target, QImage(path));
    }
}

QImage VXImageCache::renderedImage(const QString& name, QSize pixels) {
    const QString path = sourcePath(name);
    if (path.isEmpty() || pixels.isEmpty()) return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintSource(painter, path, QRectF(QPointF(), QSizeF(pixels)));
    return image;
}

QPixmap VXImageCache::render(const QString& path, QSizeF points) {
    const qreal ratio = devicePixelRatio();
    // Rounded up and never below one pixel: 24.3 points at ratio 2 gives 49 pixels.
    const QSize pixels(std::max(1, static_cast<int>(std::ceil(points.width() * ratio))),
                       std::max(1, static_cast<int>(std::ceil(points.height() * ratio))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        paintSource(painter, path, QRectF(QPointF(), QSizeF(pixels)));
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    // Tagged with the ratio, the pixmap draws at its size in points.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

void VXImageCache::draw(QPainter& painter, const QString& name, const QRectF& target) {
    const QPixmap pixmap = imageNamed(name, target.size());
    if (pixmap.isNull()) return;
    const QTransform device = painter.deviceTransform();
    // Only a pure scale equal to the pixmap's ratio, within 1e-3, can be copied unscaled.
    // Rotation, shear or any other scale stretches the pixmap into target instead.
    if (device.type() <= QTransform::TxScale &&
        std::abs(device.m11() - pixmap.devicePixelRatio()) < 1e-3 &&
        std::abs(device.m22() - pixmap.devicePixelRatio()) < 1e-3) {
        drawAligned(painter, target.topLeft(), pixmap);
    } else {
        painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
    }
}

void VXImageCache::drawAligned(QPainter& painter, QPointF topLeft, const QPixmap& pixmap) {
    const QTransform device = painter.deviceTransform();
    const qreal ratio = pixmap.devicePixelRatio();
    if (device.type() > QTransform::TxScale || std::abs(device.m11() - ratio) > 1e-3 ||
        std::abs(device.m22() - ratio) > 1e-3) {
        painter.drawPixmap(topLeft, pixmap);
        return;
    }
    const QPointF at = device.map(topLeft);
    painter.save();
    // Smoothing would send even a one-to-one copy down Qt's general (and threaded) path.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Undo the scale (part of it may sit in the system transform a graphics view sets, which
    // resetTransform keeps): what is left is a plain offset, so pixels map one to one.
    painter.setWorldTransform(QTransform::fromScale(1.0 / device.m11(), 1.0 / device.m22()), true);
    const QPointF offset = painter.deviceTransform().map(QPointF());
    const QRectF source(QPointF(), QSizeF(pixmap.size()));
    // The device position is rounded to whole pixels, so (10.4, 7.6) draws at (10, 8) and the copy
    // stays one to one.
    painter.drawPixmap(
        QRectF(QPointF(std::round(at.x()) - offset.x(), std::round(at.y()) - offset.y()),
               source.size()),
        pixmap, source);
    painter.restore();
}

}  // namespace korvane
