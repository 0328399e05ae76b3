#pragma once

namespace korvane {

class VXKeySelectorViewController;

// What the key selector tells the track editor. Main thread only.
class VXKeySelectorViewControllerDelegate {
  public:
    virtual ~VXKeySelectorViewControllerDelegate() = default;
    // A wheel settled: the block should play this key, variation and block type.
    virtual void keySelectorDidSelectKey(VXKeySelectorViewController& selector, int key,
                                         int variation, int blockType) = 0;
};

}  // namespace korvane
