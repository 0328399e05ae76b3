#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio/AudioBuffer.h"

namespace korvane {

// What a file is read as; 0 keeps the file's own.
struct DecodeFormat {
    int sampleRate = 0;
    // More channels than this are mixed down to this many; fewer are kept.
    int maxChannels = 0;
};

// Decodes an audio file (m4a/AAC, WAV, FLAC, AIFF, MP3 or Ogg, through FFmpeg) to non-interleaved
// 32-bit float, at the file's own rate and channel count or converted to a given format. Lengths
// are sample-exact: the encoder priming is dropped and the end padding AAC decoders leave in
// place is cut at the stream's duration; a file converted from rate R to rate S has
// round(N * S / R) frames for its N. Seeking is exact too (backwards by decoding again from the
// start).
class AudioFileReader {
  public:
    using Format = DecodeFormat;
    // What the engine plays: 44.1 kHz, mono or stereo (its players feed a mono file to both
    // sides, at full level, which a conversion to stereo would not).
    static constexpr Format kEngineFormat{44100, 2};

    // Nothing when the file is missing or holds no decodable audio. thread: any
    static std::optional<AudioFileReader> open(const std::filesystem::path& path,
                                               std::string* error = nullptr, Format format = {});
    // The whole file in one buffer. thread: any
    static std::optional<AudioBuffer> readAll(const std::filesystem::path& path,
                                              std::string* error = nullptr, Format format = {});

    AudioFileReader(AudioFileReader&&) noexcept;
    AudioFileReader& operator=(AudioFileReader&&) noexcept;
    ~AudioFileReader();

    // Frames in the file, at the rate read. thread: any
    std::int64_t length() const;
    // The rate and channel count read, after any conversion. thread: any
    int sampleRate() const;
    int channelCount() const;  // thread: any
    // The file's own rate. thread: any
    int fileSampleRate() const;
    // The frame the next read starts at. thread: any
    std::int64_t position() const;

    // Moves the read position; false when outside [0, length] or on a decoding error.
    // thread: any
    bool seek(std::int64_t frame);
    // Reads up to `frames` frames into per-channel arrays (channelCount() of them). Returns
    // the frames read, fewer at the end of the file, or -1 on a decoding error. thread: any
    std::int64_t read(float* const* channels, std::int64_t frames);
    // Reads up to `frames` frames (at most the capacity) into `into` from its frame 0 and sets
    // its frame length. The buffer needs at least channelCount() channels. thread: any
    bool read(AudioBuffer& into, std::int64_t frames);

  private:
    struct Decoder;
    explicit AudioFileReader(std::unique_ptr<Decoder> decoder);

    std::unique_ptr<Decoder> m_decoder;
};

}  // namespace korvane
