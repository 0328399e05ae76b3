#pragma once

#include <QElapsedTimer>
#include <QGraphicsView>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QRegion>
#include <QSize>
#include <vector>

class QGraphicsProxyWidget;

namespace korvane {

class VXView;

// The top-level window. The stage (the idiom's design screen, laid out in points) is scaled
// uniformly to the largest size that fits the window and centred; the stage background fills
// the whole window behind it, so a window of another aspect shows no black bars. Every resize
// re-renders the artwork at the new pixel ratio, so it stays crisp. F11 toggles full screen;
// closing the window ends the program. Main thread only.
class StageWindow : public QGraphicsView {
    Q_OBJECT
  public:
    // The artwork drawn across the whole window, behind the stage.
    static constexpr const char* kBackdropImage = "Background.png";

    StageWindow();
    ~StageWindow() override;

    VXView* stage() const { return m_stage; }
    void toggleFullScreen();

    // Window pixels per stage point now.
    qreal stageScale() const { return m_scale; }
    // Where the stage lies in the window.
    QRectF stageRect() const;
    // `point` of `view` (in the view's own points; the view lies on the stage) in window
    // coordinates: where a click lands on that spot.
    QPointF mapFromStageView(const QWidget* view, QPointF point) const;
    // The rectangle of `view` in window coordinates.
    QRectF stageViewRect(const QWidget* view) const;

    // Smallest window: half the design screen, still readable and hittable.
    static QSize minimumWindowSize();
    // The size the window opens at on a screen with `available` room (panels taken off): the
    // largest of the design's aspect that leaves room for the window's decorations.
    static QSize initialSize(QSize available);
    // The scale for a window of `size`: the largest uniform one at which the stage fits.
    static qreal scaleFor(QSizeF size);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;

  private:
    void relayout();
    // Window pixels the stage's opaque views cover whole: no backdrop is drawn under them.
    QRegion opaqueRegion() const;

    VXView* m_stage;
    QGraphicsProxyWidget* m_proxy;
    qreal m_scale = 1.0;
    QPixmap m_backdrop;
    QRegion m_exposed;  // of the paint under way, in window pixels
    mutable std::vector<QPointer<QWidget>> m_opaqueViews;
    mutable QElapsedTimer m_opaqueViewsAge;
};

}  // namespace korvane
