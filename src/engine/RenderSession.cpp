/*
 * Runs one offline rendering of a job. The constructor builds a private engine on the offline back
 * end, driven by the session's virtual-time loop. It pairs that engine with either an untrimmed
 * recorder writing straight to `outputPath` or an EngineRecorder with a working file. `run`
 * configures the engine and starts a thread that decodes files ahead. It then arms the recorder,
 * schedules play and pulls chunks from the back end until the recorder's finished handler fires.
 * Between chunks it checks for content faults, capture failures, cancellation and a time limit;
 * any of them removes the working file and ends the run.
 */
#include "engine/RenderSession.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <stop_token>
#include <system_error>
#include <thread>

#include "model/VXBlockTypeMapper.h"
#include "model/VXGenre.h"
#include "model/VXStyle.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"
#include "platform/audio/graph/OfflineBackend.h"

namespace korvane {

namespace fs = std::filesystem;

namespace {

// Audio time allowed beyond the track's own length (count-in, start and stop delays, the
// finishing steps) before a rendering that never ends is given up.
constexpr double kSpareSeconds = 60.0;

}  // namespace

// m_ownFiles is declared before m_files, so its get() is already valid when m_files is
// initialised; reordering those members would hand the engine a null cache.
RenderSession::RenderSession(const ContentLayout& layout, DecodedFileCache* files, Job job)
    : m_job(std::move(job)),
      m_ownFiles(files == nullptr ? std::make_unique<DecodedFileCache>() : nullptr),
      m_files(files != nullptr ? files : m_ownFiles.get()) {
    m_notifications.setMainRunLoop(&m_loop);
    KVAudioEngine::Collaborators collaborators{
        .mainLoop = m_loop,
        .layout = layout,
        .notifications = m_notifications,
        .settings = nullptr,
        .analytics = nullptr,
        .files = m_files,
        .backend = AudioBackendFactory::Kind::Offline,
        .backendOptions = {},
        .offlineClock = [this](double seconds) { m_loop.advanceTo(seconds); },
        .offlineChunkFrames = std::clamp(m_job.chunkFrames, 1, OfflineBackend::kMaxChunkFrames),
    };
    m_engine = std::make_unique<KVAudioEngine>(std::move(collaborators));
    m_engine->setIsRendering(true);
    // Returning here leaves m_recorder null; `run` picks its path by which recorder is set.
    if (!m_job.trimSilence && !m_job.outputPath.empty()) {
        m_untrimmed = std::make_unique<UntrimmedRecorder>(*m_engine, m_job.outputPath);
        return;
    }
    m_recorder = std::make_unique<EngineRecorder>(EngineRecorder::Collaborators{
        *m_engine, m_loop, m_notifications, m_job.tempFolder, nullptr});
    if (!m_job.outputPath.empty()) {
        fs::path working = m_job.outputPath;
        // For example `mix.wav` is worked on as `mix.wav.part.wav`.
        working += ".part.wav";
        m_recorder->setFilePaths(working, m_job.outputPath);
    }
}

// Both recorders were built on the engine, so they are reset before it.
RenderSession::~RenderSession() {
    m_recorder.reset();
    m_untrimmed.reset();
    m_engine.reset();
}

RenderSession::Outcome RenderSession::run(const Progress& progress,
                                          const std::atomic<bool>* cancel) {
    m_loop.adoptCurrentThread();
    Outcome outcome;
    // A default Outcome reports nothing rendered and no error.
    if (!m_job.track || m_job.style == nullptr || (!m_recorder && !m_untrimmed)) return outcome;
    KVAudioEngine& engine = *m_engine;

    engine.setCurrentStyle(m_job.style);  // brings its genre
    // Decoding on a second core from the start, while this one sets up and mixes; a file asked for
    // while it is being decoded there is waited for, not decoded twice. Stops between files when
    // the run ends.
    std::jthread decodeAhead(
        [paths = filesInPlayingOrder(), files = m_files](const std::stop_token& stop) {
            for (const fs::path& path : paths) {
                if (stop.stop_requested()) return;
                files->file(path);
            }
        });

    engine.setIsMetronomeMute(m_job.metronomeMute);
    engine.setIsCymbalMute(m_job.cymbalMute);
    engine.setCurrentTrack(m_job.track);
    engine.setUsesBlockLevelMixing(m_job.blockLevelMixing);
    // Once through, from the first to the last block.
    engine.setLoopStartBarNumber(-1);
    engine.setLoopEndBarNumber(-1);
    engine.setSpeedFactor(m_job.speedFactor);
    engine.setCountIn(m_job.countIn);
    if (m_job.cymbalSeed) engine.assets().seedCymbalChoice(*m_job.cymbalSeed);
    if (!m_job.audiblePlayers.empty()) {
        MixerNode& mixer = engine.graph().mainMixer();
        // Every mixer input is set, so an unlisted player is unheard but still plays.
        for (int player = 0; player < mixer.inputCount(); ++player) {
            const bool heard = std::find(m_job.audiblePlayers.begin(), m_job.audiblePlayers.end(),
                                         player) != m_job.audiblePlayers.end();
            mixer.setInputHeard(player, heard);
        }
    }

    const std::uint64_t trackBeats = m_job.track->beatsInTrack();
    // Progress counts every beat played, the repeated loop's included.
    std::uint64_t beatsToRender = trackBeats;
    std::uint64_t beatsBefore = 0;  // played before the current pass through the track
    // Floored at 1 so the bar-to-beat products below never collapse to zero.
    const auto perBar = static_cast<std::uint64_t>(std::max<std::int64_t>(engine.beatsPerBar(), 1));
    const bool repeatsLoop = m_job.loopPasses > 1 && m_job.loopStartBar >= 0 &&
                             m_job.loopEndBar > m_job.loopStartBar &&
                             static_cast<std::uint64_t>(m_job.loopStartBar) * perBar < trackBeats;
    enum class Stretch { kBefore, kLoop, kRest };
    Stretch stretch = Stretch::kLoop;
    int pass = 1;
    if (repeatsLoop) {
        // The loop's end is clipped to the track. Example: bars 2 to 6, 4 beats a bar, 20 beats:
        // 24 becomes 20, minus 8 gives 12; with 3 passes beatsToRender grows by 24 to 44.
        const std::uint64_t loopBeats =
            (static_cast<std::uint64_t>(m_job.loopEndBar) * perBar > trackBeats
                 ? trackBeats
                 : static_cast<std::uint64_t>(m_job.loopEndBar) * perBar) -
            static_cast<std::uint64_t>(m_job.loopStartBar) * perBar;
        beatsToRender += loopBeats * static_cast<std::uint64_t>(m_job.loopPasses - 1);
        // The bars before the loop play as a loop of their own that ends where the real one
        // starts; each time playback would go back, the next stretch takes over instead.
        if (m_job.loopStartBar >= 1) {
            stretch = Stretch::kBefore;
            engine.setLoopStartBarNumber(-1);
            engine.setLoopEndBarNumber(m_job.loopStartBar);
        } else {
            engine.setLoopStartBarNumber(0);
            engine.setLoopEndBarNumber(m_job.loopEndBar);
        }
        // Stretch, pass and beatsBefore are locals captured by reference, so the handler is
        // cleared before every return. Trace for bars 2 to 6 and 3 passes: the bars 0 to 2 wrap
        // into the loop; two wraps repeat it, bumping pass to 3; the next switches to bar 6
        // onwards; the last returns false.
        engine.setLoopWrapHandler([&, loopBeats](KVAudioEngine::LoopBars& loop) {
            if (stretch == Stretch::kBefore) {
                stretch = Stretch::kLoop;
                loop = {.startBar = m_job.loopStartBar, .endBar = m_job.loopEndBar};
                return true;
            }
            // Returning true with `loop` untouched plays the same bars again.
            if (stretch == Stretch::kLoop && pass < m_job.loopPasses) {
                ++pass;
                beatsBefore += loopBeats;
                return true;
            }
            if (stretch == Stretch::kLoop &&
                static_cast<std::uint64_t>(m_job.loopEndBar) * perBar < trackBeats) {
                stretch = Stretch::kRest;
                loop = {.startBar = m_job.loopEndBar, .endBar = -1};
                return true;
            }
            return false;
        });
    }

    bool finished = false;
    // Set by the recorder once it is done; this is what ends the chunk loop below.
    const auto finishedHandler = [&](bool written) {
        finished = true;
        outcome.rendered = written;
    };
    if (m_untrimmed) {
        m_untrimmed->setFinishedHandler(finishedHandler);
        m_untrimmed->setIsRecording(true);
    } else {
        m_recorder->setFinishedHandler(finishedHandler);
        m_recorder->setIsRecording(true);
    }
    // Fires only when virtual time reaches 0.1 s, that is, during the first chunks rendered.
    m_loop.after(0.1, [&engine] { engine.play(); });

    auto* offline = dynamic_cast<OfflineBackend*>(engine.graph().backend());
    if (offline == nullptr) return outcome;
    const double speed = std::max(static_cast<double>(engine.speedFactor()), 0.5);
    // Example: 44 beats at 0.5 s a beat and speed 1 gives 22 + 8 + 60 = 90 seconds; a speed below
    // 0.5 counts as 0.5, which only lengthens the limit.
    const double limit = static_cast<double>(beatsToRender) * engine.timeIntervalPerBeat() / speed +
                         8.0 * engine.timeIntervalPerBeat() * 2.0 + kSpareSeconds;
    const std::int64_t chunk = offline->chunkFrames();
    float shown = -1.0f;
    // The working path is read before the recorder is reset; for an untrimmed capture it is the
    // output file itself.
    const auto abandon = [&] {
        const fs::path working = m_recorder ? m_recorder->recordedFilePath(true) : m_job.outputPath;
        m_recorder.reset();  // takes the tap off and closes the working file
        m_untrimmed.reset();
        engine.setLoopWrapHandler({});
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
        if (m_recorder && m_recorder->captureFailed()) {
            outcome.error = m_recorder->captureError();
            abandon();
            return outcome;
        }
        if (m_untrimmed && m_untrimmed->captureFailed()) {
            outcome.error = m_untrimmed->error();
            abandon();
            return outcome;
        }
        if (cancel != nullptr && cancel->load(std::memory_order_acquire)) {
            outcome.cancelled = true;
            abandon();
            return outcome;
        }
        // Compares virtual time, so the limit holds however fast the CPU renders.
        if (m_loop.now() > limit) {
            outcome.error = "the rendering did not end within the track's length";
            abandon();
            return outcome;
        }
        const std::int64_t done = offline->renderFrames(chunk, nullptr);
        // A stopped graph renders nothing; time still passes for the finishing steps.
        if (done < chunk) engine.offlineTimePassed(chunk - done);
        if (progress && engine.isPlaying() && !engine.isCounting() && beatsToRender > 0) {
            // Beats of the current pass plus earlier passes. Example: beat 10 with beatsBefore 12
            // of 44 gives 0.5.
            const float share = std::min(
                static_cast<float>((engine.beatIndex() + static_cast<double>(beatsBefore)) /
                                   static_cast<double>(beatsToRender)),
                1.0f);
            // Only a rise of at least 0.001 is reported, so the callback runs about a thousand
            // times at most.
            if (share - shown >= 0.001f) {
                shown = share;
                progress(share);
            }
        }
    }
    // Clears the handler whose captured locals are about to go out of scope.
    engine.setLoopWrapHandler({});
    if (m_untrimmed) {
        m_untrimmed->setFinishedHandler({});
        outcome.file = m_job.outputPath;
        if (!outcome.rendered) outcome.error = m_untrimmed->error();
    } else {
        m_recorder->setFinishedHandler({});
        outcome.file = m_recorder->recordedFilePath(false);
        if (!outcome.rendered) outcome.error = m_recorder->lastError();
    }
    // The throttle may have held back the last share, so completion is reported explicitly.
    if (progress && outcome.rendered) progress(1.0f);
    return outcome;
}

// Deduplicates with a set, keeping the order of first use; paths an asset lookup does not give are
// skipped.
std::vector<fs::path> RenderSession::filesInPlayingOrder() {
    EngineAssets& assets = m_engine->assets();
    std::vector<fs::path> paths;
    std::set<fs::path> seen;
    const auto add = [&](std::optional<fs::path> path) {
        if (path && seen.insert(*path).second) paths.push_back(std::move(*path));
    };
    // The style's own files first: the count-in and the first block's cymbal come before it.
    for (fs::path& path : assets.styleFiles()) add(std::move(path));
    const auto channels =
        static_cast<std::size_t>(std::max<std::int64_t>(assets.numberOfChannels(), 0));
    for (const auto& item : m_job.track->trackItems()) {
        if (item->blockType() == kBlockTypeSpacer || item->beatCount() == 0) continue;
        for (std::size_t channel = 0; channel < channels; ++channel)
            add(assets.assetPathForChannel(channel, *item));
    }
    return paths;
}

}  // namespace korvane
