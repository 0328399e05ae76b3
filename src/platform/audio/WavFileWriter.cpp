/*
 * Writes 16-bit WAV through libsndfile's virtual I/O over a C stream that create opens with a 256
 * KiB buffer, held in a heap Stream whose address the callbacks receive; they record the first
 * errno in the int right after the stream pointer. write converts each channel with libsndfile's
 * clipping and rounding into an interleaved int16 scratch and passes whole chunks to
 * sf_writef_short. close finishes the header, then flushes and closes the stream, keeping the
 * first error for error().
 */
#include "platform/audio/WavFileWriter.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

namespace korvane {
namespace {

constexpr std::int64_t kChunkFrames = 2048;

// libsndfile's own clipping conversion of a float to 16 bits: to 32 bits, rounded to nearest
// even and clipped, then the top half.
std::int16_t toPcm16(float sample) {
    // 8 × 0x10000000 is 2^31: 0.5 scales to 2^30, whose top half after the shift is 0x4000 =
    // 16384.
    const float scaled = sample * (8.0f * 0x10000000);
    std::int32_t wide = 0;
    // As a float 0x7FFFFFFF rounds to 2^31, so 1.0 and above take the top code, 32767 after the
    // shift, before lrintf sees a value int32 cannot hold.
    if (scaled >= 1.0f * 0x7FFFFFFF) {
        wide = 0x7FFFFFFF;
    } else if (scaled <= -8.0f * 0x10000000 || std::isnan(scaled)) {
        wide = -0x7FFFFFFF - 1;
    } else {
        wide = static_cast<std::int32_t>(std::lrintf(scaled));
    }
    return static_cast<std::int16_t>(wide >> 16);
}

// The same conversion, `count` samples to every `stride`-th place of `out`. Four at a time
// where the processor allows: a render converts tens of millions of samples.
void convertToPcm16(const float* source, std::int16_t* out, std::int64_t count, int stride) {
    std::int64_t i = 0;
#if defined(__SSE2__)
    const __m128 scale = _mm_set1_ps(8.0f * 0x10000000);
    const __m128 top = _mm_set1_ps(1.0f * 0x7FFFFFFF);
    alignas(16) std::int32_t codes[4];
    for (; i + 4 <= count; i += 4) {
        const __m128 scaled = _mm_mul_ps(_mm_loadu_ps(source + i), scale);
        // Rounds to nearest even; too low and NaN come out as the lowest code already.
        __m128i wide = _mm_cvtps_epi32(scaled);
        // cvtps also gives 0x80000000 for values too high, so lanes at or above 2^31 are picked
        // out and set to 0x7FFFFFFF, matching toPcm16.
        const __m128i high = _mm_castps_si128(_mm_cmpge_ps(scaled, top));
        wide = _mm_or_si128(_mm_andnot_si128(high, wide),
                            _mm_and_si128(high, _mm_set1_epi32(0x7FFFFFFF)));
        // The arithmetic shift keeps the sign; codes go through an aligned array so each can land
        // at its interleaved place, `stride` apart.
        _mm_store_si128(reinterpret_cast<__m128i*>(codes), _mm_srai_epi32(wide, 16));
        for (int k = 0; k < 4; ++k) out[(i + k) * stride] = static_cast<std::int16_t>(codes[k]);
    }
#endif
    for (; i < count; ++i) out[i * stride] = toPcm16(source[i]);
}

constexpr std::size_t kStreamBufferBytes = std::size_t{1} << 18;

std::FILE* fileOf(void* stream) { return *static_cast<std::FILE**>(stream); }

// The first failure of the stream whose file pointer is at `stream`, kept for the message.
void noteFailure(void* stream) {
    // `stream` is &Stream::file and the int after it is Stream::error, as create asserts; only the
    // first failure is kept, and a short write without errno counts as EIO.
    int& error = *reinterpret_cast<int*>(static_cast<char*>(stream) + sizeof(std::FILE*));
    if (error == 0) error = errno != 0 ? errno : EIO;
}

// libsndfile's file operations over a buffered C stream; their user data is the address of the
// stream pointer, which the stream's first error follows.
SF_VIRTUAL_IO bufferedFileOperations() {
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* stream) -> sf_count_t {
        std::FILE* file = fileOf(stream);
        const off_t here = ftello(file);
        if (here < 0 || fseeko(file, 0, SEEK_END) != 0) return -1;
        const off_t length = ftello(file);
        fseeko(file, here, SEEK_SET);
        return length;
    };
    io.seek = [](sf_count_t offset, int whence, void* stream) -> sf_count_t {
        std::FILE* file = fileOf(stream);
        if (fseeko(file, static_cast<off_t>(offset), whence) != 0) return -1;
        return ftello(file);
    };
    io.read = [](void* data, sf_count_t count, void* stream) -> sf_count_t {
        return static_cast<sf_count_t>(
            std::fread(data, 1, static_cast<std::size_t>(count), fileOf(stream)));
    };
    io.write = [](const void* data, sf_count_t count, void* stream) -> sf_count_t {
        // Cleared so that a short write with no errno of its own does not record a stale one.
        errno = 0;
        const std::size_t written =
            std::fwrite(data, 1, static_cast<std::size_t>(count), fileOf(stream));
        if (written != static_cast<std::size_t>(count)) noteFailure(stream);
        return static_cast<sf_count_t>(written);
    };
    io.tell = [](void* stream) -> sf_count_t { return ftello(fileOf(stream)); };
    return io;
}

}  // namespace

