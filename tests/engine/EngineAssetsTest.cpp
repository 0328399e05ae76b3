/*
 * Checks EngineAssets against a catalogue built in a scratch folder from the JSON descriptor
 * below: which file each channel, metronome, silence and cymbal request names, and how files are
 * cut into beat-aligned buffers. The fixture builds the roots, catalogue and assets for each test
 * and selects Classic Rock's first style. Audio is written only when a test needs it, as WAV
 * ramps. Frames per beat is known only after calculateFramesPerBeat reads the silence file, so the
 * slice tests call writeStyle101 first. Decoded files go through one DecodedFileCache, whose
 * memory the repeat and threading tests inspect.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <sstream>
#include <thread>

#include "audio/AudioTestSupport.h"
#include "engine/BlockFades.h"
#include "engine/EngineAssets.h"
#include "model/ContentLayout.h"
#include "model/GenreCatalogue.h"
#include "model/VXBlockTypeMapper.h"
#include "model/VXTrackItem.h"
#include "platform/audio/AacEncoder.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/audio/DecodedFileCache.h"
#include "platform/audio/WavFileWriter.h"

namespace korvane {
namespace {
namespace fs = std::filesystem;
using testing::ScratchFolder;

// Pushes beat counts and start beats to the top of the int64 range, so the slice cases can check
// that beat arithmetic clamps to the file: kMax times 1000 frames per beat does not fit in int64.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// A small catalogue: a 4/4 genre with two instrument channels, cymbals and three styles (the
// second in 12/8), an installed 6/8 genre without cymbals.
Value descriptor() {
    // The cymbal ids 3 and 5 reappear in the CYMBAL file names expected later. Waltz lists no
    // cymbals and one descriptor, which makes it the genre without cymbal files and with two
    // channels.
    return Value::parse(R"([
      {"Name": "Rock", "SubGenres": [
        {"Name": "Classic Rock", "Folder": "ClassicRock", "File": "CR", "BPM": 120,
         "TimeSignature": 0, "Initial": true, "Descriptors": ["DRUMS", "PERC"],
         "Cymbals": [3, 5],
         "Styles": [{"Number": 101, "BPM": 120, "TimeSignature": 0},
                    {"Number": 102, "BPM": 90, "TimeSignature": 3},
                    {"Number": 103, "BPM": 120, "TimeSignature": 0}]},
        {"Name": "Waltz", "Folder": "Waltz", "File": "WZ", "BPM": 100, "TimeSignature": 1,
         "Descriptors": ["DRUMS"],
         "Styles": [{"Number": 201, "BPM": 100, "TimeSignature": 1}]}
      ]}
    ])");
}

class EngineAssetsTest : public ::testing::Test {
  protected:
    // Members are initialised in declaration order, and each one here reads only members declared
    // before it: the roots use m_scratch, the catalogue uses the roots and warnings, and the
    // assets use the catalogue's layout and m_files.
    EngineAssetsTest()
        : m_roots{m_scratch / "resources", m_scratch / "library", m_scratch / "documents",
                  m_scratch / "temp", m_scratch / "config"},
          m_catalogue(m_roots, descriptor(), m_warnings),
          m_assets(m_catalogue.layout(), m_files) {
        // Every test starts on style 101 (4/4, 120 BPM), which writeStyle101 and the cymbal test
        // rely on.
        select("Classic Rock", 0);
    }

    // Only names from the descriptor are passed, since the result of genreByName is dereferenced
    // directly.
    const VXGenre& genre(const std::string& name) { return *m_catalogue.genreByName(name); }

    void select(const std::string& genreName, std::size_t styleIndex) {
        // The genre is set before the style. at() throws std::out_of_range for an index past the
        // genre's styles.
        const VXGenre& chosen = genre(genreName);
        m_assets.setCurrentGenre(&chosen);
        m_assets.setCurrentStyle(chosen.styles().at(styleIndex).get());
    }

    // Lossless fixtures so slices can be checked sample by sample: WAV data under the content's
    // .m4a names (the reader goes by what a file holds, not its name). Frame i holds a value
    // unique to it in the first channel and its negative in the second.
    void writeRamp(const fs::path& path, std::int64_t frames) {
        AudioBuffer ramp(2, frames);
        ramp.setFrameLength(frames);
        for (std::int64_t i = 0; i < frames; ++i) {
            // Values run from 1/32768 to 30000/32768 and repeat every 30000 frames, never reaching
            // zero. Frame 0 holds 1/32768, so a frame left empty cannot pass for one that was
            // read.
            ramp.channel(0)[i] = static_cast<float>(i % 30000 + 1) / 32768.0f;
            ramp.channel(1)[i] = -ramp.channel(0)[i];
        }
        fs::create_directories(path.parent_path());
        auto writer = WavFileWriter::create(path);
        // A failed ASSERT here returns only from this helper. The calling test keeps going and
        // fails later on the missing file.
        ASSERT_TRUE(writer && writer->write(ramp) && writer->close());
    }

    // One beat = 1000 frames for style 101: its silence file holds one 8-beat block.
    void writeStyle101(std::int64_t stemFrames = 16000) {
        // 8000 silence frames over style 101's 8 beats give 1000 frames per beat, and the default
        // 16000-frame stem then holds 16 beats.
        const VXStyle& style = *genre("Classic Rock").styles()[0];
        writeRamp(m_catalogue.layout().silencePath(style), 8000);
        writeRamp(*ContentLayout::stemPath(genre("Classic Rock"), 0, 1), stemFrames);
        // This must come after the silence file is written, since frames per beat is read from
        // that file's length.
        m_assets.calculateFramesPerBeat();
        ASSERT_EQ(m_assets.framesPerBeat(), 1000u);
    }

    ScratchFolder m_scratch;
    StorageRoots m_roots;
    std::ostringstream m_warnings;
    GenreCatalogue m_catalogue;
    DecodedFileCache m_files;
    EngineAssets m_assets;
};

// Gives the expected stem index for one block on channels 0 and 1. In the cases, key 0 gives stem
// 1 at 8 beats but stem 7 at one beat, and key 9 gives the same stem as key 0.
struct StemCase {
    std::size_t styleIndex;
    int blockType;
    int key;
    std::uint32_t beats;
    std::uint64_t stemIndex;
};

TEST_F(EngineAssetsTest, ChannelsPlayTheStemOfTheBlocksTypeOrKeyInTheStylesRange) {
    const std::vector<StemCase> cases = {
        {2, kBlockTypeNormal, 1, 8, 29},  // groove B at style position 2: 3 + 26
        {0, kBlockTypeNormal, 0, 8, 1},  {0, kBlockTypeNormal, 0, 1, 7},
        {0, kBlockTypeNormal, 2, 1, 11}, {0, kBlockTypeNormal, 4, 8, 13},
        {0, kBlockTypeNormal, 9, 8, 1},  {1, kBlockTypeFillA, 1, 4, 15},
        {0, kBlockTypeFillB, 0, 4, 4},   {0, kBlockTypeFillC, 2, 1, 6},
        {0, kBlockTypeEnding, 1, 8, 13}, {0, kBlockTypeSpacer, 1, 1, 9},
    };
    for (const StemCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "style " << c.styleIndex << " type " << c.blockType
                                          << " key " << c.key << " beats " << c.beats);
        select("Classic Rock", c.styleIndex);
        const VXTrackItem item(c.key, 0, c.blockType, c.beats);
        const std::string index = "_" + std::to_string(c.stemIndex) + ".m4a";
        // Channel n uses the folder of descriptor n+1, so PERC on channel 1 sits in "CR ch2 PERC".
        EXPECT_EQ(m_assets.assetPathForChannel(0, item),
                  m_roots.resources / "ClassicRock" / "CR ch1 DRUMS" / ("CR DRUMS" + index));
        EXPECT_EQ(m_assets.assetPathForChannel(1, item),
                  m_roots.resources / "ClassicRock" / "CR ch2 PERC" / ("CR PERC" + index));
        // Channel 2 is one past Classic Rock's two descriptors and gives the metronome file, and
        // channel 3 has no file at all.
        EXPECT_EQ(m_assets.assetPathForChannel(2, item), m_assets.metronomeFileForTrackItem(item));
        EXPECT_FALSE(m_assets.assetPathForChannel(3, item).has_value());
    }
    // An installed genre's stems lie in the library folder.
    select("Waltz", 0);
    // Waltz has one descriptor, so its metronome moves to channel 1 and it has two channels in
    // all.
    EXPECT_EQ(m_assets.assetPathForChannel(0, VXTrackItem(0, 0, kBlockTypeNormal, 12)),
              m_roots.library / "Genres" / "Waltz" / "WZ ch1 DRUMS" / "WZ DRUMS_1.m4a");
    EXPECT_EQ(m_assets.numberOfChannels(), 2);
    EXPECT_EQ(m_assets.metronomeIndex(), 1);
}

struct MetronomeCase {
    int blockType;
    std::uint32_t beats;
    std::string file;
};

TEST_F(EngineAssetsTest, MetronomeFileFollowsTheBlocksLengthAndType) {
    // Style index 2 is style 103, hence the Drum103 prefix. The metronome files sit directly under
    // resources.
    select("Classic Rock", 2);
    // One-beat blocks use the 1 BEAT file except fills, endings longer than one beat use 1 BAR
    // END, and everything else uses 2 BAR.
    const std::vector<MetronomeCase> cases = {
        {kBlockTypeNormal, 1, "Drum103 1 BEAT.m4a"},
        {kBlockTypeEnding, 1, "Drum103 1 BEAT.m4a"},
        {kBlockTypeSpacer, 1, "Drum103 1 BEAT.m4a"},
        {kBlockTypeFillA, 1, "Drum103 2 BAR.m4a"},  // a one-beat fill keeps the two-bar file
        {kBlockTypeEnding, 2, "Drum103 1 BAR END.m4a"},
        {kBlockTypeEnding, 8, "Drum103 1 BAR END.m4a"},
        {kBlockTypeNormal, 8, "Drum103 2 BAR.m4a"},
        {kBlockTypeFillC, 4, "Drum103 2 BAR.m4a"},
    };
    for (const MetronomeCase& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(m_assets.metronomeFileForTrackItem(VXTrackItem(0, 0, c.blockType, c.beats)),
                  m_roots.resources / c.file);
    }
}

TEST_F(EngineAssetsTest, TempoTagNamesSilenceAndCymbalFilesBySignatureTag) {
    select("Classic Rock", 1);  // 12/8 shares the 4/4 files
    EXPECT_EQ(m_assets.timeSignatureForSelectedStyle(), "4-4");
    // The tag joins the style's BPM and the signature tag: 90 comes from style 102, not the
    // genre's 120.
    EXPECT_EQ(m_assets.fileExtensionForSelectedGenre(), "90 BPM 4-4");
    EXPECT_EQ(m_assets.assetPathForSilence(), m_roots.resources / "SILENCE 90 BPM 4-4.m4a");
    // beatsPerBar follows the tag, so 12/8 counts 4 beats and 6/8 counts 6.
    EXPECT_EQ(m_assets.beatsPerBar(), 4);
    select("Waltz", 0);
    EXPECT_EQ(m_assets.fileExtensionForSelectedGenre(), "100 BPM 6-8");
    EXPECT_EQ(m_assets.beatsPerBar(), 6);
}

TEST_F(EngineAssetsTest, CymbalsAreDrawnFromTheGenresIdsAndNeverWithoutThem) {
    // A fixed seed makes the 64 draws repeatable. The set of drawn paths must hold both ids and
    // nothing else.
    m_assets.seedCymbalChoice(1);
    std::set<fs::path> drawn;
    for (int i = 0; i < 64; ++i) drawn.insert(*m_assets.assetPathForCymbals());
    EXPECT_EQ(drawn, (std::set<fs::path>{m_roots.resources / "CYMBAL 3 120 BPM 4-4.m4a",
                                         m_roots.resources / "CYMBAL 5 120 BPM 4-4.m4a"}));
    writeRamp(m_roots.resources / "CYMBAL 3 120 BPM 4-4.m4a", 8000);
    writeRamp(m_roots.resources / "CYMBAL 5 120 BPM 4-4.m4a", 8000);
    writeStyle101();
    // With 1000 frames per beat, 4 beats with one beat taken off by the second argument leave 3 ×
    // 1000 = 3000 frames.
    const auto cymbal = m_assets.cymbalBufferWithBeatCount(4, 1, 0);
    ASSERT_TRUE(cymbal);
    EXPECT_EQ(cymbal->frameLength(), 3000);

    select("Waltz", 0);
    // Waltz lists no cymbal ids, so there is neither a path nor a buffer, even for 12 beats.
    EXPECT_FALSE(m_assets.assetPathForCymbals().has_value());
    EXPECT_FALSE(m_assets.cymbalBufferWithBeatCount(12, 0, 0));
}

TEST_F(EngineAssetsTest, FillTestNeedsAFillAndAnExistingFile) {
    // Stem 2 exists with only 100 frames and stem 4 is never written. The check needs the file to
    // exist, not to be any particular length.
    const fs::path stem = *ContentLayout::stemPath(genre("Classic Rock"), 0, 2);
    writeRamp(stem, 100);
    const fs::path missing = *ContentLayout::stemPath(genre("Classic Rock"), 0, 4);
    EXPECT_TRUE(m_assets.validateFillForTrackItem(VXTrackItem(0, 0, kBlockTypeFillA, 4), stem));
    EXPECT_FALSE(m_assets.validateFillForTrackItem(VXTrackItem(0, 0, kBlockTypeFillB, 4), missing));
    // Normal and Ending blocks fail even with a real file, since only fill types pass.
    EXPECT_FALSE(m_assets.validateFillForTrackItem(VXTrackItem(0, 0, kBlockTypeNormal, 4), stem));
    EXPECT_FALSE(m_assets.validateFillForTrackItem(VXTrackItem(0, 0, kBlockTypeEnding, 4), stem));
}

// firstFrame is where in the file the slice must start and frames is how many it holds. fadesIn
// and fadesOut say which edges carry kBlockFadeFrames.
struct SliceCase {
    std::string name;
    std::int64_t startBeat;
    std::int64_t trimEndBeats;
    bool flip;
    std::int64_t beatCount;
    std::int64_t framesToSkip;
    std::int64_t firstFrame;  // of the file
    std::int64_t frames;
    bool fadesIn;   // starts into the recording
    bool fadesOut;  // stops before the recording's end
};

// One beat is 1000 frames and a block 8 beats; the stem holds 16 beats.
TEST_F(EngineAssetsTest, SlicesReadTheRightFramesAndAreFadedOnlyWhereTheyCutTheRecording) {
    writeStyle101();
    const fs::path stem = *ContentLayout::stemPath(genre("Classic Rock"), 0, 1);
    const auto file = AudioFileReader::readAll(stem);
    ASSERT_TRUE(file.has_value());
    // Traced at 1000 frames per beat: "partial start and end" reads from beat 2 to beat 8 − 1 = 7,
    // which is frames 2000 to 7000. A flipped 4-beat fill ends with the block, so it starts at
    // 8000 − 4000. Skipping 1500 frames from beat 8 starts at 9500, and the 16000-frame file
    // leaves 6500, which end at the recording's end and so fade in only.
    const std::vector<SliceCase> cases = {
        {"whole block", 0, 0, false, 8, 0, 0, 8000, false, true},
        {"partial start and end", 2, 1, false, 8, 0, 2000, 5000, true, true},
        {"fill reads the block's second bar", 0, 0, true, 4, 0, 4000, 4000, true, true},
        {"partial fill still ends with the block", 1, 0, true, 4, 0, 5000, 3000, true, true},
        {"fill longer than a block starts at the file", 0, 0, true, 12, 0, 0, 12000, false, true},
        {"skipped frames shift the read", 0, 0, false, 8, 500, 500, 8000, true, true},
        {"skipped frames run into the file's end", 8, 0, false, 16, 1500, 9500, 6500, true, false},
        {"start beyond the file", 20, 0, false, 24, 0, 0, 0, true, false},
        {"no beats left", 4, 4, false, 8, 0, 0, 0, false, false},
        {"more trimmed than the block has", 5, 5, false, 8, 0, 0, 0, false, false},
        {"absurd beat count reads the file", 0, 0, false, kMax, 0, 0, 16000, false, false},
        {"absurd flipped beat count reads the file", 0, 0, true, kMax, 0, 0, 16000, false, false},
        {"absurd start beat", kMax - 1, 0, false, kMax, 0, 0, 0, false, false},
        {"absurd trim", 0, std::numeric_limits<std::int64_t>::min(), false, 8, 0, 0, 16000, false,
         false},
    };
    for (const SliceCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_assets.setFramesToSkip(c.framesToSkip);
        const auto slice =
            m_assets.bufferFromFile(stem, c.startBeat, c.trimEndBeats, c.flip, c.beatCount, true);
        // Empty slices still come back as buffers, so the pointer is asserted before the length.
        ASSERT_TRUE(slice);
        ASSERT_EQ(slice->frameLength(), c.frames);
        ASSERT_EQ(slice->channelCount(), 2);
        // The file's own frames, faded as they play only where they cut into the recording.
        if (c.frames > 0) {
            // Fades are compared only when there are frames. "whole block" fades out only, since
            // it starts at the file's first frame but stops at 8000 of 16000.
            EXPECT_EQ(slice->edgeFades(), (EdgeFades{c.fadesIn ? kBlockFadeFrames : 0,
                                                     c.fadesOut ? kBlockFadeFrames : 0}));
        }
        for (int ch = 0; ch < 2; ++ch) {
            for (std::int64_t k = 0; k < c.frames; ++k) {
                // Exact equality with the file shows the fades are kept as edgeFades values, not
                // multiplied into the samples.
                ASSERT_EQ(slice->channel(ch)[k], file->channel(ch)[c.firstFrame + k])
                    << "frame " << k;
            }
        }
    }
}

// Blocks that come round again read the same decoded memory, but never that of an older
// version of the file.
TEST_F(EngineAssetsTest, ARepeatedSliceReadsTheSameMemoryUntilItsFileChanges) {
    writeStyle101();
    const fs::path stem = *ContentLayout::stemPath(genre("Classic Rock"), 0, 1);
    const auto first = m_assets.bufferFromFile(stem, 0, 0, false, 8, true);
    ASSERT_TRUE(first);
    // An identical request returns the same channel pointer, while starting one beat later returns
    // a different one.
    EXPECT_EQ(m_assets.bufferFromFile(stem, 0, 0, false, 8, true)->channel(0), first->channel(0));
    EXPECT_NE(m_assets.bufferFromFile(stem, 1, 0, false, 8, true)->channel(0), first->channel(0));

    // 20000 frames of 0.5 replace the 16000-frame ramp, so frame 4000 tells the two versions
    // apart: the ramp holds 4001/32768 there.
    AudioBuffer louder(2, 20000);
    louder.setFrameLength(20000);
    std::fill_n(louder.channel(0), 20000, 0.5f);
    std::fill_n(louder.channel(1), 20000, 0.5f);
    auto writer = WavFileWriter::create(stem);
    ASSERT_TRUE(writer && writer->write(louder) && writer->close());
    const auto changed = m_assets.bufferFromFile(stem, 0, 0, false, 8, true);
    ASSERT_TRUE(changed);
    EXPECT_NE(changed->channel(0), first->channel(0));
    EXPECT_EQ(changed->channel(0)[4000], 0.5f);
    EXPECT_NE(first->channel(0)[4000], 0.5f) << "a held slice changed under its player";
}

TEST_F(EngineAssetsTest, SilenceCountInAndMissingFiles) {
    writeStyle101();
    // A silent buffer of 12 beats stops at the end of the one-block silence file.
    const auto silence = m_assets.silentBufferWithBeatCount(12, 0, 0);
    ASSERT_TRUE(silence);
    EXPECT_EQ(silence->frameLength(), 8000);
    EXPECT_EQ(m_assets.silentBufferWithBeatCount(12, 8, 2)->frameLength(), 0);

    // The count-in asks for a block and gets the one bar its file holds.
    writeRamp(m_roots.resources / "Drum101 1 BAR END.m4a", 4000);
    const auto countIn = m_assets.countInBuffer();
    ASSERT_TRUE(countIn);
    EXPECT_EQ(countIn->frameLength(), 4000);

    const fs::path missingStem = *ContentLayout::stemPath(genre("Classic Rock"), 1, 1);
    // Channel 1's stem was never written, and a missing path names no file. Both give no buffer
    // rather than an empty one.
    EXPECT_FALSE(m_assets.bufferFromFile(missingStem, 0, 0, false, 8, false));
    EXPECT_FALSE(m_assets.bufferFromFile(std::nullopt, 0, 0, false, 8, false));
}

TEST_F(EngineAssetsTest, WithoutASilenceFileEveryBeatIsZeroFramesLong) {
    writeRamp(*ContentLayout::stemPath(genre("Classic Rock"), 0, 1), 16000);
    m_assets.calculateFramesPerBeat();
    // Without the silence file, frames per beat stays 0, while seconds per beat still comes from
    // 120 BPM: 60 / 120 = 0.5.
    EXPECT_EQ(m_assets.framesPerBeat(), 0u);
    EXPECT_EQ(m_assets.timeIntervalPerBeat(), 0.5);
    const auto slice = m_assets.bufferFromFile(
        *ContentLayout::stemPath(genre("Classic Rock"), 0, 1), 0, 0, false, 8, true);
    ASSERT_TRUE(slice);
    // With 0 frames per beat every beat range is empty, so even the 16000-frame stem yields 0
    // frames.
    EXPECT_EQ(slice->frameLength(), 0);
}

struct BeatCase {
    std::string genre;
    std::size_t style;
    std::int64_t beatsInSilence;
    std::int64_t framesPerBeat;
};

// The real content path: AAC files, where only a sample-exact decoder gives whole beats.
TEST_F(EngineAssetsTest, FramesPerBeatIsExactFromAacSilenceFiles) {
    // Each frame count is 44100 × 60 / BPM: 22050 at 120, 29400 at 90 and 26460 at 100. The
    // silence file holds beatsInSilence beats of them, for example 8 × 29400 = 235200 frames.
    const std::vector<BeatCase> cases = {
        {"Classic Rock", 0, 8, 22050},  // 120 BPM
        {"Classic Rock", 1, 8, 29400},  // 90 BPM, 12/8 in 8 beats
        {"Waltz", 0, 12, 26460},        // 100 BPM 6/8
    };
    for (const BeatCase& c : cases) {
        SCOPED_TRACE(c.genre + " " + std::to_string(c.style));
        select(c.genre, c.style);
        const fs::path silence = *m_assets.assetPathForSilence();
        fs::create_directories(silence.parent_path());
        AudioBuffer quiet(2, c.beatsInSilence * c.framesPerBeat);
        quiet.setFrameLength(quiet.capacity());
        ASSERT_TRUE(encodeM4a(quiet, silence));
        // Frames per beat comes from the decoded silence length over the beats it holds, so any
        // frames the decoder added or dropped would break the equality.
        m_assets.calculateFramesPerBeat();
        EXPECT_EQ(m_assets.framesPerBeat(), static_cast<std::uint32_t>(c.framesPerBeat));
        EXPECT_EQ(m_assets.silentBufferWithBeatCount(c.beatsInSilence, 0, 0)->frameLength(),
                  c.beatsInSilence * c.framesPerBeat);
    }
}

TEST_F(EngineAssetsTest, RenderThreadReadsWhileTheMainThreadChangesSettings) {
    writeStyle101();
    const fs::path stem = *ContentLayout::stemPath(genre("Classic Rock"), 0, 1);
    // The render thread alternates plain and flipped 4-beat reads. 4 × 1000 frames is the most any
    // read can return, whatever skip is set.
    std::thread render([&] {
        for (int i = 0; i < 200; ++i) {
            const auto slice = m_assets.bufferFromFile(stem, 0, 0, i % 2 == 0, 4, true);
            // An ASSERT inside the lambda returns only from the lambda, so join still runs.
            ASSERT_TRUE(slice);
            ASSERT_LE(slice->frameLength(), 4000);
        }
    });
    for (int i = 0; i < 200; ++i) {
        // The main thread switches skip between 0 and 100, sets the same style again and
        // recomputes frames per beat, which stays 1000 because the files do not change.
        m_assets.setFramesToSkip(i % 3 == 0 ? 0 : 100);
        m_assets.setCurrentStyle(genre("Classic Rock").styles()[0].get());
        m_assets.calculateFramesPerBeat();
    }
    render.join();
}

}  // namespace
}  // namespace korvane
