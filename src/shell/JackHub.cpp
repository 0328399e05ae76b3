/*
 * Ties the engine's hub flag to JACK. connect installs a state handler only when the engine's
 * backend is a JackBackend, each change then goes through stateChanged, and the destructor clears
 * the handler.
 */
#include "shell/JackHub.h"

#include "engine/KVAudioEngine.h"
#include "platform/audio/graph/JackBackend.h"

namespace korvane {

JackHub::JackHub(KVAudioEngine& engine, std::function<bool()> isBackground)
    : m_engine(engine), m_isBackground(std::move(isBackground)) {}

JackHub::~JackHub() {
    if (!m_observing) return;
    if (auto* jack = dynamic_cast<JackBackend*>(m_engine.graph().backend()))
        jack->setStateChangedHandler({});
}

bool JackHub::connect() {
    auto* jack = dynamic_cast<JackBackend*>(m_engine.graph().backend());
    if (!jack) return false;
    m_observing = true;
    auto report = [this, jack] {
        stateChanged(jack->isConnected(), jack->isServerRunning() && jack->isRunning());
    };
    jack->setStateChangedHandler(report);
    // Pushes the current state once, so the engine learns it without waiting for the first change.
    report();
    return true;
}

void JackHub::stateChanged(bool connected, bool memberOfActiveSession) {
    // An empty isBackground callback counts as foreground, so the engine is not stopped.
    if (m_isBackground && m_isBackground() && !connected && !memberOfActiveSession) {
        m_engine.stop(false, false);
    }
    m_engine.setIsAudiobusConnected(connected || memberOfActiveSession);
}

}  // namespace korvane
