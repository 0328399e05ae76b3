#pragma once

#include <QAccessibleWidget>
#include <QRect>
#include <QString>

class QWidget;

namespace korvane {

// What every custom view shows a screen reader: the view's own place on the screen (the stage
// is scaled inside the window, so widget sizes are not screen sizes), the stage window as the
// parent of the stage, only the views that are shown as children, and the name given with
// setAccessibleName or else the tooltip. Subclasses add roles, values and actions.
// Main thread only.
class VXViewAccessible : public QAccessibleWidget {
  public:
    explicit VXViewAccessible(QWidget* widget, QAccessible::Role role = QAccessible::Client,
                              const QString& name = {});

    QAccessibleInterface* parent() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QRect rect() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    // A named view that answers taps is a button that "press" taps.
    QAccessible::Role role() const override;
    QStringList actionNames() const override;
    void doAction(const QString& name) override;

  protected:
    // The views a reader lists: the widget's children that are not hidden.
    QList<QWidget*> shownChildren() const;
};

// Taps `view` in its middle as a finger would, through its tap recognisers; false when it has
// none that is on. thread: main
bool tapLikeAFinger(QWidget* view);

// Where `widget` lies on the screen, through the graphics view that scales the stage when the
// widget is on it. thread: main
QRect screenRectOf(const QWidget* widget);

// Tell a screen reader, when one listens, that what it reads of `object` changed: its name
// (a block's description), its value (a wheel, a fader), its selection. thread: main
void tellNameChanged(QObject* object);
void tellValueChanged(QObject* object, const QVariant& value);
void tellSelectionChanged(QObject* object);

// The tooltip without the key in brackets at its end: "Play / pause (Space)" gives
// "Play / pause". thread: any
QString withoutKeyHint(const QString& toolTip);

}  // namespace korvane
