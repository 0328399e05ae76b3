#pragma once

#include <QImage>
#include <QPainter>
#include <QWidget>

namespace korvane::test {

// The window's scale on a 1024 x 768 stage shown in a 960 x 720 window.
inline constexpr qreal kWindowScale = 0.9375;

// `view` as the stage window shows it: through a painter scaled to the window.
inline QImage renderScaled(QWidget& view) {
    QImage image((QSizeF(view.size()) * kWindowScale).toSize(),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.scale(kWindowScale, kWindowScale);
    view.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

}  // namespace korvane::test
