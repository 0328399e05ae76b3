/*
 * Scrolls a horizontal strip with a beat grid and a header band. A Content child layer is placed
 * at −offset and paints itself from a cached picture of one bar, plus grid lines and header for
 * partial bars. While the offset changes, that layer draws from a snapshot until it has rested.
 * Touches go through drag(), either directly or via trackChildPointer from child views: slop, a
 * half-speed pull past either end, and a smoothed velocity. A 16 ms timer then decelerates or
 * springs the strip back. Wheel input moves the strip with clamping, and the delegate hears of
 * scrolls, drags and deceleration.
 */
#include "ui/timeline/VXTrackScrollView.h"

#include <QLineF>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QVector>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/base/VXImageCache.h"
#include "ui/timeline/StripSnapshot.h"
#include "ui/timeline/TimelinePalette.h"
#include "ui/timeline/VXTrackScrollViewDelegate.h"

namespace korvane {
namespace {

// A finger must travel more than 10 points before a drag begins, so a tap does not scroll the
// strip.
constexpr double kDragSlop = 10.0;
// Speed lost per millisecond of a flick, as touch screens feel it.
constexpr double kDecelerationPerMs = 0.998;
// Below this speed a lift does not start a flick, and deceleration stops.
constexpr double kSlowestFlick = 20.0;  // points per second
// Roughly 60 frames per second.
constexpr int kFrameMs = 16;
// How long the strip keeps its snapshot after it last moved.
constexpr int kSnapshotRestMs = 500;

}  // namespace

// The scrolled layer: paints the strip, the header band and the beat grid of the area that
// needs it, and is opaque so nothing behind it is drawn. Whole bars come from one cached
// picture of a bar. While it scrolls, everything on it is copied from a snapshot: the strip
// moves under the play head on every frame.
class VXTrackScrollView::Content : public VXView {
  public:
    explicit Content(VXTrackScrollView* strip)
        : VXView(strip),
          m_strip(strip),
          m_snapshot(*this, [this](QPainter& painter, double left, double right) {
              // The snapshot fills any column range it lacks by painting the background over the
              // full height.
              paintBackground(painter, left, right, 0, height());
          }) {
        // Marked opaque, so Qt skips painting whatever lies behind.
        setAttribute(Qt::WA_TranslucentBackground, false);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    // Releases the snapshot before the layer goes away.
    ~Content() override { setSnapshotted(false); }
    Content(const Content&) = delete;
    Content& operator=(const Content&) = delete;

    void setSnapshotted(bool snapshotted) {
        if (snapshotted == m_snapshot.isActive()) return;
        m_snapshot.setActive(snapshotted);
        setKeepsSnapshot(snapshotted);
        QWidget::update();
    }
    bool isSnapshotted() const { return m_snapshot.isActive(); }
    // The grid or header changed.
    void redraw() {
        // Drops every cached column so the next paint redraws the grid.
        m_snapshot.forgetAll();
        update();
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        const QRect dirty = event->rect();
        if (m_snapshot.isActive()) {
            // QRect::right() is inclusive, so one is added to get an exclusive end.
            m_snapshot.draw(painter, dirty.left(), dirty.right() + 1);
            return;
        }
        paintBackground(painter, dirty.left(), dirty.right() + 1, dirty.top(), dirty.height());
    }

    void descendantDidChange(const QRect& rect) override {
        if (!m_snapshot.isActive()) return;
        // A null rect means the whole layer changed; otherwise only the changed columns are
        // forgotten and repainted.
        if (rect.isNull()) {
            m_snapshot.forgetAll();
            QWidget::update();
        } else {
            m_snapshot.forget(rect.left(), rect.right() + 1);
            QWidget::update(rect);
        }
    }

  private:
    void paintBackground(QPainter& painter, double left, double right, int top, int height) {
        // Bar width is beat width × scale × beats per bar; for example 20 × 1.5 × 4 = 120.
        const double bar = m_strip->m_beatWidth * m_strip->m_scale * m_strip->m_beatsPerBar;
        const double gridEnd = m_strip->gridEnd();
        // Tiles are used only when a bar is at least one point wide.
        if (bar >= 1.0) {
            const QPixmap& tile = barTile(bar);
            // Whole bars that end before gridEnd and start before right are stamped from the tile,
            // and left moves past each one. With bar 120, left 250, right 500 and gridEnd 1000,
            // tiles go at 240, 360 and 480, left becomes 600 and nothing else is painted.
            auto first = static_cast<long long>(std::floor(left / bar));
            for (auto i = first; (i + 1) * bar <= gridEnd && i * bar < right; ++i) {
                VXImageCache::drawAligned(painter, QPointF(i * bar, 0), tile);
                left = std::max(left, (i + 1) * bar);
            }
        }
        if (left >= right) return;
        const QRectF rest(left, top, right - left, height);
        painter.fillRect(rest, TimelinePalette::strip());
        paintGrid(painter, left, right);
        // The header is painted only when the dirty area reaches into it.
        if (top < m_strip->headerHeight()) m_strip->paintHeader(painter, left, right);
    }

  private:
    void paintGrid(QPainter& painter, double left, double right) const {
        // One call per colour, not one per line.
        QVector<QLineF> bars;
        QVector<QLineF> beats;
        // Grid lines start below the header band.
        const double header = m_strip->headerHeight();
        for (const GridLine& line : m_strip->gridLines(left, right)) {
            // floor + 0.5 centres a 1-pixel line on a pixel column so it stays sharp.
            const double x = std::floor(line.x) + 0.5;
            (line.bar ? bars : beats).append(QLineF(x, header, x, height()));
        }
        painter.setPen(QPen(m_strip->light(), 1.0));
        painter.drawLines(beats);
        painter.setPen(QPen(m_strip->dark(), 1.0));
        painter.drawLines(bars);
    }

    // A single tile is cached; its key holds bar width, height, header height, beats per bar and
    // pixel ratio, and a change in any of them rebuilds it.
    const QPixmap& barTile(double bar) {
        const qreal ratio = VXImageCache::instance().devicePixelRatio();
        const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                                .arg(bar)
                                .arg(height())
                                .arg(m_strip->headerHeight())
                                .arg(m_strip->m_beatsPerBar)
                                .arg(ratio);
        if (key == m_tileKey && !m_tile.isNull()) return m_tile;
        // Sized in device pixels, rounded up.
        m_tile = QPixmap(static_cast<int>(std::ceil(bar * ratio)),
                         static_cast<int>(std::ceil(height() * ratio)));
        m_tile.setDevicePixelRatio(ratio);
        // Filled opaque first, the picture has no alpha and is copied rather than blended.
        m_tile.fill(TimelinePalette::strip());
        QPainter painter(&m_tile);
        // Ending at bar − 0.5 leaves out the line at x = bar, which belongs to the next tile; with
        // bar 120 and step 30 the lines are at 0, 30, 60 and 90.
        paintGrid(painter, 0, bar - 0.5);
        // Runs to bar + 1 to cover the last, rounded-up pixel column.
        m_strip->paintHeader(painter, 0, bar + 1);
        m_tileKey = key;
        return m_tile;
    }

    VXTrackScrollView* m_strip;
    QPixmap m_tile;
    QString m_tileKey;
    StripSnapshot m_snapshot;
};

VXTrackScrollView::VXTrackScrollView(QWidget* parent) : VXView(parent) {
    setBackgroundColor(TimelinePalette::strip());
    // With the content layer, every pixel is painted: nothing behind needs drawing.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_content = new Content(this);
    m_decelerate.setInterval(kFrameMs);
    connect(&m_decelerate, &QTimer::timeout, this, &VXTrackScrollView::decelerateStep);
    m_snapshotRest.setSingleShot(true);
    m_snapshotRest.setInterval(kSnapshotRestMs);
    // When the rest timer fires, the layer goes back to painting directly.
    connect(&m_snapshotRest, &QTimer::timeout, this, [this] { m_content->setSnapshotted(false); });
    placeContent();
}

void VXTrackScrollView::paintHeader(QPainter& painter, double left, double right) const {
    if (m_headerHeight <= 0) return;
    QLinearGradient band(0, 0, 0, m_headerHeight);
    band.setColorAt(0.0, TimelinePalette::headerTop());
    band.setColorAt(1.0, TimelinePalette::headerBottom());
    painter.fillRect(QRectF(left, 0, right - left, m_headerHeight), band);
    painter.setPen(QPen(QColor(0, 0, 0, 140), 1.0));
    painter.drawLine(QPointF(left, m_headerHeight - 0.5), QPointF(right, m_headerHeight - 0.5));
}

void VXTrackScrollView::paint(QPainter& painter) {
    // Only left of the first beat, where the content layer does not reach.
    const double left = std::clamp<double>(m_content->x(), 0.0, width());
    if (left <= 0.0) return;
    painter.fillRect(QRectF(0, 0, left, height()), backgroundColor());
    paintHeader(painter, 0, left);
}

VXView* VXTrackScrollView::contentView() const { return m_content; }

void VXTrackScrollView::setScale(double scale) {
    m_scale = scale;
    m_content->redraw();
}

void VXTrackScrollView::setBeatsPerBar(int beats) {
    // At least one beat per bar keeps the modulo in gridLines valid.
    m_beatsPerBar = std::max(1, beats);
    m_content->redraw();
}

void VXTrackScrollView::setHeaderHeight(double height) {
    m_headerHeight = height;
    m_content->redraw();
}

QColor VXTrackScrollView::light() const { return TimelinePalette::beatLine(); }
QColor VXTrackScrollView::dark() const { return TimelinePalette::barLine(); }

double VXTrackScrollView::gridEnd() const {
    const double step = m_beatWidth * m_scale;
    if (step <= 0.0) return 0.0;
    // The grid runs to 1.5 × content width, rounded up to whole beats: content 1010 with step 30
    // gives 1515 / 30 = 50.5, rounded to 51, for an end of 1530.
    return std::ceil(m_contentWidth * 1.5 / step) * step;
}

std::vector<VXTrackScrollView::GridLine> VXTrackScrollView::gridLines(double left,
                                                                      double right) const {
    std::vector<GridLine> lines;
    const double step = m_beatWidth * m_scale;
    if (step <= 0.0) return lines;
    // Beats are drawn from the first one at or after left, stopping at the limit or at right;
    // every m_beatsPerBar-th beat is a bar line, and a negative left is clamped to zero.
    const auto limit = static_cast<long long>(std::ceil(m_contentWidth * 1.5 / step));
    for (auto i = std::max(0LL, static_cast<long long>(std::ceil(left / step)));
         i < limit && i * step < right; ++i) {
        lines.push_back({i * step, i % m_beatsPerBar == 0});
    }
    return lines;
}

void VXTrackScrollView::setInsets(double left, double right) {
    m_leftInset = left;
    m_rightInset = right;
    placeContent();
}

double VXTrackScrollView::maximumOffset() const {
    // Never below minimumOffset(), so short content still has a valid range.
    return std::max(minimumOffset(), m_contentWidth - width() + m_rightInset);
}

void VXTrackScrollView::setContentWidth(double width) {
    if (m_contentWidth == width) return;
    m_contentWidth = width;
    placeContent();
}

void VXTrackScrollView::setContentOffset(double offset) {
    if (m_offset == offset) return;
    m_offset = offset;
    placeContent();
    // The layer is placed before the delegate hears of the scroll, so the delegate reads the new
    // position.
    if (m_delegate) m_delegate->scrollViewDidScroll(*this);
}

void VXTrackScrollView::resizeEvent(QResizeEvent* event) {
    VXView::resizeEvent(event);
    placeContent();
}

void VXTrackScrollView::placeContent() {
    // The content layer starts at the first beat and runs on past the grid's end, so every
    // reachable offset right of the first beat shows strip and grid.
    const double width = m_contentWidth * 1.5 + this->width() + m_rightInset;
    const QRect target(static_cast<int>(std::lround(-m_offset)), 0,
                       static_cast<int>(std::ceil(width)), height());
    if (m_content->geometry() == target) return;
    // Moving: copied from a snapshot until it has rested a while.
    if (m_snapshotsWhileMoving && m_content->geometry().x() != target.x()) {
        m_content->setSnapshotted(true);
        m_snapshotRest.start();
    }
    m_content->setGeometry(target);
}

bool VXTrackScrollView::isSnapshotted() const { return m_content->isSnapshotted(); }

void VXTrackScrollView::setSnapshotsWhileMoving(bool snapshots) {
    m_snapshotsWhileMoving = snapshots;
    if (!snapshots) {
        m_snapshotRest.stop();
        m_content->setSnapshotted(false);
    }
}

void VXTrackScrollView::setScrollEnabled(bool enabled) {
    m_scrollEnabled = enabled;
    if (!enabled) {
        // Disabling scrolling also abandons any touch in progress and any flick.
        m_tracking = false;
        m_dragging = false;
        stopDecelerating();
    }
}

void VXTrackScrollView::stopDecelerating() { m_decelerate.stop(); }

bool VXTrackScrollView::trackChildPointer(QWidget* child, const VXPointerEvent& event) {
    VXPointerEvent mapped = event;
    // Child points are mapped into strip coordinates so that slop and offsets measure the same
    // space.
    for (QPointF& p : mapped.points) p = child->mapTo(this, p);
    mapped.releasedAt = child->mapTo(this, event.releasedAt);
    const bool wasDragging = m_dragging;
    drag(mapped);
    // True while dragging, and on the event that ends a drag, so the child stops handling the
    // touch.
    return m_dragging || wasDragging;
}

bool VXTrackScrollView::pointerEvent(const VXPointerEvent& event) {
    drag(event);
    // The strip always consumes its own pointer events.
    return true;
}

bool VXTrackScrollView::drag(const VXPointerEvent& event) {
    switch (event.phase) {
        case VXPointerPhase::Began:
            stopDecelerating();
            // Only a single-finger touch is tracked.
            m_tracking = m_scrollEnabled && event.points.size() == 1;
            m_dragging = false;
            if (m_tracking) {
                m_startX = m_lastX = event.points.front().x();
                m_startOffset = m_offset;
                m_velocity = 0.0;
                m_moveClock.start();
            }
            break;
        case VXPointerPhase::Moved: {
            if (!m_tracking) break;
            if (event.points.size() != 1) {
                // A second finger: a pinch, not a scroll.
                m_tracking = m_dragging;
                break;
            }
            const double x = event.points.front().x();
            if (!m_dragging) {
                if (std::abs(x - m_startX) <= kDragSlop) break;
                m_dragging = true;
                // Re-anchors once the slop is passed, so the strip does not jump by the slop
                // distance.
                m_startX = x;
                m_startOffset = m_offset;
                if (m_delegate) m_delegate->scrollViewWillBeginDragging(*this);
            }
            double offset = m_startOffset - (x - m_startX);
            // Past either end the strip follows the finger at half speed.
            if (offset < minimumOffset()) offset = minimumOffset() + (offset - minimumOffset()) / 2;
            if (offset > maximumOffset()) offset = maximumOffset() + (offset - maximumOffset()) / 2;
            // Velocity is in points per second, and ms ≥ 1 avoids dividing by zero; a −12-point
            // move in 16 ms gives 750, blended 60/40 with the earlier value.
            const double ms = std::max<qint64>(1, m_moveClock.restart());
            const double v = -(x - m_lastX) * 1000.0 / ms;
            m_velocity = 0.6 * v + 0.4 * m_velocity;
            m_lastX = x;
            setContentOffset(offset);
            break;
        }
        case VXPointerPhase::Ended:
        case VXPointerPhase::Cancelled: {
            const bool wasDragging = m_dragging;
            m_tracking = false;
            m_dragging = false;
            if (!wasDragging) break;
            // A finger that rested before lifting does not flick.
            if (m_moveClock.elapsed() > 100) m_velocity = 0.0;
            const bool outside = m_offset < minimumOffset() || m_offset > maximumOffset();
            // An overshoot always animates, so that it can spring back.
            const bool decelerate = std::abs(m_velocity) > kSlowestFlick || outside;
            if (m_delegate) m_delegate->scrollViewDidEndDragging(*this, decelerate);
            if (!decelerate) break;
            m_decelerateClock.start();
            m_decelerate.start();
            if (m_delegate) m_delegate->scrollViewWillBeginDecelerating(*this);
            if (!m_decelerate.isActive() && outside)
                setContentOffset(std::clamp(m_offset, minimumOffset(), maximumOffset()));
            break;
        }
    }
    return m_dragging;
}

void VXTrackScrollView::decelerateStep() {
    const double ms = std::max<qint64>(1, m_decelerateClock.restart());
    double offset = m_offset;
    if (offset < minimumOffset() || offset > maximumOffset()) {
        // Spring back to the end that was overshot.
        const double target = std::clamp(offset, minimumOffset(), maximumOffset());
        // Each frame closes a share of the gap equal to ms/80, capped at 1; a 16 ms frame closes
        // 20% of it, and the spring snaps into place within half a point.
        offset += (target - offset) * std::min(1.0, ms / 80.0);
        if (std::abs(target - offset) < 0.5) {
            offset = target;
            m_decelerate.stop();
        }
        setContentOffset(offset);
        return;
    }
    // At 1000 points per second, a 16 ms frame moves 16 points and leaves about 968.
    offset += m_velocity * ms / 1000.0;
    m_velocity *= std::pow(kDecelerationPerMs, ms);
    // Hitting an end kills the velocity, and the next frames spring back.
    if (offset < minimumOffset() || offset > maximumOffset()) m_velocity = 0.0;
    if (std::abs(m_velocity) < kSlowestFlick && offset >= minimumOffset() &&
        offset <= maximumOffset())
        m_decelerate.stop();
    setContentOffset(offset);
}

void VXTrackScrollView::wheelEvent(QWheelEvent* event) {
    // Ctrl-wheel is passed on for stretching blocks; a disabled strip passes the wheel on too.
    if (event->modifiers().testFlag(Qt::ControlModifier) || !m_scrollEnabled) {
        event->ignore();
        return;
    }
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    // Pixel deltas are used as they are. Angle deltas of 120 per notch move one unscaled beat
    // width; the horizontal axis is preferred when it is non-zero.
    const double delta = !pixels.isNull()
                             ? (pixels.x() != 0 ? pixels.x() : pixels.y())
                             : (angle.x() != 0 ? angle.x() : angle.y()) / 120.0 * m_beatWidth;
    stopDecelerating();
    // Wheel scrolling is clamped, so it never overshoots.
    setContentOffset(std::clamp(m_offset - delta, minimumOffset(), maximumOffset()));
    event->accept();
}

}  // namespace korvane
