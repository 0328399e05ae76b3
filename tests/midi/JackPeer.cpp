/*
 * Test helpers for a real JACK server. JackTestServer spawns jackd on its dummy driver under a
 * name unique to the process. It polls until a client can connect, then makes that server the
 * default; stop ends it with SIGTERM, or SIGKILL if it lingers. JackPeer is a JACK client with
 * MIDI in, MIDI out and audio in. Its process callback records incoming MIDI, audio and one
 * transport reading per cycle into preallocated arrays, and sends queued outgoing messages at
 * their frames. Each array is published through an atomic count stored with release, and the test
 * thread's getters copy the prefix up to an acquire load of that count.
 */
#include "JackPeer.h"

#include <fcntl.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/transport.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

// Passed to posix_spawnp so jackd inherits this process's environment, including the variable set
// just before spawning.
extern char** environ;

namespace korvane::test {

namespace {

jack_client_t* asClient(void* client) { return static_cast<jack_client_t*>(client); }
jack_port_t* asPort(void* port) { return static_cast<jack_port_t*>(port); }

// Installed as libjack's error and info handler, so probing a server that is not up yet prints
// nothing.
void quiet(const char*) {}

// JackNoStartServer makes a missing server yield a null client instead of libjack starting one.
bool serverAnswers(const std::string& name) {
    jack_status_t status{};
    jack_client_t* probe =
        jack_client_open("probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                         &status, name.c_str());
    if (probe == nullptr) return false;
    jack_client_close(probe);
    return true;
}

}  // namespace

// The pid and a steady-clock reading mod 100000 keep names apart between concurrent test
// processes; a restart after stop reuses the same name.
JackTestServer::JackTestServer(int period, int waitMicroseconds)
    : m_name("korvane-gear-" + std::to_string(getpid()) + "-" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 100000)),
      m_period(period),
      m_wait(waitMicroseconds) {}

JackTestServer::~JackTestServer() { stop(); }

bool JackTestServer::start(std::string* whyNot) {
    jack_set_error_function(&quiet);
    jack_set_info_function(&quiet);
    // A 44100 Hz dummy driver with m_period frames per cycle; -w follows the driver name and so
    // goes to the dummy driver, and is added only when positive.
    std::vector<std::string> args = {
        "jackd", "--no-realtime",         "-n", m_name, "-d", "dummy", "-r", "44100",
        "-p",    std::to_string(m_period)};
    if (m_wait > 0) {
        args.push_back("-w");
        args.push_back(std::to_string(m_wait));
    }
    std::vector<char*> argv;
    // argv points into the strings of args, which must stay alive until the spawn call returns.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Set in this process, so the child inherits it through environ.
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    const int error = posix_spawnp(&m_pid, "jackd", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        m_pid = 0;
        if (whyNot) *whyNot = "jackd cannot be started (is it installed?)";
        return false;
    }
    // 200 attempts 50 ms apart give the 10 s named in the failure message.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (serverAnswers(m_name)) {
            setenv("JACK_DEFAULT_SERVER", m_name.c_str(), 1);
            return true;
        }
        int status = 0;
        // Reaping a dead child here tells a server that failed to start from one that is only
        // slow.
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = 0;
            if (whyNot) *whyNot = "jackd exited at once (no dummy driver?)";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    stop();
    if (whyNot) *whyNot = "jackd did not answer within 10 s";
    return false;
}

// Does nothing once m_pid is 0, so the destructor may call it after an explicit stop. It waits up
// to 100 × 50 ms = 5 s after SIGTERM before SIGKILL and a blocking wait.
void JackTestServer::stop() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    for (int attempt = 0; attempt < 100; ++attempt) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = 0;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = 0;
}

// Capacities: 60 s of audio at 44100 Hz, 200000 MIDI events, 400000 transport readings and 10000
// skips. process writes into these without allocating and stops recording each one when it is
// full. The 256 reserved matches the cap on waiting messages in process.
JackPeer::JackPeer()
    : m_audio(60 * 44100, 0.0f), m_events(200000), m_samples(400000), m_skips(10000) {
    m_waiting.reserve(256);
}

