#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvane {

// What a foot switch or pad can ask of the player.
enum class ControlAction : std::uint8_t {
    PlayPause,
    Rewind,
    NextSection,
    PreviousSection,
    TapTempo,
};

inline constexpr ControlAction kControlActions[] = {
    ControlAction::PlayPause, ControlAction::Rewind, ControlAction::NextSection,
    ControlAction::PreviousSection, ControlAction::TapTempo};

// "playpause", "rewind", "next", "previous", "tap": the names settings and the command line use.
std::string_view controlActionName(ControlAction action);
std::optional<ControlAction> controlActionNamed(std::string_view name);
// "Play / pause", "Rewind", "Next section", "Previous section", "Tap tempo".
std::string_view controlActionTitle(ControlAction action);

}  // namespace korvane
