/*
 * Encodes float PCM to AAC in an m4a container through FFmpeg. `create` opens an Encoder on a
 * uniquely named part file beside the target; `write` fills fixed-size encoder frames and encodes
 * and muxes each one as soon as it is full; `finish` sends the short last frame, flushes the
 * encoder, writes the trailer, closes the file and renames it onto the target. A failed step marks
 * the writer so later calls refuse, and the Encoder's destructor deletes the part file unless the
 * rename went through.
 */
#include "platform/audio/M4aFileWriter.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/FileNameLimit.h"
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
    // The counter differs on every call in this process and the pid differs between processes, so
    // two writers never build the same name.
    static std::atomic<unsigned> counter{0};
    const auto thread = std::hash<std::thread::id>{}(std::this_thread::get_id());
    return target.parent_path() /
           hiddenPartName(target.filename().string(), ".part-" + std::to_string(::getpid()) + "-" +
                                                          std::to_string(thread % 100000) + "-" +
                                                          std::to_string(counter++) + ".m4a");
}

}  // namespace

struct M4aFileWriter::Encoder {
    fs::path target;
    fs::path part;  // the file being written; empty once moved into place
    bool failed = false;

    ~Encoder() {
        format.reset();  // closes the file before it is removed
        // An empty part means finish renamed it onto the target; otherwise the unfinished file is
        // deleted, errors ignored because a destructor cannot report them.
        if (!part.empty()) {
            std::error_code ignored;
            fs::remove(part, ignored);
        }
    }

