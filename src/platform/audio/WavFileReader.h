#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioBuffer.h"

struct sf_private_tag;

namespace korvane {

// Reads a PCM file libsndfile understands (WAV above all) as non-interleaved float, with exact
// length and seeking.
class WavFileReader {
  public:
    // Nothing when the file is missing or not audio; `error` then says why. thread: any
    static std::optional<WavFileReader> open(const std::filesystem::path& path,
                                             std::string* error = nullptr);
    // The whole file in one buffer. thread: any
    static std::optional<AudioBuffer> readAll(const std::filesystem::path& path,
                                              std::string* error = nullptr);

    WavFileReader(WavFileReader&&) noexcept;
    WavFileReader& operator=(WavFileReader&&) noexcept;
    ~WavFileReader();

    std::int64_t length() const { return m_length; }      // thread: any
    int sampleRate() const { return m_sampleRate; }       // thread: any
    int channelCount() const { return m_channelCount; }   // thread: any
    std::int64_t position() const { return m_position; }  // thread: any

    // Moves the read position; false when outside [0, length]. thread: any
    bool seek(std::int64_t frame);
    // Reads up to `frames` frames (at most the buffer's capacity) into `into` from its frame 0,
    // setting its frame length. The buffer needs at least this file's channel count.
    // Fewer frames at the end of the file; false on a read error. thread: any
    bool read(AudioBuffer& into, std::int64_t frames);

  private:
    struct FileCloser {
        void operator()(sf_private_tag* file) const;
    };
    WavFileReader(sf_private_tag* file, std::int64_t length, int sampleRate, int channelCount);

    std::unique_ptr<sf_private_tag, FileCloser> m_file;
    std::int64_t m_length = 0;
    int m_sampleRate = 0;
    int m_channelCount = 0;
    std::int64_t m_position = 0;
    std::vector<float> m_interleaved;
};

}  // namespace korvane
