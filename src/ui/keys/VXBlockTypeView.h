#pragma once

#include "ui/keys/KeyWheelView.h"

namespace korvane {

class VXBlockTypeDelegate;
class VXGenre;

// The block-type wheel: NORMAL, the three fills and END. END can be greyed out (the block is
// not half a block long), and a cadenza genre greys and locks the whole wheel. A greyed END
// can still be turned to; the selector then reports NORMAL. Main thread only.
class VXBlockTypeView : public KeyWheelView {
    Q_OBJECT
  public:
    VXBlockTypeView(QSizeF size, QWidget* parent = nullptr);

    void setDelegate(VXBlockTypeDelegate* delegate) { m_delegate = delegate; }
    // Turns to the type without reporting it.
    void setBlockType(int blockType) { turnToValue(blockType); }
    void setEndEnabled(bool enabled);
    bool endEnabled() const { return m_endEnabled; }
    // The cadenza rule for `genre` (none: not a cadenza).
    void updateForGenre(const VXGenre* genre);
    bool isLocked() const { return !isUserInteractionEnabled(); }

  protected:
    void report(int value) override;

  private:
    VXBlockTypeDelegate* m_delegate = nullptr;
    bool m_endEnabled = true;
};

}  // namespace korvane
