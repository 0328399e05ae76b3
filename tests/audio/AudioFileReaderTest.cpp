/*
 * Checks that AudioFileReader opens WAV, FLAC, AAC in M4A and raw ADTS AAC, and reads the exact
 * frame count with samples in place. Source files are written with WavFileWriter and then
 * converted either by an ffmpeg shell command or by encodeM4a. Whole reads from readAll are
 * compared with seek-and-read slices. Files that are missing, are not audio, have oversized
 * headers, or sit in a container the reader does not accept must fail to open and fill in the
 * error text.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <ostream>

#include "AudioTestSupport.h"
#include "platform/audio/AacEncoder.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/audio/WavFileWriter.h"

namespace korvane {
namespace {
namespace fs = std::filesystem;
using testing::commandOutput;
using testing::quoted;
using testing::ScratchFolder;
using testing::tone;

// The rate is truncated to int. The result is true only when create, write and close all succeed,
// checked in that order with short-circuiting.
bool writeWav(const AudioBuffer& audio, const fs::path& wav) {
    auto writer =
        WavFileWriter::create(wav, static_cast<int>(audio.sampleRate()), audio.channelCount());
    return writer && writer->write(audio) && writer->close();
}

// Success means the shell command exited with status zero. Its output is thrown away, and -y lets
// it overwrite an existing file.
bool ffmpegEncode(const fs::path& from, const fs::path& to, const std::string& codecArgs) {
    return commandOutput("ffmpeg -nostdin -v error -y -i " + quoted(from) + " " + codecArgs + " " +
                         quoted(to))
        .has_value();
}

// Clamps the window to [0, frameLength) and returns the first frame of greatest magnitude. An
// empty window returns the clamped start.
std::int64_t loudestFrame(const AudioBuffer& audio, int channel, std::int64_t from,
                          std::int64_t to) {
    from = std::max<std::int64_t>(from, 0);
    to = std::min(to, audio.frameLength());
    std::int64_t best = from;
    for (std::int64_t i = from; i < to; ++i) {
        if (std::fabs(audio.channel(channel)[i]) > std::fabs(audio.channel(channel)[best])) {
            best = i;
        }
    }
    return best;
}

// Two bars at 120 BPM with clicks on the first frame, on beat 2 and on the last frame: the
// ends are where a reader that keeps priming or padding goes wrong.
TEST(AudioFileReader, AacFromEitherEncoderReadsAtTheExactLengthWithClicksInPlace) {
    // 176400 frames is 4 seconds at 44100 Hz, which is 8 beats of 0.5 s at 120 BPM. Beat 2
    // therefore starts at frame 22050.
    constexpr std::int64_t kFrames = 176400;
    const std::vector<std::int64_t> clicks = {0, 22050, kFrames - 1};
    AudioBuffer source(2, kFrames);
    source.setFrameLength(kFrames);
    for (const std::int64_t frame : clicks) {
        source.channel(0)[frame] = 0.9f;
        // The clicks have opposite signs on the two channels, so swapped channels fail the sign
        // checks below.
        source.channel(1)[frame] = -0.9f;
    }
    ScratchFolder scratch;
    ASSERT_TRUE(writeWav(source, scratch / "clicks.wav"));

    const std::vector<std::pair<std::string, std::function<bool(const fs::path&)>>> encoders = {
        {"ffmpeg",
         [&](const fs::path& m4a) {
             return ffmpegEncode(scratch / "clicks.wav", m4a, "-c:a aac -b:a 160k");
         }},
        {"ours", [&](const fs::path& m4a) { return encodeM4a(source, m4a); }},
    };
    for (const auto& [name, encode] : encoders) {
        SCOPED_TRACE(name);
        const fs::path m4a = scratch / (name + ".m4a");
        ASSERT_TRUE(encode(m4a));
        std::string error;
        auto reader = AudioFileReader::open(m4a, &error);
        ASSERT_TRUE(reader.has_value()) << error;
        EXPECT_EQ(reader->length(), kFrames);
        EXPECT_EQ(reader->sampleRate(), 44100);
        EXPECT_EQ(reader->channelCount(), 2);

        // The buffer has 4096 frames of room beyond the file, so the read itself has to stop at
        // kFrames and leave out any encoder padding.
        AudioBuffer decoded(2, kFrames + 4096);
        ASSERT_TRUE(reader->read(decoded, kFrames + 4096));
        ASSERT_EQ(decoded.frameLength(), kFrames);
        for (const std::int64_t frame : clicks) {
            SCOPED_TRACE(frame);
            // A click on the very first frame can come back smeared over two frames by the
            // encoder; every other click must peak exactly where it was.
            const std::int64_t slack = frame == 0 ? 1 : 0;
            // The search window runs 2048 frames either side of the click and is clamped at the
            // file ends for the first and last click.
            EXPECT_LE(std::abs(loudestFrame(decoded, 0, frame - 2048, frame + 2048) - frame),
                      slack);
            EXPECT_LE(std::abs(loudestFrame(decoded, 1, frame - 2048, frame + 2048) - frame),
                      slack);
            // Besides sitting in the right place, each click must still be loud and keep its sign.
            EXPECT_GT(decoded.channel(0)[frame], 0.1f);
            EXPECT_LT(decoded.channel(1)[frame], -0.1f);
        }
    }
}

// How far `decoded` lags `source` (the shift with the smallest difference) and the remaining
// difference relative to the signal, both by root mean square.
struct Match {
    int lag;
    double relativeError;
};
// Tries every lag from -64 to 64 and sums squared differences over frames 64 to n-64, so i + lag
// never leaves the buffer. The result is sqrt(error / signal). The strict < means a tie keeps the
// more negative lag. For example, a decode delayed by 3 frames gives near-zero error at lag 3.
Match bestMatch(const AudioBuffer& source, const AudioBuffer& decoded, int channel) {
    // The starting error of 1e9 ensures the first lag tried is always recorded.
    Match best{0, 1e9};
    const std::int64_t n = std::min(source.frameLength(), decoded.frameLength());
    for (int lag = -64; lag <= 64; ++lag) {
        double error = 0.0;
        double signal = 0.0;
        for (std::int64_t i = 64; i < n - 64; ++i) {
            const double s = source.channel(channel)[i];
            const double d = decoded.channel(channel)[i + lag];
            error += (d - s) * (d - s);
            signal += s * s;
        }
        // The floor of 1e-12 avoids dividing by zero when the source is silent.
        const double relative = std::sqrt(error / std::max(signal, 1e-12));
        if (relative < best.relativeError) best = {lag, relative};
    }
    return best;
}

struct FormatCase {
    std::string name;
    std::int64_t frames;
    int channels;
    int sampleRate;
    bool lossless;  // else AAC: compared by alignment and overall error
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name << " " << c.frames << "x" << c.channels;
}

// A WAV is always written first. FLAC is made from it by ffmpeg, and M4A is made from the buffer
// by encodeM4a.
class AudioFileReaderFormats : public ::testing::TestWithParam<FormatCase> {
  protected:
    // Writes the case's tone in its format and returns the path.
    fs::path makeFile(const AudioBuffer& source) {
        const FormatCase& c = GetParam();
        const fs::path wav = m_scratch / "source.wav";
        EXPECT_TRUE(writeWav(source, wav));
        if (c.name == "wav") return wav;
        const fs::path out = m_scratch / ("out." + c.name);
        if (c.name == "flac") {
            EXPECT_TRUE(ffmpegEncode(wav, out, "-c:a flac"));
        } else {
            EXPECT_TRUE(encodeM4a(source, out));
        }
        return out;
    }
    ScratchFolder m_scratch;
};

TEST_P(AudioFileReaderFormats, ReadsExactLengthAndTheSamples) {
    const FormatCase& c = GetParam();
    const AudioBuffer source = tone(c.channels, c.frames, c.sampleRate);
    const fs::path path = makeFile(source);

    std::string error;
    auto audio = AudioFileReader::readAll(path, &error);
    ASSERT_TRUE(audio.has_value()) << error;
    EXPECT_EQ(audio->frameLength(), c.frames);
    EXPECT_EQ(audio->channelCount(), c.channels);
    EXPECT_EQ(audio->sampleRate(), c.sampleRate);
    for (int ch = 0; ch < c.channels; ++ch) {
        if (c.lossless) {
            for (std::int64_t i = 0; i < c.frames; ++i) {
                // Lossless formats must match every sample within 1/16000.
                ASSERT_NEAR(audio->channel(ch)[i], source.channel(ch)[i], 1.0 / 16000) << i;
            }
        } else {
            const Match match = bestMatch(source, *audio, ch);
            // A lag of 0 means the decoder's start delay has been removed, not merely kept small.
            EXPECT_EQ(match.lag, 0);
            EXPECT_LT(match.relativeError, 0.15);
        }
    }
}

TEST_P(AudioFileReaderFormats, SeekingAnywhereReadsWhatAWholeReadHasThere) {
    const FormatCase& c = GetParam();
    const fs::path path = makeFile(tone(c.channels, c.frames, c.sampleRate));
    auto whole = AudioFileReader::readAll(path);
    ASSERT_TRUE(whole.has_value());
    auto reader = AudioFileReader::open(path);
    ASSERT_TRUE(reader.has_value());

    // Forward, backward, to the start, to the very end, and forward again.
    const std::vector<std::int64_t> seeks = {c.frames / 2, c.frames / 3, 0,
                                             c.frames,     c.frames - 1, 1};
    for (const std::int64_t at : seeks) {
        const std::int64_t start = std::clamp<std::int64_t>(at, 0, c.frames);
        SCOPED_TRACE(start);
        ASSERT_TRUE(reader->seek(start));
        EXPECT_EQ(reader->position(), start);
        AudioBuffer slice(c.channels, 3000);
        ASSERT_TRUE(reader->read(slice, 3000));
        // Near the end the slice is shortened to what remains, down to 0 frames at c.frames.
        ASSERT_EQ(slice.frameLength(), std::min<std::int64_t>(3000, c.frames - start));
        for (int ch = 0; ch < c.channels; ++ch) {
            for (std::int64_t i = 0; i < slice.frameLength(); ++i) {
                ASSERT_EQ(slice.channel(ch)[i], whole->channel(ch)[start + i]) << i;
            }
        }
    }
    // Seeking one frame past the end, or before the start, must fail rather than clamp.
    EXPECT_FALSE(reader->seek(c.frames + 1));
    EXPECT_FALSE(reader->seek(-1));
}

// The cases cover a single-frame file, odd lengths, and mono AAC at 48 kHz.
INSTANTIATE_TEST_SUITE_P(Files, AudioFileReaderFormats,
                         ::testing::Values(FormatCase{"wav", 44101, 2, 44100, true},
                                           FormatCase{"wav", 1, 1, 48000, true},
                                           FormatCase{"flac", 30001, 2, 44100, true},
                                           FormatCase{"m4a", 30001, 2, 44100, false},
                                           FormatCase{"m4a", 4801, 1, 48000, false}),
                         [](const auto& info) {
                             return info.param.name + std::to_string(info.param.frames) + "x" +
                                    std::to_string(info.param.channels);
                         });

// A raw AAC stream states no length; the reader must count what decoding yields rather than
// trust a guess from the bit rate.
TEST(AudioFileReader, StreamWithoutAStatedLengthIsMeasuredByDecoding) {
    ScratchFolder scratch;
    ASSERT_TRUE(writeWav(tone(2, 50000), scratch / "source.wav"));
    ASSERT_TRUE(ffmpegEncode(scratch / "source.wav", scratch / "raw.aac", "-c:a aac -f adts"));
    auto reader = AudioFileReader::open(scratch / "raw.aac");
    ASSERT_TRUE(reader.has_value());
    const std::int64_t length = reader->length();
    EXPECT_GE(length, 50000);  // no edit list here, so priming and padding are audio
    // The buffer has 5000 spare frames, so the read must stop at the measured length instead of
    // filling the buffer.
    AudioBuffer all(2, length + 5000);
    ASSERT_TRUE(reader->read(all, length + 5000));
    EXPECT_EQ(all.frameLength(), length);
    ASSERT_TRUE(reader->seek(0));
    AudioBuffer again(2, length);
    ASSERT_TRUE(reader->read(again, length));
    EXPECT_EQ(again.frameLength(), length);
    // After seeking back to 0, a second full read must give the same middle sample as the first.
    EXPECT_EQ(again.channel(1)[length / 2], all.channel(1)[length / 2]);
}

TEST(AudioFileReader, MissingOrNonAudioFilesDoNotOpen) {
    ScratchFolder scratch;
    { std::ofstream(scratch / "notes.m4a") << "not audio at all"; }
    for (const fs::path& path : {scratch / "absent.m4a", scratch / "notes.m4a", scratch.path()}) {
        std::string error;
        EXPECT_FALSE(AudioFileReader::open(path, &error).has_value()) << path;
        // Every refusal must also fill in the error text.
        EXPECT_FALSE(error.empty());
    }
}

// ru_maxrss is the process's peak resident size so far, read here as KiB, so earlier tests in the
// same process also count toward it.
long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A 91-byte WAV whose INFO tag claims almost a gigabyte: the demuxer used to allocate all of
// it before finding the file short.
TEST(AudioFileReader, HeaderClaimingHugeSizesIsRefusedWithoutTakingTheMemory) {
    const fs::path file = fs::path(KORVANE_TEST_FIXTURES_DIR) / "audio" / "huge-info-tag.wav";
    ASSERT_EQ(fs::file_size(file), 91u);
    std::string error;
    EXPECT_FALSE(AudioFileReader::open(file, &error).has_value());
    // The error must name the file that failed.
    EXPECT_NE(error.find("huge-info-tag.wav"), std::string::npos) << error;
    // 512 * 1024 KiB is 512 MiB.
    EXPECT_LT(peakResidentKiB(), 512 * 1024);
}

// Audio in a container stems never come in is not handed to that demuxer at all.
TEST(AudioFileReader, ContainersOutsideTheAudioOnesAreNotOpened) {
    ScratchFolder scratch;
    ASSERT_TRUE(writeWav(tone(2, 4410), scratch / "source.wav"));
    // The stem is Matroska audio holding plain float PCM, and the reader must still refuse it
    // because of its container.
    ASSERT_TRUE(ffmpegEncode(scratch / "source.wav", scratch / "stem.mka", "-c:a pcm_f32le"));
    std::string error;
    EXPECT_FALSE(AudioFileReader::open(scratch / "stem.mka", &error).has_value());
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace korvane
