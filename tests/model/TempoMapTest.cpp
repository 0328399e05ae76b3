#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/TempoMap.h"
#include "model/VXBlockTypeMapper.h"
#include "model/VXTrack.h"
#include "model/VXTrackComment.h"
#include "model/VXTrackItem.h"

namespace korvane {
namespace {

using Smf = StandardMidiFile;

// "Intro" A A | "Verse" B, B fill 1 | rest | A end, in 4/4 (8-beat blocks: 2 bars each).
std::shared_ptr<VXTrack> song() {
    auto track = std::make_shared<VXTrack>();
    for (const auto& [variation, type] : std::vector<std::pair<int, int>>{{0, kBlockTypeNormal},
                                                                          {0, kBlockTypeNormal},
                                                                          {1, kBlockTypeNormal},
                                                                          {1, kBlockTypeFillA},
                                                                          {0, kBlockTypeSpacer},
                                                                          {0, kBlockTypeEnding}}) {
        track->addTrackItem(std::make_shared<VXTrackItem>(0, variation, type, 8));
    }
    track->setComments(
        {VXTrackComment(std::string("Intro"), 0), VXTrackComment(std::string("Verse"), 4)});
    return track;
}

// The file read back: tempo, signature and the markers with their ticks.
struct Read {
    int ticksPerQuarter = 0;
    std::uint32_t tempo = 0;
    std::pair<int, int> signature;
    std::vector<std::pair<std::int64_t, std::string>> markers;
    std::int64_t endTick = 0;
};

Read readBack(const TempoMapInput& input) {
    std::string why;
    const auto file = Smf::parse(tempoMapFile(input).bytes(), &why);
    EXPECT_TRUE(file) << why;
    Read read;
    if (!file || file->tracks.size() != 2) return read;
    read.ticksPerQuarter = file->ticksPerQuarter;
    for (const auto& event : file->tracks[0].events) {
        if (auto tempo = Smf::tempoOf(event)) read.tempo = *tempo;
        if (auto signature = Smf::timeSignatureOf(event)) read.signature = *signature;
    }
    for (const auto& event : file->tracks[1].events) {
        if (event.meta == Smf::kMarker) read.markers.emplace_back(event.tick, event.data);
        if (event.meta == Smf::kEndOfTrack) read.endTick = event.tick;
    }
    return read;
}

// Tempo on the content's grid at the render's speed, per quarter note whatever the beat is.
TEST(TempoMap, TempoAndSignatureFollowTheGridAndTheMeter) {
    const auto track = song();
    struct Case {
        std::int64_t code;
        std::int64_t framesPerBeat;
        double speed;
        std::uint32_t tempo;  // microseconds per quarter note
        std::pair<int, int> signature;
        std::int64_t ticksPerBeat;
    };
    for (const Case& c : std::vector<Case>{
             {0, 22050, 1.0, 500000, {4, 4}, 960},     // 120 BPM
             {0, 22050, 1.25, 400000, {4, 4}, 960},    // 150 BPM
             {0, 22051, 1.0, 500023, {4, 4}, 960},     // a grid a frame long is followed
             {1, 11025, 1.0, 500000, {6, 8}, 480},     // eighths at 240: quarters at 120
             {3, 33075, 0.5, 1000000, {12, 8}, 1440},  // dotted quarters at 40
         }) {
        TempoMapInput input;
        input.track = track.get();
        input.timeSignature = c.code;
        input.framesPerBeat = c.framesPerBeat;
        input.speed = c.speed;
        const Read read = readBack(input);
        EXPECT_EQ(read.tempo, c.tempo) << c.code << " " << c.speed;
        EXPECT_EQ(read.signature, c.signature) << c.code;
        EXPECT_EQ(read.endTick, 48 * c.ticksPerBeat) << c.code;
    }
}

// Markers where each section and block starts, in the order played: count-in first, a loop's
// blocks once for each pass (named where the loop starts inside a block), then the rest.
TEST(TempoMap, MarkersFollowThePlayedOrder) {
    const auto track = song();
    TempoMapInput input;
    input.track = track.get();
    input.framesPerBeat = 22050;
    input.countInBars = 1;
    const Read once = readBack(input);
    using Markers = std::vector<std::pair<std::int64_t, std::string>>;
    const std::int64_t beat = 960;
    EXPECT_EQ(once.markers, (Markers{{0, "Count-in"},
                                     {4 * beat, "Intro"},
                                     {4 * beat, "A"},
                                     {12 * beat, "A"},
                                     {20 * beat, "Verse"},
                                     {20 * beat, "B"},
                                     {28 * beat, "B fill 1"},
                                     {36 * beat, "rest"},
                                     {44 * beat, "A end"}}));
    EXPECT_EQ(once.endTick, 52 * beat);

    // Bars 5 and 6 (from 0) three times: the loop starts in the middle of a block and ends in
    // the middle of the fill, which the rest of the track takes up where the loop left it.
    input.countInBars = 0;
    input.loopPasses = 3;
    input.loopStartBar = 5;
    input.loopEndBar = 7;
    const Read looped = readBack(input);
    EXPECT_EQ(looped.markers, (Markers{{0, "Intro"},
                                       {0, "A"},
                                       {8 * beat, "A"},
                                       {16 * beat, "Verse"},
                                       {16 * beat, "B"},
                                       {20 * beat, "B"},
                                       {24 * beat, "B fill 1"},
                                       {28 * beat, "B"},
                                       {32 * beat, "B fill 1"},
                                       {36 * beat, "B"},
                                       {40 * beat, "B fill 1"},
                                       {44 * beat, "B fill 1"},
                                       {48 * beat, "rest"},
                                       {56 * beat, "A end"}}));
    EXPECT_EQ(looped.endTick, 64 * beat);
}

}  // namespace
}  // namespace korvane
