#pragma once

#include <QPixmap>
#include <QPointer>
#include <functional>
#include <map>
#include <vector>

class QPainter;
class QWidget;

namespace korvane {

// A picture of a scrolling layer and the views on it, kept in columns of whole points:
// while the layer moves under the play head, each frame copies columns instead of drawing every
// block, label and grid line again. The views drawn into it are kept from painting themselves;
// views painted over snapshots, and any holding a widget that is not a VXView (a text field), stay
// live and paint as usual. Columns are forgotten where a view changes. Main thread only.
class StripSnapshot {
  public:
    // Paints the layer's own background over [left, right) of its points.
    using PaintBackground = std::function<void(QPainter&, double left, double right)>;

    StripSnapshot(QWidget& layer, PaintBackground background);
    ~StripSnapshot();
    StripSnapshot(const StripSnapshot&) = delete;
    StripSnapshot& operator=(const StripSnapshot&) = delete;

    // Takes the layer's views over (true) or gives them back to paint themselves.
    void setActive(bool active);
    bool isActive() const { return m_active; }
    // Draws the layer over [left, right) of its points.
    void draw(QPainter& painter, double left, double right);
    // Forgets the columns over [left, right) of the layer's points.
    void forget(double left, double right);
    // Forgets every column and looks at the layer's views again (one was added, removed or
    // moved).
    void forgetAll();

  private:
    // Width of a column in points. Whole points, so the views in it lie on the pixels they
    // take when drawn one by one.
    static constexpr int kColumnPoints = 256;

    const QPixmap& column(long long index);
    // The layer's views drawn into columns now, their painting switched off.
    void takeViews();
    void giveViewsBack();
    bool staysLive(const QWidget& view) const;

    QWidget& m_layer;
    PaintBackground m_background;
    bool m_active = false;
    bool m_viewsStale = true;
    std::vector<QPointer<QWidget>> m_taken;
    std::map<long long, QPixmap> m_columns;
    qreal m_ratio = 0.0;
    int m_height = 0;
};

}  // namespace korvane
