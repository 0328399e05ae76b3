#pragma once

#include <QColor>
#include <QWidget>
#include <functional>
#include <vector>

#include "ui/base/VXGesture.h"
#include "ui/base/VXGestureRecognizer.h"

class QPainter;

namespace korvane {

// The base of every custom view: geometry in design points, an alpha painted in paintEvent
// (multiplied down the view tree), hit-testing that passes through transparent or inactive
// views, and touch and mouse delivered to the same handlers and gesture recognisers. Subclasses
// draw in `paint`. Main thread only.
class VXView : public QWidget {
    Q_OBJECT
  public:
    explicit VXView(QWidget* parent = nullptr);

    // ---- look ----
    qreal alpha() const { return m_alpha; }
    void setAlpha(qreal alpha);
    // The alpha this view is drawn with: its own times those of its VXView ancestors.
    qreal effectiveAlpha() const;
    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setCornerRadius(qreal radius);
    qreal cornerRadius() const { return m_cornerRadius; }

    // ---- geometry (points) ----
    void setFrame(const QRectF& frame);
    QRectF frame() const { return QRectF(geometry()); }
    void setCentre(QPointF centre);
    QPointF centre() const { return frame().center(); }
    void setOrigin(QPointF origin) { setFrame(QRectF(origin, frame().size())); }

    // ---- repainting ----
    using QWidget::update;
    // Repaints the view, and tells a snapshot it is kept in (see `descendantDidChange`) to draw
    // it anew.
    void update();
    void update(const QRect& rect);
    // Painted as itself over a snapshot it lies in, never into it: for views that move on every
    // frame, such as the play head. Its changes leave the snapshot alone.
    void setPaintedOverSnapshot(bool over) { m_paintedOverSnapshot = over; }
    bool isPaintedOverSnapshot() const { return m_paintedOverSnapshot; }

    // ---- touch ----
    // Off: the view and everything in it let touches through to what lies behind.
    void setUserInteractionEnabled(bool enabled);
    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    // True when touches can reach this view now (enabled, visible, not transparent, and the
    // same for every VXView above it).
    bool receivesTouches() const;
    // Attaches a recogniser owned by this view.
    VXGestureRecognizer* addGesture(VXGestureKind kind, VXGestureRecognizer::Handler handler);
    const std::vector<VXGestureRecognizer*>& gestures() const { return m_gestures; }

  signals:
    void alphaChanged(qreal alpha);

  protected:
    // A view inside this one changed its look within `rect` (this view's points; a null rect:
    // anywhere, or its place changed). Only told while some view keeps a snapshot of its
    // subtree (`setKeepsSnapshot`); the default does nothing.
    virtual void descendantDidChange(const QRect& rect);
    // Counts views that keep a snapshot, so that changes are reported only while there are any.
    static void setKeepsSnapshot(bool keeps);

    // Draws the view in its own points; the painter's opacity is already the effective alpha.
    virtual void paint(QPainter& painter);
    // Touch and mouse in one form; return false to pass the sequence on to the view behind.
    // The default feeds the recognisers and takes the sequence when there are any.
    virtual bool pointerEvent(const VXPointerEvent& event);

    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void tellSnapshot(const QRect& rect);
    bool touchableIgnoringVisibility() const;
    void refreshInteraction();
    void refreshSubtree();
    bool deliver(const VXPointerEvent& event);

    qreal m_alpha = 1.0;
    QColor m_backgroundColor = Qt::transparent;
    qreal m_cornerRadius = 0.0;
    bool m_userInteractionEnabled = true;
    bool m_mouseDown = false;
    bool m_paintedOverSnapshot = false;
    std::vector<VXGestureRecognizer*> m_gestures;
};

}  // namespace korvane
