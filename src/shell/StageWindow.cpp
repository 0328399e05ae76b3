#include "shell/StageWindow.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <algorithm>
#include <cmath>

#include "shell/StageWindowAccessible.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXAnnouncer.h"
#include "ui/base/VXImageCache.h"
#include "ui/base/VXView.h"

namespace korvane {
namespace {

// Room left around the first window for the title bar, frame and panels.
constexpr int kDecorationWidth = 16;
constexpr int kDecorationHeight = 80;
constexpr qint64 kOpaqueViewsLifeMs = 500;

}  // namespace

StageWindow::StageWindow() {
    installStageWindowAccessibility();
    setWindowTitle(QStringLiteral("Korvane"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignCenter);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                   QPainter::SmoothPixmapTransform);
    // Only what changed is repainted: the play head moving must not redraw the whole stage. One
    // rectangle around the changes, not a region of many: under a rectangular clip pictures
    // are copied straight, under a region Qt splits every copy across its thread pool.
    setViewportUpdateMode(QGraphicsView::BoundingRectViewportUpdate);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

    auto* scene = new QGraphicsScene(this);
    scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    setScene(scene);
    m_stage = new VXView();  // owned by its proxy, which the scene owns
    m_stage->setObjectName(QStringLiteral("stage"));
    m_stage->setFrame(QRectF(QPointF(), LayoutEngine::screenSize()));
    m_proxy = scene->addWidget(m_stage);
    VXAnnouncer::install(m_stage);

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

void StageWindow::paintEvent(QPaintEvent* event) {
    m_exposed = event->region();
    QGraphicsView::paintEvent(event);
}

QRegion StageWindow::opaqueRegion() const {
    // Looking through the whole stage on every frame showed in profiles; a list a little out of
    // date only draws some backdrop that is covered anyway.
    if (!m_opaqueViewsAge.isValid() || m_opaqueViewsAge.elapsed() > kOpaqueViewsLifeMs) {
        m_opaqueViews.clear();
        for (QWidget* view : m_stage->findChildren<QWidget*>())
            if (view->testAttribute(Qt::WA_OpaquePaintEvent)) m_opaqueViews.emplace_back(view);
        m_opaqueViewsAge.start();
    }
    QRegion covered;
    for (const QPointer<QWidget>& view : m_opaqueViews) {
        if (!view || !view->testAttribute(Qt::WA_OpaquePaintEvent) || !view->isVisible()) continue;
        // A view fading in or out shows what is behind it.
        const auto* faded = qobject_cast<const VXView*>(view.data());
        if (faded && faded->effectiveAlpha() < 1.0) continue;
        // The view's rectangle as its ancestors clip it (siblings on top are opaque or drawn
        // over it anyway).
        QRect shown = view->rect();
        QPoint offset;
        for (const QWidget* w = view; w != m_stage && w->parentWidget(); w = w->parentWidget()) {
            offset += w->pos();
            shown &= w->parentWidget()->rect().translated(-offset);
        }
        if (shown.isEmpty()) continue;
        const QRectF inWindow(
            mapFromStageView(view, shown.topLeft()),
            mapFromStageView(view, QPointF(shown.right() + 1, shown.bottom() + 1)));
        // Only whole pixels inside: a pixel the view covers in part still needs the backdrop.
        const QPoint topLeft(static_cast<int>(std::ceil(inWindow.left())),
                             static_cast<int>(std::ceil(inWindow.top())));
        const QPoint bottomRight(static_cast<int>(std::floor(inWindow.right())) - 1,
                                 static_cast<int>(std::floor(inWindow.bottom())) - 1);
        covered += QRect(topLeft, bottomRight);
    }
    return covered;
}

void StageWindow::drawBackground(QPainter* painter, const QRectF&) {
    painter->save();
    painter->resetTransform();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);  // one-to-one copies
    const QRegion open = m_exposed - opaqueRegion();
    const qreal ratio = m_backdrop.devicePixelRatio();
    for (const QRect& part : open) {
        if (m_backdrop.isNull()) {
            painter->fillRect(part, Qt::black);
        } else {
            painter->drawPixmap(part.topLeft(), m_backdrop,
                                QRect((QPointF(part.topLeft()) * ratio).toPoint(),
                                      (QSizeF(part.size()) * ratio).toSize()));
        }
    }
    painter->restore();
}

}  // namespace korvane
