#include "engine/TrackContentCheck.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "model/ContentLayout.h"
#include "model/VXBlockTypeMapper.h"
#include "model/VXGenre.h"
#include "model/VXStyle.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/audio/DecodedFileCache.h"

namespace korvane {

namespace fs = std::filesystem;

namespace {

// Why a file cannot serve: unreadable, or (for a stem) shorter than one standard block. The file
// is opened once; its length goes to `length` when it can be read.
std::optional<std::string> faultOf(const fs::path& path, std::int64_t leastFrames, bool decode,
                                   std::int64_t* length = nullptr) {
    std::optional<AudioFileReader> reader;
    if (auto cause = EngineAssets::unreadableCause(path, reader)) return cause;
    if (length != nullptr && reader) *length = reader->length();
    if (leastFrames <= 0) return std::nullopt;
    if (reader && reader->length() < leastFrames) {
        return "cut short: " + std::to_string(reader->length()) + " frames, less than one block (" +
               std::to_string(leastFrames) + ")";
    }
    // A file cut off after its header still claims its whole length: only decoding up to the
    // block's end shows that it stops before.
    if (decode && reader && !reader->seek(leastFrames)) {
        return "cut short: decodes to " + std::to_string(reader->position()) +
               " frames, less than one block (" + std::to_string(leastFrames) + ")";
    }
    return std::nullopt;
}

// The same, from the file decoded into `files` (which the rendering then plays from). A file
// that does not decode whole is looked at again as above, for the reason.
std::optional<std::string> decodedFaultOf(DecodedFileCache& files, const fs::path& path,
                                          std::int64_t leastFrames, std::int64_t* length) {
    const std::shared_ptr<const AudioBuffer> audio = files.file(path);
    if (!audio || audio->frameLength() <= 0) {
        if (auto cause = faultOf(path, leastFrames, true, length)) return cause;
        return std::string(audio ? "holds no audio" : "cannot be read");
    }
    if (length != nullptr) *length = audio->capacity();
    if (leastFrames <= 0) return std::nullopt;
    if (audio->capacity() < leastFrames) {
        return "cut short: " + std::to_string(audio->capacity()) +
               " frames, less than one block (" + std::to_string(leastFrames) + ")";
    }
    if (audio->frameLength() < leastFrames) {
        return "cut short: decodes to " + std::to_string(audio->frameLength()) +
               " frames, less than one block (" + std::to_string(leastFrames) + ")";
    }
    return std::nullopt;
}

// Decodes the files into the cache on every core at once; the check then finds them there.
void decodeAll(DecodedFileCache& files, const std::vector<fs::path>& paths) {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < paths.size(); i = next++) files.file(paths[i]);
    };
    const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::jthread> helpers;
    for (unsigned i = 1; i < cores && i < paths.size(); ++i) helpers.emplace_back(work);
    work();
}

}  // namespace

std::vector<EngineAssets::ContentFault> trackContentFaults(const ContentLayout& layout,
                                                           const VXStyle& style,
                                                           const VXTrack& track, bool decodeStems,
                                                           DecodedFileCache* files) {
    // Every file once, in the order the checks below take them.
    struct Need {
        fs::path path;
        bool stem = false;
    };
    std::vector<Need> needs;
    std::set<fs::path> seen;
    const auto need = [&](const fs::path& path, bool stem) {
        if (seen.insert(path).second) needs.push_back(Need{path, stem});
    };
    // The silence file sets the length of a beat; without it nothing can be measured.
    need(layout.silencePath(style), false);
    need(layout.countInPath(style.number()), false);
    const VXGenre& genre = style.genre();
    for (const std::int64_t id : genre.cymbalIds()) need(layout.cymbalPath(id, style), false);
    // The paths exactly as the engine picks them.
    DecodedFileCache unused(0);
    EngineAssets assets(layout, unused);
    assets.setCurrentGenre(&genre);
    assets.setCurrentStyle(&style);
    const std::size_t channels = genre.channelDescriptors().size();
    const auto metronome = assets.metronomeIndex();
    for (const auto& item : track.trackItems()) {
        if (item->blockType() == kBlockTypeSpacer || item->beatCount() == 0) continue;
        for (std::size_t channel = 0; channel < channels; ++channel) {
            if (auto path = assets.assetPathForChannel(channel, *item))
                need(*path, static_cast<std::int64_t>(channel) != metronome);
        }
    }
    if (files != nullptr) {
        std::vector<fs::path> paths;
        paths.reserve(needs.size());
        for (const Need& n : needs) paths.push_back(n.path);
        decodeAll(*files, paths);
    }

    std::vector<EngineAssets::ContentFault> faults;
    std::int64_t blockFrames = 0;
    for (std::size_t i = 0; i < needs.size(); ++i) {
        const Need& n = needs[i];
        // A beat of slack: encoders may round a stem a few frames short.
        const std::int64_t least =
            n.stem ? blockFrames - blockFrames / std::max<std::int64_t>(style.beatCount(), 1) : 0;
        std::int64_t length = 0;
        const auto cause = files != nullptr ? decodedFaultOf(*files, n.path, least, &length)
                                            : faultOf(n.path, least, decodeStems, &length);
        if (cause) faults.push_back(EngineAssets::ContentFault{n.path, *cause});
        if (i == 0 && !cause) {
            const std::int64_t beats = style.beatCount();
            blockFrames = beats > 0 ? length / beats * beats : 0;
        }
    }
    return faults;
}

}  // namespace korvane
