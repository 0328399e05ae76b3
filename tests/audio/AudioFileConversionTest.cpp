#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "AudioTestSupport.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/audio/DecodedFileCache.h"
#include "platform/audio/WavFileWriter.h"

namespace korvane {
namespace {
namespace fs = std::filesystem;
using testing::commandOutput;
using testing::quoted;
using testing::ScratchFolder;
using testing::tone;

// Files made at another rate or channel count, read the way the engine reads them.
struct ConversionCase {
    std::string container;  // "wav", "flac" or "m4a"
    int sampleRate;
    int channels;
    std::int64_t frames;
    int channelsRead;  // what the engine gets
};

void PrintTo(const ConversionCase& c, std::ostream* os) {
    *os << c.container << " " << c.sampleRate << " Hz " << c.channels << "ch " << c.frames;
}

std::int64_t roundedLength(std::int64_t frames, int rate) {
    return static_cast<std::int64_t>(
        std::llround(static_cast<double>(frames) * 44100.0 / static_cast<double>(rate)));
}

class AudioFileConversion : public ::testing::TestWithParam<ConversionCase> {
  protected:
    // The case's tone at its own rate, in its container.
    fs::path makeFile() {
        const ConversionCase& c = GetParam();
        const AudioBuffer source = tone(c.channels, c.frames, c.sampleRate);
        const fs::path wav = m_scratch / "source.wav";
        auto writer = WavFileWriter::create(wav, c.sampleRate, c.channels);
        EXPECT_TRUE(writer && writer->write(source) && writer->close());
        if (c.container == "wav") return wav;
        const fs::path out = m_scratch / ("stem." + c.container);
        const std::string codec = c.container == "flac" ? "-c:a flac" : "-c:a aac -b:a 256k";
        EXPECT_TRUE(commandOutput("ffmpeg -nostdin -v error -y -i " + quoted(wav) + " " + codec +
                                  " " + quoted(out))
                        .has_value());
        return out;
    }
    ScratchFolder m_scratch;
};

// The stem at 44.1 kHz is the same tone, sampled at 44.1 kHz from the same start: neither
// shifted nor stretched, and exactly round(N * 44100 / rate) frames long.
TEST_P(AudioFileConversion, ReadsAtTheEngineRateWithTheRoundedLengthAndTheToneInPlace) {
    const ConversionCase& c = GetParam();
    const fs::path path = makeFile();
    const std::int64_t expected = roundedLength(c.frames, c.sampleRate);

    std::string error;
    auto reader = AudioFileReader::open(path, &error, AudioFileReader::kEngineFormat);
    ASSERT_TRUE(reader.has_value()) << error;
    EXPECT_EQ(reader->length(), expected);
    EXPECT_EQ(reader->sampleRate(), 44100);
    EXPECT_EQ(reader->fileSampleRate(), c.sampleRate);
    EXPECT_EQ(reader->channelCount(), c.channelsRead);

    auto audio = AudioFileReader::readAll(path, &error, AudioFileReader::kEngineFormat);
    ASSERT_TRUE(audio.has_value()) << error;
    ASSERT_EQ(audio->frameLength(), expected);
    EXPECT_EQ(audio->capacity(), expected);
    EXPECT_EQ(audio->sampleRate(), 44100.0);
    ASSERT_EQ(audio->channelCount(), c.channelsRead);

    // Away from the ends, where the resampler sees the tone cut off (and the AAC encoder's
    // first frame, which it gets wrong on its own). Channels mixed down hold a mix of the
    // tones, not one of them.
    const AudioBuffer ideal = tone(c.channels, expected, 44100.0);
    const bool lossy = c.container == "m4a";
    const double tolerance = lossy ? 0.03 : 0.005;
    for (int ch = 0; ch < c.channelsRead && c.channels == c.channelsRead; ++ch) {
        double worst = 0.0;
        for (std::int64_t i = lossy ? 2048 : 256; i < expected - 256; ++i) {
            worst = std::max(worst, static_cast<double>(
                                        std::fabs(audio->channel(ch)[i] - ideal.channel(ch)[i])));
        }
        EXPECT_LT(worst, tolerance) << "channel " << ch;
    }
    // The tone goes on to the end rather than a few frames of padding early, on every channel.
    for (int ch = 0; ch < c.channelsRead; ++ch) {
        float loudest = 0.0f;
        for (std::int64_t i = expected - 40; i < expected; ++i) {
            loudest = std::max(loudest, std::fabs(audio->channel(ch)[i]));
        }
        EXPECT_GT(loudest, 0.05f) << "channel " << ch;
    }
}

TEST_P(AudioFileConversion, SeekingReadsWhatAWholeReadHasThere) {
    const ConversionCase& c = GetParam();
    const fs::path path = makeFile();
    auto whole = AudioFileReader::readAll(path, nullptr, AudioFileReader::kEngineFormat);
    ASSERT_TRUE(whole.has_value());
    auto reader = AudioFileReader::open(path, nullptr, AudioFileReader::kEngineFormat);
    ASSERT_TRUE(reader.has_value());
    const std::int64_t length = reader->length();
    for (const std::int64_t at : {length / 2, length / 3, std::int64_t{0}, length - 1}) {
        SCOPED_TRACE(at);
        ASSERT_TRUE(reader->seek(at));
        AudioBuffer slice(c.channelsRead, 2000);
        ASSERT_TRUE(reader->read(slice, 2000));
        ASSERT_EQ(slice.frameLength(), std::min<std::int64_t>(2000, length - at));
        for (int ch = 0; ch < c.channelsRead; ++ch) {
            for (std::int64_t i = 0; i < slice.frameLength(); ++i) {
                ASSERT_EQ(slice.channel(ch)[i], whole->channel(ch)[at + i]) << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, AudioFileConversion,
                         ::testing::Values(ConversionCase{"wav", 48000, 2, 96001, 2},
                                           ConversionCase{"m4a", 48000, 2, 96000, 2},
                                           ConversionCase{"flac", 22050, 1, 44101, 1},
                                           ConversionCase{"wav", 32000, 6, 32003, 2},
                                           ConversionCase{"wav", 44100, 1, 4410, 1}),
                         [](const auto& info) {
                             return info.param.container + std::to_string(info.param.sampleRate) +
                                    "x" + std::to_string(info.param.channels);
                         });

// Without a format asked for, a file reads at its own rate, as files are converted and copied.
TEST(AudioFileConversion, WithoutAFormatAFileKeepsItsOwnRateAndChannels) {
    ScratchFolder scratch;
    const fs::path wav = scratch / "stem.wav";
    auto writer = WavFileWriter::create(wav, 48000, 1);
    ASSERT_TRUE(writer && writer->write(tone(1, 4800, 48000.0)) && writer->close());
    auto audio = AudioFileReader::readAll(wav);
    ASSERT_TRUE(audio.has_value());
    EXPECT_EQ(audio->sampleRate(), 48000.0);
    EXPECT_EQ(audio->channelCount(), 1);
    EXPECT_EQ(audio->frameLength(), 4800);
}

// The engine's files come from the decoded-file cache: at 44.1 kHz whatever the file's rate.
TEST(AudioFileConversion, TheDecodedFileCacheHoldsFilesAtTheEngineRate) {
    ScratchFolder scratch;
    const fs::path wav = scratch / "stem.wav";
    auto writer = WavFileWriter::create(wav, 48000, 2);
    ASSERT_TRUE(writer && writer->write(tone(2, 48000, 48000.0)) && writer->close());
    DecodedFileCache files;
    const auto audio = files.file(wav);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->sampleRate(), 44100.0);
    EXPECT_EQ(audio->frameLength(), 44100);
}

}  // namespace
}  // namespace korvane
