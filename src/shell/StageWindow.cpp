#include "shell/StageWindow.h"

#include <QPainter>
#include <QShortcut>

#include "ui/base/LayoutEngine.h"
#include "ui/base/VXView.h"

namespace korvane {

StageWindow::StageWindow() {
    setWindowTitle(QStringLiteral("Korvane"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    const QSize design = LayoutEngine::screenSize().toSize();
    m_stage = new VXView(this);
    m_stage->setObjectName(QStringLiteral("stage"));
    m_stage->setFrame(QRectF(QPointF(), LayoutEngine::screenSize()));
    setMinimumSize(design);
    resize(design);
    auto* fullScreen = new QShortcut(QKeySequence(Qt::Key_F11), this);
    fullScreen->setContext(Qt::ApplicationShortcut);
    connect(fullScreen, &QShortcut::activated, this, &StageWindow::toggleFullScreen);
}

void StageWindow::toggleFullScreen() {
    if (isFullScreen()) {
        showNormal();
    } else {
        showFullScreen();
    }
}

void StageWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSizeF design = LayoutEngine::screenSize();
    m_stage->setFrame(
        QRectF(QPointF((width() - design.width()) / 2, (height() - design.height()) / 2), design));
}

void StageWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

}  // namespace korvane
