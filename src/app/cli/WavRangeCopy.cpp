/*
 * Copies a frame range between WAV files through one reused buffer, so memory does not grow with
 * the range.
 */
#include "cli/WavRangeCopy.h"

#include <algorithm>

#include "engine/SilenceTrimmer.h"
#include "platform/audio/AudioBuffer.h"
#include "platform/audio/WavFileReader.h"
#include "platform/audio/WavFileWriter.h"

namespace korvane::cli {

namespace fs = std::filesystem;

bool copyWavRange(const fs::path& from, const fs::path& to, std::int64_t start, std::int64_t frames,
                  std::string* why) {
    auto reader = WavFileReader::open(from);
    // The clamp keeps the seek inside the file: a negative start reads from frame 0.
    if (!reader || !reader->seek(std::clamp<std::int64_t>(start, 0, reader->length()))) {
        *why = "cannot read the rendering back";
        return false;
    }
    std::string error;
    auto writer = WavFileWriter::create(to, WavFileWriter::kRecordingSampleRate,
                                        WavFileWriter::kRecordingChannelCount, &error);
    if (!writer) {
        *why = error;
        return false;
    }
    AudioBuffer piece(std::max(reader->channelCount(), 2), SilenceTrimmer::kPieceFrames);
    std::int64_t left = frames;
    bool good = true;
    while (good && left > 0) {
        // An empty read counts as failure, ending the loop rather than spinning when the file runs
        // out before `frames`.
        good = reader->read(piece, std::min(left, SilenceTrimmer::kPieceFrames)) &&
               piece.frameLength() > 0;
        if (!good) *why = "cannot read the rendering back";
        if (good && !writer->write(piece)) {
            good = false;
            *why = writer->error();
        }
        left -= piece.frameLength();
    }
    // Close always runs; its error is reported only when nothing failed earlier, so the first
    // failure's message is kept.
    if (!writer->close() && good) {
        good = false;
        *why = writer->error();
    }
    return good;
}

}  // namespace korvane::cli
