#pragma once

namespace korvane {

// Something an effect can pull more input from, as many frames as it needs.
class FrameSource {
  public:
    // Fills `frames` frames of each channel; `frames` never exceeds the graph's block size.
    // thread: audio
    virtual void pull(float* const* channels, int frames) noexcept = 0;

  protected:
    ~FrameSource() = default;
};

}  // namespace korvane
