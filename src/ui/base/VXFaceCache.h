#pragma once

#include <QPixmap>
#include <QSizeF>
#include <QString>
#include <functional>

class QPainter;

namespace korvane {

// A view's face kept as a picture at the window's pixel ratio: drawn anew only when what it
// shows (the key), its size or the ratio change, and otherwise copied pixel for pixel. For
// views that ride a strip scrolling under the play head, where every frame repaints them.
// Main thread only.
class VXFaceCache {
  public:
    // Draws the face of `size` points at the painter's origin; `paintFace` paints it when the
    // cached one does not match `key`.
    void draw(QPainter& painter, QSizeF size, const QString& key,
              const std::function<void(QPainter&)>& paintFace);
    // The face is painted anew at the next draw.
    void invalidate() { m_key.clear(); }

  private:
    QPixmap m_face;
    QString m_key;
};

}  // namespace korvane
