#pragma once

#include <cstdint>
#include <functional>

namespace korvane {

// Offline stepping: as audio time passes in chunks, runs the render-time step at every 20 ms of
// it (in content frames), telling the clock the audio time before each step and at the chunk's
// end, so a virtual-time main loop follows exactly. No thread and no wall clock.
class RenderStepper {
  public:
    // `clock` (may be empty) is told seconds of audio time; `step` is one render-time step.
    RenderStepper(std::int64_t rate, std::int64_t stepFrames, std::function<void(double)> clock,
                  std::function<void()> step);

    // `frames` more frames have been rendered; runs the steps now due. thread: main
    void timePassed(std::int64_t frames);

  private:
    void tell() const;

    const std::int64_t m_rate;
    const std::int64_t m_stepFrames;
    std::function<void(double)> m_clock;
    std::function<void()> m_step;
    std::int64_t m_frames = 0;
    std::int64_t m_nextStep;
};

}  // namespace korvane
