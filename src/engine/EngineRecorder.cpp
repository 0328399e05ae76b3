/*
 * Records the engine's output into a WAV file, trimming silence on the fly, and then produces the
 * finished file. startRecording opens a working file and installs a tap on the time-pitch node.
 * Each tapped buffer passes through capture and writeCaptured, which skip quiet frames before the
 * first loud one and hold quiet frames after the latest audible one. m_tail keeps back the newest
 * frames so closeCapture can fade them. processRecording then runs closing, clipping and finish as
 * separate main-loop steps. The tap and the main thread share writer state under m_writerMutex,
 * and the first write error spoils the whole capture.
 */
#include "engine/EngineRecorder.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <system_error>

#include "engine/KVAudioEngine.h"
#include "engine/SilenceTrimmer.h"
#include "model/DocumentNaming.h"
#include "model/NotificationNames.h"
#include "model/VXTrack.h"
#include "platform/AnalyticsLog.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/TextUtils.h"
#include "platform/ThreadRole.h"
#include "platform/audio/AudioBuffer.h"

namespace korvane {

namespace fs = std::filesystem;

namespace {

// Its length is subtracted from the name limit, so the working file, which has the longest name,
// still fits.
constexpr std::string_view kWorkingSuffix = "-TEMP.wav";

// "<name>-<author>" as the files in `folder` are named: control characters go (a NUL would end
// the name early), and the name is shortened to leave the working file's suffix room.
std::string fileStem(const VXTrack& track, const fs::path& folder) {
    const auto clean = [](const std::optional<std::string>& text) {
        return sanitizeFileNameString(documentnaming::removeControlCharacters(text.value_or("")));
    };
    const std::size_t limit = documentnaming::fileNameLimit(folder);
    // With a limit of 255, the stem may be 246 characters, leaving room for the nine-character
    // suffix; a limit of nine or less passes 0.
    return documentnaming::joinedFileName(
        clean(track.trackName()), clean(track.trackAuthor()), "",
        limit > kWorkingSuffix.size() ? limit - kWorkingSuffix.size() : 0);
}

}  // namespace

EngineRecorder::EngineRecorder(Collaborators c)
    : m_engine(c.engine),
      m_mainLoop(c.mainLoop),
      m_notifications(c.notifications),
      m_tempFolder(std::move(c.tempFolder)),
      m_analytics(c.analytics),
      m_self(std::make_shared<EngineRecorder*>(this)) {
    // The engine is told about this recorder here; the destructor undoes that only if the engine
    // still points here.
    m_engine.setRecording(this);
}

EngineRecorder::~EngineRecorder() {
    if (m_engine.recording() == this) m_engine.setRecording(nullptr);
    // m_self is reset before closing, so any pending main-loop step from processRecording finds
    // the recorder gone and stops.
    m_self.reset();
    closeCapture();
}

fs::path EngineRecorder::recordedFilePathForTrack(const fs::path& tempFolder,
                                                  const VXTrack& track) {
    // This uses the same shortened stem as the working file, so working and finished names differ
    // only in their ending.
    return tempFolder / (fileStem(track, tempFolder) + ".wav");
}

fs::path EngineRecorder::recordedFilePathForTrack(const VXTrack& track) const {
    return recordedFilePathForTrack(m_tempFolder, track);
}

fs::path EngineRecorder::recordedFilePath(bool working) const {
    const fs::path& override = working ? m_workingOverride : m_finishedOverride;
    // Paths set by setFilePaths take priority; an empty one falls back to a name built from the
    // current track, or to the stem "-" when there is none.
    if (!override.empty()) return override;
    const std::shared_ptr<VXTrack> track = m_engine.currentTrack();
    const std::string stem = track ? fileStem(*track, m_tempFolder) : std::string("-");
    return m_tempFolder / (stem + (working ? std::string(kWorkingSuffix) : ".wav"));
}

void EngineRecorder::setFilePaths(fs::path working, fs::path finished) {
    KORVANE_ASSERT_MAIN_THREAD();
    m_workingOverride = std::move(working);
    m_finishedOverride = std::move(finished);
}

void EngineRecorder::setFinishedHandler(std::function<void(bool)> handler) {
    KORVANE_ASSERT_MAIN_THREAD();
    m_finishedHandler = std::move(handler);
}

void EngineRecorder::setIsRecording(bool recording) {
    KORVANE_ASSERT_MAIN_THREAD();
    m_isRecording.store(recording, std::memory_order_release);
    if (recording) {
        startRecording();
        return;
    }
    // A capture that wrote anything is finished, and one with nothing captured while stopped is
    // cancelled. While playing with nothing captured yet, the tap stays, and capture finishes once
    // a buffer ends on zero.
    if (hasRecorded()) {
        processRecording(m_workingPath);
    } else if (!m_engine.isPlaying()) {
        closeCapture();
        // Nothing was captured: leave no empty working file behind.
        std::error_code ignored;
        fs::remove(m_workingPath, ignored);
        m_notifications.post(kTrackRecordingCancelledNotification, &m_engine);
    }
    m_hasRecorded.store(false, std::memory_order_release);
}

void EngineRecorder::startRecording() {
    KORVANE_ASSERT_MAIN_THREAD();
    // Any earlier capture (tap and writer) ends before the working file is replaced.
    closeCapture();
    const fs::path working = recordedFilePath(true);
    std::error_code ignored;
    fs::create_directories(working.parent_path(), ignored);
    fs::remove(working, ignored);
    {
        std::lock_guard lock(m_writerMutex);
        m_workingPath = working;
        m_writeError.clear();
        std::string why;
        m_writer = WavFileWriter::create(working, WavFileWriter::kRecordingSampleRate,
                                         WavFileWriter::kRecordingChannelCount, &why);
        // Once this error is set, capture writes nothing, and clipFileWithOriginalFileLocation
        // later deletes the working file and reports no recording.
        if (!m_writer) m_writeError = "cannot create " + working.string() + ": " + why;
        m_captureFailed.store(!m_writeError.empty(), std::memory_order_release);
        m_heardLoud = false;
        // The buffers are allocated on the first recording only and emptied each time, so later
        // starts reuse them.
        if (m_heldQuiet.capacity() == 0) m_heldQuiet = AudioBuffer(2, kHeldQuietFrames);
        m_heldQuiet.setFrameLength(0);
        if (m_tail.capacity() == 0) m_tail = AudioBuffer(2, SilenceTrimmer::kEndFadeFrames);
        m_tail.setFrameLength(0);
        m_endsAudible = false;
        m_exact = false;
    }
    m_hasRecorded.store(false, std::memory_order_release);
    m_finishing.store(false, std::memory_order_release);
    // The tap is installed last, after every flag is reset, so the first buffer sees a fresh
    // state.
    m_engine.graph().timePitch().installTap(
        [this](const AudioBuffer& buffer, AudioTime) { capture(buffer); });
}

void EngineRecorder::capture(const AudioBuffer& buffer) {
    if (m_engine.isPreviewMode()) return;
    const bool playing = m_engine.isPlaying();
    if (!playing && !hasRecorded()) return;
    {
        std::lock_guard lock(m_writerMutex);
        if (m_writer && m_writeError.empty()) writeCaptured(buffer);
    }
    const std::int64_t last = buffer.frameLength() - 1;
    // The capture ends by itself once recording is off and the buffer's last frame is exactly zero
    // in both channels (channel 0 twice for mono); an empty buffer never ends it.
    const bool done = !isRecording() && last >= 0 && buffer.channel(0)[last] == 0.0f &&
                      buffer.channel(buffer.channelCount() > 1 ? 1 : 0)[last] == 0.0f;
    // This is set even when the writer failed, so a disarm still takes the finishing path and
    // reports the error.
    m_hasRecorded.store(true, std::memory_order_release);
    if (done) processRecording(m_workingPath);
}

namespace {

bool isLoud(const AudioBuffer& buffer, std::int64_t frame) {
    const double right = buffer.channelCount() > 1 ? buffer.channel(1)[frame] : 0.0;
    // Loudness sums both channels' magnitudes, while isAudible compares the larger one with
    // kEndThreshold.
    return std::fabs(static_cast<double>(buffer.channel(0)[frame])) + std::fabs(right) >=
           SilenceTrimmer::kThreshold;
}

// Still worth keeping once the recording has begun: a decay down to -60 dBFS.
bool isAudible(const AudioBuffer& buffer, std::int64_t frame) {
    const double right = buffer.channelCount() > 1 ? buffer.channel(1)[frame] : 0.0;
    return std::max(std::fabs(static_cast<double>(buffer.channel(0)[frame])), std::fabs(right)) >=
           SilenceTrimmer::kEndThreshold;
}

}  // namespace

void EngineRecorder::noteWriteFailure() {
    // Only the first failure is kept; callers hold m_writerMutex and have a writer.
    if (!m_writeError.empty()) return;
    const std::string why = m_writer->error();
    m_writeError = "writing " + m_workingPath.string() + ": " +
                   (why.empty() ? std::string("write failed") : why);
    m_captureFailed.store(true, std::memory_order_release);
}

std::string EngineRecorder::captureError() {
    std::lock_guard lock(m_writerMutex);
    return m_writeError;
}

bool EngineRecorder::flushHeldQuiet() {
    const std::int64_t held = m_heldQuiet.frameLength();
    m_heldQuiet.setFrameLength(0);
    if (held == 0) return true;
    const float* channels[2] = {m_heldQuiet.channel(0), m_heldQuiet.channel(1)};
    append(channels, held);
    // The written part now ends on quiet frames, so closeCapture will not fade it and will not
    // mark it exact.
    m_endsAudible = false;
    return m_writeError.empty();
}

void EngineRecorder::writeOut(const float* const* channels, std::int64_t frames) {
    if (frames <= 0 || !m_writeError.empty()) return;
    // After a failure nothing more is written.
    if (!m_writer->write(channels, 2, frames)) noteWriteFailure();
}

void EngineRecorder::append(const float* const* channels, std::int64_t frames) {
    if (frames <= 0) return;
    // m_tail holds back the newest frames, up to its capacity, so closeCapture can fade them; only
    // the frames that no longer fit are written.
    const std::int64_t keep = m_tail.capacity();
    const std::int64_t tail = m_tail.frameLength();
    const float* held[2] = {m_tail.channel(0), m_tail.channel(1)};
    if (frames >= keep) {
        writeOut(held, tail);
        // With at least a full tail of new frames, the old tail and all but the last `keep` new
        // frames are written, and those last frames become the tail.
        writeOut(channels, frames - keep);
        for (int c = 0; c < 2; ++c)
            std::copy_n(channels[c] + frames - keep, keep, m_tail.channel(c));
        m_tail.setFrameLength(keep);
        return;
    }
    // The oldest held frames make room for the new ones.
    const std::int64_t out = std::max<std::int64_t>(tail + frames - keep, 0);
    writeOut(held, out);
    for (int c = 0; c < 2; ++c) {
        float* samples = m_tail.channel(c);
        std::copy(samples + out, samples + tail, samples);
        std::copy_n(channels[c], frames, samples + tail - out);
    }
    m_tail.setFrameLength(tail - out + frames);
}

void EngineRecorder::writeCaptured(const AudioBuffer& buffer) {
    // The trimming keeps the frames from the first loud one to the last: leave out the quiet
    // frames before the first, and hold back those after the latest until more loud ones come.
    // Music is loud nearly everywhere: look from each end for the loud frame nearest it.
    const std::int64_t frames = buffer.frameLength();
    // The search for the first loud frame runs only until one has been heard; after that, every
    // buffer counts from frame 0.
    std::int64_t first = 0;
    if (!m_heardLoud) {
        while (first < frames && !isLoud(buffer, first)) ++first;
        // A wholly quiet buffer before the first loud frame writes nothing and leaves m_heardLoud
        // false.
        if (first == frames) return;
    }
    std::int64_t last = frames - 1;
    while (last >= first && !isAudible(buffer, last)) --last;
    // A mono buffer supplies channel 0 for both sides of the stereo file.
    const int channelCount = std::min(buffer.channelCount(), 2);
    const auto write = [&](std::int64_t from, std::int64_t count) {
        if (count <= 0) return;
        const float* channels[2] = {buffer.channel(0) + from,
                                    buffer.channel(channelCount - 1) + from};
        append(channels, count);
    };
    std::int64_t from = 0;
    if (!m_heardLoud) {
        m_heardLoud = true;
        from = first;
    }
    if (last >= from) {
        // Audible frames after held quiet ones put those quiet frames inside the kept part, so
        // they are written first. For a first buffer of 512 frames, loud from frame 100 and
        // audible up to frame 400, frames 100 to 400 are written and 401 to 511 are held.
        flushHeldQuiet();
        write(from, last + 1 - from);
        m_endsAudible = true;
        from = last + 1;
    }
    // Hold the quiet rest; a long quiet stretch is written after all (the trimming copes).
    const std::int64_t rest = frames - from;
    // Held frames that would overflow the hold buffer are written first instead of being trimmed.
    if (m_heldQuiet.frameLength() + rest > m_heldQuiet.capacity()) flushHeldQuiet();
    // A quiet run longer than the hold buffer goes straight to the file.
    if (rest > m_heldQuiet.capacity()) {
        write(from, rest);
        m_endsAudible = false;
        return;
    }
    for (int c = 0; c < 2; ++c) {
        std::copy_n(buffer.channel(std::min(c, channelCount - 1)) + from, rest,
                    m_heldQuiet.channel(c) + m_heldQuiet.frameLength());
    }
    m_heldQuiet.setFrameLength(m_heldQuiet.frameLength() + rest);
}

void EngineRecorder::closeCapture() {
    m_engine.graph().timePitch().removeTap();  // no capture call runs after this
    std::lock_guard lock(m_writerMutex);
    // Held quiet frames would be trimmed: they are dropped. Ending on its last audible frame,
    // the capture is the kept part already and needs only the end fade on its held tail.
    if (m_writer && m_writeError.empty()) {
        const std::int64_t tail = m_tail.frameLength();
        // Each tail frame is faded by its position in the total length. For example, with 1000
        // frames written and 100 held, the gains cover frames 1000 to 1099 of 1100.
        if (m_endsAudible) {
            const std::int64_t frames = m_writer->framesWritten() + tail;
            for (std::int64_t i = 0; i < tail; ++i) {
                const float gain =
                    SilenceTrimmer::endFadeGain(m_writer->framesWritten() + i, frames);
                m_tail.channel(0)[i] *= gain;
                m_tail.channel(1)[i] *= gain;
            }
        }
        const float* held[2] = {m_tail.channel(0), m_tail.channel(1)};
        writeOut(held, tail);
        // m_exact marks a file that already matches what trimming would produce, so it can be
        // renamed instead of clipped.
        m_exact = m_endsAudible && m_writeError.empty();
    }
    m_tail.setFrameLength(0);
    m_endsAudible = false;
    // A close that fails (the last buffered bytes did not fit) spoils the capture like any
    // write.
    if (m_writer && !m_writer->close()) {
        noteWriteFailure();
        m_exact = false;
    }
    // With the writer gone, a second closeCapture only removes the tap and clears the buffers.
    m_writer.reset();
    m_heldQuiet.setFrameLength(0);
}

void EngineRecorder::processRecording(const fs::path& workingPath) {
    // The tap and a disarm can both see the end; finish once.
    if (m_finishing.exchange(true)) return;
    std::weak_ptr<EngineRecorder*> weak = m_self;
    // Each step runs later on the main loop through a weak pointer, so a recorder destroyed in
    // between stops the chain; the clip and the finish follow kStepSeconds apart.
    m_mainLoop.async([weak, workingPath] {
        auto self = weak.lock();
        if (!self) return;
        EngineRecorder& recorder = **self;
        if (recorder.m_analytics != nullptr) recorder.m_analytics->event("Completed Recording");
        recorder.closeCapture();
        recorder.m_mainLoop.after(kStepSeconds, [weak, workingPath] {
            auto self = weak.lock();
            if (!self) return;
            (*self)->clipFileWithOriginalFileLocation(workingPath);
            (*self)->m_mainLoop.after(kStepSeconds, [weak] {
                if (auto self = weak.lock()) (*self)->finish((*self)->m_lastWritten);
            });
        });
    });
}

void EngineRecorder::clipFileWithOriginalFileLocation(const fs::path& workingPath) {
    KORVANE_ASSERT_MAIN_THREAD();
    m_lastError.clear();
    bool exact = false;
    {
        std::lock_guard lock(m_writerMutex);
        // The error and the exact flag are read under the lock, and m_exact is cleared so it
        // applies to this capture only.
        m_lastError = m_writeError;
        exact = m_exact && m_writeError.empty();
        m_exact = false;
    }
    if (!m_lastError.empty()) {
        // A capture that lost frames is no recording: nothing of it is kept.
        std::error_code ignored;
        fs::remove(workingPath, ignored);
        m_lastWritten = false;
        return;
    }
    if (exact) {
        // Complete and faded already: it takes the finished file's place in one step.
        std::error_code renamed;
        // A failed rename falls through to a clip of the working file.
        fs::rename(workingPath, recordedFilePath(false), renamed);
        if (!renamed) {
            m_lastWritten = true;
            return;
        }
    }
    // clipFile writes the trimmed copy to the finished path and is given m_lastError for its
    // message.
    m_lastWritten = SilenceTrimmer::clipFile(workingPath, recordedFilePath(false), &m_lastError);
}

void EngineRecorder::finish(bool written) {
    // An installed handler replaces the notification; without one, renders and previews finish
    // without posting anything.
    if (m_finishedHandler) {
        m_finishedHandler(written);
    } else if (!m_engine.isRendering() && !m_engine.isPreviewMode()) {
        m_notifications.post(kTrackRecordingCompleteNotification, &m_engine);
    }
}

}  // namespace korvane
