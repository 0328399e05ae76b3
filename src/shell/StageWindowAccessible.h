#pragma once

#include <QAccessibleObject>
#include <QAccessibleWidget>

namespace korvane {

class StageWindow;

// The window for a screen reader: a frame holding the stage, whose views Qt cannot reach by
// itself (they live in a proxy on a graphics scene, not under the window's widgets). Makes the
// stage and, through it, every view on it, part of the window's tree. Main thread only.
class StageWindowAccessible : public QAccessibleWidget {
  public:
    explicit StageWindowAccessible(StageWindow* window);
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    QString text(QAccessible::Text t) const override;

  private:
    QAccessibleInterface* stage() const;
};

// The application for a screen reader: its windows, less the stage, which Qt would list as a
// window of its own (it is embedded in a proxy) though the stage window already holds it.
// Main thread only.
class StageApplicationAccessible : public QAccessibleApplication {
  public:
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

  private:
    QList<QObject*> windows() const;
};

// Makes the window's interface and the widget base's known to Qt; safe to call more than once.
// thread: main
void installStageWindowAccessibility();

}  // namespace korvane
