/*
 * Exposes the stage window to screen readers through interfaces that a factory registers with Qt's
 * accessibility. The window interface reports exactly one child, the stage, which it finds through
 * the window on each call. The application interface rebuilds its window list on every call, so
 * child indices always follow the current top-level windows. Widgets embedded in a graphics proxy
 * are left out of that list.
 */
#include "shell/StageWindowAccessible.h"

#include <QGuiApplication>
#include <QWindow>

#include "shell/StageWindow.h"
#include "ui/base/VXBaseAccessibles.h"
#include "ui/base/VXView.h"

namespace korvane {
namespace {

// Qt's accessibility cache owns what a factory returns.
QAccessibleInterface* stageWindowFactory(const QString& className, QObject* object) {
    // The static cast relies on this exact class-name match.
    if (className == QLatin1String("korvane::StageWindow"))
        return new StageWindowAccessible(static_cast<StageWindow*>(object));
    // Only the one application object gets the replacement interface.
    if (className == QLatin1String("QApplication") && object == qApp)
        return new StageApplicationAccessible();
    // Returning nullptr lets Qt fall back to its other factories and built-in interfaces.
    return nullptr;
}

}  // namespace

QList<QObject*> StageApplicationAccessible::windows() const {
    QList<QObject*> list;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->type() == Qt::Popup || window->type() == Qt::Desktop) continue;
        QAccessibleInterface* root = window->accessibleRoot();
        if (!root || !root->object()) continue;
        const auto* widget = qobject_cast<const QWidget*>(root->object());
        // The stage lives in a proxy and has its own top-level QWindow. It is reached through the
        // stage window instead, so it is not listed twice.
        if (widget && widget->graphicsProxyWidget()) continue;
        list.append(root->object());
    }
    return list;
}

int StageApplicationAccessible::childCount() const { return static_cast<int>(windows().size()); }

QAccessibleInterface* StageApplicationAccessible::child(int index) const {
    const QList<QObject*> list = windows();
    // An out-of-range index returns nullptr.
    return index >= 0 && index < list.size() ? QAccessible::queryAccessibleInterface(list[index])
                                             : nullptr;
}

int StageApplicationAccessible::indexOfChild(const QAccessibleInterface* child) const {
    // Returns -1 for a null child or for an object that is not among the current windows.
    return child ? static_cast<int>(windows().indexOf(child->object())) : -1;
}

StageWindowAccessible::StageWindowAccessible(StageWindow* window)
    : QAccessibleWidget(window, QAccessible::Window) {}

QAccessibleInterface* StageWindowAccessible::stage() const {
    return QAccessible::queryAccessibleInterface(static_cast<StageWindow*>(widget())->stage());
}

int StageWindowAccessible::childCount() const { return 1; }

QAccessibleInterface* StageWindowAccessible::child(int index) const {
    return index == 0 ? stage() : nullptr;
}

int StageWindowAccessible::indexOfChild(const QAccessibleInterface* child) const {
    return child && child->object() == static_cast<StageWindow*>(widget())->stage() ? 0 : -1;
}

QAccessibleInterface* StageWindowAccessible::childAt(int x, int y) const {
    QAccessibleInterface* onStage = stage();
    // The stage is returned only when the point falls inside its screen rectangle. Otherwise no
    // child is hit.
    return onStage && onStage->rect().contains(x, y) ? onStage : nullptr;
}

QAccessibleInterface* StageWindowAccessible::focusChild() const {
    // The keyboard focus is on a view of the stage (the window itself passes keys to it).
    if (QWidget* focused = static_cast<StageWindow*>(widget())->stage()->focusWidget())
        return QAccessible::queryAccessibleInterface(focused);
    // Nothing on the stage has focus.
    return nullptr;
}

QString StageWindowAccessible::text(QAccessible::Text t) const {
    // The window title is used as the name.
    if (t == QAccessible::Name) return widget()->windowTitle();
    return QAccessibleWidget::text(t);
}

void installStageWindowAccessibility() {
    // The base interfaces are installed before this factory is added.
    installBaseAccessibility();
    QAccessible::installFactory(stageWindowFactory);
}

}  // namespace korvane
