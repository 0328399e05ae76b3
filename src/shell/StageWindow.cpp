#include "shell/StageWindow.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <algorithm>
#include <cmath>

#include "ui/base/LayoutEngine.h"
#include "ui/base/VXImageCache.h"
#include "ui/base/VXView.h"

namespace korvane {
namespace {

// Room left around the first window for the title bar, frame and panels.
constexpr int kDecorationWidth = 16;
constexpr int kDecorationHeight = 80;

}  // namespace

StageWindow::StageWindow() {
    setWindowTitle(QStringLiteral("Korvane"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignCenter);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                   QPainter::SmoothPixmapTransform);
    // Only what changed is repainted: the play head moving must not redraw the whole stage.
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

    auto* scene = new QGraphicsScene(this);
    scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    setScene(scene);
    m_stage = new VXView();  // owned by its proxy, which the scene owns
    m_stage->setObjectName(QStringLiteral("stage"));
    m_stage->setFrame(QRectF(QPointF(), LayoutEngine::screenSize()));
    m_proxy = scene->addWidget(m_stage);

    setMinimumSize(minimumWindowSize());
    const QScreen* screen = this->screen();
    resize(screen ? initialSize(screen->availableGeometry().size())
                  : LayoutEngine::screenSize().toSize());
    relayout();

    auto* fullScreen = new QShortcut(QKeySequence(Qt::Key_F11), this);
    fullScreen->setContext(Qt::ApplicationShortcut);
    connect(fullScreen, &QShortcut::activated, this, &StageWindow::toggleFullScreen);
}

StageWindow::~StageWindow() {
    // Pixmaps rendered for this window's scale are of no use to anything else.
    VXImageCache::instance().setDevicePixelRatio(0.0);
}

void StageWindow::toggleFullScreen() {
    if (isFullScreen()) {
        showNormal();
    } else {
        showFullScreen();
    }
}

QSize StageWindow::minimumWindowSize() {
    const QSizeF design = LayoutEngine::screenSize();
    return QSize(static_cast<int>(std::ceil(design.width() / 2)),
                 static_cast<int>(std::ceil(design.height() / 2)));
}

qreal StageWindow::scaleFor(QSizeF size) {
    const QSizeF design = LayoutEngine::screenSize();
    return std::min(size.width() / design.width(), size.height() / design.height());
}

QSize StageWindow::initialSize(QSize available) {
    const QSizeF design = LayoutEngine::screenSize();
    const QSize room(available.width() - kDecorationWidth, available.height() - kDecorationHeight);
    const qreal scale = std::max(0.5, scaleFor(QSizeF(room)));
    return QSize(static_cast<int>(std::floor(design.width() * scale)),
                 static_cast<int>(std::floor(design.height() * scale)));
}

QRectF StageWindow::stageRect() const {
    return viewportTransform().mapRect(m_proxy->sceneBoundingRect());
}

QPointF StageWindow::mapFromStageView(const QWidget* view, QPointF point) const {
    const QPointF onStage =
        view == m_stage ? point : QPointF(view->mapTo(m_stage, QPoint())) + point;
    return viewportTransform().map(m_proxy->mapToScene(onStage));
}

QRectF StageWindow::stageViewRect(const QWidget* view) const {
    return QRectF(mapFromStageView(view, QPointF()),
                  mapFromStageView(view, QPointF(view->width(), view->height())));
}

void StageWindow::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    relayout();
}

void StageWindow::relayout() {
    const QSizeF design = LayoutEngine::screenSize();
    const QSizeF area = viewport()->size();
    if (area.isEmpty()) return;
    m_scale = scaleFor(area);
    // The visible part of the scene is exactly the window, with the stage in its middle.
    const QSizeF visible = area / m_scale;
    setSceneRect(QRectF(
        QPointF((design.width() - visible.width()) / 2, (design.height() - visible.height()) / 2),
        visible));
    setTransform(QTransform::fromScale(m_scale, m_scale));
    centerOn(QPointF(design.width() / 2, design.height() / 2));
    const qreal ratio = devicePixelRatioF();
    VXImageCache::instance().setDevicePixelRatio(m_scale * ratio);
    m_backdrop = QPixmap::fromImage(VXImageCache::instance().renderedImage(
        QString::fromLatin1(kBackdropImage), (area * ratio).toSize()));
    m_backdrop.setDevicePixelRatio(ratio);
}

void StageWindow::drawBackground(QPainter* painter, const QRectF&) {
    painter->save();
    painter->resetTransform();
    if (m_backdrop.isNull()) {
        painter->fillRect(viewport()->rect(), Qt::black);
    } else {
        painter->drawPixmap(QPointF(), m_backdrop);
    }
    painter->restore();
}

}  // namespace korvane
