#pragma once

#include <atomic>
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
#include "platform/midi/WakeThread.h"

namespace korvane {

class KVAudioEngine;
class Session;

// Plays the engine in time with other gear on the JACK server: tells the sync ports where the
// song is (several times per render step), acts on foot-switch presses (play and pause,
// rewind, sections, tap tempo) and, when following, starts and stops with the JACK transport.
// Presses and transport changes are acted on as they come: the process cycle that sees one
// wakes a thread of the link's, which queues the work on the main loop at once.
// While a control port or the transport is to be heard, it keeps the engine's client in the
// process graph even when playback has stopped. The song (style, blocks, loop) is the
// session's; where playback is, how fast it goes and what is queued are the engine's.
// thread: main
class GearLink {
  public:
    // How often the song is published: half a render step. (Presses do not wait for it.)
    static constexpr double kPollSeconds = 0.01;

    // What a press did, for a status line or a notice: the action and a short text.
    using ActionReport = std::function<void(ControlAction action, const std::string& what)>;

    // Joins the engine's JACK client; nothing, with the reason, when the engine does not play
    // through JACK or a port cannot be made. The engine and the session it plays must outlive
    // the link. Polls every `pollSeconds` (tests leave the presses to the wake-ups alone with a
    // long one).
    static std::unique_ptr<GearLink> attach(KVAudioEngine& engine, const Session& session,
                                            RunLoop& mainLoop,
                                            const JackSyncPorts::Options& options,
                                            std::string* whyNot, double pollSeconds = kPollSeconds);
    ~GearLink();
    GearLink(const GearLink&) = delete;
    GearLink& operator=(const GearLink&) = delete;

    JackSyncPorts& ports() { return *m_ports; }
    void setActionReport(ActionReport report) { m_report = std::move(report); }
    // Where a tapped tempo goes: the application's session, which tells the engine; the engine
    // itself when none is given.
    using SpeedSetter = std::function<void(double speedFactor)>;
    void setSpeedSetter(SpeedSetter setter) { m_setSpeed = std::move(setter); }

    // Does what a press asks, `seconds` on the frame clock (taps are timed by it).
    void perform(ControlAction action, double seconds);
    // One poll: publish the song, take the presses, follow the transport. Runs by itself
    // every kPollSeconds; tests may call it too.
    void poll();
    // Acts on the presses queued and on a change of the followed transport. Runs as soon as
    // the process cycle reports one; also part of every poll.
    void respond();
    // The song as the engine plays it now.
    SongSnapshot snapshot();

    // MIDI learn: the next note or controller pressed on the control port does nothing but
    // goes to `learned`, bound to `action` (on any channel). A new call replaces the last.
    using Learned = std::function<void(ControlMap::Binding binding)>;
    void learn(ControlAction action, Learned learned);
    void stopLearning();

  private:
    struct Key {};

  public:
    GearLink(Key, KVAudioEngine& engine, const Session& session, RunLoop& mainLoop,
             std::unique_ptr<JackSyncPorts> ports);

  private:
    void jumpToBar(ControlAction action, std::int64_t bar, std::optional<double> after,
                   const char* what);
    void tell(ControlAction action, const std::string& what);
    void woken();

    KVAudioEngine& m_engine;
    const Session& m_song;  // the session the engine plays
    RunLoop& m_mainLoop;
    std::unique_ptr<JackSyncPorts> m_ports;
    RunLoop::TimerId m_timer = RunLoop::kNoTimer;
    ActionReport m_report;
    SpeedSetter m_setSpeed;
    TapTempo m_taps;
    std::string m_sessionText;
    std::uint64_t m_session = 0;
    bool m_hasStart = false;
    std::int64_t m_musicStart = 0;
    std::int64_t m_countInFrames = 0;
    std::optional<std::int64_t> m_songEnd;  // player time where this session's song ends
    std::optional<bool> m_transportRolling;
    ControlAction m_learnAction = ControlAction::PlayPause;
    Learned m_learned;
    // Queued tasks reach the link only while it lives (both on the main thread).
    std::shared_ptr<GearLink*> m_self = std::make_shared<GearLink*>(this);
    std::atomic<bool> m_responseQueued{false};
    // Last: stopped first, before anything it reaches goes.
    std::unique_ptr<WakeThread> m_waker;
};

}  // namespace korvane
