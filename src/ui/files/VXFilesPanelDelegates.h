#pragma once

namespace korvane {

class VXOpenTrackViewController;
class VXRecordingViewController;
class VXSaveTrackViewController;
class VXShareTrackViewController;

// How each file panel tells its owner that it is done; the owner then fades it out and lets
// it go. One header for the four, since the editor implements them together.
class VXSaveTrackViewControllerDelegate {
  public:
    virtual void saveTrackViewControllerWasDismissed(VXSaveTrackViewController* controller) = 0;

  protected:
    ~VXSaveTrackViewControllerDelegate() = default;
};

class VXOpenTrackViewControllerDelegate {
  public:
    virtual void openTrackViewControllerDidCancel(VXOpenTrackViewController* controller) = 0;
    virtual void openTrackViewControllerDidOpenTrack(VXOpenTrackViewController* controller) = 0;

  protected:
    ~VXOpenTrackViewControllerDelegate() = default;
};

class VXShareTrackViewControllerDelegate {
  public:
    virtual void shareTrackViewControllerWasDismissed(VXShareTrackViewController* controller) = 0;

  protected:
    ~VXShareTrackViewControllerDelegate() = default;
};

class VXRecordingViewControllerDelegate {
  public:
    // `successful` is always false: the panel reports its own saves as it makes them.
    virtual void recordionViewControllerWasDismissed(VXRecordingViewController* controller,
                                                     bool successful) = 0;

  protected:
    ~VXRecordingViewControllerDelegate() = default;
};

}  // namespace korvane
