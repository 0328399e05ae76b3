#include "model/TempoRounding.h"

#include <cmath>

namespace korvane::TempoRounding {

std::int64_t wholeBpm(std::uint64_t styleBpm, double speedFactor) {
    const double tempo = static_cast<double>(styleBpm) * speedFactor;
    if (!std::isfinite(tempo) || !(tempo > 0.0)) return 0;
    return static_cast<std::int64_t>(std::llround(tempo));
}

double speedToStore(std::uint64_t styleBpm, double speedFactor) {
    // A float keeps 24 bits: at most about 0.0001 BPM off for any tempo the app plays.
    constexpr double kLostPrecision = 1e-4;
    const double tempo = static_cast<double>(styleBpm) * speedFactor;
    if (styleBpm == 0 || !std::isfinite(tempo) || !(tempo > 0.0)) return speedFactor;
    const double whole = std::round(tempo);
    if (std::fabs(tempo - whole) > kLostPrecision) return speedFactor;
    return whole / static_cast<double>(styleBpm);
}

}  // namespace korvane::TempoRounding
