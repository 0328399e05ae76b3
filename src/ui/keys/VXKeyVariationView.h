#pragma once

#include "ui/keys/KeyWheelView.h"

namespace korvane {

class VXKeyVariationViewDelegate;

// The variation wheel: DRUM A, DRUM B, DRUM C. Main thread only.
class VXKeyVariationView : public KeyWheelView {
    Q_OBJECT
  public:
    VXKeyVariationView(QSizeF size, QWidget* parent = nullptr);

    void setDelegate(VXKeyVariationViewDelegate* delegate) { m_delegate = delegate; }
    // Turns to the variation without reporting it.
    void setKeyVariation(int keyVariation) { turnToValue(keyVariation); }
    void goToNextVarient() { goToNext(+1); }
    void goToPreviousVarient() { goToNext(-1); }

  protected:
    void report(int value) override;

  private:
    VXKeyVariationViewDelegate* m_delegate = nullptr;
};

}  // namespace korvane
