#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

namespace korvane::ffmpeg {

// Owning handles over FFmpeg's C objects, so every exit path frees them.
struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct InputDeleter {
    void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
struct OutputDeleter {
    void operator()(AVFormatContext* format) const {
        if (format->pb != nullptr && !(format->oformat->flags & AVFMT_NOFILE)) {
            avio_closep(&format->pb);
        }
        avformat_free_context(format);
    }
};
struct ResamplerDeleter {
    void operator()(SwrContext* resampler) const { swr_free(&resampler); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using InputPtr = std::unique_ptr<AVFormatContext, InputDeleter>;
using OutputPtr = std::unique_ptr<AVFormatContext, OutputDeleter>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerDeleter>;

// FFmpeg's text for an error code. thread: any
inline std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace korvane::ffmpeg

namespace korvane::ffmpeg {

// Largest single allocation FFmpeg may make. Decoded audio lands in our own buffers, so FFmpeg
// only ever needs packets, indexes and tags; a damaged header that declares a gigabyte-long tag
// fails to open instead of taking that memory.
inline constexpr std::size_t kLargestAllocation = std::size_t{64} << 20;

// Process-wide set-up, once, before any FFmpeg use. FFmpeg prints encoder statistics, notes
// and its own error lines at its default level; every failure comes back to the caller as an
// error text naming the file, so a person sees one message per cause: keep only fatal lines
// unless the program has chosen a level itself. thread: any
inline void setUpLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (av_log_get_level() == AV_LOG_INFO) av_log_set_level(AV_LOG_FATAL);
        av_max_alloc(kLargestAllocation);
    });
}

}  // namespace korvane::ffmpeg
