#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/graph/JackCycleHook.h"
#include "platform/audio/graph/SpscQueue.h"
#include "platform/midi/ControlAction.h"
#include "platform/midi/ControlMap.h"
#include "platform/midi/SongSnapshot.h"
#include "platform/midi/SyncClock.h"
#include "platform/midi/TripleBuffer.h"
#include "platform/midi/WakeSignal.h"

namespace korvane {

class AudioGraph;
class JackBackend;

// The app's MIDI and transport face on the JACK server, inside the same client and process
// cycle as its audio: `clock_out` sends MIDI beat clock, `control_in` takes a foot switch or pad
// controller, and the client can be the transport's timebase master. The clock is worked out on
// the audio thread from the frame clock and the players' timeline (SyncClock); control messages
// leave it through a queue, and the cycle that queues one (or sees a followed transport start or
// stop) posts `wakeSignal()`, so the app can act on it at once instead of at its next look.
class JackSyncPorts final : public JackCycleHook {
  public:
    static constexpr const char* kClockPort = "clock_out";
    static constexpr const char* kControlPort = "control_in";

    enum class Transport { None, Master, Follow };

    struct Options {
        bool clock = false;
        bool control = false;
        Transport transport = Transport::None;
        bool clockCountIn = false;
        ControlMap controls = ControlMap::defaults();
    };

    // A press on `control_in`: the action and when it came, in frames this client has processed
    // and in seconds.
    struct ControlEvent {
        ControlAction action = ControlAction::PlayPause;
        std::int64_t frame = 0;
        double seconds = 0.0;
    };

    // Opens the ports asked for on the back end's client and joins its process cycle; where the
    // music is comes from `graph`'s output (what this cycle sends out, not what the stretcher
    // has taken in). Nothing, with the reason, when a port cannot be made. The back end and the
    // graph must outlive the result. thread: main
    static std::unique_ptr<JackSyncPorts> attach(JackBackend& backend, const AudioGraph& graph,
                                                 const Options& options, std::string* whyNot);
    ~JackSyncPorts() override;
    JackSyncPorts(const JackSyncPorts&) = delete;
    JackSyncPorts& operator=(const JackSyncPorts&) = delete;

    const Options& options() const { return m_options; }
    // "Korvane:clock_out" and "Korvane:control_in" (the client's name first). thread: any
    std::string clockPortName() const;
    std::string controlPortName() const;

    // The song as it is now. thread: main
    void publish(const SongSnapshot& song) { m_song.publish(song); }
    // A new mapping for `control_in`, from the next cycle. thread: main
    void setControls(const ControlMap& controls);
    // The oldest press not yet taken. thread: main
    std::optional<ControlEvent> nextControl();
    // MIDI learn: the next note or controller pressed on `control_in` is kept for
    // `nextLearned` (bound to any channel) instead of acting; one press only. thread: main
    void learnNextPress() { m_learning.store(true, std::memory_order_release); }
    void stopLearning() { m_learning.store(false, std::memory_order_release); }
    // The press learned, if one came. thread: main
    std::optional<ControlMap::Binding> nextLearned();
    // Whether the JACK transport rolls, nothing when the server is gone. thread: main
    std::optional<bool> transportRolling() const;
    // Posted from the process cycle when a press is queued or learned or, when following, the
    // transport starts or stops. One waiter only. thread: any
    WakeSignal& wakeSignal() { return m_wake; }
    // Frames per second of the server. thread: any
    double deviceRate() const { return m_deviceRate; }
    // The clock's own counters (tests and benchmarks). thread: any
    const SyncClock& clock() const { return m_clock; }
    // Presses dropped because the main thread fell behind. thread: any
    std::uint64_t droppedControls() const { return m_dropped.load(std::memory_order_relaxed); }

    // JackCycleHook. thread: audio / main
    void cycle(unsigned frames) noexcept override;
    void beforeDeactivate() override;
    void afterActivate() override;
    void clientReplaced() override;
    // The timebase master's report for the next cycle (a jack_position_t). thread: audio
    void fillPosition(void* position) noexcept;

  private:
    struct Key {};
    struct ControlUpdate {
        std::uint64_t generation = 0;
        ControlMap map;
    };
    class CycleSink;

  public:
    JackSyncPorts(Key, JackBackend& backend, const AudioGraph& graph, Options options);

  private:
    bool takeTimebase();
    bool registerPorts();
    void haltAndWait();
    void reconnect();

    JackBackend& m_backend;
    const AudioGraph& m_graph;
    const Options m_options;
    void* m_client = nullptr;
    void* m_clockPort = nullptr;
    void* m_controlPort = nullptr;
    double m_deviceRate = 44100.0;
    bool m_timebase = false;  // main thread
    bool m_hooked = false;    // main thread
    // Where the ports were connected when the client last left the graph (main thread).
    struct SavedConnection {
        std::string source;
        std::string destination;
    };
    std::vector<SavedConnection> m_savedConnections;

    TripleBuffer<SongSnapshot> m_song;
    TripleBuffer<ControlUpdate> m_controlUpdates;
    std::uint64_t m_controlGeneration = 0;  // main thread
    SpscQueue<ControlEvent> m_controls{64};
    SpscQueue<ControlMap::Binding> m_learned{4};
    std::atomic<bool> m_learning{false};
    std::atomic<std::uint64_t> m_dropped{0};
    WakeSignal m_wake;
    SyncClock m_clock;

    // Audio side.
    static constexpr std::int64_t kStepBackFrames = 16384;
    std::int64_t m_processed = 0;
    std::int64_t m_heard = 0;  // the output position the clock was last given
    ControlMap m_audioControls;
    std::uint64_t m_audioControlGeneration = 0;
    int m_audioRolling = -1;  // the followed transport last cycle: -1 unknown, 0 or 1
};

}  // namespace korvane
