/*
 * Renders each song of a set to its own scratch WAV and finds where its sound and its first beat
 * are. It then places the songs on one timeline and mixes them into the output WAV, one piece at a
 * time. Each Capture carries a rendering's loud range, first beat, last bar end and offset in the
 * set. The layout pass fills `placed` from them, and the mix pass reads the renderings back
 * through per-song readers that open and close as the write position moves. Progress gives each
 * song's rendering one share and the mix one more, and the scratch renderings are removed when
 * render returns.
 */
#include "cli/SetRender.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <system_error>

#include "cli/WavRangeCopy.h"
#include "engine/SilenceTrimmer.h"
#include "platform/audio/AudioBuffer.h"
#include "platform/audio/WavFileReader.h"
#include "platform/audio/WavFileWriter.h"

namespace korvane::cli {
namespace {

namespace fs = std::filesystem;

// Frames read, mixed and written per step; the same size SilenceTrimmer works in.
constexpr std::int64_t kPiece = SilenceTrimmer::kPieceFrames;

// Deletes each listed scratch file on destruction and ignores errors, so every return path of
// render removes the renderings.
struct ScratchFiles {
    std::vector<fs::path> paths;
    ~ScratchFiles() {
        std::error_code ignored;
        for (const fs::path& path : paths) fs::remove(path, ignored);
    }
};

// One song's rendering and where its beats are in it.
struct Capture {
    fs::path file;
    SilenceTrimmer::Range loud;
    std::int64_t firstBeat = 0;   // the first beat heard: the first loud frame
    std::int64_t lastBarEnd = 0;  // where the next song's first beat goes at a segue
    std::int64_t placedAt = 0;    // the set's frame of the capture's frame 0
};

// The first beat heard: within the first frames of sound, where the attack reaches half its
// peak. The stretcher lets a faint pre-echo through ahead of a hit, which the loud start
// includes; the attack is where the beat is.
std::int64_t firstBeat(const fs::path& file, std::int64_t loudStart) {
    // Only the first 2048 frames after the loud start are searched for the attack.
    constexpr std::int64_t kAttackWindow = 2048;
    auto reader = WavFileReader::open(file);
    if (!reader || !reader->seek(loudStart)) return loudStart;
    // At least two channels, so channel(1) exists even for a mono file.
    AudioBuffer piece(std::max(reader->channelCount(), 2), kAttackWindow);
    if (!reader->read(piece, kAttackWindow)) return loudStart;
    // Sums the absolute samples of the first two channels, or takes the first alone when the file
    // is mono.
    const auto level = [&](std::int64_t f) {
        return std::fabs(piece.channel(0)[f]) +
               (reader->channelCount() > 1 ? std::fabs(piece.channel(1)[f]) : 0.0f);
    };
    float peak = 0.0f;
    for (std::int64_t f = 0; f < piece.frameLength(); ++f) peak = std::max(peak, level(f));
    // Example: with a peak of 0.8, the first frame reaching 0.4 wins; if that is frame 100 the
    // result is loudStart + 100. Read failures fall back to loudStart.
    for (std::int64_t f = 0; f < piece.frameLength(); ++f)
        if (level(f) >= peak / 2) return loudStart + f;
    return loudStart;
}

// Feeds the whole file to SilenceTrimmer. Returns nullopt if the file cannot be opened, or if a
// read fails or yields no frames before the end.
std::optional<SilenceTrimmer::Range> loudRange(const fs::path& file) {
    auto reader = WavFileReader::open(file);
    if (!reader) return std::nullopt;
    SilenceTrimmer trimmer;
    AudioBuffer piece(std::max(reader->channelCount(), 2), kPiece);
    while (reader->position() < reader->length()) {
        if (!reader->read(piece, kPiece) || piece.frameLength() == 0) return std::nullopt;
        trimmer.scan(piece.channel(0), reader->channelCount() > 1 ? piece.channel(1) : nullptr,
                     piece.frameLength());
    }
    return trimmer.loudRange();
}

}  // namespace

SetRender::Result SetRender::render(const ContentLayout& layout, const std::vector<Song>& songs,
                                    const fs::path& wav, std::vector<Placed>& placed,
                                    const std::function<void(float)>& progress, std::string* why,
                                    const std::atomic<bool>* cancel) {
    // Stores the reason when `why` is given and returns the result, kFailed unless told otherwise.
    const auto fail = [why](const std::string& reason, Result result = Result::kFailed) {
        if (why != nullptr) *why = reason;
        return result;
    };
    const auto cancelled = [cancel] { return cancel != nullptr && cancel->load(); };
    ScratchFiles scratch;
    std::vector<Capture> captures;
    // The process id in the name keeps the scratch files of concurrent runs apart; the song index
    // keeps one run's songs apart.
    const std::string stem = "set-" + std::to_string(::getpid()) + "-";
    // One progress share per song plus one for the mix. With 3 songs, song i at share s reports (i
    // + s) / 4.
    const auto count = static_cast<float>(songs.size() + 1);
    for (std::size_t i = 0; i < songs.size(); ++i) {
        RenderSession::Job job = songs[i].job;
        // Trimming is off so frame positions in the rendering stay on the engine's timeline; the
        // loud range is found here instead.
        job.trimSilence = false;
        job.outputPath = job.tempFolder / (stem + std::to_string(i) + ".wav");
        scratch.paths.push_back(job.outputPath);
        RenderSession::Outcome outcome;
        std::uint32_t framesPerBeat = 0;
        {
            // The session is scoped so it ends before its rendering is read back; framesPerBeat is
            // taken while it still exists.
            RenderSession session(layout, nullptr, job);
            outcome = session.run(
                [&](float share) {
                    if (progress) progress((static_cast<float>(i) + share) / count);
                },
                cancel);
            framesPerBeat = session.engine().framesPerBeat();
        }
        if (outcome.cancelled || cancelled()) return fail("interrupted", Result::kCancelled);
        if (!outcome.rendered)
            return fail(outcome.error.empty() ? "the rendering holds no sound" : outcome.error);
        const std::optional<SilenceTrimmer::Range> loud = loudRange(job.outputPath);
        if (!loud) return fail("song " + std::to_string(i + 1) + " holds no sound");
        Capture capture{job.outputPath, *loud, firstBeat(job.outputPath, loud->start), 0, 0};
        // The engine plays a beat as framesPerBeat frames of the content, stretched by the speed.
        capture.lastBarEnd =
            capture.firstBeat + std::llround(static_cast<double>(songs[i].beats) *
                                             static_cast<double>(framesPerBeat) / job.speedFactor);
        captures.push_back(capture);
    }
    // Lay the songs out.
    const auto gap = static_cast<std::int64_t>(2.0 * WavFileWriter::kRecordingSampleRate);
    std::int64_t total = 0;
    placed.clear();
    for (std::size_t i = 0; i < captures.size(); ++i) {
        Capture& capture = captures[i];
        if (i == 0) {
            // The first song is placed so that its first loud frame is set frame 0.
            capture.placedAt = -capture.loud.start;
        } else if (songs[i - 1].segueToNext) {
            const Capture& before = captures[i - 1];
            // At a segue, placedAt + firstBeat = before.placedAt + before.lastBarEnd, so the new
            // first beat falls where the previous last bar ends.
            capture.placedAt = before.placedAt + before.lastBarEnd - capture.firstBeat;
        } else {
            const Capture& before = captures[i - 1];
            // After a stop, the next loud start comes gap frames after the previous loud end.
            capture.placedAt =
                before.placedAt + before.loud.start + before.loud.frames + gap - capture.loud.start;
        }
        // placed holds the loud part in set frames. total is the greatest end, which need not be
        // the last song's.
        placed.push_back({capture.placedAt + capture.loud.start, capture.loud.frames});
        total = std::max(total, placed.back().start + placed.back().frames);
    }
    // Mix them piece by piece; only neighbours overlap, where an ending rings out.
    std::string error;
    auto writer = WavFileWriter::create(wav, WavFileWriter::kRecordingSampleRate,
                                        WavFileWriter::kRecordingChannelCount, &error);
    if (!writer) return fail("writing " + wav.string() + ": " + error);
    AudioBuffer out(2, kPiece);
    AudioBuffer piece(2, kPiece);
    std::vector<std::optional<WavFileReader>> readers(captures.size());
    // Songs before `first` are skipped without a check. The break below assumes that later songs
    // never start earlier.
    std::size_t first = 0;  // songs before it are done with
    for (std::int64_t at = 0; at < total; at += kPiece) {
        if (cancelled()) return fail("interrupted", Result::kCancelled);
        const std::int64_t frames = std::min(kPiece, total - at);
        out.setFrameLength(frames);
        std::fill_n(out.channel(0), frames, 0.0f);
        std::fill_n(out.channel(1), frames, 0.0f);
        for (std::size_t i = first; i < captures.size(); ++i) {
            const Placed& song = placed[i];
            if (song.start >= at + frames) break;
            if (song.start + song.frames <= at) {
                // first advances only past the first song; a later song that has ended is skipped
                // on each piece until those before it finish.
                if (i == first) ++first;
                readers[i].reset();
                continue;
            }
            // Readers open when a song first overlaps a piece and are reset once it is past, so
            // only overlapping renderings stay open.
            if (!readers[i]) readers[i] = WavFileReader::open(captures[i].file);
            if (!readers[i])
                return fail("cannot read the rendering of song " + std::to_string(i + 1));
            const std::int64_t from = std::max(at, song.start);
            const std::int64_t to = std::min(at + frames, song.start + song.frames);
            // Turns a set frame into a frame of the capture through its placement offset.
            const std::int64_t inCapture = from - captures[i].placedAt;
            if (!readers[i]->seek(inCapture) || !readers[i]->read(piece, to - from))
                return fail("cannot read the rendering of song " + std::to_string(i + 1));
            const int channels = readers[i]->channelCount();
            for (std::int64_t f = 0; f < piece.frameLength(); ++f) {
                // A song that stops ends as its own rendering does, with the same short fade;
                // one that segues rings out under the next.
                const float gain = songs[i].segueToNext ? 1.0f
                                                        : SilenceTrimmer::endFadeGain(
                                                              from + f - song.start, song.frames);
                for (int c = 0; c < 2; ++c) {
                    // A mono rendering feeds both output channels from its one channel.
                    const float sample = piece.channel(std::min(c, channels - 1))[f];
                    out.channel(c)[from - at + f] += sample * gain;
                }
            }
        }
        // Clamps after summing, so overlapping endings stay within −1 to 1.
        for (int c = 0; c < 2; ++c) {
            float* samples = out.channel(c);
            for (std::int64_t f = 0; f < frames; ++f)
                samples[f] = std::clamp(samples[f], -1.0f, 1.0f);
        }
        if (!writer->write(out)) return fail("writing " + wav.string() + ": " + writer->error());
        // Mix progress runs from songs.size() / count up to 1 at the last piece.
        if (progress)
            progress((static_cast<float>(songs.size()) +
                      static_cast<float>(at + frames) / static_cast<float>(total)) /
                     count);
    }
    if (!writer->close()) return fail("writing " + wav.string() + ": " + writer->error());
    return Result::kDone;
}

// Hands the placed start and frame count to copyWavRange.
bool SetRender::copyRange(const fs::path& from, const fs::path& to, const Placed& range,
                          std::string* why) {
    return copyWavRange(from, to, range.start, range.frames, why);
}

}  // namespace korvane::cli
