#include "platform/audio/graph/JackBackend.h"

#include <jack/jack.h>

#include <cerrno>
#include <thread>

#include "platform/RunLoop.h"
#include "platform/ThreadRole.h"
#include "platform/audio/graph/AudioRenderer.h"
#include "platform/audio/graph/JackCycleHook.h"
#include "platform/audio/graph/RateConverter.h"

namespace korvane {

namespace {

jack_client_t* asClient(void* client) { return static_cast<jack_client_t*>(client); }
jack_port_t* asPort(void* port) { return static_cast<jack_port_t*>(port); }

int processCallback(jack_nframes_t frames, void* self) {
    static_cast<JackBackend*>(self)->renderDevice(frames);
    return 0;
}

void connectCallback(jack_port_id_t a, jack_port_id_t b, int, void* self) {
    static_cast<JackBackend*>(self)->portConnectionChanged(a, b);
}

int xrunCallback(void* self) {
    static_cast<JackBackend*>(self)->countXrun();
    return 0;
}

void shutdownCallback(void* self) { static_cast<JackBackend*>(self)->serverShutDown(); }

}  // namespace

JackBackend::JackBackend(Key, AudioRenderer& renderer, RunLoop& mainLoop)
    : m_renderer(renderer), m_mainLoop(mainLoop) {}

std::unique_ptr<JackBackend> JackBackend::open(AudioRenderer& renderer, RunLoop& mainLoop,
                                               const std::string& clientName,
                                               const std::string& serverName, std::string* whyNot) {
    auto backend = std::make_unique<JackBackend>(Key{}, renderer, mainLoop);
    backend->m_requestedName = clientName;
    backend->m_serverName = serverName;
    backend->m_notifier->owner = backend.get();
    if (auto reason = backend->openClient()) {
        if (whyNot) *whyNot = std::move(*reason);
        return nullptr;
    }
    return backend;
}

std::optional<std::string> JackBackend::openClient() {
    jack_status_t status{};
    const auto options = static_cast<jack_options_t>(JackNoStartServer |
                                                     (m_serverName.empty() ? 0 : JackServerName));
    jack_client_t* client =
        m_serverName.empty()
            ? jack_client_open(m_requestedName.c_str(), options, &status)
            : jack_client_open(m_requestedName.c_str(), options, &status, m_serverName.c_str());
    if (!client) return "no JACK server is running";
    const auto fail = [this, client](std::string reason) -> std::optional<std::string> {
        jack_client_close(client);
        m_client = nullptr;
        m_ports[0] = m_ports[1] = nullptr;
        return reason;
    };
    m_client = client;
    m_clientName = jack_get_client_name(client);
    const double rate = jack_get_sample_rate(client);
    // No process callback runs here (a first open, or the old client already closed).
    if (rate != m_renderer.outputFormat().sampleRate) {
        if (!m_converter || rate != m_deviceRate) {
            m_converter = std::make_unique<RateConverter>(m_renderer, rate);
        }
        if (!m_converter->isValid()) return fail("cannot convert to the server's rate");
    } else {
        m_converter.reset();
    }
    m_deviceRate = rate;
    const char* names[2] = {kLeftPort, kRightPort};
    for (int c = 0; c < 2; ++c) {
        m_ports[c] = jack_port_register(client, names[c], JACK_DEFAULT_AUDIO_TYPE,
                                        JackPortIsOutput | JackPortIsTerminal, 0);
        if (!m_ports[c]) return fail("cannot register the JACK output ports");
    }
    if (jack_set_process_callback(client, &processCallback, this) != 0 ||
        jack_set_port_connect_callback(client, &connectCallback, this) != 0 ||
        jack_set_xrun_callback(client, &xrunCallback, this) != 0) {
        return fail("cannot set the JACK callbacks");
    }
    jack_on_shutdown(client, &shutdownCallback, this);
    m_serverRunning.store(true, std::memory_order_release);
    // Release: the notification thread sees every field written above once it sees this.
    m_ready.store(true, std::memory_order_release);
    return std::nullopt;
}

JackBackend::~JackBackend() {
    m_mainLoop.cancel(m_reconnectTimer);
    stop();
    // Closing joins the client's threads, so no callback can reach this object once it is gone,
    // even when its server has just died.
    if (m_client) jack_client_close(asClient(m_client));
}

bool JackBackend::start() {
    if (isRunning()) return true;
    if (!isServerRunning() || !m_client || jack_activate(asClient(m_client)) != 0) return false;
    m_active.store(true, std::memory_order_release);
    connectOutputs();
    if (JackCycleHook* hook = m_hook.load(std::memory_order_acquire)) hook->afterActivate();
    return true;
}

void JackBackend::setConnections(std::optional<std::vector<std::string>> destinations,
                                 std::function<void(const std::string&)> failed) {
    m_connections = std::move(destinations);
    m_connectionFailed = std::move(failed);
    if (isRunning()) connectOutputs();
}

void JackBackend::connectOutputs() {
    if (!m_connections) return;
    jack_client_t* client = asClient(m_client);
    std::vector<std::string> targets = *m_connections;
    if (targets.empty()) {
        // Ports are inputs from the server's point of view: playback takes our output.
        const char** physical = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                               JackPortIsPhysical | JackPortIsInput);
        for (const char** port = physical; port != nullptr && *port != nullptr; ++port) {
            targets.emplace_back(*port);
            if (targets.size() == 2) break;
        }
        if (physical != nullptr) jack_free(static_cast<void*>(physical));
        if (targets.empty() && m_connectionFailed) m_connectionFailed("system playback");
    }
    if (targets.size() == 1) targets.push_back(targets[0]);  // one port takes both sides
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const char* source = jack_port_name(asPort(m_ports[i % 2]));
        const int result = jack_connect(client, source, targets[i].c_str());
        if (result != 0 && result != EEXIST && m_connectionFailed) m_connectionFailed(targets[i]);
    }
}

