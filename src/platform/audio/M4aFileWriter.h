#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio/AudioBuffer.h"

namespace korvane {

// Streams float PCM into an AAC .m4a with FFmpeg's native "aac" encoder. The same input gives
// the same bytes, and the file decodes back to exactly the frames written. Audio goes to a
// temporary file beside the target, which `finish` moves into place; a writer dropped before
// that removes it, so no half-written file is ever left at the target.
class M4aFileWriter {
  public:
    static constexpr int kDefaultBitRate = 160000;

    // Nothing when the format is not encodable (AAC sample rates, 1 to 8 channels) or the file
    // cannot be created; `error` then says why. thread: any
    static std::optional<M4aFileWriter> create(const std::filesystem::path& m4a, int sampleRate,
                                               int channelCount, int bitRate = kDefaultBitRate,
                                               std::string* error = nullptr);

    M4aFileWriter(M4aFileWriter&&) noexcept;
    M4aFileWriter& operator=(M4aFileWriter&&) noexcept;
    ~M4aFileWriter();

    // Appends `frames` frames from channelCount() per-channel arrays. thread: any
    bool write(const float* const* channels, std::int64_t frames, std::string* error = nullptr);
    // Appends the buffer's frame length; it needs channelCount() channels. thread: any
    bool write(const AudioBuffer& audio, std::string* error = nullptr);
    // Flushes the encoder, completes the file and moves it to the target. Fails when no
    // frame was written: such a file would hold no readable audio. thread: any
    bool finish(std::string* error = nullptr);

    int channelCount() const;  // thread: any

    // Encodes a PCM WAV file chunk by chunk; a set `stop` ends it early as a failure, leaving
    // no file. thread: any
    static bool convertWav(const std::filesystem::path& wav, const std::filesystem::path& m4a,
                           std::string* error = nullptr, const std::atomic<bool>* stop = nullptr);

  private:
    struct Encoder;
    explicit M4aFileWriter(std::unique_ptr<Encoder> encoder);

    std::unique_ptr<Encoder> m_encoder;
};

}  // namespace korvane
