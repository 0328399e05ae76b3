#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "engine/KVAudioEngineRecording.h"
#include "platform/audio/WavFileWriter.h"

namespace korvane {

class AudioBuffer;
class KVAudioEngine;

// Records everything an engine plays, from the start of playback to the stop, with no silence
// trimmed: captures of the same track on the same timeline (one per channel, say) then line up
// frame for frame. It registers itself as the engine's recording, so the stop at the end of the
// track ends it; it then closes the file and tells its finished handler.
class UntrimmedRecorder final : public KVAudioEngineRecording {
  public:
    // thread: main
    UntrimmedRecorder(KVAudioEngine& engine, std::filesystem::path file);
    ~UntrimmedRecorder() override;
    UntrimmedRecorder(const UntrimmedRecorder&) = delete;
    UntrimmedRecorder& operator=(const UntrimmedRecorder&) = delete;

    // Arms (opening the file and the capture) or ends the recording. thread: main
    void setIsRecording(bool recording) override;
    bool isRecording() const override { return m_isRecording.load(std::memory_order_acquire); }
    std::filesystem::path recordedFilePath(bool working) const override;
    std::filesystem::path recordedFilePathForTrack(const VXTrack& track) const override;

    // Told, once the recording has ended, whether the file holds any frame. thread: main
    void setFinishedHandler(std::function<void(bool written)> handler);
    // True once creating or writing the file failed. thread: any
    bool captureFailed() const { return m_captureFailed.load(std::memory_order_acquire); }
    // Why, naming the file ("cannot create X: No such file or directory", "writing X: No space
    // left on device"); empty while nothing failed. thread: any
    std::string error();

  private:
    void capture(const AudioBuffer& buffer);
    bool close();
    // Keeps why the writer failed. Caller holds m_writerMutex.
    void noteFailure();

    KVAudioEngine& m_engine;
    std::filesystem::path m_file;
    std::atomic<bool> m_isRecording{false};
    std::mutex m_writerMutex;  // the capture's thread and the main thread
    std::optional<WavFileWriter> m_writer;
    bool m_started = false;  // playback has begun; guarded by m_writerMutex
    std::string m_error;     // the first failure; guarded by m_writerMutex
    std::atomic<bool> m_captureFailed{false};
    std::function<void(bool)> m_finishedHandler;
};

}  // namespace korvane
