#pragma once

#include <QString>

namespace korvane {

class VXMarkerView;

// The comment field's questions and reports, as a text field asks its delegate.
// Main thread only.
class VXMarkerViewDelegate {
  public:
    virtual ~VXMarkerViewDelegate() = default;
    virtual bool textFieldShouldBeginEditing(VXMarkerView& field) = 0;
    virtual void textFieldDidBeginEditing(VXMarkerView& field) = 0;
    // Whether an edit that would leave `text` in the field is accepted.
    virtual bool textFieldShouldChange(VXMarkerView& field, const QString& text) = 0;
    virtual void textFieldDidEndEditing(VXMarkerView& field) = 0;
    // Tab (+1) or Shift+Tab (-1) left the field, its text kept: the next field may take over.
    virtual void textFieldWantsNeighbour(VXMarkerView& field, int direction) {
        (void)field;
        (void)direction;
    }
};

}  // namespace korvane
