/*
 * Records everything an engine plays into one WAV file through a tap on the engine's time-pitch
 * node. The constructor registers the recorder with the engine. Arming creates the writer under
 * m_writerMutex before installing the tap that calls capture for each buffer. Ending, or
 * destruction, goes through close, which removes the tap before closing the writer. The first
 * failure, whether in creating or in writing, is kept in m_error and raised in m_captureFailed for
 * other threads.
 */
#include "engine/UntrimmedRecorder.h"

#include "engine/KVAudioEngine.h"
#include "platform/ThreadRole.h"
#include "platform/audio/AudioBuffer.h"

namespace korvane {

UntrimmedRecorder::UntrimmedRecorder(KVAudioEngine& engine, std::filesystem::path file)
    : m_engine(engine), m_file(std::move(file)) {
    m_engine.setRecording(this);
}

UntrimmedRecorder::~UntrimmedRecorder() {
    close();
    // Clears the engine's recording only while it is still this one, so a recorder registered
    // later stays in place.
    if (m_engine.recording() == this) m_engine.setRecording(nullptr);
}

void UntrimmedRecorder::setIsRecording(bool recording) {
    KORVANE_ASSERT_MAIN_THREAD();
    if (recording) {
        {
            std::lock_guard lock(m_writerMutex);
            std::string why;
            // The writer exists before the tap goes in, so the first capture already finds it.
            m_writer = WavFileWriter::create(m_file, WavFileWriter::kRecordingSampleRate,
                                             WavFileWriter::kRecordingChannelCount, &why);
            m_error = m_writer ? std::string() : "cannot create " + m_file.string() + ": " + why;
            m_captureFailed.store(!m_error.empty(), std::memory_order_release);
            // A new recording waits for playback again before it takes any frame.
            m_started = false;
        }
        m_isRecording.store(true, std::memory_order_release);
        m_engine.graph().timePitch().installTap(
            [this](const AudioBuffer& buffer, AudioTime) { capture(buffer); });
        return;
    }
    // The exchange lets only the first call end a recording; a repeated call, or one without
    // arming, returns without telling the handler.
    if (!m_isRecording.exchange(false)) return;
    const bool written = close();
    if (m_finishedHandler) m_finishedHandler(written);
}

bool UntrimmedRecorder::close() {
    m_engine.graph().timePitch().removeTap();  // no capture call runs after this
    std::lock_guard lock(m_writerMutex);
    if (!m_writer) return false;
    const bool closed = m_writer->close();
    if (!closed && m_error.empty()) noteFailure();
    // Written needs a clean close, no earlier failure and at least one frame, so a recording
    // stopped before playback began reports false.
    const bool written = closed && m_error.empty() && m_writer->framesWritten() > 0;
    m_writer.reset();
    return written;
}

void UntrimmedRecorder::noteFailure() {
    const std::string why = m_writer->error();
    m_error =
        "writing " + m_file.string() + ": " + (why.empty() ? std::string("write failed") : why);
    m_captureFailed.store(true, std::memory_order_release);
}

std::string UntrimmedRecorder::error() {
    std::lock_guard lock(m_writerMutex);
    return m_error;
}

void UntrimmedRecorder::capture(const AudioBuffer& buffer) {
    std::lock_guard lock(m_writerMutex);
    if (!m_writer) return;
    // The capture begins with playback; once begun, pauses are kept as they sounded.
    if (!m_started && !m_engine.isPlaying()) return;
    m_started = true;
    // The first failure is kept; a capture that lost frames is no rendering.
    if (!m_writer->write(buffer) && m_error.empty()) noteFailure();
}

// Both path queries give the one file fixed at construction, whatever is asked.
std::filesystem::path UntrimmedRecorder::recordedFilePath(bool) const { return m_file; }

std::filesystem::path UntrimmedRecorder::recordedFilePathForTrack(const VXTrack&) const {
    return m_file;
}

void UntrimmedRecorder::setFinishedHandler(std::function<void(bool written)> handler) {
    KORVANE_ASSERT_MAIN_THREAD();
    m_finishedHandler = std::move(handler);
}

}  // namespace korvane