// Deactivating first stops the process callback before the client and the members it writes are
// torn down.
JackPeer::~JackPeer() {
    if (m_client) {
        jack_deactivate(asClient(m_client));
        jack_client_close(asClient(m_client));
    }
}

bool JackPeer::open(const std::string& server, const std::string& name) {
    jack_status_t status{};
    m_client = jack_client_open(name.c_str(),
                                static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                &status, server.c_str());
    if (!m_client) return false;
    jack_client_t* client = asClient(m_client);
    m_in = jack_port_register(client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    m_out = jack_port_register(client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    m_audioIn = jack_port_register(client, "audio_in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    if (!m_in || !m_out || !m_audioIn) return false;
    // The callback receives this, so the peer must stay at its address while the client is active.
    jack_set_process_callback(
        client,
        [](jack_nframes_t frames, void* self) {
            static_cast<JackPeer*>(self)->process(frames);
            return 0;
        },
        this);
    return jack_activate(client) == 0;
}

std::string JackPeer::inputName() const { return jack_port_name(asPort(m_in)); }
std::string JackPeer::outputName() const { return jack_port_name(asPort(m_out)); }
std::string JackPeer::audioInputName() const { return jack_port_name(asPort(m_audioIn)); }

// The acquire load pairs with the release store in process, so every sample below count has been
// written.
std::vector<float> JackPeer::audio() const {
    const std::size_t count = m_audioCount.load(std::memory_order_acquire);
    return {m_audio.begin(), m_audio.begin() + static_cast<std::ptrdiff_t>(count)};
}

bool JackPeer::connect(const std::string& from, const std::string& to) {
    return jack_connect(asClient(m_client), from.c_str(), to.c_str()) == 0;
}

int JackPeer::outputConnections() const { return jack_port_connected(asPort(m_out)); }

// frame is in the server's frame time, as frameTime returns; the message is cut to 3 bytes and
// queued for process to send.
void JackPeer::sendAt(std::int64_t frame, std::vector<std::uint8_t> bytes) {
    Outgoing out;
    out.frame = frame;
    out.size = static_cast<std::uint8_t>(std::min<std::size_t>(bytes.size(), 3));
    std::copy_n(bytes.begin(), out.size, out.bytes.begin());
    m_outgoing.push(out);
}

std::int64_t JackPeer::frameTime() const { return jack_frame_time(asClient(m_client)); }
double JackPeer::sampleRate() const { return jack_get_sample_rate(asClient(m_client)); }
void JackPeer::startTransport() { jack_transport_start(asClient(m_client)); }
void JackPeer::stopTransport() { jack_transport_stop(asClient(m_client)); }
void JackPeer::setFreewheel(bool on) { jack_set_freewheel(asClient(m_client), on ? 1 : 0); }

std::vector<JackPeer::Event> JackPeer::events() const {
    const std::size_t count = m_eventCount.load(std::memory_order_acquire);
    return {m_events.begin(), m_events.begin() + static_cast<std::ptrdiff_t>(count)};
}

std::vector<std::int64_t> JackPeer::skips() const {
    const std::size_t count = m_skipCount.load(std::memory_order_acquire);
    return {m_skips.begin(), m_skips.begin() + static_cast<std::ptrdiff_t>(count)};
}

std::vector<JackPeer::TransportSample> JackPeer::transport() const {
    const std::size_t count = m_sampleCount.load(std::memory_order_acquire);
    return {m_samples.begin(), m_samples.begin() + static_cast<std::ptrdiff_t>(count)};
}

// began is stored as the time of the last send, for the test thread to read.
void JackPeer::process(std::uint32_t frames) noexcept {
    const std::int64_t began = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count();
    jack_client_t* client = asClient(m_client);
    // A cycle that does not start where the previous one ended means the server ran late; its
    // first frame is logged as a skip. A negative m_nextCycle skips the check.
    const auto first = static_cast<std::int64_t>(jack_last_frame_time(client));
    if (m_nextCycle >= 0 && first != m_nextCycle) {
        const std::size_t skips = m_skipCount.load(std::memory_order_relaxed);
        if (skips < m_skips.size()) {
            m_skips[skips] = first;
            m_skipCount.store(skips + 1, std::memory_order_release);
        }
    }
    m_nextCycle = first + frames;
    // Recorded on the frames processed, as the app counts them: the server's frame time skips
    // ahead when it runs late.
    const std::int64_t processed = m_processed;
    m_processed += frames;
    m_processedShown.store(m_processed, std::memory_order_release);
    void* in = jack_port_get_buffer(asPort(m_in), frames);
    std::size_t count = m_eventCount.load(std::memory_order_relaxed);
    const std::uint32_t events = jack_midi_get_event_count(in);
    // Events past the array's capacity, and any the library fails to return, are dropped.
    for (std::uint32_t i = 0; i < events && count < m_events.size(); ++i) {
        jack_midi_event_t event{};
        if (jack_midi_event_get(&event, in, i) != 0) continue;
        Event& e = m_events[count++];
        // Event frames count the frames this client processed: after three cycles of 1024, an
        // event at offset 10 is recorded at 3082.
        e.frame = processed + event.time;
        e.size = static_cast<std::uint8_t>(std::min<std::size_t>(event.size, 3));
        std::copy_n(event.buffer, e.size, e.bytes.begin());
    }
    m_eventCount.store(count, std::memory_order_release);

    const auto* sound = static_cast<const float*>(jack_port_get_buffer(asPort(m_audioIn), frames));
    const std::size_t recorded = m_audioCount.load(std::memory_order_relaxed);
    // Capped by the space left, so recording stops after 60 s.
    const std::size_t take = std::min<std::size_t>(frames, m_audio.size() - recorded);
    std::copy_n(sound, take, m_audio.begin() + static_cast<std::ptrdiff_t>(recorded));
    m_audioCount.store(recorded + take, std::memory_order_release);

    void* out = jack_port_get_buffer(asPort(m_out), frames);
    jack_midi_clear_buffer(out);
    Outgoing next;
    while (m_waiting.size() < 256 && m_outgoing.pop(next)) m_waiting.push_back(next);
    std::sort(m_waiting.begin(), m_waiting.end(),
              [](const Outgoing& a, const Outgoing& b) { return a.frame < b.frame; });
    std::size_t sent = 0;
    for (const Outgoing& o : m_waiting) {
        // With first 8192 and 1024 frames, a message for 9000 goes at offset 808, one for 9300
        // waits, and a late one for 8000 goes at offset 0.
        if (o.frame >= first + frames) break;
        const auto offset = static_cast<std::uint32_t>(std::max<std::int64_t>(o.frame - first, 0));
        jack_midi_event_write(out, offset, o.bytes.data(), o.size);
        ++sent;
    }
    // Only the sent prefix is removed; later messages wait for their cycle.
    m_waiting.erase(m_waiting.begin(), m_waiting.begin() + static_cast<std::ptrdiff_t>(sent));
    if (sent > 0) {
        m_lastSentNanos.store(began, std::memory_order_release);
        m_sentCount.fetch_add(sent, std::memory_order_acq_rel);
    }

    // One reading per cycle, tagged with the processed-frame count at the cycle's start. The bar,
    // beat and tick fields carry meaning only when bbt is set.
    const std::size_t samples = m_sampleCount.load(std::memory_order_relaxed);
    if (samples < m_samples.size()) {
        jack_position_t position{};
        const jack_transport_state_t state = jack_transport_query(client, &position);
        TransportSample& s = m_samples[samples];
        s.cycleFrame = processed;
        s.rolling = state == JackTransportRolling;
        s.bbt = (position.valid & JackPositionBBT) != 0;
        s.frame = position.frame;
        s.bar = position.bar;
        s.beat = position.beat;
        s.tick = position.tick;
        s.beatsPerBar = position.beats_per_bar;
        s.beatType = position.beat_type;
        s.ticksPerBeat = position.ticks_per_beat;
        s.bpm = position.beats_per_minute;
        m_sampleCount.store(samples + 1, std::memory_order_release);
    }
}

}  // namespace korvane::test
