#include "platform/midi/JackSyncPorts.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/transport.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "platform/ThreadRole.h"
#include "platform/audio/graph/AudioGraph.h"
#include "platform/audio/graph/JackBackend.h"

namespace korvane {

namespace {

jack_client_t* asClient(void* client) { return static_cast<jack_client_t*>(client); }
jack_port_t* asPort(void* port) { return static_cast<jack_port_t*>(port); }

constexpr double kTicksPerJackBeat = 1920.0;

void timebaseCallback(jack_transport_state_t, jack_nframes_t, jack_position_t* position, int,
                      void* self) {
    static_cast<JackSyncPorts*>(self)->fillPosition(position);
}

}  // namespace

// Writes the clock's messages into this cycle's buffer of `clock_out` and moves the transport.
class JackSyncPorts::CycleSink final : public SyncClock::Sink {
  public:
    CycleSink(jack_client_t* client, void* buffer, bool master)
        : m_client(client), m_buffer(buffer), m_master(master) {}
    void midi(std::uint32_t offset, const std::uint8_t* bytes, std::size_t size) noexcept override {
        // A full buffer drops the message: a late tick would be worse than a missing one.
        if (m_buffer != nullptr) jack_midi_event_write(m_buffer, offset, bytes, size);
    }
    void rolling(std::int64_t songFrame) noexcept override {
        if (!m_master) return;
        jack_transport_locate(m_client,
                              static_cast<jack_nframes_t>(std::max<std::int64_t>(songFrame, 0)));
        jack_transport_start(m_client);
    }
    void halted() noexcept override {
        if (m_master) jack_transport_stop(m_client);
    }

