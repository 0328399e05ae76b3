#include "platform/audio/AacEncoder.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/audio/FFmpegHandles.h"
#include "platform/audio/WavFileReader.h"

namespace korvane {
namespace fs = std::filesystem;
using namespace ffmpeg;

namespace {

bool fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

// A name beside the target that no other writer (thread or process) uses at the same time.
fs::path temporarySibling(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    const auto thread = std::hash<std::thread::id>{}(std::this_thread::get_id());
    return target.parent_path() /
           ("." + target.filename().string() + ".part-" + std::to_string(::getpid()) + "-" +
            std::to_string(thread % 100000) + "-" + std::to_string(counter++) + ".m4a");
}

// One m4a being written: frames go in as planar float, in pieces of any size.
class M4aStream {
  public:
    bool open(const fs::path& path, int sampleRate, int channelCount, int bitRate,
              std::string* error) {
        quietLogging();
        const AVCodec* codec = avcodec_find_encoder_by_name("aac");
        if (codec == nullptr) return fail(error, "FFmpeg has no aac encoder");
        if (channelCount <= 0 || channelCount > 8) {
            return fail(error, "unsupported channel count " + std::to_string(channelCount));
        }
        if (!supportsRate(codec, sampleRate)) {
            return fail(error, "unsupported sample rate " + std::to_string(sampleRate));
        }

        AVFormatContext* format = nullptr;
        int status = avformat_alloc_output_context2(&format, nullptr, "ipod", path.c_str());
        if (status < 0 || format == nullptr) return fail(error, errorText(status));
        m_format.reset(format);
        m_format->flags |= AVFMT_FLAG_BITEXACT;

        m_codec.reset(avcodec_alloc_context3(codec));
        if (!m_codec) return fail(error, "out of memory");
        m_codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
        m_codec->sample_rate = sampleRate;
        av_channel_layout_default(&m_codec->ch_layout, channelCount);
        m_codec->bit_rate = bitRate;
        m_codec->time_base = AVRational{1, sampleRate};
        m_codec->thread_count = 1;
        m_codec->flags |= AV_CODEC_FLAG_BITEXACT;
        if (m_format->oformat->flags & AVFMT_GLOBALHEADER) {
            m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        if ((status = avcodec_open2(m_codec.get(), codec, nullptr)) < 0) {
            return fail(error, "cannot open the aac encoder: " + errorText(status));
        }

        m_stream = avformat_new_stream(m_format.get(), nullptr);
        if (m_stream == nullptr) return fail(error, "out of memory");
        m_stream->time_base = m_codec->time_base;
        if ((status = avcodec_parameters_from_context(m_stream->codecpar, m_codec.get())) < 0) {
            return fail(error, errorText(status));
        }
        if ((status = avio_open(&m_format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) {
            return fail(error, "cannot create " + path.string() + ": " + errorText(status));
        }
        // The edit list that trims priming and padding counts in the movie timescale, which
        // defaults to milliseconds; at the sample rate the length stays sample-exact.
        AVDictionary* options = nullptr;
        av_dict_set_int(&options, "movie_timescale", sampleRate, 0);
        status = avformat_write_header(m_format.get(), &options);
        av_dict_free(&options);
        if (status < 0) {
            return fail(error, "cannot write the m4a header: " + errorText(status));
        }

        m_frame.reset(av_frame_alloc());
        m_packet.reset(av_packet_alloc());
        if (!m_frame || !m_packet) return fail(error, "out of memory");
        m_frameSize = m_codec->frame_size > 0 ? m_codec->frame_size : 1024;
        m_frame->format = AV_SAMPLE_FMT_FLTP;
        m_frame->sample_rate = sampleRate;
        m_frame->nb_samples = m_frameSize;
        av_channel_layout_copy(&m_frame->ch_layout, &m_codec->ch_layout);
        if ((status = av_frame_get_buffer(m_frame.get(), 0)) < 0)
            return fail(error, "out of memory");
        m_channelCount = channelCount;
        return true;
    }

    // Appends frames; the encoder sees whole frames of its frame size until `finish`.
    bool write(const float* const* channels, std::int64_t frames, std::string* error) {
        for (std::int64_t done = 0; done < frames;) {
            if (m_filled == 0 && av_frame_make_writable(m_frame.get()) < 0) {
                return fail(error, "out of memory");
            }
            const int take =
                static_cast<int>(std::min<std::int64_t>(m_frameSize - m_filled, frames - done));
            for (int c = 0; c < m_channelCount; ++c) {
                std::memcpy(reinterpret_cast<float*>(m_frame->data[c]) + m_filled,
                            channels[c] + done, sizeof(float) * static_cast<std::size_t>(take));
            }
            m_filled += take;
            done += take;
            if (m_filled == m_frameSize && !sendFrame(error)) return false;
        }
        return true;
    }

    bool finish(std::string* error) {
        if (m_filled > 0 && !sendFrame(error)) return false;
        int status = avcodec_send_frame(m_codec.get(), nullptr);
        if (status < 0) return fail(error, errorText(status));
        if (!drain(error)) return false;
        if ((status = av_write_trailer(m_format.get())) < 0) {
            return fail(error, "cannot finish the m4a: " + errorText(status));
        }
        if ((status = avio_closep(&m_format->pb)) < 0) return fail(error, errorText(status));
        return true;
    }

  private:
    static bool supportsRate(const AVCodec* codec, int rate) {
        if (codec->supported_samplerates == nullptr) return rate > 0;
        for (const int* r = codec->supported_samplerates; *r != 0; ++r) {
            if (*r == rate) return true;
        }
        return false;
    }

    bool sendFrame(std::string* error) {
        m_frame->nb_samples = m_filled;  // the last frame may be short
        m_frame->pts = m_pts;
        m_pts += m_filled;
        m_filled = 0;
        const int status = avcodec_send_frame(m_codec.get(), m_frame.get());
        if (status < 0) return fail(error, "aac encoder: " + errorText(status));
        return drain(error);
    }

    bool drain(std::string* error) {
        for (;;) {
            int status = avcodec_receive_packet(m_codec.get(), m_packet.get());
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return true;
            if (status < 0) return fail(error, "aac encoder: " + errorText(status));
            av_packet_rescale_ts(m_packet.get(), m_codec->time_base, m_stream->time_base);
            m_packet->stream_index = m_stream->index;
            status = av_interleaved_write_frame(m_format.get(), m_packet.get());
            if (status < 0) return fail(error, "cannot write the m4a: " + errorText(status));
        }
    }

    OutputPtr m_format;
    CodecContextPtr m_codec;
    FramePtr m_frame;
    PacketPtr m_packet;
    AVStream* m_stream = nullptr;  // owned by m_format
    int m_channelCount = 0;
    int m_frameSize = 0;
    int m_filled = 0;
    std::int64_t m_pts = 0;
};

// Encodes into a temporary sibling and moves it over the target only when complete.
bool encodeAtomically(const fs::path& m4a, std::string* error,
                      const std::function<bool(const fs::path&)>& encode) {
    const fs::path part = temporarySibling(m4a);
    bool ok = encode(part);
    if (ok) {
        std::error_code ec;
        fs::rename(part, m4a, ec);
        if (ec) ok = fail(error, "cannot move the m4a into place: " + ec.message());
    }
    if (!ok) {
        std::error_code ignored;
        fs::remove(part, ignored);
    }
    return ok;
}

}  // namespace

bool encodeM4a(const AudioBuffer& audio, const fs::path& m4a, std::string* error, int bitRate) {
    const int channelCount = audio.channelCount();
    const int sampleRate = static_cast<int>(audio.sampleRate());
    if (channelCount <= 0 || sampleRate <= 0) return fail(error, "no audio channels");
    return encodeAtomically(m4a, error, [&](const fs::path& part) {
        M4aStream stream;
        if (!stream.open(part, sampleRate, channelCount, bitRate, error)) return false;
        std::vector<const float*> channels;
        for (int c = 0; c < channelCount; ++c) channels.push_back(audio.channel(c));
        return stream.write(channels.data(), audio.frameLength(), error) && stream.finish(error);
    });
}

bool convertWavToM4a(const fs::path& wav, const fs::path& m4a, std::string* error) {
    auto reader = WavFileReader::open(wav, error);
    if (!reader) return false;
    constexpr std::int64_t kChunkFrames = 16384;
    AudioBuffer chunk(reader->channelCount(), kChunkFrames, reader->sampleRate());
    return encodeAtomically(m4a, error, [&](const fs::path& part) {
        M4aStream stream;
        if (!stream.open(part, reader->sampleRate(), reader->channelCount(), 160000, error)) {
            return false;
        }
        std::vector<const float*> channels;
        for (int c = 0; c < chunk.channelCount(); ++c) channels.push_back(chunk.channel(c));
        for (;;) {
            if (!reader->read(chunk, kChunkFrames))
                return fail(error, "cannot read " + wav.string());
            if (chunk.frameLength() == 0) break;
            if (!stream.write(channels.data(), chunk.frameLength(), error)) return false;
        }
        return stream.finish(error);
    });
}

}  // namespace korvane
