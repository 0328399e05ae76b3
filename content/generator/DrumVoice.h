#pragma once

#include <optional>
#include <string_view>

namespace korvane {

// Every sound the content pack is made of: the drum kit, hand percussion, the crash cymbals of
// the cymbal files, count-in sticks and metronome clicks.
enum class DrumVoice {
    kKick,
    kSnare,
    kSideStick,
    kHat,
    kHatOpen,
    kHatPedal,
    kRide,
    kRideBell,
    kCrash,
    kTomHigh,
    kTomMid,
    kTomFloor,
    kBrushTap,
    kBrushSweep,
    kCongaHigh,
    kCongaLow,
    kCongaSlap,
    kBongoHigh,
    kBongoLow,
    kShaker,
    kTambourine,
    kClap,
    kCowbell,
    kClave,
    kSticks,
    kClick,
    kClickAccent,
    kCymbalBright,
    kCymbalDark,
    kCymbalChina,
    kCymbalSizzle,
};

inline constexpr int kDrumVoiceCount = static_cast<int>(DrumVoice::kCymbalSizzle) + 1;

// How a voice sits in a mix.
struct DrumVoiceInfo {
    std::string_view name;  // as written in pattern files
    double gain;            // level of a full-velocity hit
    double pan;             // -1 left … +1 right
    int chokeGroup;         // hits of one group cut each other off (hi-hat); 0 for none
    bool kitPiece;          // part of the drum kit rather than hand percussion
};

// thread: any
const DrumVoiceInfo& drumVoiceInfo(DrumVoice voice);
// The voice a pattern file names, or nothing. thread: any
std::optional<DrumVoice> drumVoiceNamed(std::string_view name);

}  // namespace korvane
