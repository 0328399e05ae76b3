#pragma once

namespace korvane {

class VXLinksViewController;

// What the links panel tells the screen that opened it. Main thread.
class VXLinksViewControllerDelegate {
  public:
    virtual ~VXLinksViewControllerDelegate() = default;
    // The close button: the owner fades the panel out and releases it.
    virtual void didDismissLinksViewController(VXLinksViewController& links) = 0;
    // "Play with Other Gear": the owner closes the panel and opens the gear settings.
    virtual void linksViewControllerDidRequestGearSettings(VXLinksViewController& links) = 0;
};

}  // namespace korvane
