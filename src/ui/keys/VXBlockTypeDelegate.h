#pragma once

namespace korvane {

class VXBlockTypeView;

// What the block-type wheel reports. Main thread only.
class VXBlockTypeDelegate {
  public:
    virtual ~VXBlockTypeDelegate() = default;
    virtual void blockTypeViewDidSelectBlockType(VXBlockTypeView& view, int blockType) = 0;
};

}  // namespace korvane
