/*
 * Holds the fixed mix settings of every drum voice in enum order, and looks voices up either by
 * enum value or by the name pattern files use.
 */
#include "DrumVoice.h"

#include <array>

namespace korvane {
namespace {

// Levels balance a pop mix: kick and snare in front, cymbals and shakers behind. Pans are from
// the listener's side.
constexpr std::array<DrumVoiceInfo, kDrumVoiceCount> kVoices{{
    {"kick", 1.00, 0.00, 0, true},         {"snare", 0.85, 0.05, 0, true},
    {"rim", 0.55, 0.05, 0, true},          {"hat", 0.32, 0.30, 1, true},
    {"hatopen", 0.30, 0.30, 1, true},      {"hatpedal", 0.26, 0.30, 1, true},
    {"ride", 0.30, -0.35, 0, true},        {"bell", 0.30, -0.35, 0, true},
    {"crash", 0.42, -0.25, 0, true},       {"tom1", 0.72, 0.22, 0, true},
    {"tom2", 0.72, -0.05, 0, true},        {"tom3", 0.78, -0.30, 0, true},
    {"brush", 0.60, 0.05, 0, true},        {"sweep", 0.40, 0.05, 2, true},
    {"congahi", 0.70, 0.30, 0, false},     {"congalo", 0.75, 0.18, 0, false},
    {"slap", 0.65, 0.30, 0, false},        {"bongohi", 0.60, -0.22, 0, false},
    {"bongolo", 0.62, -0.12, 0, false},    {"shaker", 0.38, 0.40, 0, false},
    {"tamb", 0.48, -0.40, 0, false},       {"clap", 0.62, 0.00, 0, false},
    {"cowbell", 0.40, 0.25, 0, false},     {"clave", 0.45, -0.30, 0, false},
    {"sticks", 0.45, 0.00, 0, false},      {"click", 0.40, 0.00, 0, false},
    {"clickaccent", 0.50, 0.00, 0, false}, {"cymbal1", 0.70, -0.20, 0, false},
    {"cymbal2", 0.70, -0.20, 0, false},    {"cymbal3", 0.70, -0.20, 0, false},
    {"cymbal4", 0.70, -0.20, 0, false},
}};

}  // namespace

// Indexes the table directly by the enum's value, so kVoices must list voices in exactly the
// enum's order. The argument must lie between 0 and kDrumVoiceCount - 1.
const DrumVoiceInfo& drumVoiceInfo(DrumVoice voice) {
    return kVoices[static_cast<std::size_t>(voice)];
}

// Compares every entry's name in turn, exactly and case-sensitively, so "hatopen" gives kHatOpen
// and "HatOpen" gives nothing. The first match wins, so if a name appeared twice the later voice
// could never be found.
std::optional<DrumVoice> drumVoiceNamed(std::string_view name) {
    for (int i = 0; i < kDrumVoiceCount; ++i) {
        if (kVoices[static_cast<std::size_t>(i)].name == name) return static_cast<DrumVoice>(i);
    }
    return std::nullopt;
}

}  // namespace korvane
