/*
 * Moves the gear choices between the stored user settings and the options the JACK sync ports
 * take. load reads each key, falling back when a stored value cannot be read, and save writes them
 * back through the same names.
 */
#include "platform/midi/GearSettings.h"

#include "platform/UserSettings.h"

namespace korvane {

GearSettings GearSettings::load(const UserSettings& settings) {
    GearSettings gear;
    gear.clock = settings.boolean(kClockKey);
    gear.clockCountIn = settings.boolean(kClockCountInKey);
    // An unrecognised stored name falls back to no transport sync.
    gear.transport = transportNamed(settings.text(kTransportKey, "off"))
                         .value_or(JackSyncPorts::Transport::None);
    gear.control = settings.boolean(kControlKey);
    // A map that fails to parse leaves controls as GearSettings starts them.
    if (settings.contains(kControlMapKey)) {
        if (auto map = ControlMap::parse(settings.text(kControlMapKey))) gear.controls = *map;
    }
    return gear;
}

bool GearSettings::save(UserSettings& settings) const {
    // Each setter runs even after an earlier one fails, since the call comes before && written;
    // the result is true only when every write succeeded.
    bool written = settings.setBoolean(kClockKey, clock);
    written = settings.setBoolean(kClockCountInKey, clockCountIn) && written;
    written = settings.setText(kTransportKey, transportName(transport)) && written;
    written = settings.setBoolean(kControlKey, control) && written;
    written = settings.setText(kControlMapKey, controls.text()) && written;
    return written;
}

JackSyncPorts::Options GearSettings::options() const {
    return JackSyncPorts::Options{.clock = clock,
                                  .control = control,
                                  .transport = transport,
                                  .clockCountIn = clockCountIn,
                                  .controls = controls};
}

std::string_view GearSettings::transportName(JackSyncPorts::Transport transport) {
    switch (transport) {
        case JackSyncPorts::Transport::Master:
            return "master";
        case JackSyncPorts::Transport::Follow:
            return "follow";
        // Any transport other than Master or Follow is written as "off", which transportNamed
        // reads back as None.
        default:
            return "off";
    }
}

std::optional<JackSyncPorts::Transport> GearSettings::transportNamed(std::string_view name) {
    if (name == "off") return JackSyncPorts::Transport::None;
    if (name == "master") return JackSyncPorts::Transport::Master;
    if (name == "follow") return JackSyncPorts::Transport::Follow;
    return std::nullopt;
}

}  // namespace korvane
