#include "platform/audio/WavFileWriter.h"

#include <sndfile.h>

#include <algorithm>

namespace korvane {
namespace {
constexpr std::int64_t kChunkFrames = 2048;
}

void WavFileWriter::FileCloser::operator()(sf_private_tag* file) const { sf_close(file); }

WavFileWriter::WavFileWriter(sf_private_tag* file, int sampleRate, int channelCount)
    : m_file(file),
      m_sampleRate(sampleRate),
      m_channelCount(channelCount),
      m_interleaved(static_cast<std::size_t>(kChunkFrames * channelCount)) {}

WavFileWriter::WavFileWriter(WavFileWriter&&) noexcept = default;
WavFileWriter& WavFileWriter::operator=(WavFileWriter&&) noexcept = default;
WavFileWriter::~WavFileWriter() = default;

std::optional<WavFileWriter> WavFileWriter::create(const std::filesystem::path& path,
                                                   int sampleRate, int channelCount,
                                                   std::string* error) {
    if (sampleRate <= 0 || channelCount <= 0) {
        if (error) *error = "invalid sample rate or channel count";
        return std::nullopt;
    }
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channelCount;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_FILE;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        if (error) *error = sf_strerror(nullptr);
        return std::nullopt;
    }
    // Without clipping libsndfile wraps floats beyond full scale (1.5 becomes -16386).
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return WavFileWriter(file, sampleRate, channelCount);
}

bool WavFileWriter::write(const float* const* channels, int sourceChannelCount,
                          std::int64_t frames) {
    if (!m_file || sourceChannelCount <= 0 || frames < 0) return false;
    for (std::int64_t done = 0; done < frames;) {
        const std::int64_t chunk = std::min(kChunkFrames, frames - done);
        for (int c = 0; c < m_channelCount; ++c) {
            const float* source = channels[std::min(c, sourceChannelCount - 1)] + done;
            float* out = m_interleaved.data() + c;
            for (std::int64_t i = 0; i < chunk; ++i) out[i * m_channelCount] = source[i];
        }
        if (sf_writef_float(m_file.get(), m_interleaved.data(), chunk) != chunk) return false;
        done += chunk;
        m_framesWritten += chunk;
    }
    return true;
}

bool WavFileWriter::write(const AudioBuffer& audio) {
    if (audio.channelCount() <= 0) return audio.frameLength() == 0;
    const float* channels[64];
    const int count = std::min(audio.channelCount(), 64);
    for (int c = 0; c < count; ++c) channels[c] = audio.channel(c);
    return write(channels, count, audio.frameLength());
}

bool WavFileWriter::close() {
    if (!m_file) return false;
    return sf_close(m_file.release()) == 0;
}

}  // namespace korvane
