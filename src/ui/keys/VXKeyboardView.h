#pragma once

#include <vector>

#include "ui/base/VXView.h"

namespace korvane {

class VXImageView;

// The twelve-key strip: naturals C to B side by side at their images' size, each sharp centred
// on the right edge of the natural before it. The key selector builds it only to measure its
// wheels against it; it is never shown. Main thread only.
class VXKeyboardView : public VXView {
    Q_OBJECT
  public:
    // `scale` multiplies every key (1.2 on large tablets).
    explicit VXKeyboardView(double scale, QWidget* parent = nullptr);

    // The key views, tagged with their key numbers (A 0, B 1, C 2, A♯ 3, …, G♯ 11).
    const std::vector<VXImageView*>& keys() const { return m_keys; }
    static int keyNumber(const VXImageView* key);

  private:
    std::vector<VXImageView*> m_keys;
};

}  // namespace korvane
