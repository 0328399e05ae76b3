#pragma once

namespace korvane {

class VXStyle;

// What a style panel reports; each report is optional (the defaults do nothing).
// Main thread only.
class VXGenreStyleViewCellDelegate {
  public:
    // "Apply Style".
    virtual void changeStyleButtonPressed(const VXStyle* style) { (void)style; }
    // "Create New".
    virtual void neoTrackButtonPressed(const VXStyle* style) { (void)style; }
    // A demo row, by its position in the style's demo list.
    virtual void didSelectDemoWithIndex(int index, const VXStyle* style) {
        (void)index;
        (void)style;
    }
    // The play control on the picture: hear groove A (again to stop).
    virtual void auditionButtonPressed(const VXStyle* style) { (void)style; }

  protected:
    ~VXGenreStyleViewCellDelegate() = default;
};

}  // namespace korvane
