#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/KVAudioEngineRecording.h"
#include "platform/audio/AudioBuffer.h"
#include "platform/audio/WavFileWriter.h"

namespace korvane {

class AnalyticsLog;
class KVAudioEngine;
class NotificationCenter;
class RunLoop;
class VXTrack;

// Records what an engine plays, as it leaves the time-pitch effect, into a working WAV in the
// temporary folder; when the recording ends it trims the silence at both ends into the finished
// file named after the track, and announces it. Armed and disarmed on the main thread; the
// capture runs where the graph delivers its tap (a pump thread, or the offline renderer's).
// It registers itself as the engine's recording, so that pausing and every stop end it.
class EngineRecorder final : public KVAudioEngineRecording {
  public:
    static constexpr double kStepSeconds = 0.25;
    // Quiet frames after the last loud one are held back up to this many (10 s), so that the
    // silence trimmed from the ends is normally never written at all.
    static constexpr std::int64_t kHeldQuietFrames = 441000;

    struct Collaborators {
        KVAudioEngine& engine;
        RunLoop& mainLoop;
        NotificationCenter& notifications;
        std::filesystem::path tempFolder;
        AnalyticsLog* analytics = nullptr;
    };

    explicit EngineRecorder(Collaborators collaborators);
    ~EngineRecorder() override;
    EngineRecorder(const EngineRecorder&) = delete;
    EngineRecorder& operator=(const EngineRecorder&) = delete;

    // Arms (and opens the capture) or ends a recording. thread: main
    void setIsRecording(bool recording) override;
    // thread: any
    bool isRecording() const override { return m_isRecording.load(std::memory_order_acquire); }
    bool hasRecorded() const { return m_hasRecorded.load(std::memory_order_acquire); }

    // Opens the working file and installs the capture tap. thread: main
    void startRecording();
    // Finishes the capture of `workingPath`: tap off, trim, announce, in main-queue steps.
    // Only the first call per capture does anything. thread: any
    void processRecording(const std::filesystem::path& workingPath);
    // Writes the trimmed finished file and deletes the working one. thread: main
    void clipFileWithOriginalFileLocation(const std::filesystem::path& workingPath);

    // The current track's working ("-TEMP") or finished file. thread: main
    std::filesystem::path recordedFilePath(bool working) const override;
    // Any track's finished file. thread: any
    std::filesystem::path recordedFilePathForTrack(const VXTrack& track) const override;
    static std::filesystem::path recordedFilePathForTrack(const std::filesystem::path& tempFolder,
                                                          const VXTrack& track);

    // Writes to these instead of the files named after the track (a rendering straight to an
    // output file). Empty paths go back to the names. thread: main
    void setFilePaths(std::filesystem::path working, std::filesystem::path finished);
    // Called at the end of the finishing steps instead of posting the completion notice; told
    // whether a finished file was written. thread: main
    void setFinishedHandler(std::function<void(bool written)> handler);
    // Why the last recording wrote no finished file when that was a failure (a full disk, an
    // unwritable folder), naming the file; empty when it succeeded or held only silence. The
    // working file is removed and an earlier finished file is kept. thread: main
    const std::string& lastError() const { return m_lastError; }
    // True once writing the working file of the running capture failed. thread: any
    bool captureFailed() const { return m_captureFailed.load(std::memory_order_acquire); }
    // Why, naming the file. thread: any
    std::string captureError();

  private:
    void capture(const AudioBuffer& buffer);
    // Writes what can be kept of a captured buffer. Caller holds m_writerMutex.
    void writeCaptured(const AudioBuffer& buffer);
    bool flushHeldQuiet();
    // Appends two channels of frames to the working file, holding back the last
    // SilenceTrimmer::kEndFadeFrames of them. Caller holds m_writerMutex.
    void append(const float* const* channels, std::int64_t frames);
    void writeOut(const float* const* channels, std::int64_t frames);
    // Keeps the first write failure. Caller holds m_writerMutex.
    void noteWriteFailure();
    void closeCapture();
    void finish(bool written);

    KVAudioEngine& m_engine;
    RunLoop& m_mainLoop;
    NotificationCenter& m_notifications;
    std::filesystem::path m_tempFolder;
    AnalyticsLog* m_analytics;

    std::atomic<bool> m_isRecording{false};
    std::atomic<bool> m_hasRecorded{false};
    std::atomic<bool> m_finishing{false};
    std::atomic<bool> m_captureFailed{false};

    // The working file, written by the capture and closed on the main thread.
    std::mutex m_writerMutex;
    std::optional<WavFileWriter> m_writer;
    std::filesystem::path m_workingPath;  // set before the tap is installed
    bool m_heardLoud = false;             // a frame at or above the trimming threshold
    AudioBuffer m_heldQuiet;              // quiet frames since the last loud one
    // The newest frames, not written yet: when the capture ends on an audible frame they get
    // the end fade, and the working file is then the finished file as it stands.
    AudioBuffer m_tail;
    bool m_endsAudible = false;  // the newest frame appended is the last audible one
    bool m_exact = false;        // the closed working file needs no trimming
    std::string m_writeError;    // the first failure writing the working file

    // Main thread only.
    std::filesystem::path m_workingOverride;
    std::filesystem::path m_finishedOverride;
    std::function<void(bool)> m_finishedHandler;
    bool m_lastWritten = false;
    std::string m_lastError;

    // Tasks handed to the main queue hold this weakly, so none runs after the recorder is gone.
    std::shared_ptr<EngineRecorder*> m_self;
};

}  // namespace korvane
