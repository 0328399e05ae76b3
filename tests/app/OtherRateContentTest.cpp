// Content made at other sample rates and channel counts, through korvane-cli: read as 44.1 kHz
// like the rest, so check, render and the count-in treat it as any other content.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "RenderCommandContent.h"
#include "audio/AudioTestSupport.h"
#include "engine/EngineTestRig.h"
#include "model/ContentLayout.h"
#include "model/VXBlockTypeMapper.h"
#include "platform/audio/WavFileReader.h"

namespace korvane::test {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kBeat = EngineContent::kFramesPerBeat;

class OtherRateContentTest : public ::testing::Test, protected RenderCommandContent {
  protected:
    OtherRateContentTest() {
        doc = content.scratch.write("Demo-Me.kvd", R"({"Style": 301, "Genre": "Test Beat",
          "TrackName": "Demo", "TrackAuthor": "Me", "PlaybackSpeed": 1.0,
          "TrackItems": [{"Key": 0, "KeyVariation": 0, "BlockType": 0, "BeatCount": 8},
                         {"Key": 1, "KeyVariation": 0, "BlockType": 0, "BeatCount": 8}]})");
    }

    // Re-encodes a content file in place (WAV data under its own name) with ffmpeg's options.
    static void reencode(const fs::path& file, const std::string& options) {
        const fs::path made = file.parent_path() / "reencoded.wav";
        ASSERT_TRUE(testing::commandOutput("ffmpeg -nostdin -v error -y -i " +
                                           testing::quoted(file) + " " + options +
                                           " -c:a pcm_s16le " + testing::quoted(made)))
            << file;
        fs::rename(made, file);
    }

    std::optional<AudioBuffer> render(const std::string& name) {
        const fs::path out = content.scratch / name;
        const CliOutcome outcome =
            cli({"render", doc.string(), "-o", out.string(), "--count-in", "1"});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        return WavFileReader::readAll(out);
    }

    fs::path doc;
};

// The count-in and the first channel's stems at 48 kHz, the second channel's in mono at
// 22.05 kHz: check finds nothing wrong, and the rendering is the one the 44.1 kHz content gives,
// count-in included, at its length.
TEST_F(OtherRateContentTest, RendersAndChecksAsTheSameContentAt44100) {
    if (!testing::commandOutput("ffmpeg -version")) GTEST_SKIP() << "ffmpeg is not installed";
    const std::optional<AudioBuffer> original = render("original.wav");
    ASSERT_TRUE(original);
    ASSERT_EQ(original->frameLength(), 20 * kBeat);

    const ContentLayout& layout = content.catalogue->layout();
    const VXStyle& style = content.style(0);
    reencode(layout.countInPath(style.number()), "-ar 48000");
    // The stems of the track's two blocks.
    for (const int key : {0, 1}) {
        const std::uint64_t stem = ContentLayout::stemIndex(
            style, static_cast<std::uint32_t>(VXBlockTypeMapper::fileIndexForKeyType(key, 8)));
        reencode(*ContentLayout::stemPath(content.genre(), 0, stem), "-ar 48000");
        reencode(*ContentLayout::stemPath(content.genre(), 1, stem), "-ar 22050 -ac 1");
    }

    const CliOutcome check = cli({"check", doc.string(), "--json"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_TRUE(Value::parse(check.out)["playable"].get<bool>()) << check.out;

    const std::optional<AudioBuffer> converted = render("converted.wav");
    ASSERT_TRUE(converted);
    ASSERT_EQ(converted->frameLength(), original->frameLength());
    // Mid-beat, away from the edges where the resampler rings: the same levels, the count-in's
    // first bar included.
    for (std::int64_t beat = 0; beat < 20; ++beat) {
        const std::int64_t frame = beat * kBeat + kBeat / 2;
        for (int c = 0; c < 2; ++c) {
            EXPECT_NEAR(converted->channel(c)[frame], original->channel(c)[frame], 2e-3)
                << "beat " << beat << " channel " << c;
        }
    }
    EXPECT_GT(converted->channel(0)[kBeat / 2], 0.1f) << "the count-in sounds";
}

}  // namespace
}  // namespace korvane::test
