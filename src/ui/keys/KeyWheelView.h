#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "ui/base/VXView.h"
#include "ui/keys/VXInfiniteScrollViewDelegate.h"

namespace korvane {

class VXButton;
class VXInfiniteScrollView;
class VXToggleButton;

// What the two key selector wheels share: the endless strip of value buttons (the values in
// ascending order, repeated to at least ten buttons), the centre button, and a settle that
// reports the centred value. Turned by finger (drag and flick), mouse (drag, wheel notches, a
// click on an entry) and by `goToNext`. Main thread only.
class KeyWheelView : public VXView, protected VXInfiniteScrollViewDelegate {
    Q_OBJECT
  public:
    // Values with their labels, in ascending order.
    using Entries = std::vector<std::pair<int, QString>>;
    static constexpr int kMinimumButtons = 10;
    // Extra width given to every button (points).
    static constexpr double kButtonWidening = 50.0;

    KeyWheelView(QSizeF size, const Entries& entries, QWidget* parent);

    VXInfiniteScrollView* scrollView() const { return m_scroll; }
    VXButton* centreButton() const { return m_centreButton; }
    // The value centred now (the selected button's tag); -1 with no buttons.
    int centredValue() const;
    // Turns (animated) to the button of `value` nearest to the centre; reports nothing.
    void turnToValue(int value);
    // One entry right (+1) or left (-1), around the end, as a settle that reports.
    void goToNext(int direction);
    // Action of the centre button: reports the centred value again without turning.
    void buttonSelected();
    // Turns to `value` and reports it, as a turn by hand that comes to rest there; false (and
    // nothing happens) when the wheel is locked or has no such value.
    bool chooseValue(int value);
    // The value the wheel is turning to or resting on; -1 with no buttons.
    int restingValue() const;
    // The values with their labels, in ascending order.
    const Entries& entries() const { return m_entries; }
    // The label of `value`; "" when the wheel has none.
    QString labelOf(int value) const;

  protected:
    // Tells the owner about a settled value.
    virtual void report(int value) = 0;

    void scrollViewDidEndDragging(VXInfiniteScrollView& view, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(VXInfiniteScrollView& view) override;
    void scrollViewWasTapped(VXInfiniteScrollView& view, QPointF at) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    Entries m_entries;
    VXInfiniteScrollView* m_scroll = nullptr;
    VXButton* m_centreButton = nullptr;
    int m_wheelRemainder = 0;
};

}  // namespace korvane
