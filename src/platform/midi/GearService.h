#pragma once

#include <functional>
#include <string>

#include "platform/midi/GearSettings.h"

namespace korvane {

// What the settings screen drives: the playing-with-other-gear choices in force, and applying
// new ones. The application installs one when it starts; none is installed in tests of
// screens that do not need it. thread: main
class GearService {
  public:
    virtual ~GearService() = default;

    // True when the app plays through JACK, where the ports live.
    virtual bool available() const = 0;
    virtual GearSettings settings() const = 0;
    // Stores and applies `settings`; empty when they are in force, else why not.
    virtual std::string apply(const GearSettings& settings) = 0;
    // The ports open now, as "Korvane:clock_out, Korvane:control_in" (empty: none).
    virtual std::string ports() const = 0;

    // MIDI learn: the next note or controller pressed on the control port is mapped to
    // `action` in place of what was, the mapping stored and `learned` told on the main thread
    // (with why not, when it could not be kept). Empty when listening, else why not (the foot
    // switch is off). Ends with `stopLearning`, or when the settings are applied again.
    using Learned = std::function<void(const std::string& whyNot)>;
    virtual std::string learn(ControlAction action, Learned learned);
    virtual void stopLearning() {}

    // Observed, not owned; null to remove.
    static void install(GearService* service);
    static GearService* instance();
};

}  // namespace korvane
