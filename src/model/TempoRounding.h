#pragma once

#include <cstdint>

namespace korvane {

// The tempo a musician reads for a style played at a speed factor, in whole beats per minute.
// One rule for every screen and command: the nearest whole number, halves away from zero, so a
// tempo set as a whole number reads back as itself whatever precision the speed was kept in.
// thread: any
namespace TempoRounding {

// The style's tempo times the speed, rounded; 0 for no tempo or a speed that is not above zero.
std::int64_t wholeBpm(std::uint64_t styleBpm, double speedFactor);

// The speed to store for a speed factor: a whole tempo's speed that has lost precision on the
// way (read back as a 32-bit float, say) becomes that tempo over the style's tempo again, so
// every reader, truncating or rounding, and every later save find the tempo that was set. Any
// other speed is kept as it is.
double speedToStore(std::uint64_t styleBpm, double speedFactor);

}  // namespace TempoRounding

}  // namespace korvane
