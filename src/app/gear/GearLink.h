#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/RunLoop.h"
#include "platform/midi/ControlAction.h"
#include "platform/midi/JackSyncPorts.h"
#include "platform/midi/SongSnapshot.h"
#include "platform/midi/TapTempo.h"

namespace korvane {

class KVAudioEngine;

// Plays the engine in time with other gear on the JACK server: tells the sync ports where the
// song is (several times per render step), acts on foot-switch presses (play and pause,
// rewind, sections, tap tempo) and, when following, starts and stops with the JACK transport.
// While a control port or the transport is to be heard, it keeps the engine's client in the
// process graph even when playback has stopped. thread: main
class GearLink {
  public:
    // How often the song is published and presses are taken: half a render step.
    static constexpr double kPollSeconds = 0.01;

    // What a press did, for a status line or a notice: the action and a short text.
    using ActionReport = std::function<void(ControlAction action, const std::string& what)>;

    // Joins the engine's JACK client; nothing, with the reason, when the engine does not play
    // through JACK or a port cannot be made. The engine must outlive the link.
    static std::unique_ptr<GearLink> attach(KVAudioEngine& engine, RunLoop& mainLoop,
                                            const JackSyncPorts::Options& options,
                                            std::string* whyNot);
    ~GearLink();
    GearLink(const GearLink&) = delete;
    GearLink& operator=(const GearLink&) = delete;

    JackSyncPorts& ports() { return *m_ports; }
    void setActionReport(ActionReport report) { m_report = std::move(report); }

    // Does what a press asks, `seconds` on the frame clock (taps are timed by it).
    void perform(ControlAction action, double seconds);
    // One poll: publish the song, take the presses, follow the transport. Runs by itself
    // every kPollSeconds; tests may call it too.
    void poll();
    // The song as the engine plays it now.
    SongSnapshot snapshot();

  private:
    struct Key {};

  public:
    GearLink(Key, KVAudioEngine& engine, RunLoop& mainLoop, std::unique_ptr<JackSyncPorts> ports);

  private:
    void jumpToBar(ControlAction action, std::int64_t bar, std::optional<double> after,
                   const char* what);
    void tell(ControlAction action, const std::string& what);

    KVAudioEngine& m_engine;
    RunLoop& m_mainLoop;
    std::unique_ptr<JackSyncPorts> m_ports;
    RunLoop::TimerId m_timer = RunLoop::kNoTimer;
    ActionReport m_report;
    TapTempo m_taps;
    std::string m_sessionText;
    std::uint64_t m_session = 0;
    bool m_hasStart = false;
    std::int64_t m_musicStart = 0;
    std::int64_t m_countInFrames = 0;
    std::optional<bool> m_transportRolling;
};

}  // namespace korvane
