#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace korvane {

class ContentLayout;
class DecodedFileCache;
class KVAudioEngine;
class NotificationCenter;
class RenderSession;
class RunLoop;
class VXStyle;
class VXTrack;

// Renders a track to a WAV in the temporary folder without freezing the screens: the rendering
// runs in an engine of its own on a worker thread (see RenderSession). The user's engine is
// stopped first and otherwise left untouched, so its track, genre, loop markers, speed and
// mixing are as they were when the rendering ends. Progress and the end are reported on the
// main queue; the end as "KVAudioEngine_RenderingFinishedNotification" with the engine as object.
class TrackRenderer {
  public:
    struct Collaborators {
        KVAudioEngine& engine;
        RunLoop& mainLoop;
        NotificationCenter& notifications;
        const ContentLayout& layout;
        std::filesystem::path tempFolder;
        DecodedFileCache* files = nullptr;  // shared decoded stems; the session's own when null
    };

    explicit TrackRenderer(Collaborators collaborators);
    // Abandons a running rendering (no finished file) and waits for its thread.
    ~TrackRenderer();
    TrackRenderer(const TrackRenderer&) = delete;
    TrackRenderer& operator=(const TrackRenderer&) = delete;

    // Renders a copy of `track` in `style` with the given mixing and speed, and the engine's
    // count-in and crash-cymbal choice; the click as the engine has it while the style stays
    // the same, muted in another style. `track` itself is left as it was. False (nothing
    // done) while another rendering runs or without a style. thread: main
    bool renderTrack(const VXTrack& track, const VXStyle* style, bool withBlockLevelMixing,
                     double speedFactor);
    // thread: any
    bool isRendering() const { return m_isRendering.load(std::memory_order_acquire); }
    float progress() const { return m_progress.load(std::memory_order_relaxed); }

    // Told the progress, 0 to 1, on the main queue. thread: main
    void setProgressHandler(std::function<void(float)> handler);
    // The finished file of the last rendering, when it wrote one. thread: main
    const std::optional<std::filesystem::path>& renderedFile() const { return m_renderedFile; }
    // Why the last rendering wrote no file when that was a failure, for a notice: the file the
    // track needs that could not be read, or the write that failed. Empty otherwise.
    // thread: main
    const std::string& lastError() const { return m_lastError; }
    // Where a rendering of `track` leaves its file. thread: any
    std::filesystem::path recordedFilePathForTrack(const VXTrack& track) const;

  private:
    void renderingDidComplete(std::optional<std::filesystem::path> file, std::string error);

    KVAudioEngine& m_engine;
    RunLoop& m_mainLoop;
    NotificationCenter& m_notifications;
    const ContentLayout& m_layout;
    std::filesystem::path m_tempFolder;
    DecodedFileCache* m_files;

    std::atomic<bool> m_isRendering{false};
    std::atomic<float> m_progress{0.0f};
    std::atomic<bool> m_cancel{false};
    std::function<void(float)> m_progressHandler;
    std::optional<std::filesystem::path> m_renderedFile;
    std::string m_lastError;
    std::unique_ptr<RenderSession> m_session;
    std::thread m_worker;
    std::shared_ptr<TrackRenderer*> m_self;
};

}  // namespace korvane
