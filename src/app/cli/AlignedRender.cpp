#include "cli/AlignedRender.h"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <random>
#include <system_error>

#include "engine/SilenceTrimmer.h"
#include "platform/audio/AudioBuffer.h"
#include "platform/audio/WavFileReader.h"
#include "platform/audio/WavFileWriter.h"

namespace korvane::cli {
namespace {

namespace fs = std::filesystem;

// Removes its files when it goes.
struct ScratchFiles {
    std::vector<fs::path> paths;
    ~ScratchFiles() {
        std::error_code ignored;
        for (const fs::path& path : paths) fs::remove(path, ignored);
    }
};

std::optional<SilenceTrimmer::Range> loudRange(const fs::path& file) {
    auto reader = WavFileReader::open(file);
    if (!reader) return std::nullopt;
    SilenceTrimmer trimmer;
    AudioBuffer piece(std::max(reader->channelCount(), 2), SilenceTrimmer::kPieceFrames);
    while (reader->position() < reader->length()) {
        if (!reader->read(piece, SilenceTrimmer::kPieceFrames) || piece.frameLength() == 0)
            return std::nullopt;
        trimmer.scan(piece.channel(0), reader->channelCount() > 1 ? piece.channel(1) : nullptr,
                     piece.frameLength());
    }
    return trimmer.loudRange();
}

// Copies `range` of the WAV `from` into a new WAV at `to`, through a file beside it.
bool copyRange(const fs::path& from, const fs::path& to, const SilenceTrimmer::Range& range) {
    auto reader = WavFileReader::open(from);
    if (!reader || !reader->seek(std::min(range.start, reader->length()))) return false;
    fs::path working = to;
    working += ".rendering.wav";
    auto writer = WavFileWriter::create(working);
    if (!writer) return false;
    AudioBuffer piece(std::max(reader->channelCount(), 2), SilenceTrimmer::kPieceFrames);
    std::int64_t left = range.frames;
    bool good = true;
    while (good && left > 0) {
        good = reader->read(piece, std::min(left, SilenceTrimmer::kPieceFrames)) &&
               piece.frameLength() > 0;
        if (good) good = writer->write(piece);
        left -= piece.frameLength();
    }
    good = writer->close() && good;
    std::error_code error;
    if (good) fs::rename(working, to, error);
    if (!good || error) {
        fs::remove(working, error);
        return false;
    }
    return true;
}

}  // namespace

bool AlignedRender::render(const ContentLayout& layout, const RenderSession::Job& job,
                           const std::vector<Part>& parts, const fs::path& mixFile,
                           const std::function<void(float)>& progress, std::string* why) {
    const auto fail = [why](const std::string& reason) {
        if (why != nullptr) *why = reason;
        return false;
    };
    ScratchFiles scratch;
    const std::string stem = "aligned-" + std::to_string(::getpid()) + "-";
    const auto passes = static_cast<float>(parts.size() + 1);
    std::vector<fs::path> captures;
    const std::uint32_t seed = job.cymbalSeed.value_or(std::random_device{}());
    for (std::size_t pass = 0; pass <= parts.size(); ++pass) {
        RenderSession::Job partJob = job;
        partJob.trimSilence = false;
        partJob.outputPath = job.tempFolder / (stem + std::to_string(pass) + ".wav");
        scratch.paths.push_back(partJob.outputPath);
        partJob.cymbalSeed = seed;
        if (pass > 0) {
            const Part& part = parts[pass - 1];
            partJob.audiblePlayers = part.players;
            if (part.metronomeMute) partJob.metronomeMuteOverride = part.metronomeMute;
            if (part.cymbalMute) partJob.cymbalMute = *part.cymbalMute;
        }
        RenderSession::Outcome outcome;
        {
            RenderSession session(layout, nullptr, partJob);
            outcome = session.run([&](float share) {
                if (progress) progress((static_cast<float>(pass) + share) / passes);
            });
        }
        if (!outcome.rendered) return fail("the rendering holds no sound");
        captures.push_back(partJob.outputPath);
    }
    const std::optional<SilenceTrimmer::Range> range = loudRange(captures[0]);
    if (!range) return fail("the rendering holds no sound");
    if (!mixFile.empty() && !copyRange(captures[0], mixFile, *range))
        return fail("cannot write " + mixFile.string());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!copyRange(captures[i + 1], parts[i].file, *range))
            return fail("cannot write " + parts[i].file.string());
    }
    return true;
}

}  // namespace korvane::cli
