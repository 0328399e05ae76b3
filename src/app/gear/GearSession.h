#pragma once

#include <memory>
#include <optional>
#include <string>

#include "gear/GearLink.h"
#include "platform/midi/GearService.h"

namespace korvane {

class KVAudioEngine;
class RunLoop;
class Session;
class UserSettings;

// The app's gear link for its whole run: starts it with the stored choices (or those given on
// the command line, for this run only) and replaces it when the settings screen applies new
// ones. thread: main
class GearSession final : public GearService {
  public:
    // The session is the one the engine plays; it outlives this.
    GearSession(KVAudioEngine& engine, const Session& session, RunLoop& mainLoop,
                UserSettings& settings);
    ~GearSession() override;

    // Starts with `choices` (the stored ones when none); empty, or why it could not.
    std::string start(std::optional<GearSettings> choices = std::nullopt);

    bool available() const override;
    GearSettings settings() const override { return m_current; }
    std::string apply(const GearSettings& settings) override;
    std::string ports() const override;
    std::string learn(ControlAction action, Learned learned) override;
    void stopLearning() override;

    GearLink* link() { return m_link.get(); }
    // What foot-switch presses and the transport did, for notices; kept across applies.
    void setActionReport(GearLink::ActionReport report);
    // Where a tapped tempo goes; kept across applies.
    void setSpeedSetter(GearLink::SpeedSetter setter);

  private:
    std::string open(const GearSettings& choices);

    KVAudioEngine& m_engine;
    const Session& m_session;
    RunLoop& m_mainLoop;
    UserSettings& m_settings;
    GearSettings m_current;
    std::unique_ptr<GearLink> m_link;
    GearLink::SpeedSetter m_setSpeed;
    GearLink::ActionReport m_report;
};

}  // namespace korvane
