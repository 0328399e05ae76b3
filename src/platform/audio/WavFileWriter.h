#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioBuffer.h"

struct sf_private_tag;

namespace korvane {

// Writes float PCM to a 16-bit PCM WAV file (the recording format: 44 100 Hz stereo by default).
// Samples beyond full scale clip instead of wrapping (as libsndfile's clipping conversion does).
// Writing does not allocate after `create`; it goes to the file in large pieces, so a long capture
// costs a few hundred system calls rather than one per buffer.
class WavFileWriter {
  public:
    static constexpr int kRecordingSampleRate = 44100;
    static constexpr int kRecordingChannelCount = 2;

    // Creates or truncates the file. Nothing on failure; `error` then says why. thread: any
    static std::optional<WavFileWriter> create(const std::filesystem::path& path,
                                               int sampleRate = kRecordingSampleRate,
                                               int channelCount = kRecordingChannelCount,
                                               std::string* error = nullptr);

    WavFileWriter(WavFileWriter&&) noexcept;
    WavFileWriter& operator=(WavFileWriter&&) noexcept;
    ~WavFileWriter();

    // Appends `frames` frames from per-channel arrays. A source with fewer channels than the
    // file repeats its last channel (mono to stereo); extra source channels are dropped.
    // False on a write error. thread: any
    bool write(const float* const* channels, int sourceChannelCount, std::int64_t frames);
    // Appends the buffer's frame length. thread: any
    bool write(const AudioBuffer& audio);
    // Finishes the header and closes the file; false when any write, the flush or the close
    // failed (a full disk), after which the file must not be used. thread: any
    bool close();
    // Why a write or the close failed ("No space left on device"); empty while none did.
    // thread: any
    std::string error() const;

    int sampleRate() const { return m_sampleRate; }                 // thread: any
    int channelCount() const { return m_channelCount; }             // thread: any
    std::int64_t framesWritten() const { return m_framesWritten; }  // thread: any

  private:
    struct FileCloser {
        void operator()(sf_private_tag* file) const;
    };
    // The file under libsndfile, with a buffer of our own; at a fixed address because
    // libsndfile keeps a pointer to it while the writer itself may move.
    struct Stream {
        std::FILE* file = nullptr;  // first: libsndfile's callbacks are given its address
        int error = 0;              // errno of the first failed write, right after `file`
        std::vector<char> buffer;
        ~Stream();
    };
    WavFileWriter(std::unique_ptr<Stream> stream, sf_private_tag* file, int sampleRate,
                  int channelCount);

    // Declared first so that it closes after the sound file that writes through it.
    std::unique_ptr<Stream> m_stream;
    std::unique_ptr<sf_private_tag, FileCloser> m_file;
    int m_sampleRate = 0;
    int m_channelCount = 0;
    std::int64_t m_framesWritten = 0;
    std::vector<std::int16_t> m_interleaved;  // scratch, sized once
};

}  // namespace korvane
