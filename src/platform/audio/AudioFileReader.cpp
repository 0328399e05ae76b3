#include "platform/audio/AudioFileReader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/audio/FFmpegHandles.h"
#include "platform/audio/WholeFileRead.h"

namespace korvane {
using namespace ffmpeg;

namespace {
enum class Step { Decoded, End, Failed };

constexpr const char* kAudioContainers = "mov,mp4,m4a,3gp,3g2,mj2,wav,w64,flac,aac,aiff,mp3,ogg";

// How far a rate conversion may come out short of the rounded length and be made up with
// silence: the resampler's own rounding, never a file that stops early.
constexpr std::int64_t kConversionSlack = 64;
}  // namespace

struct AudioFileReader::Decoder {
    std::filesystem::path path;
    Format wanted;
    InputPtr format;
    CodecContextPtr codec;
    ResamplerPtr resampler;
    PacketPtr packet;
    FramePtr frame;
    int streamIndex = -1;
    int fileSampleRate = 0;
    int fileChannelCount = 0;
    int sampleRate = 0;    // handed out, after conversion
    int channelCount = 0;  // handed out, after conversion
    std::int64_t length = 0;
    std::int64_t position = 0;
    bool decoderFlushed = false;
    bool resamplerFlushed = false;
    // Since the start: frames the decoder gave and frames converted from them.
    std::int64_t framesIn = 0;
    std::int64_t framesOut = 0;

    // Decoded frames not handed out yet, one array per channel.
    std::vector<std::vector<float>> pending;
    std::int64_t pendingStart = 0;
    std::int64_t pendingCount = 0;

    // What the resampler was set up for.
    int resamplerFormat = -1;
    int resamplerRate = 0;
    AVChannelLayout resamplerLayout{};
    std::vector<std::uint8_t*> resamplerOutput;

    ~Decoder() { av_channel_layout_uninit(&resamplerLayout); }

    bool openInput(std::string* error) {
        AVFormatContext* raw = nullptr;
        // Only the containers audio comes in: every other demuxer is code a damaged or
        // hostile file could reach.
        AVDictionary* options = nullptr;
        av_dict_set(&options, "format_whitelist", kAudioContainers, 0);
        int status = avformat_open_input(&raw, path.c_str(), nullptr, &options);
        av_dict_free(&options);
        if (status < 0) {
            if (error) *error = "cannot open " + path.string() + ": " + errorText(status);
            return false;
        }
        format.reset(raw);
        if ((status = avformat_find_stream_info(format.get(), nullptr)) < 0) {
            if (error) *error = "cannot read " + path.string() + ": " + errorText(status);
            return false;
        }
        const AVCodec* decoderCodec = nullptr;
        streamIndex =
            av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoderCodec, 0);
        if (streamIndex < 0 || decoderCodec == nullptr) {
            if (error) *error = "no decodable audio in " + path.string();
            return false;
        }
        if (!openCodec(decoderCodec, error)) return false;
        packet.reset(av_packet_alloc());
        frame.reset(av_frame_alloc());
        pending.assign(static_cast<std::size_t>(channelCount), {});
        return packet && frame;
    }

    bool openCodec(const AVCodec* decoderCodec, std::string* error) {
        const AVStream* stream = format->streams[streamIndex];
        codec.reset(avcodec_alloc_context3(decoderCodec));
        if (!codec) return false;
        int status = 0;
        if ((status = avcodec_parameters_to_context(codec.get(), stream->codecpar)) < 0) {
            if (error) *error = errorText(status);
            return false;
        }
        // Lets the decoder honour the demuxer's skip-samples (priming) with the right clock.
        codec->pkt_timebase = stream->time_base;
        codec->thread_count = 1;
        if ((status = avcodec_open2(codec.get(), decoderCodec, nullptr)) < 0) {
            if (error) *error = "cannot decode " + path.string() + ": " + errorText(status);
            return false;
        }
        fileSampleRate = codec->sample_rate;
        fileChannelCount = codec->ch_layout.nb_channels;
        if (fileSampleRate <= 0 || fileChannelCount <= 0) {
            if (error) *error = "no audio format in " + path.string();
            return false;
        }
        sampleRate = wanted.sampleRate > 0 ? wanted.sampleRate : fileSampleRate;
        channelCount = wanted.maxChannels > 0 ? std::min(fileChannelCount, wanted.maxChannels)
                                              : fileChannelCount;
        return true;
    }

    bool convertsRate() const { return sampleRate != fileSampleRate; }

    // Frames of the file at its own rate as frames handed out.
    std::int64_t outputFrames(std::int64_t fileFrames) const {
        return convertsRate() ? av_rescale(fileFrames, sampleRate, fileSampleRate) : fileFrames;
    }

