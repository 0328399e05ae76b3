#include "engine/TrackRenderer.h"

#include "engine/EngineRecorder.h"
#include "engine/KVAudioEngine.h"
#include "engine/RenderSession.h"
#include "model/NotificationNames.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/ThreadRole.h"

namespace korvane {

namespace fs = std::filesystem;

namespace {

// A separate track with the same blocks, mixes, names and comments. Unlike writing the track's
// dictionary, this leaves the user's track exactly as it was: writing a mix stores the user's
// engine's click in it.
std::shared_ptr<VXTrack> renderingCopy(const VXTrack& track) {
    auto copy = std::make_shared<VXTrack>();
    copy->setTrackName(track.trackName());
    copy->setTrackAuthor(track.trackAuthor());
    copy->setMixerState(track.mixerState().copy());
    std::vector<std::shared_ptr<VXTrackItem>> items;
    for (const auto& item : track.trackItems()) {
        auto block = item->copy();
        // A block without a mix of its own plays the track's, as a document read back would.
        if (block->blockMixerState() == nullptr)
            block->setBlockMixerState(track.mixerState().copy());
        items.push_back(std::move(block));
    }
    copy->setTrackItems(std::move(items));
    copy->setComments(track.comments());
    return copy;
}

}  // namespace

TrackRenderer::TrackRenderer(Collaborators c)
    : m_engine(c.engine),
      m_mainLoop(c.mainLoop),
      m_notifications(c.notifications),
      m_layout(c.layout),
      m_tempFolder(std::move(c.tempFolder)),
      m_files(c.files),
      m_self(std::make_shared<TrackRenderer*>(this)) {}

TrackRenderer::~TrackRenderer() {
    m_self.reset();
    m_cancel.store(true, std::memory_order_release);
    if (m_worker.joinable()) m_worker.join();
}

void TrackRenderer::setProgressHandler(std::function<void(float)> handler) {
    KORVANE_ASSERT_MAIN_THREAD();
    m_progressHandler = std::move(handler);
}

fs::path TrackRenderer::recordedFilePathForTrack(const VXTrack& track) const {
    return EngineRecorder::recordedFilePathForTrack(m_tempFolder, track);
}

bool TrackRenderer::renderTrack(const VXTrack& track, const VXStyle* style,
                                bool withBlockLevelMixing, double speedFactor) {
    KORVANE_ASSERT_MAIN_THREAD();
    if (isRendering() || style == nullptr) return false;
    if (m_worker.joinable()) m_worker.join();  // the last one has ended; its thread is done
    m_engine.stop(false, false);

    RenderSession::Job job;
    // A copy: the editor may change its track while the worker reads this one.
    job.track = renderingCopy(track);
    job.style = style;
    job.blockLevelMixing = withBlockLevelMixing;
    job.speedFactor = speedFactor;
    job.countIn = m_engine.countIn();
    // The user's metronome choice carries over while the style stays the same.
    job.metronomeMute = m_engine.currentStyle() == style ? m_engine.isMetronomeMute() : true;
    job.cymbalMute = m_engine.isCymbalMute();
    job.tempFolder = m_tempFolder;
    m_session = std::make_unique<RenderSession>(m_layout, m_files, std::move(job));

    m_isRendering.store(true, std::memory_order_release);
    m_progress.store(0.0f, std::memory_order_relaxed);
    m_cancel.store(false, std::memory_order_release);
    m_renderedFile.reset();
    m_lastError.clear();

    std::weak_ptr<TrackRenderer*> weak = m_self;
    RenderSession* session = m_session.get();
    m_worker = std::thread([this, weak, session] {
        const RenderSession::Outcome outcome = session->run(
            [this, weak](float share) {
                m_progress.store(share, std::memory_order_relaxed);
                m_mainLoop.async([weak, share] {
                    if (auto self = weak.lock(); self && (*self)->m_progressHandler)
                        (*self)->m_progressHandler(share);
                });
            },
            &m_cancel);
        std::optional<fs::path> file;
        if (outcome.rendered) file = outcome.file;
        m_mainLoop.async([weak, file, error = outcome.error] {
            if (auto self = weak.lock()) (*self)->renderingDidComplete(file, error);
        });
    });
    return true;
}

void TrackRenderer::renderingDidComplete(std::optional<fs::path> file, std::string error) {
    if (m_worker.joinable()) m_worker.join();
    m_session.reset();
    m_renderedFile = std::move(file);
    m_lastError = std::move(error);
    m_isRendering.store(false, std::memory_order_release);
    m_notifications.post(kRenderingFinishedNotification, &m_engine);
}

}  // namespace korvane