void WavFileWriter::FileCloser::operator()(sf_private_tag* file) const { sf_close(file); }

// The body runs before `buffer` is destroyed, so the stream is closed before its buffer is freed.
WavFileWriter::Stream::~Stream() {
    if (file != nullptr) std::fclose(file);
}

WavFileWriter::WavFileWriter(std::unique_ptr<Stream> stream, sf_private_tag* file, int sampleRate,
                             int channelCount)
    : m_stream(std::move(stream)),
      m_file(file),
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
    // The callbacks find the error slot right after the file pointer.
    static_assert(offsetof(Stream, error) == sizeof(std::FILE*));
    auto stream = std::make_unique<Stream>();
    // Opened here rather than by libsndfile so that setvbuf can give it the buffer below; "w+b"
    // creates or truncates the file.
    stream->file = std::fopen(path.c_str(), "w+b");
    if (stream->file == nullptr) {
        if (error) *error = std::strerror(errno);
        return std::nullopt;
    }
    stream->buffer.resize(kStreamBufferBytes);
    // setvbuf has to come before any other use of the stream; the buffer lives in Stream as long
    // as the FILE does.
    std::setvbuf(stream->file, stream->buffer.data(), _IOFBF, stream->buffer.size());
    static SF_VIRTUAL_IO operations = bufferedFileOperations();
    // The user data is &stream->file, a heap address that stays put when the writer moves; on
    // failure `stream` closes the file as it goes.
    SNDFILE* file = sf_open_virtual(&operations, SFM_WRITE, &info, &stream->file);
    if (file == nullptr) {
        if (error) *error = sf_strerror(nullptr);
        return std::nullopt;
    }
    return WavFileWriter(std::move(stream), file, sampleRate, channelCount);
}

bool WavFileWriter::write(const float* const* channels, int sourceChannelCount,
                          std::int64_t frames) {
    if (!m_file || sourceChannelCount <= 0 || frames < 0) return false;
    // After a failure nothing more is written: the file is lost either way.
    if (m_stream->error != 0) return false;
    for (std::int64_t done = 0; done < frames;) {
        const std::int64_t chunk = std::min(kChunkFrames, frames - done);
        for (int c = 0; c < m_channelCount; ++c) {
            // A channel index past the last source channel reads that channel instead: a mono
            // source into a stereo file gives c = 0 and c = 1 both channels[0].
            convertToPcm16(channels[std::min(c, sourceChannelCount - 1)] + done,
                           m_interleaved.data() + c, chunk, m_channelCount);
        }
        // A short write that the callback left unexplained still stops later writes, through EIO.
        if (sf_writef_short(m_file.get(), m_interleaved.data(), chunk) != chunk) {
            if (m_stream->error == 0) m_stream->error = EIO;
            return false;
        }
        done += chunk;
        m_framesWritten += chunk;
    }
    return true;
}

bool WavFileWriter::write(const AudioBuffer& audio) {
    if (audio.channelCount() <= 0) return audio.frameLength() == 0;
    // Pointers on the stack keep this free of allocation; at most 64 source channels are passed
    // on.
    const float* channels[64];
    const int count = std::min(audio.channelCount(), 64);
    for (int c = 0; c < count; ++c) channels[c] = audio.channel(c);
    return write(channels, count, audio.frameLength());
}

bool WavFileWriter::close() {
    if (!m_file || !m_stream) return false;
    // release() keeps the unique_ptr from closing again; sf_close writes the final header through
    // the callbacks, so its failures land in Stream::error before the checks below.
    const bool finished = sf_close(m_file.release()) == 0;
    // Buffered writes fail here, if anywhere.
    errno = 0;
    const bool flushed = std::fflush(m_stream->file) == 0;
    if (!flushed && m_stream->error == 0) m_stream->error = errno != 0 ? errno : EIO;
    const bool written = std::ferror(m_stream->file) == 0;
    if (!written && m_stream->error == 0) m_stream->error = EIO;
    errno = 0;
    // Nulling the pointer keeps ~Stream from closing the stream a second time.
    const bool closed = std::fclose(std::exchange(m_stream->file, nullptr)) == 0;
    if (!closed && m_stream->error == 0) m_stream->error = errno != 0 ? errno : EIO;
    return finished && flushed && written && closed && m_stream->error == 0;
}

std::string WavFileWriter::error() const {
    if (!m_stream || m_stream->error == 0) return {};
    return std::strerror(m_stream->error);
}

}  // namespace korvane
