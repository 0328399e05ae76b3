/*
 * Keeps at most one GearLink for the app and rebuilds it whenever start or apply hands in new
 * GearSettings. open always drops the old link first, records the choices and attaches a new link
 * only when some feature is chosen and the engine's graph runs on the JACK backend. The report and
 * speed callbacks are held here, so each new link is given them again. learn sends a learned
 * binding into the current control map, the live ports and the stored settings.
 */
#include "gear/GearSession.h"

#include "engine/KVAudioEngine.h"
#include "platform/UserSettings.h"
#include "platform/audio/graph/JackBackend.h"

namespace korvane {

GearSession::GearSession(KVAudioEngine& engine, const Session& session, RunLoop& mainLoop,
                         UserSettings& settings)
    : m_engine(engine), m_session(session), m_mainLoop(mainLoop), m_settings(settings) {}

// The global slot is cleared only while it still points at this session, so another installed
// service is left alone.
GearSession::~GearSession() {
    if (GearService::instance() == this) GearService::install(nullptr);
}

std::string GearSession::start(std::optional<GearSettings> choices) {
    return open(choices.value_or(GearSettings::load(m_settings)));
}

bool GearSession::available() const {
    return dynamic_cast<JackBackend*>(m_engine.graph().backend()) != nullptr;
}

std::string GearSession::open(const GearSettings& choices) {
    // The old link and its ports go before a new one is made, so after any early return below no
    // link remains.
    m_link.reset();
    m_current = choices;
    // With nothing chosen no link is made, and the empty result means success.
    if (!choices.any()) return {};
    if (!available()) return "these need the JACK output (start with --backend jack)";
    std::string whyNot;
    m_link = GearLink::attach(m_engine, m_session, m_mainLoop, choices.options(), &whyNot);
    if (!m_link) return whyNot;
    m_link->setActionReport(m_report);
    m_link->setSpeedSetter(m_setSpeed);
    return {};
}

std::string GearSession::apply(const GearSettings& settings) {
    const bool stored = settings.save(m_settings);
    std::string result = open(settings);
    // A failed save is reported only when opening worked; an open error is returned instead. The
    // new settings still apply to this run.
    if (!stored && result.empty()) result = "the settings could not be saved";
    return result;
}

std::string GearSession::learn(ControlAction action, Learned learned) {
    if (!m_link || !m_current.control) return "switch the foot switch on to learn a press";
    m_link->learn(action, [this, learned = std::move(learned)](ControlMap::Binding binding) {
        // Works on a copy: the action's old binding goes first, and m_current changes only when
        // the new one fits. If bind fails, the stored map keeps its old binding for that action.
        ControlMap controls = m_current.controls;
        controls.unbind(binding.action);
        std::string whyNot;
        if (!controls.bind(binding)) {
            whyNot = "the mapping is full";
        } else {
            m_current.controls = controls;
            m_link->ports().setControls(controls);
            if (!m_current.save(m_settings)) whyNot = "the settings could not be saved";
        }
        // The callback gets an empty string on success.
        if (learned) learned(whyNot);
    });
    return {};
}

void GearSession::stopLearning() {
    if (m_link) m_link->stopLearning();
}

void GearSession::setActionReport(GearLink::ActionReport report) {
    m_report = std::move(report);
    if (m_link) m_link->setActionReport(m_report);
}

void GearSession::setSpeedSetter(GearLink::SpeedSetter setter) {
    m_setSpeed = std::move(setter);
    if (m_link) m_link->setSpeedSetter(m_setSpeed);
}

// The clock port's name comes first, then the control port's, joined by ", ".
std::string GearSession::ports() const {
    if (!m_link) return {};
    std::string out;
    const JackSyncPorts::Options& options = m_link->ports().options();
    if (options.clock) out = m_link->ports().clockPortName();
    if (options.control) {
        if (!out.empty()) out += ", ";
        out += m_link->ports().controlPortName();
    }
    return out;
}

}  // namespace korvane
