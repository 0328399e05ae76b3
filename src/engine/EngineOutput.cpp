#include "engine/EngineOutput.h"

#include <utility>

#include "platform/ThreadRole.h"
#include "platform/audio/graph/AudioGraph.h"
#include "platform/audio/graph/JackBackend.h"
#include "platform/audio/graph/OfflineBackend.h"

namespace korvane {

EngineOutput::EngineOutput(AudioGraph& graph, Hooks hooks)
    : m_graph(graph), m_hooks(std::move(hooks)), m_self(std::make_shared<EngineOutput*>(this)) {}

EngineOutput::~EngineOutput() = default;

bool EngineOutput::open(AudioBackendFactory::Kind kind, const AudioBackendFactory::Options& options,
                        RunLoop& mainLoop, int offlineChunkFrames,
                        std::function<void(double seconds)> offlineChunk) {
    KORVANE_ASSERT_MAIN_THREAD();
    std::unique_ptr<AudioBackend> backend;
    if (kind == AudioBackendFactory::Kind::Offline) {
        auto offline = std::make_unique<OfflineBackend>(m_graph, offlineChunkFrames);
        offline->setChunkHook(std::move(offlineChunk));
        backend = std::move(offline);
    } else {
        backend = AudioBackendFactory::create(kind, m_graph, mainLoop, options);
        std::weak_ptr<EngineOutput*> weak = m_self;
        if (auto* jack = dynamic_cast<JackBackend*>(backend.get())) {
            // Connections to other applications changed: make sure the graph runs.
            jack->setStateChangedHandler([weak, jack] {
                auto self = weak.lock();
                if (self && jack->isServerRunning()) (*self)->restart();
            });
        }
        // The device going away (a JACK server, a sound card): hold, and resume where we were
        // once the back end has one again.
        if (backend) {
            backend->setDeviceHandler([weak](bool present) {
                auto self = weak.lock();
                if (!self) return;
                if (present) {
                    (*self)->back();
                } else {
                    (*self)->lost();
                }
            });
        }
    }
    const bool realTime = backend && backend->isRealTime();
    m_graph.setBackend(std::move(backend));
    return realTime;
}

void EngineOutput::restart() {
    KORVANE_ASSERT_MAIN_THREAD();
    // Without a device there is nothing to start (and a refusal would count as a fault).
    if (isLost()) return;
    if (!m_graph.isRunning()) m_graph.start();
}

void EngineOutput::routeChanged() {
    KORVANE_ASSERT_MAIN_THREAD();
    // Our graph reconnects itself; what is left is to run it again and resume where we were.
    restart();
    if (m_hooks.resume) m_hooks.resume();
}

void EngineOutput::lost() {
    KORVANE_ASSERT_MAIN_THREAD();
    bool already = false;
    // A render-time step under way finishes first; later ones see the device gone and hold.
    m_hooks.betweenSteps([&] { already = m_lost.exchange(true, std::memory_order_acq_rel); });
    if (already) return;
    // Nothing pulls the graph now; stopped, it lets the back end join a server again. The
    // players keep their place, which `back` resumes from.
    m_graph.stop();
    if (m_hooks.tell) m_hooks.tell(false);
}

void EngineOutput::back() {
    KORVANE_ASSERT_MAIN_THREAD();
    if (!m_lost.exchange(false, std::memory_order_acq_rel)) return;
    routeChanged();
    if (m_hooks.tell) m_hooks.tell(true);
}

}  // namespace korvane
