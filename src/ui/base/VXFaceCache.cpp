#include "ui/base/VXFaceCache.h"

#include <QPainter>
#include <cmath>

#include "ui/base/VXImageCache.h"

namespace korvane {

void VXFaceCache::draw(QPainter& painter, QSizeF size, std::size_t key,
                       const std::function<void(QPainter&)>& paintFace) {
    if (size.isEmpty()) return;
    const qreal ratio = VXImageCache::instance().devicePixelRatio();
    if (key != m_key || size != m_size || ratio != m_ratio || m_face.isNull()) {
        m_face = QPixmap(static_cast<int>(std::ceil(size.width() * ratio)),
                         static_cast<int>(std::ceil(size.height() * ratio)));
        m_face.fill(Qt::transparent);
        {
            // Scaled like the window's own painter (not a pixmap of that ratio), so text is laid
            // out exactly as it would be drawn straight: a high-ratio font's hinted advances run
            // wider and would be cut at the face's edge.
            QPainter face(&m_face);
            face.scale(ratio, ratio);
            face.setRenderHints(painter.renderHints());
            face.setFont(painter.font());
            paintFace(face);
        }
        m_face.setDevicePixelRatio(ratio);
        m_key = key;
        m_size = size;
        m_ratio = ratio;
    }
    VXImageCache::drawAligned(painter, QPointF(), m_face);
}

}  // namespace korvane