void JackBackend::stop() {
    if (!isRunning()) return;
    if (JackCycleHook* hook = m_hook.load(std::memory_order_acquire)) hook->beforeDeactivate();
    // Returns once the process callback has stopped; a dead server needs no deactivation.
    if (isServerRunning()) jack_deactivate(asClient(m_client));
    m_active.store(false, std::memory_order_release);
}

double JackBackend::outputLatencySeconds() const {
    if (!isServerRunning() || m_deviceRate <= 0.0) return 0.0;
    jack_latency_range_t range{};
    jack_port_get_latency_range(asPort(m_ports[0]), JackPlaybackLatency, &range);
    return static_cast<double>(range.max) / m_deviceRate;
}

bool JackBackend::isConnected() const {
    if (!isServerRunning()) return false;
    return jack_port_connected(asPort(m_ports[0])) > 0 ||
           jack_port_connected(asPort(m_ports[1])) > 0;
}

void JackBackend::setStateChangedHandler(std::function<void()> handler) {
    std::lock_guard lock(m_notifier->mutex);
    m_notifier->handler = std::move(handler);
}

void JackBackend::renderDevice(unsigned frames) noexcept {
    const ScopedThreadRole audio(ThreadRole::Audio);
    float* channels[2] = {
        static_cast<float*>(jack_port_get_buffer(asPort(m_ports[0]), frames)),
        static_cast<float*>(jack_port_get_buffer(asPort(m_ports[1]), frames)),
    };
    if (m_converter) {
        m_converter->render(channels, static_cast<int>(frames));
    } else {
        m_renderer.render(channels, static_cast<int>(frames));
    }
    // Sequentially consistent with setCycleHook: either it sees us busy or we see its store.
    m_hookBusy.store(true, std::memory_order_seq_cst);
    if (JackCycleHook* hook = m_hook.load(std::memory_order_seq_cst)) hook->cycle(frames);
    m_hookBusy.store(false, std::memory_order_release);
}

void JackBackend::setCycleHook(JackCycleHook* hook) {
    m_hook.store(hook, std::memory_order_seq_cst);
    // A cycle that read the old hook finishes within one period.
    while (m_hookBusy.load(std::memory_order_seq_cst)) std::this_thread::yield();
}

void JackBackend::portConnectionChanged(unsigned portA, unsigned portB) {
    if (!m_ready.load(std::memory_order_acquire)) return;
    jack_client_t* client = asClient(m_client);
    for (const unsigned id : {portA, portB}) {
        jack_port_t* port = jack_port_by_id(client, id);
        if (port && (port == m_ports[0] || port == m_ports[1])) {
            notifyStateChanged();
            return;
        }
    }
}

void JackBackend::setDeviceHandler(std::function<void(bool)> handler) {
    m_serverHandler = std::move(handler);
}

void JackBackend::serverShutDown() {
    m_serverRunning.store(false, std::memory_order_release);
    if (!m_ready.load(std::memory_order_acquire)) return;
    // The task holds the notifier, not the backend, so it is harmless after the backend is gone.
    m_mainLoop.async([weak = std::weak_ptr<Notifier>(m_notifier)] {
        if (const std::shared_ptr<Notifier> notifier = weak.lock()) notifier->owner->serverGone();
    });
}

void JackBackend::serverGone() {
    if (isServerRunning()) return;
    if (m_reconnectTimer == RunLoop::kNoTimer) {
        m_reconnectTimer = m_mainLoop.every(kReconnectSeconds, [this] { tryToReconnect(); });
    }
    if (const auto handler = m_serverHandler) handler(false);
    notifyStateChanged();
}

void JackBackend::tryToReconnect() {
    if (isServerRunning()) {
        m_mainLoop.cancel(m_reconnectTimer);
        m_reconnectTimer = RunLoop::kNoTimer;
        return;
    }
    // Its owner stops it first, so that nothing waits on the old client's cycle.
    if (isRunning()) return;
    if (m_client) {
        // Thrown out with its server, the old client is left as it is: libjack may crash
        // closing it once a server of the same name is back (its shared memory is gone).
        m_client = nullptr;
        m_ports[0] = m_ports[1] = nullptr;
    }
    if (openClient()) return;  // not back yet
    m_mainLoop.cancel(m_reconnectTimer);
    m_reconnectTimer = RunLoop::kNoTimer;
    ++m_reconnections;
    if (JackCycleHook* hook = m_hook.load(std::memory_order_acquire)) hook->clientReplaced();
    if (const auto handler = m_serverHandler) handler(true);
    notifyStateChanged();
}

void JackBackend::notifyStateChanged() {
    // The task holds the notifier, not the backend, so it is harmless after the backend is gone.
    m_mainLoop.async([weak = std::weak_ptr<Notifier>(m_notifier)] {
        const std::shared_ptr<Notifier> notifier = weak.lock();
        if (!notifier) return;
        std::function<void()> handler;
        {
            std::lock_guard lock(notifier->mutex);
            handler = notifier->handler;
        }
        if (handler) handler();
    });
}

}  // namespace korvane
