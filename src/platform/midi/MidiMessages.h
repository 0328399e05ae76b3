#pragma once

#include <array>
#include <cstdint>

namespace korvane::midi {

// System real-time and common messages of MIDI beat clock.
inline constexpr std::uint8_t kClock = 0xF8;
inline constexpr std::uint8_t kStart = 0xFA;
inline constexpr std::uint8_t kContinue = 0xFB;
inline constexpr std::uint8_t kStop = 0xFC;
inline constexpr std::uint8_t kSongPosition = 0xF2;
inline constexpr std::uint8_t kNoteOn = 0x90;
inline constexpr std::uint8_t kNoteOff = 0x80;
inline constexpr std::uint8_t kControlChange = 0xB0;

// Song Position Pointer to `sixteenths` (14 bits, least significant seven first); positions past
// its range are held at the last one.
inline std::array<std::uint8_t, 3> songPosition(std::int64_t sixteenths) {
    const auto value = static_cast<std::uint16_t>(sixteenths < 0        ? 0
                                                  : sixteenths > 0x3FFF ? 0x3FFF
                                                                        : sixteenths);
    return {kSongPosition, static_cast<std::uint8_t>(value & 0x7F),
            static_cast<std::uint8_t>(value >> 7)};
}

}  // namespace korvane::midi