    bool open(const fs::path& path, int sampleRate, int channelCount, int bitRate,
              std::string* error) {
        setUpLibraries();
        const AVCodec* aac = avcodec_find_encoder_by_name("aac");
        if (aac == nullptr) return fail(error, "FFmpeg has no aac encoder");
        // Checked before any FFmpeg object is made, so this failure leaves nothing open.
        if (channelCount <= 0 || channelCount > 8) {
            return fail(error, "unsupported channel count " + std::to_string(channelCount));
        }
        if (!supportsRate(aac, sampleRate)) {
            return fail(error, "unsupported sample rate " + std::to_string(sampleRate));
        }

        AVFormatContext* output = nullptr;
        // The "ipod" muxer writes the MP4 container used for .m4a; this only makes the context,
        // and the file is created later by avio_open.
        int status = avformat_alloc_output_context2(&output, nullptr, "ipod", path.c_str());
        if (status < 0 || output == nullptr) return fail(error, errorText(status));
        format.reset(output);
        // Bit-exact mode keeps encoder version strings out of the output, part of writing the same
        // bytes for the same input.
        format->flags |= AVFMT_FLAG_BITEXACT;

        codec.reset(avcodec_alloc_context3(aac));
        if (!codec) return fail(error, "out of memory");
        codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
        codec->sample_rate = sampleRate;
        av_channel_layout_default(&codec->ch_layout, channelCount);
        codec->bit_rate = bitRate;
        // A time base of 1/sampleRate makes every pts a frame count, which sendFrame relies on
        // when it adds frame counts to pts.
        codec->time_base = AVRational{1, sampleRate};
        codec->thread_count = 1;
        codec->flags |= AV_CODEC_FLAG_BITEXACT;
        // Containers that keep codec set-up in the header ask the encoder for it as extradata
        // rather than inside the packets.
        if (format->oformat->flags & AVFMT_GLOBALHEADER) {
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        if ((status = avcodec_open2(codec.get(), aac, nullptr)) < 0) {
            return fail(error, "cannot open the aac encoder: " + errorText(status));
        }

        stream = avformat_new_stream(format.get(), nullptr);
        if (stream == nullptr) return fail(error, "out of memory");
        stream->time_base = codec->time_base;
        // Copies the opened codec's parameters, extradata included, to the stream; it has to
        // follow avcodec_open2, which produces that extradata.
        if ((status = avcodec_parameters_from_context(stream->codecpar, codec.get())) < 0) {
            return fail(error, errorText(status));
        }
        if ((status = avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) {
            return fail(error, "cannot create " + path.string() + ": " + errorText(status));
        }
        // The edit list that trims priming and padding counts in the movie timescale, which
        // defaults to milliseconds; at the sample rate the length stays sample-exact.
        AVDictionary* options = nullptr;
        av_dict_set_int(&options, "movie_timescale", sampleRate, 0);
        status = avformat_write_header(format.get(), &options);
        av_dict_free(&options);
        if (status < 0) {
            return fail(error, "cannot write the m4a header: " + errorText(status));
        }

        frame.reset(av_frame_alloc());
        packet.reset(av_packet_alloc());
        if (!frame || !packet) return fail(error, "out of memory");
        // An encoder reporting frame size 0 takes frames of any length; 1024 is used then.
        frameSize = codec->frame_size > 0 ? codec->frame_size : 1024;
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = sampleRate;
        frame->nb_samples = frameSize;
        av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
        // Allocates the planar per-channel buffers that write() copies samples into.
        if ((status = av_frame_get_buffer(frame.get(), 0)) < 0) return fail(error, "out of memory");
        this->channelCount = channelCount;
        // The encoder garbles loud audio in its very first frame (a downbeat at frame 0 comes
        // out up to 5 dB hot). A frame of silence ahead of the audio, at negative time, is
        // trimmed by the edit list together with the priming, so readers never see it.
        pts = -frameSize;
        const std::vector<float> silence(static_cast<std::size_t>(frameSize), 0.0f);
        const std::vector<const float*> leadIn(static_cast<std::size_t>(channelCount),
                                               silence.data());
        // Example with frameSize 1024: pts starts at -1024, the silent frame goes out at -1024 and
        // leaves pts at 0, so a pts still 0 in finish means the caller wrote nothing.
        return write(leadIn.data(), frameSize, error);
    }

    // Appends frames; the encoder sees whole frames of its frame size until `finish`.
    bool write(const float* const* channels, std::int64_t frames, std::string* error) {
        for (std::int64_t done = 0; done < frames;) {
            // The encoder may still hold a reference to the buffer it was last sent; making the
            // frame writable before refilling gives a new buffer then, instead of overwriting data
            // it still uses.
            if (filled == 0 && av_frame_make_writable(frame.get()) < 0) {
                return fail(error, "out of memory");
            }
            // Example: frameSize 1024, 300 already filled, 2000 frames given: 724 are taken and a
            // frame is sent, then 1024 and another is sent, and the last 252 wait in the frame.
            const int take =
                static_cast<int>(std::min<std::int64_t>(frameSize - filled, frames - done));
            for (int c = 0; c < channelCount; ++c) {
                std::memcpy(reinterpret_cast<float*>(frame->data[c]) + filled, channels[c] + done,
                            sizeof(float) * static_cast<std::size_t>(take));
            }
            filled += take;
            done += take;
            if (filled == frameSize && !sendFrame(error)) return false;
        }
        return true;
    }

    bool finish(std::string* error) {
        // Sends the partly filled tail; sendFrame shortens nb_samples to what it holds.
        if (filled > 0 && !sendFrame(error)) return false;
        // An m4a without samples has no audio track that readers accept.
        if (pts == 0) return fail(error, "no audio to encode");
        // A null frame switches the encoder to flushing; drain then writes its delayed packets
        // until AVERROR_EOF.
        int status = avcodec_send_frame(codec.get(), nullptr);
        if (status < 0) return fail(error, errorText(status));
        if (!drain(error)) return false;
        if ((status = av_write_trailer(format.get())) < 0) {
            return fail(error, "cannot finish the m4a: " + errorText(status));
        }
        // avio_closep also nulls pb, so OutputDeleter does not close the file a second time;
        // closing writes out buffered bytes, so its status is checked.
        if ((status = avio_closep(&format->pb)) < 0) return fail(error, errorText(status));
        return true;
    }

    static bool supportsRate(const AVCodec* encoder, int rate) {
        // With no list from the encoder, any positive rate is accepted.
        if (encoder->supported_samplerates == nullptr) return rate > 0;
        for (const int* r = encoder->supported_samplerates; *r != 0; ++r) {
            if (*r == rate) return true;
        }
        return false;
    }

    bool sendFrame(std::string* error) {
        frame->nb_samples = filled;  // the last frame may be short
        frame->pts = pts;
        pts += filled;
        filled = 0;
        const int status = avcodec_send_frame(codec.get(), frame.get());
        if (status < 0) return fail(error, "aac encoder: " + errorText(status));
        return drain(error);
    }

    bool drain(std::string* error) {
        for (;;) {
            int status = avcodec_receive_packet(codec.get(), packet.get());
            // EAGAIN means the encoder wants more input and EOF comes only after the flush in
            // finish; both end this round without an error.
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return true;
            if (status < 0) return fail(error, "aac encoder: " + errorText(status));
            // avformat_write_header may change the stream time base from 1/sampleRate, so packet
            // times are converted from the codec's.
            av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            status = av_interleaved_write_frame(format.get(), packet.get());
            if (status < 0) return fail(error, "cannot write the m4a: " + errorText(status));
        }
    }

    OutputPtr format;
    CodecContextPtr codec;
    FramePtr frame;
    PacketPtr packet;
    AVStream* stream = nullptr;  // owned by format
    int channelCount = 0;
    int frameSize = 0;
    // Frames waiting in `frame`, always below frameSize between calls; pts is the time of the next
    // frame in frames.
    int filled = 0;
    std::int64_t pts = 0;
};

M4aFileWriter::M4aFileWriter(std::unique_ptr<Encoder> encoder) : m_encoder(std::move(encoder)) {}
M4aFileWriter::M4aFileWriter(M4aFileWriter&&) noexcept = default;
M4aFileWriter& M4aFileWriter::operator=(M4aFileWriter&&) noexcept = default;

M4aFileWriter::~M4aFileWriter() = default;

std::optional<M4aFileWriter> M4aFileWriter::create(const fs::path& m4a, int sampleRate,
                                                   int channelCount, int bitRate,
                                                   std::string* error) {
    auto encoder = std::make_unique<Encoder>();
    encoder->target = m4a;
    encoder->part = temporarySibling(m4a);
    if (!encoder->open(encoder->part, sampleRate, channelCount, bitRate, error)) {
        return std::nullopt;
    }
    return M4aFileWriter(std::move(encoder));
}

bool M4aFileWriter::write(const float* const* channels, std::int64_t frames, std::string* error) {
    // After one failure, or after finish has reset the Encoder, every later call refuses; the part
    // file goes when the writer is destroyed.
    if (!m_encoder || m_encoder->failed) return fail(error, "the m4a writer has failed");
    if (!m_encoder->write(channels, frames, error)) {
        m_encoder->failed = true;
        return false;
    }
    return true;
}

bool M4aFileWriter::write(const AudioBuffer& audio, std::string* error) {
    // Only the first channelCount() channels are passed on; any further ones are ignored.
    if (!m_encoder || audio.channelCount() < m_encoder->channelCount) {
        return fail(error, "too few channels for the m4a");
    }
    std::vector<const float*> channels;
    for (int c = 0; c < m_encoder->channelCount; ++c) channels.push_back(audio.channel(c));
    return write(channels.data(), audio.frameLength(), error);
}

bool M4aFileWriter::finish(std::string* error) {
    if (!m_encoder || m_encoder->failed) return fail(error, "the m4a writer has failed");
    Encoder& e = *m_encoder;
    if (!e.finish(error)) {
        e.failed = true;
        return false;
    }
    std::error_code ec;
    // Renamed only after the trailer and close succeeded; the part file sits in the target's
    // directory, so the rename replaces any existing target in one step.
    fs::rename(e.part, e.target, ec);
    if (ec) {
        e.failed = true;
        return fail(error, "cannot move the m4a into place: " + ec.message());
    }
    // Clearing part keeps the destructor from deleting the moved file; resetting the Encoder makes
    // channelCount() 0 and later calls fail.
    e.part.clear();
    m_encoder.reset();
    return true;
}

int M4aFileWriter::channelCount() const { return m_encoder ? m_encoder->channelCount : 0; }

bool M4aFileWriter::convertWav(const fs::path& wav, const fs::path& m4a, std::string* error,
                               const std::atomic<bool>* stop) {
    auto reader = WavFileReader::open(wav, error);
    if (!reader) return false;
    auto writer = create(m4a, reader->sampleRate(), reader->channelCount(), kDefaultBitRate, error);
    if (!writer) return false;
    // Reading in 16384-frame chunks keeps memory fixed whatever the WAV's length.
    constexpr std::int64_t kChunkFrames = 16384;
    AudioBuffer chunk(reader->channelCount(), kChunkFrames, reader->sampleRate());
    for (;;) {
        // Checked before each chunk; returning drops the writer, whose Encoder deletes the part
        // file, so nothing reaches the target.
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
            return fail(error, "conversion stopped");
        }
        if (!reader->read(chunk, kChunkFrames)) return fail(error, "cannot read " + wav.string());
        // A read of zero frames marks the end of the WAV.
        if (chunk.frameLength() == 0) break;
        if (!writer->write(chunk, error)) return false;
    }
    return writer->finish(error);
}

}  // namespace korvane