  private:
    jack_client_t* m_client;
    void* m_buffer;
    bool m_master;
};

JackSyncPorts::JackSyncPorts(Key, JackBackend& backend, const AudioGraph& graph, Options options)
    : m_backend(backend), m_graph(graph), m_options(std::move(options)) {}

std::unique_ptr<JackSyncPorts> JackSyncPorts::attach(JackBackend& backend, const AudioGraph& graph,
                                                     const Options& options, std::string* whyNot) {
    auto fail = [whyNot](std::string reason) -> std::unique_ptr<JackSyncPorts> {
        if (whyNot) *whyNot = std::move(reason);
        return nullptr;
    };
    if (!backend.isServerRunning() || backend.jackClient() == nullptr) {
        return fail("the JACK server is not running");
    }
    auto ports = std::make_unique<JackSyncPorts>(Key{}, backend, graph, options);
    ports->m_client = backend.jackClient();
    jack_client_t* client = asClient(ports->m_client);
    ports->m_deviceRate = jack_get_sample_rate(client);
    ports->m_clock.setCountsIn(options.clockCountIn);
    ports->m_clock.setSendsMidi(options.clock);
    ports->m_audioControls = options.controls;
    if (!ports->registerPorts()) {
        return fail(std::string("cannot make the JACK port ") +
                    (options.clock && !ports->m_clockPort ? kClockPort : kControlPort));
    }
    if (options.transport == Transport::Master && !ports->takeTimebase()) {
        ports.reset();
        return fail("cannot become the JACK transport's timebase master");
    }
    backend.setCycleHook(ports.get());
    ports->m_hooked = true;
    return ports;
}

JackSyncPorts::~JackSyncPorts() {
    haltAndWait();
    if (m_hooked) m_backend.setCycleHook(nullptr);
    if (!m_backend.isServerRunning()) return;
    jack_client_t* client = asClient(m_client);
    if (m_timebase) jack_release_timebase(client);
    if (m_clockPort) jack_port_unregister(client, asPort(m_clockPort));
    if (m_controlPort) jack_port_unregister(client, asPort(m_controlPort));
}

bool JackSyncPorts::registerPorts() {
    jack_client_t* client = asClient(m_client);
    if (m_options.clock) {
        m_clockPort = jack_port_register(client, kClockPort, JACK_DEFAULT_MIDI_TYPE,
                                         JackPortIsOutput | JackPortIsTerminal, 0);
        if (!m_clockPort) return false;
    }
    if (m_options.control) {
        m_controlPort = jack_port_register(client, kControlPort, JACK_DEFAULT_MIDI_TYPE,
                                           JackPortIsInput | JackPortIsTerminal, 0);
        if (!m_controlPort) {
            if (m_clockPort) jack_port_unregister(client, asPort(m_clockPort));
            m_clockPort = nullptr;
            return false;
        }
    }
    return true;
}

void JackSyncPorts::clientReplaced() {
    // The old ports went with the old server, and so did whatever they were connected to.
    m_clockPort = nullptr;
    m_controlPort = nullptr;
    m_savedConnections.clear();
    m_client = m_backend.jackClient();
    if (m_client == nullptr) return;
    m_deviceRate = jack_get_sample_rate(asClient(m_client));
    // A port that cannot be made again is left out: the cycle skips a missing port.
    registerPorts();
}

bool JackSyncPorts::takeTimebase() {
    // Unconditionally: asked for on the command line or in the settings, so it takes over.
    m_timebase = jack_set_timebase_callback(asClient(m_client), 0, &timebaseCallback, this) == 0;
    return m_timebase;
}

std::string JackSyncPorts::clockPortName() const {
    return m_backend.clientName() + ":" + kClockPort;
}

std::string JackSyncPorts::controlPortName() const {
    return m_backend.clientName() + ":" + kControlPort;
}

void JackSyncPorts::setControls(const ControlMap& controls) {
    m_controlUpdates.publish(ControlUpdate{++m_controlGeneration, controls});
}

std::optional<JackSyncPorts::ControlEvent> JackSyncPorts::nextControl() {
    ControlEvent event;
    if (!m_controls.pop(event)) return std::nullopt;
    return event;
}

std::optional<ControlMap::Binding> JackSyncPorts::nextLearned() {
    ControlMap::Binding binding;
    if (!m_learned.pop(binding)) return std::nullopt;
    return binding;
}

std::optional<bool> JackSyncPorts::transportRolling() const {
    if (!m_backend.isServerRunning()) return std::nullopt;
    return jack_transport_query(asClient(m_client), nullptr) == JackTransportRolling;
}

void JackSyncPorts::cycle(unsigned frames) noexcept {
    jack_client_t* client = asClient(m_client);
    // The frames this client has processed: the audio clock the players follow. (The server's
    // frame time skips ahead when it runs late, and under load a late client may read the
    // next cycle's; neither moves the music.)
    const std::int64_t first = m_processed;
    m_processed += frames;
    bool wake = false;
    if (m_options.transport == Transport::Follow) {
        // Real-time safe: the transport state is read from the client's shared memory.
        const int rolling = jack_transport_query(client, nullptr) == JackTransportRolling ? 1 : 0;
        wake = m_audioRolling != rolling;
        m_audioRolling = rolling;
    }
    if (m_controlPort) {
        const ControlUpdate& update = m_controlUpdates.read();
        if (update.generation != m_audioControlGeneration) {
            m_audioControlGeneration = update.generation;
            m_audioControls.takeBindings(update.map);
        }
        void* in = jack_port_get_buffer(asPort(m_controlPort), frames);
        const std::uint32_t count = jack_midi_get_event_count(in);
        for (std::uint32_t i = 0; i < count; ++i) {
            jack_midi_event_t event{};
            if (jack_midi_event_get(&event, in, i) != 0) continue;
            const auto pressed = m_audioControls.press(event.buffer, event.size);
            if (!pressed) continue;
            if (m_learning.load(std::memory_order_relaxed) &&
                m_learning.exchange(false, std::memory_order_acq_rel)) {
                ControlMap::Binding learned = *pressed;
                learned.channel = ControlMap::kAnyChannel;
                m_learned.push(learned);
                wake = true;
                continue;
            }
            const auto action = m_audioControls.actionFor(*pressed);
            if (!action) continue;
            const std::int64_t frame = first + event.time;
            const ControlEvent press{*action, frame, static_cast<double>(frame) / m_deviceRate};
            if (!m_controls.push(press)) m_dropped.fetch_add(1, std::memory_order_relaxed);
            wake = true;
        }
    }
    if (wake) m_wake.post();
    void* out = nullptr;
    if (m_clockPort) {
        out = jack_port_get_buffer(asPort(m_clockPort), frames);
        jack_midi_clear_buffer(out);
    }
    CycleSink sink(client, out, m_timebase);
    // The graph rendered this cycle just before: its output position is the music leaving
    // with these frames. (The players' own time runs ahead by what the stretcher holds.) That
    // position may step back a little as the stretcher's output comes in chunks; only a stop or
    // a jump takes it far back.
    auto heard = static_cast<std::int64_t>(std::floor(m_graph.outputPlayerTime()));
    if (heard < m_heard && heard > m_heard - kStepBackFrames) heard = m_heard;
    m_heard = heard;
    const SyncClock::Cycle cycle{
        .firstFrame = first, .frames = frames, .deviceRate = m_deviceRate, .playerTime = heard};
    m_clock.process(cycle, m_song.read(), sink);
}

void JackSyncPorts::fillPosition(void* where) noexcept {
    auto* position = static_cast<jack_position_t*>(where);
    const SyncClock::Position now = m_clock.nextPosition();
    const SyncMeter& meter = now.meter;
    const double perBar = meter.jackBeatsPerBar();
    const double beats = now.beat * meter.jackBeatsPerBeat;
    const double bars = std::floor(beats / perBar);
    const double inBar = beats - bars * perBar;
    const double beat = std::floor(inBar);
    position->valid = JackPositionBBT;
    position->bar = static_cast<std::int32_t>(bars) + 1;
    position->beat = static_cast<std::int32_t>(beat) + 1;
    position->tick = static_cast<std::int32_t>(
        std::min(std::floor((inBar - beat) * kTicksPerJackBeat), kTicksPerJackBeat - 1));
    position->bar_start_tick = bars * perBar * kTicksPerJackBeat;
    position->beats_per_bar = static_cast<float>(perBar);
    position->beat_type = static_cast<float>(meter.beatType);
    position->ticks_per_beat = kTicksPerJackBeat;
    position->beats_per_minute = now.bpm * meter.jackBeatsPerBeat;
}

void JackSyncPorts::haltAndWait() {
    // Receivers must hear Stop before the client leaves the graph or the ports go: ask for it
    // and wait for a cycle to pass (a period, a few milliseconds; bounded in case the server
    // stalls or the client is not in the graph).
    if (!m_hooked || !m_backend.isRunning() || !m_backend.isServerRunning()) return;
    const std::uint64_t before = m_clock.cyclesDone();
    m_clock.requestHalt();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
    while (m_clock.cyclesDone() < before + 2 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void JackSyncPorts::beforeDeactivate() {
    haltAndWait();
    // A server that has gone took the connections with it (and its client answers no more).
    if (!m_backend.isServerRunning()) return;
    // Leaving the graph drops every connection of the client's ports; remember ours.
    m_savedConnections.clear();
    for (void* port : {m_clockPort, m_controlPort}) {
        if (port == nullptr) continue;
        const std::string own = jack_port_name(asPort(port));
        const bool output = port == m_clockPort;
        const char** peers = jack_port_get_connections(asPort(port));
        for (const char** peer = peers; peer != nullptr && *peer != nullptr; ++peer) {
            m_savedConnections.push_back(output ? SavedConnection{own, *peer}
                                                : SavedConnection{*peer, own});
        }
        if (peers != nullptr) jack_free(static_cast<void*>(peers));
    }
}

void JackSyncPorts::afterActivate() {
    if (m_timebase) takeTimebase();
    reconnect();
}

void JackSyncPorts::reconnect() {
    jack_client_t* client = asClient(m_client);
    for (const SavedConnection& connection : m_savedConnections) {
        // A peer that went away meanwhile is simply not connected again.
        jack_connect(client, connection.source.c_str(), connection.destination.c_str());
    }
}

}  // namespace korvane
