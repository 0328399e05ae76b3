/*
 * Checks encodeM4a, which writes an AudioBuffer to an M4A file and reports failure through its
 * return value and an optional error string. A parameterised test encodes tones of four shapes and
 * has ffprobe confirm the codec, channel count, rate and exact duration in samples. Two encodings
 * of one buffer must match byte for byte, and bad input must fail without touching an older file
 * or leaving temporaries. The first test needs ffprobe to run.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>

#include "AudioTestSupport.h"
#include "platform/audio/AacEncoder.h"

namespace korvane {
namespace {
namespace fs = std::filesystem;
using testing::commandOutput;
using testing::quoted;
using testing::ScratchFolder;
using testing::tone;

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct EncodeCase {
    int channels;
    std::int64_t frames;
    double sampleRate;
};

// Lets GoogleTest print a failing case as, for example, "2 ch, 1025 frames at 44100" instead of
// raw bytes.
void PrintTo(const EncodeCase& c, std::ostream* os) {
    *os << c.channels << " ch, " << c.frames << " frames at " << c.sampleRate;
}

class AacEncoderTest : public ::testing::TestWithParam<EncodeCase> {
  protected:
    ScratchFolder m_scratch;
};

// ffprobe, an independent reader, must accept the file and see the exact length (the edit
// list hides the encoder's priming and end padding).
TEST_P(AacEncoderTest, WritesAnM4aThatFfprobeReadsAtTheExactLength) {
    const EncodeCase c = GetParam();
    const fs::path m4a = m_scratch / "out.m4a";
    std::string error;
    ASSERT_TRUE(encodeM4a(tone(c.channels, c.frames, c.sampleRate), m4a, &error)) << error;

    const auto probe = commandOutput(
        "ffprobe -v error -select_streams a:0 -show_entries "
        "stream=codec_name,channels,sample_rate,duration_ts -of default=nw=1 " +
        quoted(m4a));
    ASSERT_TRUE(probe.has_value());
    EXPECT_NE(probe->find("codec_name=aac"), std::string::npos) << *probe;
    EXPECT_NE(probe->find("channels=" + std::to_string(c.channels)), std::string::npos);
    EXPECT_NE(probe->find("sample_rate=" + std::to_string(static_cast<int>(c.sampleRate))),
              std::string::npos);
    // The trailing newline stops a prefix match: for 1 frame, "duration_ts=1" alone would also
    // match a reported 1024.
    EXPECT_NE(probe->find("duration_ts=" + std::to_string(c.frames) + "\n"), std::string::npos)
        << *probe;
}

// At 120 BPM a beat is 0.5 s, so two 4-beat bars last 4 s, 4 × 44100 = 176400 frames; the other
// three shapes sit around the 1024-sample AAC frame.
INSTANTIATE_TEST_SUITE_P(Shapes, AacEncoderTest,
                         ::testing::Values(EncodeCase{2, 176400, 44100.0},  // two bars, 120 BPM
                                           EncodeCase{1, 1, 44100.0},       // shorter than a frame
                                           EncodeCase{1, 1024, 48000.0},    // exactly one frame
                                           EncodeCase{2, 1025, 44100.0}));  // one past a frame

TEST(AacEncoder, SameInputGivesTheSameBytes) {
    ScratchFolder scratch;
    const AudioBuffer audio = tone(2, 50000);
    ASSERT_TRUE(encodeM4a(audio, scratch / "a.m4a"));
    ASSERT_TRUE(encodeM4a(audio, scratch / "b.m4a"));
    const std::string a = bytesOf(scratch / "a.m4a");
    EXPECT_FALSE(a.empty());
    // The whole files are compared, so any field that varies between runs fails the test.
    EXPECT_EQ(a, bytesOf(scratch / "b.m4a"));
}

TEST(AacEncoder, FailureLeavesNoFileAndKeepsAnOlderOne) {
    ScratchFolder scratch;
    const fs::path m4a = scratch / "keep.m4a";
    { std::ofstream(m4a) << "previous"; }
    std::string error;
    EXPECT_FALSE(encodeM4a(tone(2, 1000, 12345.0), m4a, &error));  // no AAC rate
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(encodeM4a(AudioBuffer(), m4a, &error));
    // An empty buffer and one with channels but zero frames are both refused, so no zero-length
    // M4A is written.
    EXPECT_FALSE(encodeM4a(AudioBuffer(2, 100), m4a, &error));  // channels but no frames
    EXPECT_FALSE(encodeM4a(tone(1, 1000), scratch / "missing" / "x.m4a", &error));
    // None of the four failures may replace or truncate the existing file.
    EXPECT_EQ(bytesOf(m4a), "previous");
    // Only the untouched file remains: no temporaries are left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace korvane
