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
    if (m_engine.recording() == this) m_engine.setRecording(nullptr);
}

void UntrimmedRecorder::setIsRecording(bool recording) {
    KORVANE_ASSERT_MAIN_THREAD();
    if (recording) {
        {
            std::lock_guard lock(m_writerMutex);
            m_writer = WavFileWriter::create(m_file);
            m_started = false;
        }
        m_isRecording.store(true, std::memory_order_release);
        m_engine.graph().timePitch().installTap(
            [this](const AudioBuffer& buffer, AudioTime) { capture(buffer); });
        return;
    }
    if (!m_isRecording.exchange(false)) return;
    const bool written = close();
    if (m_finishedHandler) m_finishedHandler(written);
}

bool UntrimmedRecorder::close() {
    m_engine.graph().timePitch().removeTap();  // no capture call runs after this
    std::lock_guard lock(m_writerMutex);
    if (!m_writer) return false;
    const bool written = m_writer->close() && m_writer->framesWritten() > 0;
    m_writer.reset();
    return written;
}

void UntrimmedRecorder::capture(const AudioBuffer& buffer) {
    std::lock_guard lock(m_writerMutex);
    if (!m_writer) return;
    // The capture begins with playback; once begun, pauses are kept as they sounded.
    if (!m_started && !m_engine.isPlaying()) return;
    m_started = true;
    m_writer->write(buffer);  // a write error shows as a short file
}

std::filesystem::path UntrimmedRecorder::recordedFilePath(bool) const { return m_file; }

std::filesystem::path UntrimmedRecorder::recordedFilePathForTrack(const VXTrack&) const {
    return m_file;
}

void UntrimmedRecorder::setFinishedHandler(std::function<void(bool written)> handler) {
    KORVANE_ASSERT_MAIN_THREAD();
    m_finishedHandler = std::move(handler);
}

}  // namespace korvane
