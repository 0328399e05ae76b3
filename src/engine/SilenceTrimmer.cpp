#include "engine/SilenceTrimmer.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "platform/audio/AudioBuffer.h"
#include "platform/audio/WavFileReader.h"
#include "platform/audio/WavFileWriter.h"

namespace korvane {

namespace fs = std::filesystem;

namespace {

// Applies the end fade to a piece that starts `at` frames into a kept part `frames` long.
void fadeEnd(AudioBuffer& piece, std::int64_t at, std::int64_t frames) {
    const std::int64_t fadeStart = frames - std::min(SilenceTrimmer::kEndFadeFrames, frames);
    for (std::int64_t i = std::max<std::int64_t>(fadeStart - at, 0); i < piece.frameLength(); ++i) {
        const float gain = SilenceTrimmer::endFadeGain(at + i, frames);
        for (int c = 0; c < piece.channelCount(); ++c) piece.channel(c)[i] *= gain;
    }
}

}  // namespace

void SilenceTrimmer::scan(const float* left, const float* right, std::int64_t frames) {
    for (std::int64_t i = 0; i < frames; ++i) {
        // Summed in double precision, as the threshold is meant.
        const double l = std::fabs(static_cast<double>(left[i]));
        const double r = right != nullptr ? std::fabs(static_cast<double>(right[i])) : 0.0;
        if (!m_first && l + r >= kThreshold) m_first = m_scanned + i;
        if (std::max(l, r) >= kEndThreshold) m_lastAudible = m_scanned + i;
    }
    m_scanned += frames;
}

std::optional<SilenceTrimmer::Range> SilenceTrimmer::loudRange() const {
    // A loud frame is audible too, so the last audible frame is never before the first loud.
    if (!m_first || !m_lastAudible) return std::nullopt;
    return Range{*m_first, *m_lastAudible - *m_first + 1};
}

float SilenceTrimmer::endFadeGain(std::int64_t index, std::int64_t frames) {
    const std::int64_t fade = std::min(kEndFadeFrames, frames);
    const std::int64_t left = frames - index;  // 1 for the last frame
    if (left > fade) return 1.0f;
    return static_cast<float>(static_cast<double>(left) / static_cast<double>(fade + 1));
}

bool SilenceTrimmer::clipFile(const fs::path& working, const fs::path& finished,
                              std::string* error) {
    std::error_code ignored;
    const auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = why;
        return false;
    };
    std::optional<WavFileReader> reader = WavFileReader::open(working);
    if (!reader) {
        std::error_code missing;
        if (!fs::exists(working, missing)) return false;
        fs::remove(working, ignored);
        return fail("cannot read the capture " + working.string());
    }
    if (reader->length() <= 0) return false;

    const int channels = reader->channelCount();
    const std::int64_t length = reader->length();
    AudioBuffer piece(channels, kPieceFrames);
    // The loud frames of [from, from + frames), read from the file.
    const auto loudIn = [&](std::int64_t from, std::int64_t frames) -> std::optional<Range> {
        if (!reader->seek(from) || !reader->read(piece, frames)) return std::nullopt;
        SilenceTrimmer trimmer;
        trimmer.scan(piece.channel(0), channels > 1 ? piece.channel(1) : nullptr,
                     piece.frameLength());
        std::optional<Range> range = trimmer.loudRange();
        if (range) range->start += from;
        return range;
    };
    // The first loud frame from the front, the last audible one from the back: a recording is
    // read whole only once, when it is copied.
    std::optional<Range> loud;
    for (std::int64_t at = 0; at < length && !loud; at += kPieceFrames) {
        loud = loudIn(at, std::min(kPieceFrames, length - at));
    }
    if (loud) {
        const std::int64_t first = loud->start;
        for (std::int64_t end = length; end > first; end -= kPieceFrames) {
            const std::int64_t from = std::max(first, end - kPieceFrames);
            if (!reader->seek(from) || !reader->read(piece, end - from)) break;
            SilenceTrimmer tail;
            tail.scan(piece.channel(0), channels > 1 ? piece.channel(1) : nullptr,
                      piece.frameLength());
            if (const auto last = tail.lastAudible()) {
                loud->frames = from + *last + 1 - first;
                break;
            }
        }
    }

    if (!loud) {
        fs::remove(finished, ignored);
        // All silence: nothing worth keeping, and never a negative-length copy.
        reader.reset();
        fs::remove(working, ignored);
        return false;
    }
    // Always copied, never renamed as it is: even a capture that is loud to its last frame
    // gets the end fade. Written beside the finished file under another name, which takes its
    // place once whole.
    fs::path part = finished;
    part += ".trimming.wav";
    bool written = false;
    std::string why;
    if (reader && reader->seek(loud->start)) {
        if (std::optional<WavFileWriter> writer =
                WavFileWriter::create(part, WavFileWriter::kRecordingSampleRate,
                                      WavFileWriter::kRecordingChannelCount, &why)) {
            std::int64_t left = loud->frames;
            written = true;
            while (left > 0 && written) {
                const std::int64_t count = std::min(left, kPieceFrames);
                const bool read = reader->read(piece, count) && piece.frameLength() == count;
                if (!read) why = "cannot read the capture " + working.string();
                fadeEnd(piece, loud->frames - left, loud->frames);
                written = read && writer->write(piece);
                left -= count;
            }
            const bool closed = writer->close();
            if (!closed || (!written && why.empty())) why = writer->error();
            written = closed && written;
        }
    } else {
        why = "cannot read the capture " + working.string();
    }
    reader.reset();
    fs::remove(working, ignored);
    if (written) {
        std::error_code renamed;
        fs::rename(part, finished, renamed);
        if (!renamed) return true;
        why = renamed.message();
    }
    fs::remove(part, ignored);
    return fail("writing " + finished.string() + ": " + (why.empty() ? "write failed" : why));
}

}  // namespace korvane
