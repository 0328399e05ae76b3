#include "engine/TrackContentCheck.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>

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

}  // namespace

std::vector<EngineAssets::ContentFault> trackContentFaults(const ContentLayout& layout,
                                                           const VXStyle& style,
                                                           const VXTrack& track, bool decodeStems) {
    std::vector<EngineAssets::ContentFault> faults;
    std::set<fs::path> seen;
    const auto check = [&](const fs::path& path, std::int64_t leastFrames,
                           std::int64_t* length = nullptr) {
        if (!seen.insert(path).second) return;
        if (auto cause = faultOf(path, leastFrames, decodeStems, length))
            faults.push_back(EngineAssets::ContentFault{path, *cause});
    };

    // The silence file sets the length of a beat; without it nothing can be measured.
    const fs::path silence = layout.silencePath(style);
    std::int64_t silenceFrames = 0;
    check(silence, 0, &silenceFrames);
    std::int64_t blockFrames = 0;
    if (faults.empty()) {
        const std::int64_t beats = style.beatCount();
        blockFrames = beats > 0 ? silenceFrames / beats * beats : 0;
    }
    check(layout.countInPath(style.number()), 0);
    const VXGenre& genre = style.genre();
    for (const std::int64_t id : genre.cymbalIds()) check(layout.cymbalPath(id, style), 0);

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
            const auto path = assets.assetPathForChannel(channel, *item);
            if (!path) continue;
            const bool isMetronome = static_cast<std::int64_t>(channel) == metronome;
            // A beat of slack: encoders may round a stem a few frames short.
            const std::int64_t least =
                blockFrames - blockFrames / std::max<std::int64_t>(style.beatCount(), 1);
            check(*path, isMetronome ? 0 : least);
        }
    }
    return faults;
}

}  // namespace korvane
