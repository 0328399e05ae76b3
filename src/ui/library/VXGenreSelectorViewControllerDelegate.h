#pragma once

namespace korvane {

class VXGenre;
class VXGenreSelectorViewController;

// What the genre browser tells the screen that opened it. Main thread only.
class VXGenreSelectorViewControllerDelegate {
  public:
    // Part of the protocol; the browser itself never sends it.
    virtual void genreSelectorViewController(VXGenreSelectorViewController& controller,
                                             const VXGenre* didSelectGenre) {
        (void)controller;
        (void)didSelectGenre;
    }
    // A demo track was opened and the browser is closing.
    virtual void genreSelectorViewControllerDidLoadDemo(VXGenreSelectorViewController& controller) {
        (void)controller;
    }

  protected:
    ~VXGenreSelectorViewControllerDelegate() = default;
};

}  // namespace korvane