    // The exact length: the stream's duration when the container states one (AAC decoders
    // keep the end padding, the duration does not), otherwise what decoding the whole file
    // yields; a duration guessed from the bit rate is no length.
    bool measureLength(std::string* error) {
        const AVStream* stream = format->streams[streamIndex];
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0 &&
            format->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
            length = outputFrames(
                av_rescale_q(stream->duration, stream->time_base, AVRational{1, fileSampleRate}));
            return true;
        }
        for (;;) {
            const Step step = decode();
            if (step == Step::Failed) {
                if (error) *error = "cannot decode " + path.string();
                return false;
            }
            if (step == Step::End) break;
            pendingCount = 0;
        }
        length = outputFrames(framesIn);
        return rewind();
    }

    // Decodes until some frames are pending.
    Step decode() {
        pendingStart = 0;
        pendingCount = 0;
        for (;;) {
            int status = avcodec_receive_frame(codec.get(), frame.get());
            if (status == 0) {
                const bool converted = convert();
                av_frame_unref(frame.get());
                if (!converted) return Step::Failed;
                if (pendingCount > 0) return Step::Decoded;
                continue;
            }
            if (status == AVERROR_EOF) return finish();
            if (status != AVERROR(EAGAIN)) return Step::Failed;
            if (decoderFlushed) return finish();

            status = av_read_frame(format.get(), packet.get());
            if (status == AVERROR_EOF) {
                avcodec_send_packet(codec.get(), nullptr);
                decoderFlushed = true;
                continue;
            }
            if (status < 0) return Step::Failed;
            if (packet->stream_index == streamIndex) {
                status = avcodec_send_packet(codec.get(), packet.get());
                // A damaged packet is skipped the way players skip it.
                if (status < 0 && status != AVERROR_INVALIDDATA) {
                    av_packet_unref(packet.get());
                    return Step::Failed;
                }
            }
            av_packet_unref(packet.get());
        }
    }

    // The decoder is drained: what the resampler still holds, then, for a rate conversion that
    // came out a few frames short of the rounded length, silence up to it.
    Step finish() {
        if (resampler && !resamplerFlushed) {
            resamplerFlushed = true;
            if (!resample(nullptr, 0)) return Step::Failed;
            if (pendingCount > 0) return Step::Decoded;
        }
        const std::int64_t shortfall = length - framesOut;
        if (convertsRate() && shortfall > 0 && shortfall <= kConversionSlack) {
            reservePending(static_cast<int>(shortfall));
            for (auto& channel : pending) std::fill_n(channel.begin(), shortfall, 0.0f);
            pendingCount = shortfall;
            framesOut += shortfall;
            return Step::Decoded;
        }
        return Step::End;
    }

    bool convert() {
        const int frames = frame->nb_samples;
        if (frames <= 0) return true;
        if (frame->ch_layout.nb_channels != fileChannelCount) return false;
        framesIn += frames;
        if (frame->format == AV_SAMPLE_FMT_FLTP && !convertsRate() &&
            channelCount == fileChannelCount) {
            reservePending(frames);
            for (int c = 0; c < channelCount; ++c) {
                std::memcpy(pending[static_cast<std::size_t>(c)].data(), frame->extended_data[c],
                            sizeof(float) * static_cast<std::size_t>(frames));
            }
            pendingCount = frames;
            framesOut += frames;
            return true;
        }
        if (!prepareResampler()) return false;
        return resample(const_cast<const std::uint8_t**>(frame->extended_data), frames);
    }

    // Converts `frames` frames into the pending arrays; no input drains the resampler.
    bool resample(const std::uint8_t** input, int frames) {
        const int capacity = swr_get_out_samples(resampler.get(), frames);
        if (capacity < 0) return false;
        reservePending(capacity);
        std::vector<std::uint8_t*>& out = resamplerOutput;
        out.resize(static_cast<std::size_t>(channelCount));
        for (int c = 0; c < channelCount; ++c) {
            out[static_cast<std::size_t>(c)] =
                reinterpret_cast<std::uint8_t*>(pending[static_cast<std::size_t>(c)].data());
        }
        const int converted = swr_convert(resampler.get(), out.data(), capacity, input, frames);
        if (converted < 0) return false;
        pendingCount = converted;
        framesOut += converted;
        return true;
    }

    bool prepareResampler() {
        const int rate = frame->sample_rate > 0 ? frame->sample_rate : fileSampleRate;
        if (resampler && resamplerFormat == frame->format && resamplerRate == rate &&
            av_channel_layout_compare(&resamplerLayout, &frame->ch_layout) == 0) {
            return true;
        }
        av_channel_layout_uninit(&resamplerLayout);
        if (av_channel_layout_copy(&resamplerLayout, &frame->ch_layout) < 0) return false;
        // A layout without positions (plain WAV) gets the default one for its count, the same
        // on both sides when the count stays, so nothing is remixed.
        AVChannelLayout in{};
        AVChannelLayout out{};
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_NATIVE) {
            av_channel_layout_copy(&in, &frame->ch_layout);
        } else {
            av_channel_layout_default(&in, fileChannelCount);
        }
        if (channelCount == fileChannelCount) {
            av_channel_layout_copy(&out, &in);
        } else {
            av_channel_layout_default(&out, channelCount);
        }
        SwrContext* raw = nullptr;
        int status =
            swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_FLTP, sampleRate, &in,
                                static_cast<AVSampleFormat>(frame->format), rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        resampler.reset(raw);
        if (status < 0 || swr_init(resampler.get()) < 0) {
            resampler.reset();
            return false;
        }
        resamplerFormat = frame->format;
        resamplerRate = rate;
        resamplerFlushed = false;
        return true;
    }

    void reservePending(int frames) {
        for (auto& channel : pending) {
            if (channel.size() < static_cast<std::size_t>(frames)) {
                channel.resize(static_cast<std::size_t>(frames));
            }
        }
    }

    // Back to the first frame. The demuxer seeks to the start, which re-arms the priming
    // skip, and a fresh decoder replaces the old one: a flushed AAC decoder keeps some state
    // and would not repeat its first output bit for bit. A format that cannot seek is opened
    // again.
    bool rewind() {
        pendingStart = 0;
        pendingCount = 0;
        position = 0;
        decoderFlushed = false;
        framesIn = 0;
        framesOut = 0;
        // A resampler keeps the end of what it was given; a fresh one starts clean.
        resampler.reset();
        resamplerFormat = -1;
        resamplerFlushed = false;
        // The first packet can lie before time 0 (the priming); seeking to time 0 would land
        // after it and lose the decoder's warm-up, so aim at the first indexed packet.
        AVStream* stream = format->streams[streamIndex];
        std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        if (const AVIndexEntry* first = avformat_index_get_entry(stream, 0)) {
            start = std::min(start, first->timestamp);
        }
        if (avformat_seek_file(format.get(), streamIndex, INT64_MIN, start, start, 0) >= 0) {
            return openCodec(codec->codec, nullptr);
        }
        const std::int64_t keptLength = length;
        format.reset();
        codec.reset();
        if (!openInput(nullptr)) return false;
        length = keptLength;
        return true;
    }

    // Hands out (or, with null destinations, skips) up to `frames` frames.
    std::int64_t take(float* const* channels, std::int64_t frames) {
        const std::int64_t wanted = std::clamp<std::int64_t>(frames, 0, length - position);
        std::int64_t done = 0;
        while (done < wanted) {
            if (pendingCount == 0) {
                const Step step = decode();
                if (step == Step::Failed) return -1;
                if (step == Step::End) break;
            }
            const std::int64_t count = std::min(pendingCount, wanted - done);
            if (channels != nullptr) {
                for (int c = 0; c < channelCount; ++c) {
                    std::memcpy(channels[c] + done,
                                pending[static_cast<std::size_t>(c)].data() + pendingStart,
                                sizeof(float) * static_cast<std::size_t>(count));
                }
            }
            pendingStart += count;
            pendingCount -= count;
            done += count;
        }
        position += done;
        return done;
    }
};

