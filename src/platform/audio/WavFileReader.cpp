/*
 * Reads any file libsndfile opens, through a handle that sf_close releases, as separate float
 * channels. open checks the header before a reader exists. read pulls chunks into one interleaved
 * scratch vector allocated at construction, splits them per channel and advances the position that
 * seek also sets. readAll leaves the sizing and the single read call to readWholeFile.
 */
#include "platform/audio/WavFileReader.h"

#include <sndfile.h>

#include <algorithm>
#include <new>

#include "platform/audio/WholeFileRead.h"

namespace korvane {
namespace {
constexpr std::int64_t kChunkFrames = 4096;
}

void WavFileReader::FileCloser::operator()(sf_private_tag* file) const { sf_close(file); }

WavFileReader::WavFileReader(sf_private_tag* file, std::int64_t length, int sampleRate,
                             int channelCount)
    : m_file(file),
      m_length(length),
      m_sampleRate(sampleRate),
      m_channelCount(channelCount),
      m_interleaved(static_cast<std::size_t>(kChunkFrames * channelCount)) {}

WavFileReader::WavFileReader(WavFileReader&&) noexcept = default;
WavFileReader& WavFileReader::operator=(WavFileReader&&) noexcept = default;
WavFileReader::~WavFileReader() = default;

std::optional<WavFileReader> WavFileReader::open(const std::filesystem::path& path,
                                                 std::string* error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        if (error) *error = sf_strerror(nullptr);
        return std::nullopt;
    }
    // A header can open with no channels, rate or frames to use; the handle is closed here because
    // no reader owns it yet.
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0) {
        sf_close(file);
        if (error) *error = "not an audio file";
        return std::nullopt;
    }
    return WavFileReader(file, info.frames, info.samplerate, info.channels);
}

std::optional<AudioBuffer> WavFileReader::readAll(const std::filesystem::path& path,
                                                  std::string* error) {
    return readWholeFile<WavFileReader>(path, error);
}

bool WavFileReader::seek(std::int64_t frame) {
    // The end, frame == length, is a valid position; m_position only moves once sf_seek succeeds.
    if (!m_file || frame < 0 || frame > m_length) return false;
    if (sf_seek(m_file.get(), frame, SEEK_SET) < 0) return false;
    m_position = frame;
    return true;
}

bool WavFileReader::read(AudioBuffer& into, std::int64_t frames) {
    into.setFrameLength(0);
    if (!m_file || into.channelCount() < m_channelCount) return false;
    const std::int64_t wanted = std::clamp<std::int64_t>(frames, 0, into.capacity());
    std::int64_t done = 0;
    // A stereo request of 10000 frames reads 4096, 4096 and 1808 frames, each deinterleaved by
    // taking every channelCount-th sample from offset c.
    while (done < wanted) {
        const std::int64_t chunk = std::min(kChunkFrames, wanted - done);
        const sf_count_t got = sf_readf_float(m_file.get(), m_interleaved.data(), chunk);
        if (got < 0) return false;
        for (int c = 0; c < m_channelCount; ++c) {
            float* out = into.channel(c) + done;
            const float* in = m_interleaved.data() + c;
            for (sf_count_t i = 0; i < got; ++i) out[i] = in[i * m_channelCount];
        }
        done += got;
        m_position += got;
        // A short chunk means end of file or an error, and sf_error tells them apart.
        if (got < chunk) {
            if (sf_error(m_file.get()) != SF_ERR_NO_ERROR) return false;
            break;
        }
    }
    into.setFrameLength(done);
    return true;
}

}  // namespace korvane
