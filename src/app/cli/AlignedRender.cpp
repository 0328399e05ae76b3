/*
 * Renders one track several times and writes files that line up frame for frame. Pass 0 renders
 * the job itself and each later pass renders one part. Every pass goes through its own
 * RenderSession into a scratch WAV in the temporary folder, with silence trimming off and one
 * shared cymbal seed. loudRange scans the mix capture for its loud frames, and copyWavRange cuts
 * every capture to that same range into a part file beside its destination. Only when every copy
 * succeeds are the part files renamed into place, in the order the outputs list holds.
 */
#include "cli/AlignedRender.h"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <random>
#include <system_error>

#include "cli/PartFiles.h"
#include "cli/WavRangeCopy.h"
#include "engine/SilenceTrimmer.h"
#include "platform/audio/AudioBuffer.h"
#include "platform/audio/WavFileReader.h"
#include "platform/audio/WavFileWriter.h"

namespace korvane::cli {
namespace {

namespace fs = std::filesystem;

// Removes its files when it goes.
struct ScratchFiles {
    // Paths to delete on destruction; clearing the list keeps the files.
    std::vector<fs::path> paths;
    ~ScratchFiles() {
        std::error_code ignored;
        for (const fs::path& path : paths) fs::remove(path, ignored);
    }
};

// Reads the whole WAV in SilenceTrimmer pieces and gives the loud range, or nothing if the file
// does not open or a read fails.
std::optional<SilenceTrimmer::Range> loudRange(const fs::path& file) {
    auto reader = WavFileReader::open(file);
    if (!reader) return std::nullopt;
    SilenceTrimmer trimmer;
    // The buffer has at least two channels even for a mono file; channel 1 is passed to the
    // trimmer only when the file has one.
    AudioBuffer piece(std::max(reader->channelCount(), 2), SilenceTrimmer::kPieceFrames);
    while (reader->position() < reader->length()) {
        // An empty read before the end would never move the position forward, so it ends the scan
        // instead of looping forever.
        if (!reader->read(piece, SilenceTrimmer::kPieceFrames) || piece.frameLength() == 0)
            return std::nullopt;
        trimmer.scan(piece.channel(0), reader->channelCount() > 1 ? piece.channel(1) : nullptr,
                     piece.frameLength());
    }
    return trimmer.loudRange();
}

}  // namespace

AlignedRender::Result AlignedRender::render(const ContentLayout& layout,
                                            const RenderSession::Job& job,
                                            const std::vector<Part>& parts, const fs::path& mixFile,
                                            const std::function<void(float)>& progress,
                                            std::string* why, const std::atomic<bool>* cancel,
                                            DecodedFileCache* files, bool replace) {
    // Records the reason only when the caller asked for one, and returns kFailed unless another
    // result is given.
    const auto fail = [why](const std::string& reason, Result result = Result::kFailed) {
        if (why != nullptr) *why = reason;
        return result;
    };
    const auto stop = [&] { return fail("interrupted", Result::kCancelled); };
    ScratchFiles scratch;
    const std::string stem = "aligned-" + std::to_string(::getpid()) + "-";
    // Progress for pass p at share s is (p + s) / passes: with two parts, pass 1 half done reports
    // 1.5 / 3 = 0.5.
    const auto passes = static_cast<float>(parts.size() + 1);
    std::vector<fs::path> captures;
    // One seed is drawn up front, so every pass plays the same crashes; it is random only when the
    // job sets none.
    const std::uint32_t seed = job.cymbalSeed.value_or(std::random_device{}());
    for (std::size_t pass = 0; pass <= parts.size(); ++pass) {
        RenderSession::Job partJob = job;
        // Untrimmed captures all start and end on the same frames, so the one range taken from the
        // mix cuts every part at the same place.
        partJob.trimSilence = false;
        // The process id and pass number in the name keep concurrent runs and passes from writing
        // to the same scratch file.
        partJob.outputPath = job.tempFolder / (stem + std::to_string(pass) + ".wav");
        scratch.paths.push_back(partJob.outputPath);
        partJob.cymbalSeed = seed;
        // Pass 0 is the job as given, apart from the fields set above. Later passes take the
        // part's players and its own mute settings where the part sets them.
        if (pass > 0) {
            const Part& part = parts[pass - 1];
            partJob.audiblePlayers = part.players;
            if (part.metronomeMute) partJob.metronomeMute = *part.metronomeMute;
            if (part.cymbalMute) partJob.cymbalMute = *part.cymbalMute;
        }
        RenderSession::Outcome outcome;
        {
            // Every pass plays from the same decoded files.
            RenderSession session(layout, files, partJob);
            outcome = session.run(
                [&](float share) {
                    if (progress) progress((static_cast<float>(pass) + share) / passes);
                },
                cancel);
        }
        // A cancel that arrives after the session has finished still stops the render before
        // anything is written.
        if (outcome.cancelled || (cancel != nullptr && cancel->load())) return stop();
        if (!outcome.rendered) {
            return fail(outcome.error.empty() ? "the rendering holds no sound" : outcome.error);
        }
        captures.push_back(partJob.outputPath);
    }
    // The cut always comes from the mix capture; if it holds nothing loud, no file is written.
    const std::optional<SilenceTrimmer::Range> range = loudRange(captures[0]);
    if (!range) return fail("the rendering holds no sound");
    // Everything to part files first; the outputs change only once all of them are whole.
    std::vector<std::pair<fs::path, fs::path>> outputs;  // capture, destination
    // The mix, when asked for, comes first, so outputs[i] and written.paths[i] stay paired through
    // both loops.
    if (!mixFile.empty()) outputs.emplace_back(captures[0], mixFile);
    for (std::size_t i = 0; i < parts.size(); ++i)
        outputs.emplace_back(captures[i + 1], parts[i].file);
    ScratchFiles written;
    for (const auto& [capture, destination] : outputs) {
        if (cancel != nullptr && cancel->load()) return stop();
        const fs::path part = partfiles::pathFor(destination, ".wav");
        written.paths.push_back(part);
        std::string reason;
        // Every capture is cut to the same start and frame count.
        if (!copyWavRange(capture, part, range->start, range->frames, &reason))
            return fail("writing " + destination.string() + ": " + reason);
    }
    if (cancel != nullptr && cancel->load()) return stop();
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const fs::path& destination = outputs[i].second;
        std::error_code error;
        if (partfiles::moveIntoPlace(written.paths[i], destination, replace, error)) continue;
        // Without `replace` the files already placed were new: they go again, so the set is
        // all or nothing.
        if (!replace) {
            std::error_code ignored;
            // Only destinations placed earlier in this loop are removed. With replace they stay,
            // because whatever stood there before has already been overwritten.
            for (std::size_t j = 0; j < i; ++j) fs::remove(outputs[j].second, ignored);
        }
        // A destination that appeared during the render is reported as kOutputExists rather than
        // as a plain failure.
        if (error == std::errc::file_exists) {
            return fail(destination.string() + " already exists (--force replaces it)",
                        Result::kOutputExists);
        }
        return fail("cannot write " + destination.string() + ": " + error.message());
    }
    // Every part file has been renamed away, so the destructor has nothing left to remove.
    written.paths.clear();
    return Result::kDone;
}

}  // namespace korvane::cli
