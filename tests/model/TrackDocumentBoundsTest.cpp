/*
 * Checks the limits TrackDocument keeps while reading. The playback speed is held to the tempo
 * control's range. Out-of-range block fields and mixer levels are replaced, with a note naming the
 * block and member. Documents beyond the block, beat, nesting or byte caps are refused with
 * kBeyondLimits. hasNote matches notes by substring, and withBlocks wraps block JSON in a small
 * document with optional extra members. A last case checks that atomicfile::write on a full disk
 * fails with the system's message and leaves the old file and nothing else.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/AtomicFile.h"
#include "model/TrackDocument.h"
#include "model/TrackDocumentBounds.h"
#include "model/VXTrack.h"
#include "support/ScratchFolder.h"
#include "support/SmallDisk.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// Notes are matched by substring, so each case quotes only the part that tells the repair.
bool hasNote(const TrackDocument& document, const std::string& part) {
    for (const std::string& note : document.notes())
        if (note.find(part) != std::string::npos) return true;
    return false;
}

std::string withBlocks(const std::string& items, const std::string& extra = "") {
    // extra must begin with a comma, since it is spliced in straight after LoopMarkerEnd.
    return R"({"Style": 1, "LoopMarkerStart": 0, "LoopMarkerEnd": 0)" + extra +
           R"(, "TrackItems": [)" + items + "]}";
}

TEST(TrackDocumentBounds, SpeedIsHeldToTheTempoControl) {
    struct Case {
        std::string written;  // the member as written, empty for none
        float taken;
        const char* note;  // empty for none
    };
    // Speeds outside the range are clamped to 0.5 or 1.5. Zero, negative and huge values are
    // invalid and read as 1, and so is a missing member.
    for (const Case& c : std::vector<Case>{
             {"1.25", 1.25f, ""},
             {"100", 1.5f, "outside the tempo range 0.5 to 1.5: read as 1.5"},
             {"0.4", 0.5f, "read as 0.5"},
             {"0", 1.0f, "is no valid speed: read as 1"},
             {"-3", 1.0f, "is no valid speed"},
             {"1e300", 1.0f, "is no valid speed"},
             {"", 1.0f, "no PlaybackSpeed: read as 1"},
         }) {
        const std::string extra = c.written.empty() ? "" : R"(, "PlaybackSpeed": )" + c.written;
        auto document = TrackDocument::parse(withBlocks("", extra));
        ASSERT_TRUE(document) << c.written;
        EXPECT_EQ(document->speedFactor(), c.taken) << c.written;
        // An empty note means this case checks only the speed.
        if (*c.note != 0) {
            EXPECT_TRUE(hasNote(*document, c.note)) << c.written;
        }
    }
}

TEST(TrackDocumentBounds, BlocksAndLevelsAreRepairedWithANote) {
    // Block 1 has an unknown key, variation and type, each reset to 0, and its levels 1.5 and
    // -0.25 are clamped to 1 and 0. Block 2 has 0 beats and is dropped, so blocks 3 and 4 become
    // items 1 and 2. Both are cut to kMaxBlockBeats, which the note gives as 896.
    auto document = TrackDocument::parse(withBlocks(
        R"({"Key": 12, "KeyVariation": -1, "BlockType": 6, "BeatCount": 4,
            "BlockMixerState": [{"Level": 1.5}, {"Level": -0.25}, {"Level": "NaN"}]},
           {"Key": 0, "BlockType": 0, "BeatCount": 0},
           {"Key": 2, "BlockType": 0, "BeatCount": 2147483648},
           {"Key": 0, "BlockType": 5, "BeatCount": 99999})",
        R"(, "PlaybackSpeed": 1, "TrackMixer": [{"Level": 7}])"));
    ASSERT_TRUE(document);
    const VXTrack& track = *document->track();
    ASSERT_EQ(track.trackItems().size(), 3u);  // the 0-beat block takes no time
    const VXTrackItem& first = *track.trackItems()[0];
    EXPECT_EQ(first.key(), 0);
    EXPECT_EQ(first.keyVariation(), 0);
    EXPECT_EQ(first.blockType(), 0);
    EXPECT_EQ(first.blockMixerState()->levelForChannel(0), 1.0);
    EXPECT_EQ(first.blockMixerState()->levelForChannel(1), 0.0);
    EXPECT_EQ(track.mixerState().levelForChannel(0), 1.0);
    EXPECT_EQ(track.trackItems()[1]->beatCount(), trackbounds::kMaxBlockBeats);
    EXPECT_EQ(track.trackItems()[2]->beatCount(), trackbounds::kMaxBlockBeats);
    for (const char* note :
         {"block 1: Key 12 is unknown: read as 0", "block 1: KeyVariation -1 is unknown",
          "block 1: BlockType 6 is unknown", "Level 1.5 is outside 0 to 1: read as 1.0",
          "block 2: 0 beats take no time: left out", "block 3: 2147483648 beats is longer",
          "block 4: 99999 beats is longer than a block can be: read as 896",
          "TrackMixer channel 1: Level 7"}) {
        EXPECT_TRUE(hasNote(*document, note)) << note;
    }

    // In a 3/4 style a block holds 6 beats, a spacer 64 blocks of them: the long block is kept
    // (it ends in silence), the spacer shortened; notes keep the document's numbering.
    EXPECT_FALSE(document->fitToStyle(6));
    // The normal block keeps its 896 beats; only the note says that beats 7 onward are silent.
    EXPECT_EQ(track.trackItems()[1]->beatCount(), trackbounds::kMaxBlockBeats);
    EXPECT_EQ(track.trackItems()[2]->beatCount(), 6u * trackbounds::kMaxSpacerBlocks);
    EXPECT_TRUE(hasNote(
        *document, "block 3: 896 beats, but the style's stems hold 6: beats 7 to 896 are silent"));
    EXPECT_TRUE(
        hasNote(*document, "block 4: 896 beats, but the style's spacers hold 384: read as 384"));
    // Repairs made while reading or fitting still leave the track marked as saved.
    EXPECT_EQ(track.trackState(), VXTrack::kTrackStateSaved);
}

TEST(TrackDocumentBounds, DocumentsBeyondTheCapsAreRefused) {
    std::string blocks;
    // kMaxBlocks + 1 one-beat blocks, which the expected detail counts as 10001.
    for (std::size_t i = 0; i <= trackbounds::kMaxBlocks; ++i)
        blocks += std::string(i == 0 ? "" : ",") + R"({"BeatCount": 1})";
    std::string spacers;
    // 120 spacers of 900 beats make 108000 beats, over the 100000 cap, and even at 896 beats each
    // they make 107520.
    for (int i = 0; i < 120; ++i)
        spacers += std::string(i == 0 ? "" : ",") + R"({"BlockType": 5, "BeatCount": 900})";
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    };
    for (const Case& c : std::vector<Case>{
             {"blocks", withBlocks(blocks), "10001 blocks, more than the 10000"},
             {"beats", withBlocks(spacers), "beats, more than the 100000"},
             {"nesting", std::string(40, '[') + std::string(40, ']'), "nested more than 32"},
             {"bytes", std::string(trackbounds::kMaxDocumentBytes + 1, ' '), "bytes, more than"},
         }) {
        DocumentReadFailure failure;
        EXPECT_FALSE(TrackDocument::parse(c.text, &failure)) << c.name;
        EXPECT_EQ(failure.reason, DocumentReadFailure::Reason::kBeyondLimits) << c.name;
        EXPECT_NE(failure.detail.find(c.says), std::string::npos) << c.name << failure.detail;
    }
}

TEST(AtomicFileOnAFullDisk, KeepsTheOldDocumentAndSaysWhy) {
    ScratchFolder scratch;
    testing::SmallDisk disk(scratch / "small", 16);
    // This needs a small tmpfs mount, so without root the case is skipped rather than failed.
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    const fs::path target = disk.path() / "Song-Me.kvd";
    ASSERT_TRUE(atomicfile::write(target, "the old document"));
    std::string error;
    // 64 KiB does not fit on the small disk, so write returns false and fills in error.
    EXPECT_FALSE(atomicfile::write(target, std::string(64 * 1024, 'x'), &error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_EQ(ScratchFolder::read(target), "the old document");
    // Only the target remains in the folder, so the failed write leaves no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(disk.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace korvane
