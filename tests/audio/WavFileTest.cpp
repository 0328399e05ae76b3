/*
 * Round-trips audio through WavFileWriter and WavFileReader, and checks the written stream with
 * ffprobe. It checks that a full disk still fails when the writer has been moved, and that
 * out-of-range and NaN samples become the expected 16-bit codes. It also checks that the reader
 * seeks, reads short at the end and refuses absent files. Each test writes into a ScratchFolder,
 * and the writer is closed, explicitly or by destruction, before anything reads the file back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "AudioTestSupport.h"
#include "platform/audio/WavFileReader.h"
#include "platform/audio/WavFileWriter.h"

namespace korvane {
namespace {
using testing::commandOutput;
using testing::quoted;
using testing::ScratchFolder;

TEST(WavFile, RecordingFormatIsSixteenBitStereoAt44100) {
    ScratchFolder scratch;
    auto writer = WavFileWriter::create(scratch / "take.wav");
    ASSERT_TRUE(writer.has_value());
    AudioBuffer audio(2, 10);
    audio.setFrameLength(10);
    ASSERT_TRUE(writer->write(audio));
    ASSERT_TRUE(writer->close());
    const auto probe = commandOutput(
        "ffprobe -v error -show_entries stream=codec_name,sample_rate,channels,duration_ts "
        "-of default=nw=1 " +
        quoted(scratch / "take.wav"));
    ASSERT_TRUE(probe.has_value());
    EXPECT_EQ(*probe, "codec_name=pcm_s16le\nsample_rate=44100\nchannels=2\nduration_ts=10\n");
}

// Writes reach the disk in large pieces, so a full disk may only show when the file is closed:
// it must be reported there, never passed over. (Written to a moved writer, as callers hold it.)
TEST(WavFile, AFullDiskIsReportedWhenTheFileCloses) {
    // Writes to /dev/full fail, so the test runs only where that device exists.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    std::optional<WavFileWriter> writer = WavFileWriter::create("/dev/full");
    ASSERT_TRUE(writer.has_value());
    WavFileWriter moved = std::move(*writer);
    AudioBuffer audio(2, 44100);
    audio.setFrameLength(44100);
    const bool written = moved.write(audio);
    // Either the write or the close may report the failure; the test only requires that they do
    // not both succeed.
    EXPECT_FALSE(written && moved.close());
}

struct SampleCase {
    float written;
    float readMin;
    float readMax;
};

// Samples beyond full scale must clip: unclipped, 1.5 would come back as about -0.5.
TEST(WavFile, SamplesClipAtFullScaleAndRoundTripOtherwise) {
    // Each case gives the written sample and the range it must read back within; anything at or
    // past full scale lands in the top code.
    const std::vector<SampleCase> cases = {
        {1.5f, 0.999f, 1.0f},    {-1.5f, -1.0f, -0.999f},   {1.0f, 0.999f, 1.0f},
        {-1.0f, -1.0f, -0.999f}, {0.25f, 0.2499f, 0.2501f}, {0.0f, 0.0f, 0.0f},
        {100.0f, 0.999f, 1.0f},
    };
    ScratchFolder scratch;
    AudioBuffer mono(1, static_cast<std::int64_t>(cases.size()));
    mono.setFrameLength(mono.capacity());
    for (std::size_t i = 0; i < cases.size(); ++i) mono.channel(0)[i] = cases[i].written;
    {
        auto writer = WavFileWriter::create(scratch / "clip.wav");
        ASSERT_TRUE(writer.has_value());
        ASSERT_TRUE(writer->write(mono));  // mono is written to both channels
        // framesWritten counts frames, not samples, so the mono buffer written to two channels
        // still reports seven.
        EXPECT_EQ(writer->framesWritten(), mono.frameLength());
    }  // closing by destruction finishes the file too
    auto read = WavFileReader::readAll(scratch / "clip.wav");
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->frameLength(), mono.frameLength());
    ASSERT_EQ(read->channelCount(), 2);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        for (int ch = 0; ch < 2; ++ch) {
            const float value = read->channel(ch)[i];
            EXPECT_GE(value, cases[i].readMin) << cases[i].written;
            EXPECT_LE(value, cases[i].readMax) << cases[i].written;
        }
    }
}

// The 16-bit codes are libsndfile's own clipping conversion (to 32 bits, rounded, then the top
// half), so files are the same whichever writes them.
TEST(WavFile, SamplesBecomeTheCodesLibsndfileWrites) {
    // Pairs of a float sample and the signed 16-bit code expected on disk: NaN gives -32768,
    // infinities clip, and the ±1.5259e-05 pair shows the rounding, the positive one to 0 and the
    // negative one to -1.
    const std::vector<std::pair<float, int>> cases = {
        {1.0f, 32767},           {-1.0f, -32768},       {0.5f, 16384},
        {-0.892501354f, -29246}, {0.0931601524f, 3052}, {-0.1357131f, -4448},
        {1.5f, 32767},           {-1.5f, -32768},       {std::nanf(""), -32768},
        {HUGE_VALF, 32767},      {-HUGE_VALF, -32768},  {0.99999994f, 32767},
        {-0.99999994f, -32768},  {1.5259e-05f, 0},      {-1.5259e-05f, -1},
    };
    // Every case at every place of a group of four, in both channels.
    const auto caseAt = [&](std::int64_t frame, int channel) {
        const auto n = static_cast<std::int64_t>(cases.size());
        // Channel 0 walks the cases forward and channel 1 walks them backward; with 15 cases,
        // frame 16 gives cases[1] on channel 0 and cases[13] on channel 1.
        return cases[static_cast<std::size_t>(channel == 0 ? frame % n : n - 1 - frame % n)];
    };
    // 41 frames wrap the 15 cases more than twice, putting case k at frames k and k+15, and for k
    // under 11 also at k+30.
    constexpr std::int64_t kFrames = 41;
    ScratchFolder scratch;
    AudioBuffer stereo(2, kFrames);
    stereo.setFrameLength(kFrames);
    for (std::int64_t i = 0; i < kFrames; ++i) {
        for (int c = 0; c < 2; ++c) stereo.channel(c)[i] = caseAt(i, c).first;
    }
    {
        auto writer = WavFileWriter::create(scratch / "codes.wav");
        ASSERT_TRUE(writer.has_value());
        ASSERT_TRUE(writer->write(stereo));
        ASSERT_TRUE(writer->close());
    }
    auto read = WavFileReader::readAll(scratch / "codes.wav");
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->frameLength(), kFrames);
    for (std::int64_t i = 0; i < kFrames; ++i) {
        for (int c = 0; c < 2; ++c) {
            // Scaling each read sample by 32768 and rounding turns it back into the stored code,
            // provided the reader divides codes by 32768.
            EXPECT_EQ(std::lround(read->channel(c)[i] * 32768.0f), caseAt(i, c).second)
                << caseAt(i, c).first << " at frame " << i << ", channel " << c;
        }
    }
}

TEST(WavFile, ReaderSeeksAndStopsAtTheEnd) {
    ScratchFolder scratch;
    AudioBuffer ramp(2, 5000);
    ramp.setFrameLength(5000);
    for (std::int64_t i = 0; i < 5000; ++i) {
        // Dividing by 8192 keeps the ramp below 0.62, and each frame's step is four 16-bit steps,
        // so neighbouring samples stay distinct.
        ramp.channel(0)[i] = static_cast<float>(i) / 8192.0f;
        ramp.channel(1)[i] = -static_cast<float>(i) / 8192.0f;
    }
    {
        auto writer = WavFileWriter::create(scratch / "ramp.wav");
        ASSERT_TRUE(writer && writer->write(ramp) && writer->close());
    }
    auto reader = WavFileReader::open(scratch / "ramp.wav");
    ASSERT_TRUE(reader.has_value());
    EXPECT_EQ(reader->length(), 5000);
    ASSERT_TRUE(reader->seek(4990));
    AudioBuffer tail(2, 100);
    // From frame 4990 only 10 frames remain, so the read still succeeds but leaves the buffer's
    // frame length at 10.
    ASSERT_TRUE(reader->read(tail, 100));
    ASSERT_EQ(tail.frameLength(), 10);
    EXPECT_NEAR(tail.channel(0)[0], 4990.0 / 8192.0, 1.0 / 16000);
    EXPECT_NEAR(tail.channel(1)[9], -4999.0 / 8192.0, 1.0 / 16000);
    // Seeking past the length fails, and 5001 is one frame beyond the end position.
    EXPECT_FALSE(reader->seek(5001));
    EXPECT_FALSE(WavFileReader::open(scratch / "absent.wav").has_value());
    EXPECT_FALSE(WavFileWriter::create(scratch / "no" / "such" / "folder.wav").has_value());
}

}  // namespace
}  // namespace korvane
