/*
 * Each scan case builds a stereo AudioBuffer and checks SilenceTrimmer twice: fed in pieces of 1,
 * 7 or all frames, scan must report the same loud range, and clipFile, given that audio as a
 * working WAV, must leave a finished WAV holding just that range with a linear fade at its end.
 * Judging by the cases, the range starts at the first frame whose two absolute values sum to at
 * least 0.02 and runs through the last frame where a channel stays above -60 dBFS (0.001). Further
 * tests cover a decaying cymbal and unusable working files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <vector>

#include "engine/SilenceTrimmer.h"
#include "platform/audio/AudioBuffer.h"
#include "platform/audio/WavFileReader.h"
#include "platform/audio/WavFileWriter.h"
#include "support/ScratchFolder.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// Left and right sample of frame i.
using Shape = std::function<std::pair<float, float>(std::int64_t)>;

// Allocates two channels of frames and sets the used length to all of them before shape fills each
// frame.
AudioBuffer makeAudio(std::int64_t frames, const Shape& shape) {
    AudioBuffer audio(2, frames);
    audio.setFrameLength(frames);
    for (std::int64_t i = 0; i < frames; ++i) {
        const auto [left, right] = shape(i);
        audio.channel(0)[i] = left;
        audio.channel(1)[i] = right;
    }
    return audio;
}

struct ScanCase {
    const char* name;
    std::int64_t frames;
    Shape shape;
    std::optional<SilenceTrimmer::Range> expected;
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

// Values that are exact in 16-bit files (multiples of 2^-15), so the file cases agree.
constexpr float kLoud = 0.25f;
constexpr float kJustBelowLeft = 640.0f / 32768.0f;  // 0.01953125: the pair sums under 0.02
constexpr float kJustBelowRight = 15.0f / 32768.0f;
constexpr float kJustAboveRight = 16.0f / 32768.0f;  // 0.01953125 + 0.00048828 >= 0.02

// A Range is a start frame and a frame count: 300 silent frames then sound through frame 895 give
// {300, 596}.
std::vector<ScanCase> scanCases() {
    return {
        {"leadingSilenceAndFadingTail", 1000,
         [](std::int64_t i) -> std::pair<float, float> {
             if (i < 300) return {0.0f, 0.0f};
             if (i < 800) return {kLoud, -kLoud};
             // A fade to nothing by frame 900: a channel reaches -60 dBFS until frame 895.
             const float level =
                 static_cast<float>(std::max<std::int64_t>(900 - i, 0) * 8) / 32768.0f;
             return {level, -level};
         },
         SilenceTrimmer::Range{300, 596}},
        {"loudFromFirstToLast", 777,
         [](std::int64_t) {
             return std::pair{kLoud, kLoud};
         },
         SilenceTrimmer::Range{0, 777}},
        {"everyFrameSilent", 500,
         [](std::int64_t) {
             return std::pair{0.0f, 0.0f};
         },
         std::nullopt},
        {"everyFrameJustBelow", 500,
         [](std::int64_t) {
             return std::pair{kJustBelowLeft, -kJustBelowRight};
         },
         std::nullopt},
        {"channelsAddUpByAbsoluteValue", 500,
         [](std::int64_t i) {
             // Only frames 123 and 321 sum to at least 0.02, and 123 starts the range; every other
             // frame holds 0.0195 on the left, above -60 dBFS, so the range runs through frame
             // 499: 377 frames from 123.
             return i == 123 || i == 321 ? std::pair{-kJustBelowLeft, kJustAboveRight}
                                         : std::pair{kJustBelowLeft, 0.0f};
         },
         // The quiet frames around them are still audible: kept to the end.
         SilenceTrimmer::Range{123, 377}},
        {"loudPartAcrossFilePieces", 3 * SilenceTrimmer::kPieceFrames + 5,
         [](std::int64_t i) {
             const bool loud =
                 i >= SilenceTrimmer::kPieceFrames - 3 && i < 2 * SilenceTrimmer::kPieceFrames + 9;
             return loud ? std::pair{kLoud, kLoud} : std::pair{0.0f, 0.0f};
         },
         SilenceTrimmer::Range{SilenceTrimmer::kPieceFrames - 3,
                               SilenceTrimmer::kPieceFrames + 12}},
        {"quietTailBelowMinusSixtyDecibels", 600,
         [](std::int64_t i) -> std::pair<float, float> {
             if (i < 200) return {kLoud, kLoud};
             // 33 / 32768 is just over 0.001 and 32 / 32768 just under, placing the -60 dBFS
             // threshold between them; one channel this quiet, summing far below 0.02, still
             // extends the range.
             if (i < 400) return {33.0f / 32768.0f, 0.0f};  // just at -60 dBFS
             return {32.0f / 32768.0f, -32.0f / 32768.0f};  // just under
         },
         SilenceTrimmer::Range{0, 400}},
        {"oneLoudFrameAtTheVeryEnd", 400,
         [](std::int64_t i) {
             return i == 399 ? std::pair{0.0f, -kLoud} : std::pair{0.0f, 0.0f};
         },
         SilenceTrimmer::Range{399, 1}},
    };
}

class SilenceTrimmerScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(SilenceTrimmerScan, FindsTheLoudFramesWhateverThePieces) {
    const ScanCase& c = GetParam();
    const AudioBuffer audio = makeAudio(c.frames, c.shape);
    // Pieces of 7 mostly leave a shorter last piece, as count is clipped to the frames left, and
    // the range must come out the same however the frames are split across calls.
    for (const std::int64_t piece : {std::int64_t{1}, std::int64_t{7}, c.frames}) {
        SilenceTrimmer trimmer;
        for (std::int64_t at = 0; at < c.frames; at += piece) {
            const std::int64_t count = std::min(piece, c.frames - at);
            trimmer.scan(audio.channel(0) + at, audio.channel(1) + at, count);
        }
        EXPECT_EQ(trimmer.framesScanned(), c.frames);
        EXPECT_EQ(trimmer.loudRange(), c.expected) << "pieces of " << piece;
    }
}

TEST_P(SilenceTrimmerScan, ClipsTheWorkingFileIntoTheFinishedOne) {
    const ScanCase& c = GetParam();
    ScratchFolder scratch;
    const fs::path working = scratch / "Song-Me-TEMP.wav";
    const fs::path finished = scratch / "Song-Me.wav";
    const AudioBuffer audio = makeAudio(c.frames, c.shape);
    {
        auto writer = WavFileWriter::create(working);
        ASSERT_TRUE(writer && writer->write(audio) && writer->close());
    }
    // An older file sits at the finished path; clipFile must replace it when a range exists and
    // remove it when none does, and delete the working file either way.
    scratch.write("Song-Me.wav", "an older rendering");

    EXPECT_EQ(SilenceTrimmer::clipFile(working, finished), c.expected.has_value());

    EXPECT_FALSE(fs::exists(working));
    if (!c.expected) {
        EXPECT_FALSE(fs::exists(finished)) << "an all-silent capture leaves no finished file";
        return;
    }
    auto clipped = WavFileReader::readAll(finished);
    ASSERT_TRUE(clipped);
    ASSERT_EQ(clipped->frameLength(), c.expected->frames);
    EXPECT_EQ(clipped->channelCount(), 2);
    const std::int64_t frames = clipped->frameLength();
    for (std::int64_t i = 0; i < frames; ++i) {
        // Ends with a linear fade over its last 10 ms.
        const std::int64_t fade = std::min(SilenceTrimmer::kEndFadeFrames, frames);
        const float gain = frames - i > fade
                               ? 1.0f
                               : static_cast<float>(frames - i) / static_cast<float>(fade + 1);
        const auto [left, right] = c.shape(c.expected->start + i);
        // The tolerance allows for rounding to a 16-bit file.
        ASSERT_NEAR(clipped->channel(0)[i], left * gain, 1.0 / 32768) << "frame " << i;
        ASSERT_NEAR(clipped->channel(1)[i], right * gain, 1.0 / 32768) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SilenceTrimmerScan, ::testing::ValuesIn(scanCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SilenceTrimmerFile, ARingingCymbalDecaysInFullAndTheLastTenMillisecondsAreQuiet) {
    // A crash at -10 dBFS decaying by 40 dB a second, cut by silence 2 s in.
    ScratchFolder scratch;
    const fs::path working = scratch / "Crash-TEMP.wav";
    const fs::path finished = scratch / "Crash.wav";
    // Left flips sign each frame while right stays positive, so only absolute values see a steady
    // level in both.
    const AudioBuffer audio = makeAudio(44100 * 3, [](std::int64_t i) -> std::pair<float, float> {
        if (i >= 44100 * 2) return {0.0f, 0.0f};
        const double decibels = -10.0 - 40.0 * static_cast<double>(i) / 44100.0;
        const float level = static_cast<float>(std::pow(10.0, decibels / 20.0));
        return {(i % 2 == 0 ? level : -level), level};
    });
    {
        auto writer = WavFileWriter::create(working);
        ASSERT_TRUE(writer && writer->write(audio) && writer->close());
    }
    ASSERT_TRUE(SilenceTrimmer::clipFile(working, finished));
    auto clipped = WavFileReader::readAll(finished);
    ASSERT_TRUE(clipped);
    // Kept down to -60 dBFS (1.25 s in), not cut at the old 0.02 (about 0.35 s in).
    EXPECT_NEAR(static_cast<double>(clipped->frameLength()), 1.25 * 44100, 441);
    // The last 441 frames, 10 ms at 44100 Hz, must stay at or below -50 dBFS, about 0.0032.
    const float limit = std::pow(10.0f, -50.0f / 20.0f);
    for (std::int64_t i = clipped->frameLength() - 441; i < clipped->frameLength(); ++i) {
        for (int c = 0; c < 2; ++c) ASSERT_LE(std::fabs(clipped->channel(c)[i]), limit) << i;
    }
}

// A missing working file and a valid WAV with no frames both return false and, unlike the
// all-silent case, leave the finished and working files as they were.
TEST(SilenceTrimmerFile, MissingOrEmptyWorkingFileChangesNothing) {
    ScratchFolder scratch;
    const fs::path finished = scratch.write("Song-Me.wav", "kept");
    EXPECT_FALSE(SilenceTrimmer::clipFile(scratch / "missing.wav", finished));
    const fs::path empty = scratch / "empty.wav";
    {
        auto writer = WavFileWriter::create(empty);
        ASSERT_TRUE(writer && writer->close());
    }
    EXPECT_FALSE(SilenceTrimmer::clipFile(empty, finished));
    EXPECT_TRUE(fs::exists(finished));
    EXPECT_TRUE(fs::exists(empty));
}

}  // namespace
}  // namespace korvane
