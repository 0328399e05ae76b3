/*
 * Thin wrappers that hand PCM audio or a WAV file to M4aFileWriter, which does the encoding.
 */
#include "platform/audio/AacEncoder.h"

#include <optional>

#include "platform/audio/M4aFileWriter.h"

namespace korvane {

bool encodeM4a(const AudioBuffer& audio, const std::filesystem::path& m4a, std::string* error,
               int bitRate) {
    // Checked before any writer is created, so nothing is opened for a buffer without channels.
    if (audio.channelCount() <= 0) {
        if (error) *error = "no audio channels";
        return false;
    }
    auto writer = M4aFileWriter::create(m4a, static_cast<int>(audio.sampleRate()),
                                        audio.channelCount(), bitRate, error);
    // Short-circuits in order: without a writer nothing is written, and after a failed write
    // finish is never called.
    return writer && writer->write(audio, error) && writer->finish(error);
}

bool convertWavToM4a(const std::filesystem::path& wav, const std::filesystem::path& m4a,
                     std::string* error) {
    return M4aFileWriter::convertWav(wav, m4a, error);
}

}  // namespace korvane
