#pragma once

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QSizeF>
#include <QString>
#include <memory>
#include <unordered_map>

class QPainter;
class QSvgRenderer;

namespace korvane {

// The application's images by the names the screens use ("PlayIcon.png", "JoinOff"): vector
// artwork rendered at the device scale times the window's pixel ratio and kept as pixmaps.
//
// Artwork is an SVG in Qt resources under ":/artwork/", named like the image without its
// extension (":/artwork/PlayIcon.svg"); its width and height attributes are its size in design
// units, which `imageNamed` multiplies by LayoutEngine::deviceScale() (2 on tablets). A PNG of
// the same base name is used when there is no SVG. Any library may add artwork:
//   1. put the SVGs in its folder and list them in its own .qrc with <qresource prefix="/artwork">
//      (file aliases give one drawing several names);
//   2. add the .qrc to its library's sources (CMAKE_AUTORCC on) or use qt_add_resources;
//   3. a static library's resources are only linked in when referenced: call
//      Q_INIT_RESOURCE(<qrc base name>) once, outside any namespace, before the first
//      `imageNamed` (e.g. in the library's screen constructor through a small free function).
// Main thread only.
class VXImageCache {
  public:
    static VXImageCache& instance();

    // The image at its design size (device-independent size in points); a null pixmap for an
    // unknown name.
    QPixmap imageNamed(const QString& name);
    // The same artwork drawn to fill `size` points (for stretched backgrounds).
    QPixmap imageNamed(const QString& name, QSizeF size);
    // Size in points of `imageNamed(name)`; empty for an unknown name.
    QSizeF sizeOfImageNamed(const QString& name);
    bool hasImageNamed(const QString& name) const;
    // Draws the artwork into `target` (points) at the painter's resolution.
    void draw(QPainter& painter, const QString& name, const QRectF& target);
    // Draws `pixmap` with its top left at `topLeft` (points). A pixmap rendered at the painter's
    // own scale lands on whole device pixels and is copied as it is, not resampled: sharper,
    // and far cheaper than a scaled draw on every frame of a scrolling strip.
    static void drawAligned(QPainter& painter, QPointF topLeft, const QPixmap& pixmap);
    // The artwork drawn to exactly `pixels`, not kept (window-sized backdrops); a null image
    // for an unknown name.
    QImage renderedImage(const QString& name, QSize pixels);

    // Pixel ratio pixmaps are rendered for; defaults to the primary screen's. The window sets
    // its scale times its screen's ratio, so artwork stays crisp at any window size; a change
    // drops the pixmaps of the old ratio (0: back to the screen's).
    void setDevicePixelRatio(qreal ratio);
    qreal devicePixelRatio() const;
    // Drops every cached pixmap (after the idiom or the pixel ratio changed).
    void clear() { m_pixmaps.clear(); }

  private:
    VXImageCache();
    ~VXImageCache();
    static QString baseName(const QString& name);
    QString sourcePath(const QString& name) const;
    QPixmap render(const QString& path, QSizeF points);
    void paintSource(QPainter& painter, const QString& path, const QRectF& target);
    QSvgRenderer* svgRenderer(const QString& path);

    QHash<QString, QPixmap> m_pixmaps;
    // Name to resource path: looking a file up on every paint showed in profiles.
    mutable QHash<QString, QString> m_paths;
    // Parsed drawings, kept across ratio changes: a resize re-renders without re-parsing.
    std::unordered_map<QString, std::unique_ptr<QSvgRenderer>> m_renderers;
    qreal m_ratio = 0.0;  // 0: ask the screen
};

}  // namespace korvane
