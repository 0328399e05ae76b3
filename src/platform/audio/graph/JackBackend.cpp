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
    auto fail = [whyNot](std::string reason) -> std::unique_ptr<JackBackend> {
        if (whyNot) *whyNot = std::move(reason);
        return nullptr;
    };
    jack_status_t status{};
    const auto options =
        static_cast<jack_options_t>(JackNoStartServer | (serverName.empty() ? 0 : JackServerName));
    jack_client_t* client =
        serverName.empty()
            ? jack_client_open(clientName.c_str(), options, &status)
            : jack_client_open(clientName.c_str(), options, &status, serverName.c_str());
    if (!client) return fail("no JACK server is running");

    auto backend = std::make_unique<JackBackend>(Key{}, renderer, mainLoop);
    backend->m_client = client;
    backend->m_clientName = jack_get_client_name(client);
    backend->m_deviceRate = jack_get_sample_rate(client);
    backend->m_serverRunning.store(true, std::memory_order_release);
    if (backend->m_deviceRate != renderer.outputFormat().sampleRate) {
        backend->m_converter = std::make_unique<RateConverter>(renderer, backend->m_deviceRate);
        if (!backend->m_converter->isValid()) return fail("cannot convert to the server's rate");
    }
    const char* names[2] = {kLeftPort, kRightPort};
    for (int c = 0; c < 2; ++c) {
        backend->m_ports[c] = jack_port_register(client, names[c], JACK_DEFAULT_AUDIO_TYPE,
                                                 JackPortIsOutput | JackPortIsTerminal, 0);
        if (!backend->m_ports[c]) return fail("cannot register the JACK output ports");
    }
    if (jack_set_process_callback(client, &processCallback, backend.get()) != 0 ||
        jack_set_port_connect_callback(client, &connectCallback, backend.get()) != 0 ||
        jack_set_xrun_callback(client, &xrunCallback, backend.get()) != 0) {
        return fail("cannot set the JACK callbacks");
    }
    jack_on_shutdown(client, &shutdownCallback, backend.get());
    // Release: the notification thread sees every field written above once it sees this.
    backend->m_ready.store(true, std::memory_order_release);
    return backend;
}

JackBackend::~JackBackend() {
    stop();
    if (m_client) jack_client_close(asClient(m_client));
}

bool JackBackend::start() {
    if (isRunning()) return true;
    if (!isServerRunning() || jack_activate(asClient(m_client)) != 0) return false;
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

void JackBackend::serverShutDown() {
    m_serverRunning.store(false, std::memory_order_release);
    if (m_ready.load(std::memory_order_acquire)) notifyStateChanged();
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
