/*
 * Gives custom views a screen-reader interface that reports where they really are on screen
 * through the scaling graphics view, lists only visible children in reading order, and makes named
 * tappable views into pressable buttons. The free helpers map rectangles, post change events when
 * a reader is active, strip key hints from tooltips and drive a view's tap recognisers.
 * VXViewAccessible builds every child query on shownChildren, recomputed on each call, so child,
 * childCount and indexOfChild agree as long as the tree does not change between calls.
 */
#include "ui/base/VXAccessible.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QRegularExpression>
#include <QWidget>
#include <algorithm>

#include "ui/base/VXView.h"

namespace korvane {
namespace {

// The graphics view showing the proxy of `top`, when it is shown through one.
QGraphicsView* viewShowing(const QWidget* top) {
    const QGraphicsProxyWidget* proxy = top->graphicsProxyWidget();
    if (!proxy || !proxy->scene() || proxy->scene()->views().isEmpty()) return nullptr;
    return proxy->scene()->views().first();
}

}  // namespace

QRect screenRectOf(const QWidget* widget) {
    const QWidget* top = widget->window();
    QGraphicsView* view = viewShowing(top);
    // Not shown through a proxy: the widget's own global position is already the screen position.
    if (!view) return QRect(widget->mapToGlobal(QPoint()), widget->size());
    const QRectF onTop(QPointF(widget->mapTo(top, QPoint())), QSizeF(widget->size()));
    const QRectF inScene = top->graphicsProxyWidget()->mapRectToScene(onTop);
    // The scene rectangle comes back as a polygon; its bounding rectangle covers any scaling of
    // the view.
    const QRect inViewport = view->mapFromScene(inScene).boundingRect();
    return QRect(view->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
}

void tellNameChanged(QObject* object) {
    if (!QAccessible::isActive()) return;
    QAccessibleEvent event(object, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void tellValueChanged(QObject* object, const QVariant& value) {
    if (!QAccessible::isActive()) return;
    QAccessibleValueChangeEvent event(object, value);
    QAccessible::updateAccessibility(&event);
}

void tellSelectionChanged(QObject* object) {
    if (!QAccessible::isActive()) return;
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent state(object, changed);
    QAccessible::updateAccessibility(&state);
    // A selection change is followed by a name change event, so a reader takes up the name again
    // as well.
    tellNameChanged(object);
}

QString withoutKeyHint(const QString& toolTip) {
    // Drops one bracketed group at the very end, with the spaces before it: "Mix (A) (Ctrl+M)"
    // gives "Mix (A)", while "Level (dB) up" stays as it is.
    static const QRegularExpression keyHint(QStringLiteral("\\s*\\([^()]*\\)$"));
    QString text = toolTip;
    text.remove(keyHint);
    return text;
}

namespace {

std::vector<VXGestureRecognizer*> tapRecognisers(const QWidget* widget) {
    std::vector<VXGestureRecognizer*> taps;
    if (const auto* view = qobject_cast<const VXView*>(widget))
        for (VXGestureRecognizer* g : view->gestures())
            if (g->kind() == VXGestureKind::Tap && g->isEnabled()) taps.push_back(g);
    return taps;
}

}  // namespace

bool tapLikeAFinger(QWidget* view) {
    const std::vector<VXGestureRecognizer*> taps = tapRecognisers(view);
    const auto* touchable = qobject_cast<const VXView*>(view);
    if (taps.empty() || !touchable || !touchable->receivesTouches()) return false;
    const QPointF centre = QRectF(view->rect()).center();
    VXPointerEvent down;
    down.phase = VXPointerPhase::Began;
    down.points = {centre};
    VXPointerEvent up;
    up.phase = VXPointerPhase::Ended;
    up.releasedAt = centre;
    // Each recogniser is fed the down and then the up at the same centre point, in the order a
    // finger sends them.
    for (VXGestureRecognizer* g : taps) {
        g->handle(down);
        g->handle(up);
    }
    return true;
}

VXViewAccessible::VXViewAccessible(QWidget* widget, QAccessible::Role role, const QString& name)
    : QAccessibleWidget(widget, role, name) {}

QAccessibleInterface* VXViewAccessible::parent() const {
    // The stage sits in a proxy, not in a widget: its parent for a reader is the window.
    if (QGraphicsView* view = viewShowing(widget()); view && widget()->isWindow())
        return QAccessible::queryAccessibleInterface(view);
    return QAccessibleWidget::parent();
}

QList<QWidget*> VXViewAccessible::shownChildren() const {
    QList<QWidget*> shown;
    for (QObject* object : widget()->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // isHidden looks only at the child itself, so a child that was never hidden on its own is
        // still listed.
        if (!child || child->isWindow() || child->isHidden()) continue;
        // Faded out is gone for the eye, and so for a reader.
        if (const auto* view = qobject_cast<const VXView*>(child); view && view->alpha() <= 0.0)
            continue;
        shown.append(child);
    }
    // Read as the eye reads: top to bottom, then left to right (views are often made in
    // another order, and raised as they are used).
    std::stable_sort(shown.begin(), shown.end(), [](const QWidget* a, const QWidget* b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    return shown;
}

int VXViewAccessible::childCount() const { return static_cast<int>(shownChildren().size()); }

QAccessibleInterface* VXViewAccessible::child(int index) const {
    const QList<QWidget*> shown = shownChildren();
    if (index < 0 || index >= shown.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(shown.at(index));
}

int VXViewAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child) return -1;
    // A child that is not shown, or is not a widget, gives -1.
    return static_cast<int>(shownChildren().indexOf(qobject_cast<QWidget*>(child->object())));
}

QAccessibleInterface* VXViewAccessible::childAt(int x, int y) const {
    const QList<QWidget*> shown = shownChildren();
    // The last child is drawn on top.
    for (auto it = shown.crbegin(); it != shown.crend(); ++it)
        if (screenRectOf(*it).contains(x, y)) return QAccessible::queryAccessibleInterface(*it);
    return nullptr;
}

QRect VXViewAccessible::rect() const {
    if (!widget()->isVisible()) return {};
    return screenRectOf(widget());
}

QString VXViewAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name) {
        QString name = QAccessibleWidget::text(t);
        if (name.isEmpty()) name = withoutKeyHint(widget()->toolTip());
        return name;
    }
    return QAccessibleWidget::text(t);
}

QAccessible::Role VXViewAccessible::role() const {
    const QAccessible::Role own = QAccessibleWidget::role();
    // Only a name set with setAccessibleName makes a button; a name taken from the tooltip alone
    // leaves the role Client.
    if (own == QAccessible::Client && !tapRecognisers(widget()).empty() &&
        !widget()->accessibleName().isEmpty())
        return QAccessible::Button;
    return own;
}

QStringList VXViewAccessible::actionNames() const {
    if (!tapRecognisers(widget()).empty()) return {QAccessibleActionInterface::pressAction()};
    return QAccessibleWidget::actionNames();
}

void VXViewAccessible::doAction(const QString& name) {
    // When no tap recogniser takes the press, the base class handles the action.
    if (name == QAccessibleActionInterface::pressAction() && tapLikeAFinger(widget())) return;
    QAccessibleWidget::doAction(name);
}

QAccessible::State VXViewAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    // Screens fade: one faded out is not there for a reader either.
    const auto* view = qobject_cast<const VXView*>(widget());
    // Widgets that are not a VXView are judged on visibility alone.
    if (!widget()->isVisible() || (view && view->effectiveAlpha() <= 0.0)) s.invisible = true;
    return s;
}

}  // namespace korvane
