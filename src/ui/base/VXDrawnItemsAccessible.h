#pragma once

#include <QAccessibleActionInterface>
#include <QPointer>
#include <QRectF>
#include <functional>
#include <vector>

#include "ui/base/VXAccessible.h"

namespace korvane {

// One part a view draws itself (a row of a list, a heading) as a screen reader sees it.
struct VXDrawnItem {
    QAccessible::Role role = QAccessible::ListItem;
    QString name;
    QRectF rect;  // in the view's points
    bool selectable = false;
    bool selected = false;
    bool focused = false;
    std::function<void()> press;  // none: no action
};

// A view whose parts are drawn, not widgets: it lists its child widgets first, then one
// object per drawn part, each read afresh from `describe` (index from 0 to `count` - 1).
// Main thread only.
class VXDrawnItemsAccessible : public VXViewAccessible {
  public:
    using Count = std::function<int()>;
    using Describe = std::function<VXDrawnItem(int index)>;

    VXDrawnItemsAccessible(QWidget* widget, QAccessible::Role role, Count count, Describe describe);
    ~VXDrawnItemsAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    VXDrawnItem describe(int index) const { return m_describe(index); }
    int itemCount() const { return m_count(); }

  private:
    Count m_count;
    Describe m_describe;
    mutable std::vector<QAccessible::Id> m_items;  // registered with Qt, made on first use
};

// The interface of one drawn part; its owner makes and ends it. Main thread only.
class VXDrawnItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    VXDrawnItemAccessible(const VXDrawnItemsAccessible* owner, QWidget* view, int index);

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    int index() const { return m_index; }

  private:
    VXDrawnItem item() const;

    const VXDrawnItemsAccessible* m_owner;
    QPointer<QWidget> m_view;
    int m_index;
};

}  // namespace korvane
