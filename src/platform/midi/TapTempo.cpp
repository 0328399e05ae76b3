/*
 * Keeps a run of tap times in a fixed window for the tempo, and maps a tempo to a clamped speed
 * factor.
 */
#include "platform/midi/TapTempo.h"

#include <algorithm>
#include <cmath>

namespace korvane {

std::optional<double> TapTempo::tap(double seconds) {
    if (m_count > 0) {
        const double last = m_taps[std::min(m_count, kTapsKept) - 1];
        // Too late, or a clock that went backwards: this tap begins a new run.
        if (!(seconds > last) || seconds - last > kForgetAfterSeconds) m_count = 0;
    }
    // Window full: drop the oldest tap so the mean follows the latest eight.
    if (m_count >= kTapsKept) {
        std::rotate(m_taps.begin(), m_taps.begin() + 1, m_taps.end());
        m_taps[kTapsKept - 1] = seconds;
    } else {
        m_taps[m_count] = seconds;
    }
    ++m_count;
    const std::size_t kept = std::min(m_count, kTapsKept);
    if (m_count < kTapsNeeded) return std::nullopt;
    const double span = m_taps[kept - 1] - m_taps[0];
    if (!(span > 0.0)) return std::nullopt;
    // Mean spacing over the kept taps: taps at 0, 0.5, 1.0 and 1.5 s give 60 * 3 / 1.5 = 120 bpm.
    return 60.0 * static_cast<double>(kept - 1) / span;
}

double TapTempo::speedFor(double bpm, double styleBpm) {
    if (!(styleBpm > 0.0) || !std::isfinite(bpm)) return 1.0;
    // For a 100 bpm style, the speed runs from 50 to 150 whole bpm.
    const double slowest = static_cast<double>(std::lround(0.5 * styleBpm));
    const double fastest = static_cast<double>(std::lround(1.5 * styleBpm));
    const double whole = std::clamp(static_cast<double>(std::lround(bpm)), slowest, fastest);
    return whole / styleBpm;
}

}  // namespace korvane