AudioFileReader::AudioFileReader(std::unique_ptr<Decoder> decoder)
    : m_decoder(std::move(decoder)) {}
AudioFileReader::AudioFileReader(AudioFileReader&&) noexcept = default;
AudioFileReader& AudioFileReader::operator=(AudioFileReader&&) noexcept = default;
AudioFileReader::~AudioFileReader() = default;

std::optional<AudioFileReader> AudioFileReader::open(const std::filesystem::path& path,
                                                     std::string* error, Format format) {
    setUpLibraries();
    auto decoder = std::make_unique<Decoder>();
    decoder->path = path;
    decoder->wanted = format;
    if (!decoder->openInput(error) || !decoder->measureLength(error)) return std::nullopt;
    return AudioFileReader(std::move(decoder));
}

std::optional<AudioBuffer> AudioFileReader::readAll(const std::filesystem::path& path,
                                                    std::string* error, Format format) {
    return readWholeFile<AudioFileReader>(path, error, format);
}

std::int64_t AudioFileReader::length() const { return m_decoder->length; }
int AudioFileReader::sampleRate() const { return m_decoder->sampleRate; }
int AudioFileReader::channelCount() const { return m_decoder->channelCount; }
int AudioFileReader::fileSampleRate() const { return m_decoder->fileSampleRate; }
std::int64_t AudioFileReader::position() const { return m_decoder->position; }

bool AudioFileReader::seek(std::int64_t frame) {
    Decoder& d = *m_decoder;
    if (frame < 0 || frame > d.length) return false;
    if (frame < d.position && !d.rewind()) return false;
    const std::int64_t skip = frame - d.position;
    return d.take(nullptr, skip) == skip;
}

std::int64_t AudioFileReader::read(float* const* channels, std::int64_t frames) {
    return m_decoder->take(channels, frames);
}

bool AudioFileReader::read(AudioBuffer& into, std::int64_t frames) {
    into.setFrameLength(0);
    if (into.channelCount() < channelCount()) return false;
    std::vector<float*> channels(static_cast<std::size_t>(into.channelCount()));
    for (int c = 0; c < into.channelCount(); ++c) {
        channels[static_cast<std::size_t>(c)] = into.channel(c);
    }
    const std::int64_t got = read(channels.data(), std::min(frames, into.capacity()));
    if (got < 0) return false;
    into.setFrameLength(got);
    return true;
}

}  // namespace korvane
