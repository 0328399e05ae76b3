// Feeds arbitrary bytes to the track-document reader as `check` reads a document (parse, notes,
// repairs, fitting to a style of 1 to 14 beats per block), then writes what it read back out
// and reads that again: a document the app writes must always read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/TrackDocument.h"
#include "model/VXTrack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto document =
        korvane::TrackDocument::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!document) return 0;
    const std::uint32_t beatsPerBlock = size > 0 ? 1 + data[0] % 14 : 8;
    if (document->fitToStyle(beatsPerBlock)) std::abort();  // the caps held on reading already
    korvane::VXTrack& track = *document->track();
    (void)track.beatsInTrack();
    korvane::TrackDocument::Settings settings;
    settings.genreName = document->genreName().value_or("");
    settings.playbackSpeed = document->playbackSpeed();
    for (auto precision : {korvane::TrackDocument::SpeedPrecision::kDouble,
                           korvane::TrackDocument::SpeedPrecision::kSingle}) {
        const auto text = korvane::TrackDocument::text(track, settings, precision);
        if (!korvane::TrackDocument::parse(text)) std::abort();
    }
    return 0;
}
