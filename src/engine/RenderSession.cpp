#include "engine/RenderSession.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "model/MetronomeState.h"
#include "model/VXGenre.h"
#include "model/VXStyle.h"
#include "model/VXTrack.h"
#include "platform/audio/graph/OfflineBackend.h"

namespace korvane {

namespace fs = std::filesystem;

namespace {

// Audio time allowed beyond the track's own length (count-in, start and stop delays, the
// finishing steps) before a rendering that never ends is given up.
constexpr double kSpareSeconds = 60.0;

}  // namespace

RenderSession::RenderSession(const ContentLayout& layout, DecodedFileCache* files, Job job)
    : m_job(std::move(job)) {
    m_notifications.setMainRunLoop(&m_loop);
    // The process-wide metronome state stays with the user's engine.
    const MetronomeState* registered = MetronomeState::shared();
    KVAudioEngine::Collaborators collaborators{
        .mainLoop = m_loop,
        .layout = layout,
        .notifications = m_notifications,
        .settings = nullptr,
        .analytics = nullptr,
        .files = files,
        .backend = AudioBackendFactory::Kind::Offline,
        .backendOptions = {},
        .offlineClock = [this](double seconds) { m_loop.advanceTo(seconds); },
        .offlineChunkFrames = std::clamp(m_job.chunkFrames, 1, OfflineBackend::kMaxChunkFrames),
    };
    m_engine = std::make_unique<KVAudioEngine>(std::move(collaborators));
    m_engine->setIsRendering(true);
    MetronomeState::setShared(registered);
    m_recorder = std::make_unique<EngineRecorder>(EngineRecorder::Collaborators{
        *m_engine, m_loop, m_notifications, m_job.tempFolder, nullptr});
    if (!m_job.outputPath.empty()) {
        fs::path working = m_job.outputPath;
        working += ".part.wav";
        m_recorder->setFilePaths(working, m_job.outputPath);
    }
}

RenderSession::~RenderSession() {
    m_recorder.reset();
    const MetronomeState* registered = MetronomeState::shared();
    m_engine.reset();
    if (registered != MetronomeState::shared()) MetronomeState::setShared(registered);
}

RenderSession::Outcome RenderSession::run(const Progress& progress,
                                          const std::atomic<bool>* cancel) {
    m_loop.adoptCurrentThread();
    Outcome outcome;
    if (!m_job.track || m_job.style == nullptr || !m_recorder) return outcome;
    KVAudioEngine& engine = *m_engine;

    engine.setCurrentStyle(m_job.style);  // brings its genre
    engine.setIsMetronomeMute(m_job.metronomeMute);
    engine.setIsCymbalMute(m_job.cymbalMute);
    engine.setCurrentTrack(m_job.track);
    engine.setUsesBlockLevelMixing(m_job.blockLevelMixing);
    // Once through, from the first to the last block.
    engine.setLoopStartBarNumber(-1);
    engine.setLoopEndBarNumber(-1);
    engine.setSpeedFactor(m_job.speedFactor);
    engine.setCountIn(m_job.countIn);

    bool finished = false;
    m_recorder->setFinishedHandler([&](bool written) {
        finished = true;
        outcome.rendered = written;
    });
    m_recorder->setIsRecording(true);
    const std::uint64_t beatsToRender = m_job.track->beatsInTrack();
    m_loop.after(0.1, [&engine] { engine.play(); });

    auto* offline = dynamic_cast<OfflineBackend*>(engine.graph().backend());
    if (offline == nullptr) return outcome;
    const double speed = std::max(static_cast<double>(engine.speedFactor()), 0.5);
    const double limit = static_cast<double>(beatsToRender) * engine.timeIntervalPerBeat() / speed +
                         8.0 * engine.timeIntervalPerBeat() * 2.0 + kSpareSeconds;
    const std::int64_t chunk = offline->chunkFrames();
    float shown = -1.0f;
    const auto abandon = [&] {
        const fs::path working = m_recorder->recordedFilePath(true);
        m_recorder.reset();  // takes the tap off and closes the working file
        engine.stop(true, false);
        std::error_code ignored;
        fs::remove(working, ignored);
    };
    while (!finished) {
        // A block that played as silence for want of its file is no rendering of the track.
        if (engine.assets().contentFaultCount() > 0) {
            outcome.contentFaults = engine.assets().contentFaults();
            const auto& first = outcome.contentFaults.front();
            outcome.error = "cannot read " + first.path.string() + ": " + first.cause;
            abandon();
            return outcome;
        }
        if (m_recorder->captureFailed()) {
            outcome.error = m_recorder->captureError();
            abandon();
            return outcome;
        }
        if (cancel != nullptr && cancel->load(std::memory_order_acquire)) {
            outcome.cancelled = true;
            abandon();
            return outcome;
        }
        if (m_loop.now() > limit) {
            outcome.error = "the rendering did not end within the track's length";
            abandon();
            return outcome;
        }
        const std::int64_t done = offline->renderFrames(chunk, nullptr);
        // A stopped graph renders nothing; time still passes for the finishing steps.
        if (done < chunk) engine.offlineTimePassed(chunk - done);
        if (progress && engine.isPlaying() && !engine.isCounting() && beatsToRender > 0) {
            const float share = std::min(
                static_cast<float>(engine.beatIndex() / static_cast<double>(beatsToRender)), 1.0f);
            if (share - shown >= 0.001f) {
                shown = share;
                progress(share);
            }
        }
    }
    m_recorder->setFinishedHandler({});
    outcome.file = m_recorder->recordedFilePath(false);
    if (!outcome.rendered) outcome.error = m_recorder->lastError();
    if (progress && outcome.rendered) progress(1.0f);
    return outcome;
}

}  // namespace korvane
