#include "ui/base/VXFaceCache.h"

#include <QPainter>
#include <cmath>

#include "ui/base/VXImageCache.h"

namespace korvane {

void VXFaceCache::draw(QPainter& painter, QSizeF size, const QString& key,
                       const std::function<void(QPainter&)>& paintFace) {
    if (size.isEmpty()) return;
    const qreal ratio = VXImageCache::instance().devicePixelRatio();
    const QString fullKey =
        QStringLiteral("%1|%2x%3@%4").arg(key).arg(size.width()).arg(size.height()).arg(ratio);
    if (fullKey != m_key || m_face.isNull()) {
        m_face = QPixmap(static_cast<int>(std::ceil(size.width() * ratio)),
                         static_cast<int>(std::ceil(size.height() * ratio)));
        m_face.setDevicePixelRatio(ratio);
        m_face.fill(Qt::transparent);
        QPainter face(&m_face);
        face.setRenderHints(painter.renderHints());
        face.setFont(painter.font());
        paintFace(face);
        m_key = fullKey;
    }
    VXImageCache::drawAligned(painter, QPointF(), m_face);
}

}  // namespace korvane
