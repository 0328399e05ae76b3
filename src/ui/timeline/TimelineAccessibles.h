#pragma once

#include "ui/base/VXAccessible.h"

namespace korvane {

class VXBarButton;
class VXMarkerView;
class VXTrackItemView;

// A block of the timeline for a screen reader: a list item named by what it is and where
// ("Block 3 of 12, groove B, fill 1, 2 bars, bar 5, selected"); "press" selects it, as a tap
// on its body does. Main thread only.
class TrackItemAccessible : public VXViewAccessible {
  public:
    explicit TrackItemAccessible(VXTrackItemView* view);
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& name) override;

  private:
    VXTrackItemView* view() const;
};

// A bar of the ruler: "Bar 5", with "in loop" while it is inside the loop; its two actions set
// where the loop starts and ends, as taps on its left and right halves do. Main thread only.
class BarButtonAccessible : public VXViewAccessible {
  public:
    static QString loopStartAction();
    static QString loopEndAction();

    explicit BarButtonAccessible(VXBarButton* button);
    QString text(QAccessible::Text t) const override;
    QStringList actionNames() const override;
    void doAction(const QString& name) override;

  private:
    VXBarButton* button() const;
};

// A bar's comment field: editable text named "Comment for bar 5", its comment as its value;
// "press" starts typing it (the line edit then takes the keys). Main thread only.
class MarkerAccessible : public VXViewAccessible {
  public:
    explicit MarkerAccessible(VXMarkerView* marker);
    QString text(QAccessible::Text t) const override;
    QStringList actionNames() const override;
    void doAction(const QString& name) override;
};

// The block's description as a reader says it; also the tests' expectation. thread: main
QString describeTrackItem(const VXTrackItemView& view);

// The timeline's interfaces by class name; null for other classes. thread: main
QAccessibleInterface* timelineAccessibleFactory(const QString& className, QObject* object);

}  // namespace korvane
