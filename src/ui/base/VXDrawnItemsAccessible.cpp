/*
 * Exposes a view's self-drawn parts to screen readers as child interfaces that follow the view's
 * real child widgets. The owner makes one VXDrawnItemAccessible per index the first time it is
 * asked for, registers it with Qt and releases all of them when it is destroyed. Each item asks
 * its owner for a fresh VXDrawnItem on every query, so its name, rectangle, state and press action
 * follow whatever the describe callback returns now. An item whose index has reached the current
 * count reports itself invalid and describes as an empty VXDrawnItem.
 */
#include "ui/base/VXDrawnItemsAccessible.h"

#include <QWidget>
#include <QWindow>

namespace korvane {

VXDrawnItemsAccessible::VXDrawnItemsAccessible(QWidget* widget, QAccessible::Role role, Count count,
                                               Describe describe)
    : VXViewAccessible(widget, role), m_count(std::move(count)), m_describe(std::move(describe)) {}

VXDrawnItemsAccessible::~VXDrawnItemsAccessible() {
    // Ids are released through Qt because registering each interface gave Qt ownership of it.
    for (QAccessible::Id id : m_items) QAccessible::deleteAccessibleInterface(id);
}

int VXDrawnItemsAccessible::childCount() const {
    return VXViewAccessible::childCount() + itemCount();
}

QAccessibleInterface* VXDrawnItemsAccessible::child(int index) const {
    const int widgets = VXViewAccessible::childCount();
    if (index < widgets) return VXViewAccessible::child(index);
    const int item = index - widgets;
    // Drawn parts are numbered after the widget children: with 2 widgets, index 5 asks for part 3,
    // and a part at or past the current count gives null.
    if (item < 0 || item >= itemCount()) return nullptr;
    // Qt owns registered interfaces; this keeps their ids to end them with the view.
    while (static_cast<int>(m_items.size()) <= item) {
        // Interfaces are also made for every lower index, so m_items[i] always holds part i.
        const int next = static_cast<int>(m_items.size());
        m_items.push_back(QAccessible::registerAccessibleInterface(
            new VXDrawnItemAccessible(this, widget(), next)));
    }
    return QAccessible::accessibleInterface(m_items[static_cast<std::size_t>(item)]);
}

int VXDrawnItemsAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (const auto* item = dynamic_cast<const VXDrawnItemAccessible*>(child))
        return item->index() < itemCount() ? VXViewAccessible::childCount() + item->index() : -1;
    return VXViewAccessible::indexOfChild(child);
}

VXDrawnItemAccessible::VXDrawnItemAccessible(const VXDrawnItemsAccessible* owner, QWidget* view,
                                             int index)
    : m_owner(owner), m_view(view), m_index(index) {}

// Becomes invalid once the view is destroyed, which clears the QPointer, or once the count shrinks
// to this index or below.
bool VXDrawnItemAccessible::isValid() const { return m_view && m_index < m_owner->itemCount(); }

VXDrawnItem VXDrawnItemAccessible::item() const {
    return isValid() ? m_owner->describe(m_index) : VXDrawnItem{};
}

QWindow* VXDrawnItemAccessible::window() const {
    QAccessibleInterface* owner = parent();
    return owner ? owner->window() : nullptr;
}

QAccessibleInterface* VXDrawnItemAccessible::parent() const {
    return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
}

QString VXDrawnItemAccessible::text(QAccessible::Text t) const {
    return t == QAccessible::Name ? item().name : QString();
}

QRect VXDrawnItemAccessible::rect() const {
    if (!m_view || !m_view->isVisible()) return {};
    const QRect view = screenRectOf(m_view);
    // Maps view points to screen units. For example, a view 200 points wide with a screen rect 400
    // wide gives scale 2, so a part at (10, 5) sized 50×20 lands 20, 10 from the view's screen
    // corner and is 100×40.
    const double scale = m_view->width() > 0 ? view.width() / double(m_view->width()) : 1.0;
    const QRectF part = item().rect;
    return QRectF(view.topLeft() + part.topLeft() * scale, part.size() * scale).toAlignedRect();
}

QAccessible::Role VXDrawnItemAccessible::role() const { return item().role; }

QAccessible::State VXDrawnItemAccessible::state() const {
    QAccessible::State s;
    const VXDrawnItem it = item();
    if (!m_view || !m_view->isVisible()) s.invisible = true;
    // Parts scrolled out of the view are there, but off screen.
    if (m_view && !QRectF(m_view->rect()).intersects(it.rect)) s.offscreen = true;
    s.selectable = it.selectable;
    s.selected = it.selected;
    s.focused = it.focused;
    return s;
}

void* VXDrawnItemAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList VXDrawnItemAccessible::actionNames() const {
    if (item().press) return {QAccessibleActionInterface::pressAction()};
    return {};
}

void VXDrawnItemAccessible::doAction(const QString& name) {
    const VXDrawnItem it = item();
    // The item is read again here, so the press runs only if the part still has one when the
    // action arrives.
    if (name == QAccessibleActionInterface::pressAction() && it.press) it.press();
}

}  // namespace korvane
