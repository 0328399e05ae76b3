/*
 * Runs the shared notice bar. Texts wait in a queue and are shown one at a time in a rounded bar
 * that fades in, holds, moves on to the next text and fades out when the queue runs dry. process
 * drives the queue, and moveOn calls it from a run-loop timer after each hold. m_current marks the
 * text on screen; m_isShowing marks a bar faded in or fading in. Each text gets a new spot:
 * placeOn gathers the host's visible controls and label texts and scans rows upward from the
 * bottom for a free stretch near the centre.
 */
#include "ui/base/VXNotificationView.h"

#include <QDebug>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "platform/RunLoop.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXAnnouncer.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXLabel.h"
#include "ui/base/VXStagePalette.h"

namespace korvane {
namespace {

// A QPointer, so instance() reads null once a host that owns the bar has deleted it.
QPointer<VXNotificationView>& shared() {
    static QPointer<VXNotificationView> bar;
    return bar;
}

constexpr const char* kKeepClearProperty = "korvaneNoticeKeepsClear";
constexpr double kEdge = 8.0;

double barHeight() { return LayoutEngine::pick(70, 30); }
double textPadding() { return LayoutEngine::pick(40, 16); }

// Whether `widget` shows on `host`: nothing hidden or faded out up to there.
bool showsOn(const QWidget* widget, const QWidget& host) {
    // isVisibleTo only sees hidden widgets; the loop also treats any VXView on the way up below
    // 0.05 alpha as not shown, such as one faded out.
    if (!widget->isVisibleTo(&host)) return false;
    for (const QWidget* w = widget; w && w != &host; w = w->parentWidget()) {
        if (const auto* view = qobject_cast<const VXView*>(w); view && view->alpha() < 0.05)
            return false;
    }
    return true;
}

bool isControl(const QWidget* widget) {
    if (widget->property(kKeepClearProperty).toBool()) return true;
    if (qobject_cast<const VXButton*>(widget)) return true;
    // Plain Qt widgets that take focus count as controls; any other VXView counts only when it is
    // a button or carries the property.
    return !qobject_cast<const VXView*>(widget) && widget->focusPolicy() != Qt::NoFocus;
}

// Where the text of `label` is drawn, in the label's own points.
QRectF textRect(const VXLabel& label) {
    // Text larger than the label is cut to the label's size, as drawing would cut it.
    const QSizeF text = label.textSize().boundedTo(QSizeF(label.size()));
    const QRectF area(QPointF(), QSizeF(label.size()));
    QRectF rect(QPointF(), text);
    const Qt::Alignment align = label.alignment();
    if (align & Qt::AlignRight) {
        rect.moveRight(area.right());
    } else if (align & Qt::AlignHCenter) {
        // Example: a 100-wide label with text 40 wide puts the text's left edge at 30.
        rect.moveLeft(area.center().x() - text.width() / 2);
    }
    if (align & Qt::AlignBottom) {
        rect.moveBottom(area.bottom());
    } else if (!(align & Qt::AlignTop)) {
        // With neither top nor bottom set the text is centred vertically, as the label's default
        // alignment draws it.
        rect.moveTop(area.center().y() - text.height() / 2);
    }
    return rect;
}

// The free stretches of [left, right] outside the `blocked` ones.
std::vector<std::pair<double, double>> gaps(double left, double right,
                                            std::vector<std::pair<double, double>> blocked) {
    // Example: span 0 to 100 with blocked (60,80) and (10,30) sorts them and yields (0,10),
    // (30,60) and (80,100).
    std::sort(blocked.begin(), blocked.end());
    std::vector<std::pair<double, double>> free;
    double x = left;
    for (const auto& [from, to] : blocked) {
        if (from > x) free.emplace_back(x, std::min(from, right));
        // max lets overlapping or nested blocked spans merge instead of moving x back.
        x = std::max(x, to);
        if (x >= right) break;
    }
    if (x < right) free.emplace_back(x, right);
    return free;
}

// Row by row from the bottom of `bounds` up, the first place for a bar of `size` clear of
// `blocked` that is centred (give or take a little), else the lowest nearest the centre.
std::optional<QRectF> freePlace(const QRectF& bounds, QSizeF size,
                                const std::vector<QRectF>& blocked) {
    const double left = bounds.left() + kEdge;
    const double right = bounds.right() - kEdge;
    const double centre = bounds.center().x();
    std::optional<QRectF> offCentre;
    // Rows are tried 2 points apart, starting with the bar's bottom 8 points above the host's
    // bottom. A bar taller than the host minus both edges gets no row and no place.
    for (double top = bounds.bottom() - kEdge - size.height(); top >= bounds.top() + kEdge;
         top -= 2.0) {
        std::vector<std::pair<double, double>> row;
        for (const QRectF& b : blocked) {
            // Only blocks that overlap this row vertically narrow it.
            if (b.bottom() > top && b.top() < top + size.height())
                row.emplace_back(b.left(), b.right());
        }
        double best = -1.0;
        double bestDistance = 0.0;
        for (const auto& [from, to] : gaps(left, right, row)) {
            if (to - from < size.width()) continue;
            // The width check above guarantees the clamp's lower bound is not above its upper one.
            // Example: centre 500, width 200 and gap (450,900) give x 450 and distance 50.
            const double x = std::clamp(centre - size.width() / 2, from, to - size.width());
            const double distance = std::abs(x + size.width() / 2 - centre);
            if (best < 0 || distance < bestDistance) {
                best = x;
                bestDistance = distance;
            }
        }
        if (best < 0) continue;
        const QRectF spot(best, top, size.width(), size.height());
        // A centred enough spot ends the search. Otherwise the lowest off-centre spot is kept
        // while higher rows are tried for a centred one.
        if (bestDistance <= LayoutEngine::pick(24, 12)) return spot;
        if (!offCentre) offCentre = spot;
    }
    return offCentre;
}

}  // namespace

VXNotificationView* VXNotificationView::instance() { return shared().data(); }

VXNotificationView* VXNotificationView::install(RunLoop& loop) {
    // Any earlier bar is deleted first, so only one exists at a time.
    uninstall();
    shared() = new VXNotificationView(loop);
    return shared().data();
}

void VXNotificationView::uninstall() {
    delete shared().data();
    shared() = nullptr;
}

void VXNotificationView::showMessage(const QString& text) {
    if (VXNotificationView* bar = instance()) {
        bar->show(text);
    } else {
        qInfo().noquote() << "korvane:" << text;
    }
}

VXNotificationView::VXNotificationView(RunLoop& loop) : VXView(nullptr), m_loop(loop) {
    const QSizeF screen = LayoutEngine::screenSize();
    // A starting width only; place sizes the bar again for each text.
    const double width = screen.width() - LayoutEngine::pick(50, 10);
    setFrame(QRectF(0, 0, width, barHeight()));
    setBackgroundColor(VXStagePalette::noticeBar());
    setCornerRadius(LayoutEngine::pick(24, 12));
    setUserInteractionEnabled(false);
    // Invisible until fadeIn, even once attached and shown.
    setAlpha(0.0);
    m_label = new VXLabel(this);
    m_label->setFont(VXFonts::dinCondBold(30, 18));
    m_label->setTextColor(VXStagePalette::text());
    m_label->setAlignment(Qt::AlignCenter);
}

VXNotificationView::~VXNotificationView() = default;

void VXNotificationView::attachTo(VXView* host) {
    if (!host) return;
    // The bar becomes a child of the host, so the host's deletion also deletes it.
    setParent(host);
    place();
    raise();
    // Qualified because show(const QString&) hides QWidget::show in this class.
    QWidget::show();
}

void VXNotificationView::keepClearOf(QWidget* widget) {
    if (widget) widget->setProperty(kKeepClearProperty, true);
}

QRectF VXNotificationView::placeOn(const QWidget& host, QSizeF size, const QWidget* except) {
    const QRectF bounds(host.rect());
    const QRectF fallback(bounds.center().x() - size.width() / 2,
                          bounds.bottom() - kEdge - size.height(), size.width(), size.height());
    std::vector<QRectF> controls;
    std::vector<QRectF> texts;
    for (const QWidget* widget : host.findChildren<QWidget*>()) {
        // The bar and its own label must not block the spot the bar is looking for.
        if (widget == except || (except && except->isAncestorOf(widget))) continue;
        if (!showsOn(widget, host)) continue;
        const QPointF origin = widget->mapTo(&host, QPointF());
        if (isControl(widget)) {
            controls.emplace_back(origin, QSizeF(widget->size()));
        } else if (const auto* label = qobject_cast<const VXLabel*>(widget);
                   label && !label->text().isEmpty()) {
            texts.push_back(textRect(*label).translated(origin));
        }
    }
    // Clear of the texts on screen too when there is room for that, else over them.
    std::vector<QRectF> both = controls;
    both.insert(both.end(), texts.begin(), texts.end());
    if (const auto spot = freePlace(bounds, size, both)) return *spot;
    return freePlace(bounds, size, controls).value_or(fallback);
}

void VXNotificationView::place() {
    const QWidget* host = parentWidget();
    if (!host) return;
    const double most = host->width() - 2 * kEdge;
    const double wanted = m_label->textSize().width() + 2 * textPadding();
    // Width is the text plus padding on both sides, raised to the minimum and then capped at the
    // host width less 16. Example: a 100-wide host caps any bar at 84.
    const QSizeF size(std::min(most, std::max(wanted, LayoutEngine::pick(240.0, 140.0))),
                      barHeight());
    setFrame(placeOn(*host, size, this));
    m_label->setFrame(QRectF(QPointF(), size));
}

void VXNotificationView::show(const QString& text) {
    // Only waiting texts are checked, so the text on screen can be queued once more.
    if (std::find(m_queue.begin(), m_queue.end(), text) != m_queue.end()) return;
    m_queue.push_back(text);
    process();
}

void VXNotificationView::process() {
    // While a text is on screen, new texts only wait; moveOn clears m_current and calls back here.
    if (m_current) return;
    if (!m_queue.empty()) {
        m_current = m_queue.front();
        m_queue.pop_front();
        m_label->setText(*m_current);
        VXAnnouncer::announce(*m_current);
        // Screens change their controls with their modes: the place is found for each text.
        place();
        // Screens raise their own controls as modes change; a notice is always read on top.
        raise();
        // A bar already faded in swaps text at once and holds it. A hidden bar fades in first, and
        // its hold starts when that fade ends.
        if (m_isShowing) {
            m_hold = TimerHandle::after(m_loop, kHoldSeconds, [this] { moveOn(); });
        } else {
            fadeIn();
        }
    } else if (m_isShowing) {
        fadeOut();
    }
}

void VXNotificationView::moveOn() {
    m_current.reset();
    process();
}

void VXNotificationView::fadeIn() {
    m_isShowing = true;
    VXAnimator::fade(this, 1.0, kFadeSeconds, [this] {
        m_hold = TimerHandle::after(m_loop, kHoldSeconds, [this] { moveOn(); });
    });
}

void VXNotificationView::fadeOut() {
    m_isShowing = false;
    // Counted so callers can read how many times the bar has faded out.
    ++m_fadeOuts;
    VXAnimator::fade(this, 0.0, kFadeSeconds);
}

void VXNotificationView::paint(QPainter& painter) {
    VXView::paint(painter);
    painter.setPen(QPen(QColor(255, 255, 255, 28), 1.0));
    painter.setBrush(Qt::NoBrush);
    const qreal r = LayoutEngine::pick(24, 12);
    // Inset by half a point so the 1-point line falls on pixel centres and stays inside the bar.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

}  // namespace korvane
