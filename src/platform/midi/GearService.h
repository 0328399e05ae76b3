#pragma once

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

    // Observed, not owned; null to remove.
    static void install(GearService* service);
    static GearService* instance();
};

}  // namespace korvane
