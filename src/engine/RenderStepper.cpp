/*
 * Turns rendered frame counts into steps: each step boundary reached runs a step after telling the
 * clock that exact time.
 */
#include "engine/RenderStepper.h"

#include <algorithm>
#include <utility>

namespace korvane {

RenderStepper::RenderStepper(std::int64_t rate, std::int64_t stepFrames,
                             std::function<void(double)> clock, std::function<void()> step)
    : m_rate(rate),
      m_stepFrames(stepFrames),
      m_clock(std::move(clock)),
      m_step(std::move(step)),
      m_nextStep(stepFrames) {}

void RenderStepper::timePassed(std::int64_t frames) {
    // Negative counts pass no time. At 44100 Hz with 882-frame steps, 2000 frames from 0 step at
    // 0.02 s and 0.04 s, then tell 2000 frames.
    const std::int64_t end = m_frames + std::max<std::int64_t>(frames, 0);
    while (m_nextStep <= end) {
        m_frames = m_nextStep;
        tell();
        m_step();
        m_nextStep += m_stepFrames;
    }
    m_frames = end;
    tell();
}

void RenderStepper::tell() const {
    if (m_clock) m_clock(static_cast<double>(m_frames) / static_cast<double>(m_rate));
}

}  // namespace korvane
