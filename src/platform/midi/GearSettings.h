#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/midi/ControlMap.h"
#include "platform/midi/JackSyncPorts.h"

namespace korvane {

class UserSettings;

// The musician's choices for playing with other gear, kept in the user settings: MIDI clock,
// the JACK transport role, the control port and its mapping.
struct GearSettings {
    static constexpr const char* kClockKey = "Korvane_GearClockKey";
    static constexpr const char* kClockCountInKey = "Korvane_GearClockCountInKey";
    static constexpr const char* kTransportKey = "Korvane_GearTransportKey";
    static constexpr const char* kControlKey = "Korvane_GearControlKey";
    static constexpr const char* kControlMapKey = "Korvane_GearControlMapKey";

    bool clock = false;
    bool clockCountIn = false;
    JackSyncPorts::Transport transport = JackSyncPorts::Transport::None;
    bool control = false;
    ControlMap controls = ControlMap::defaults();

    // Absent or unreadable values read as off and the default mapping. thread: main
    static GearSettings load(const UserSettings& settings);
    // false when the settings file could not be written (the values still hold for this run).
    bool save(UserSettings& settings) const;

    bool any() const { return clock || control || transport != JackSyncPorts::Transport::None; }
    JackSyncPorts::Options options() const;

    // "off", "master", "follow". thread: any
    static std::string_view transportName(JackSyncPorts::Transport transport);
    static std::optional<JackSyncPorts::Transport> transportNamed(std::string_view name);
};

}  // namespace korvane
