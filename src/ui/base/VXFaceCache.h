#pragma once

#include <QPixmap>
#include <QSizeF>
#include <cstddef>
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
    // cached one does not match `key` (a hash of everything the face shows, see qHashMulti).
    void draw(QPainter& painter, QSizeF size, std::size_t key,
              const std::function<void(QPainter&)>& paintFace);

  private:
    QPixmap m_face;
    std::size_t m_key = 0;
    QSizeF m_size;
    qreal m_ratio = 0.0;
};

}  // namespace korvane
