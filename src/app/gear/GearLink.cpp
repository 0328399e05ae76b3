#include "gear/GearLink.h"

#include <algorithm>
#include <cmath>

#include "engine/KVAudioEngine.h"
#include "gear/SectionJumps.h"
#include "model/Session.h"
#include "model/VXStyle.h"
#include "model/VXTrack.h"
#include "platform/audio/graph/JackBackend.h"

namespace korvane {

std::unique_ptr<GearLink> GearLink::attach(KVAudioEngine& engine, const Session& session,
                                           RunLoop& mainLoop, const JackSyncPorts::Options& options,
                                           std::string* whyNot, double pollSeconds) {
    auto* jack = dynamic_cast<JackBackend*>(engine.graph().backend());
    if (jack == nullptr) {
        if (whyNot) *whyNot = "MIDI clock, control and transport need the JACK output";
        return nullptr;
    }
    auto ports = JackSyncPorts::attach(*jack, engine.graph(), options, whyNot);
    if (!ports) return nullptr;
    auto link = std::make_unique<GearLink>(Key{}, engine, session, mainLoop, std::move(ports));
    link->poll();
    GearLink* self = link.get();
    link->m_timer = mainLoop.every(pollSeconds, [self] { self->poll(); });
    link->m_waker =
        std::make_unique<WakeThread>(link->m_ports->wakeSignal(), [self] { self->woken(); });
    return link;
}

GearLink::GearLink(Key, KVAudioEngine& engine, const Session& session, RunLoop& mainLoop,
                   std::unique_ptr<JackSyncPorts> ports)
    : m_engine(engine), m_song(session), m_mainLoop(mainLoop), m_ports(std::move(ports)) {}

GearLink::~GearLink() {
    m_waker.reset();
    m_mainLoop.cancel(m_timer);
}

void GearLink::woken() {
    // One task in the queue at a time however many cycles post meanwhile; it clears the flag
    // before it looks, so nothing that comes later is missed.
    if (m_responseQueued.exchange(true, std::memory_order_acq_rel)) return;
    m_mainLoop.async([weak = std::weak_ptr<GearLink*>(m_self)] {
        const auto self = weak.lock();
        if (!self) return;
        (*self)->m_responseQueued.store(false, std::memory_order_release);
        (*self)->respond();
    });
}

SongSnapshot GearLink::snapshot() {
    SongSnapshot song;
    const std::string sessionText = m_engine.sessionId();
    if (sessionText != m_sessionText || m_session == 0) {
        m_sessionText = sessionText;
        ++m_session;
        m_hasStart = false;
        m_songEnd.reset();
    }
    song.session = m_session;
    switch (m_engine.status()) {
        case KVAudioEngine::kStatusPlaying:
            song.status = SongSnapshot::Status::Playing;
            break;
        case KVAudioEngine::kStatusPaused:
            song.status = SongSnapshot::Status::Paused;
            break;
        default:
            song.status = SongSnapshot::Status::Stopped;
            break;
    }
    const VXStyle* style = m_song.style();
    const auto beatsPerBar = static_cast<int>(m_song.beatsPerBar());
    song.framesPerBeat = m_engine.framesPerBeat();
    song.speed = m_engine.speedFactor();
    song.styleBpm = style != nullptr ? static_cast<double>(style->bpm()) : 0.0;
    song.meter = SyncMeter::forSignature(
        style != nullptr ? static_cast<int>(style->timeSignature()) : 0, beatsPerBar);
    bool ends = false;
    const std::vector<KVScheduledAudioBlock> blocks = m_engine.scheduledBlocks(&ends);
    bool allTaken = true;
    for (const KVScheduledAudioBlock& block : blocks) {
        if (block.frameCount <= 0) continue;  // a stand-in for the block before a jump
        if (song.segmentCount == SongSnapshot::kMaxSegments) {
            allTaken = false;
            break;
        }
        song.segments[static_cast<std::size_t>(song.segmentCount++)] =
            SongSegment{block.playerStart, block.frameCount, block.frameStart};
    }
    // The clock stops where the last beat ends; the ending's ring-out is sound only. Known once
    // the engine has nothing more to queue, and kept for the session: the output (which the
    // clock follows) runs behind the players, whose last block may be gone from the queue by
    // the time it is heard. Blocks queued after all (an edit) make it unknown again.
    const SongSegment* last = song.segmentCount > 0
                                  ? &song.segments[static_cast<std::size_t>(song.segmentCount - 1)]
                                  : nullptr;
    if (last && ends && allTaken) {
        m_songEnd = last->playerStart + last->frameCount;
    } else if (last && m_songEnd && last->playerStart + last->frameCount > *m_songEnd) {
        m_songEnd.reset();
    }
    song.ends = m_songEnd.has_value();
    song.endFrame = m_songEnd.value_or(0);
    // The session's first block is still queued when playback starts (it starts 0.1 s later);
    // its place and the count-in before it fix where the clock starts.
    if (!m_hasStart && song.playing() && song.segmentCount > 0) {
        m_hasStart = true;
        m_musicStart = song.segments[0].playerStart;
        m_countInFrames = m_engine.isCounting()
                              ? static_cast<std::int64_t>(m_engine.countIn()) * beatsPerBar *
                                    static_cast<std::int64_t>(m_engine.framesPerBeat())
                              : 0;
    }
    song.hasStart = m_hasStart;
    song.musicStartPlayerFrame = m_musicStart;
    song.countInFrames = m_countInFrames;
    return song;
}

void GearLink::poll() {
    const JackSyncPorts::Options& options = m_ports->options();
    const bool listens = options.control || options.transport == JackSyncPorts::Transport::Follow;
    // A stop takes the client out of the graph; a foot switch must still be heard.
    if (listens && !m_engine.graph().isRunning()) m_engine.restartEngine();
    m_ports->publish(snapshot());
    respond();
}

void GearLink::learn(ControlAction action, Learned learned) {
    // A press learned for an earlier request that was given up is not this one's.
    while (m_ports->nextLearned()) {
    }
    m_learnAction = action;
    m_learned = std::move(learned);
    m_ports->learnNextPress();
}

void GearLink::stopLearning() {
    m_ports->stopLearning();
    m_learned = nullptr;
}

void GearLink::respond() {
    while (auto binding = m_ports->nextLearned()) {
        if (!m_learned) continue;
        binding->action = m_learnAction;
        // Cleared first: the call may start learning again.
        const Learned learned = std::move(m_learned);
        m_learned = nullptr;
        learned(*binding);
    }
    bool acted = false;
    while (const auto press = m_ports->nextControl()) {
        perform(press->action, press->seconds);
        acted = true;
    }
    if (m_ports->options().transport == JackSyncPorts::Transport::Follow) {
        const std::optional<bool> rolling = m_ports->transportRolling();
        if (rolling && rolling != m_transportRolling) {
            m_transportRolling = rolling;
            acted = true;
            if (*rolling && !m_engine.isPlaying()) {
                m_engine.play();
                tell(ControlAction::PlayPause, "JACK transport rolling: playing");
            } else if (!*rolling && m_engine.isPlaying()) {
                m_engine.pause();
                tell(ControlAction::PlayPause, "JACK transport stopped: paused");
            }
        }
    }
    // The clock hears of a start or a stop now, not at the next poll.
    if (acted) m_ports->publish(snapshot());
}

void GearLink::perform(ControlAction action, double seconds) {
    const std::int64_t beatsPerBar = m_song.beatsPerBar();
    const std::shared_ptr<VXTrack>& track = m_song.track();
    const std::int64_t loopStart = std::max<std::int64_t>(m_song.loop().startBar, 0);
    switch (action) {
        case ControlAction::PlayPause:
            if (m_engine.isPlaying()) {
                m_engine.pause();
                tell(action, "paused");
            } else {
                m_engine.play();
                tell(action, "playing");
            }
            return;
        case ControlAction::Rewind:
            jumpToBar(action, loopStart, std::nullopt, "rewound to bar ");
            return;
        case ControlAction::NextSection:
        case ControlAction::PreviousSection: {
            if (!track) return;
            const double beat = m_engine.beatIndex();
            const auto bars = SectionJumps::sectionBars(*track, loopStart, beatsPerBar);
            const bool next = action == ControlAction::NextSection;
            const auto bar = next ? SectionJumps::nextBar(bars, beat, beatsPerBar)
                                  : SectionJumps::previousBar(bars, beat, beatsPerBar);
            if (!bar) {
                tell(action, "no later section");
                return;
            }
            jumpToBar(action, *bar, next ? std::optional<double>(beat) : std::nullopt,
                      next ? "next section: bar " : "previous section: bar ");
            return;
        }
        case ControlAction::TapTempo: {
            const auto bpm = m_taps.tap(seconds);
            const VXStyle* style = m_song.style();
            if (!bpm || style == nullptr) {
                tell(action, "tap " + std::to_string(m_taps.tapCount()));
                return;
            }
            const double styleBpm = static_cast<double>(style->bpm());
            const double speed = TapTempo::speedFor(*bpm, styleBpm);
            if (m_setSpeed) {
                m_setSpeed(speed);
            } else {
                m_engine.setSpeedFactor(speed);
            }
            tell(action, "tempo " + std::to_string(std::lround(speed * styleBpm)) + " BPM");
            return;
        }
    }
}

void GearLink::jumpToBar(ControlAction action, std::int64_t bar, std::optional<double> after,
                         const char* what) {
    const std::shared_ptr<VXTrack>& track = m_song.track();
    if (!track) return;
    const std::int64_t beatsPerBar = std::max<std::int64_t>(m_song.beatsPerBar(), 1);
    const SectionJumps::Block block = SectionJumps::blockAtBeat(*track, bar * beatsPerBar, after);
    if (!block.item) return;
    const bool playing = m_engine.isPlaying();
    if (block.startBeat == 0 && !playing) {
        // From the top: a plain stop, so the next play counts in as usual.
        m_engine.stop(false, false);
    } else {
        m_engine.setCurrentTrackItem(block.item, playing);
    }
    tell(action, what + std::to_string(block.startBeat / beatsPerBar + 1));
}

void GearLink::tell(ControlAction action, const std::string& what) {
    if (m_report) m_report(action, what);
}

}  // namespace korvane
