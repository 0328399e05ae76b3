// A demo rendered at another speed is as loud as at speed 1.0: the stretcher must not thin the
// drums out when a drummer slows a song down to practise it or speeds it up.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "CliRunner.h"
#include "platform/audio/WavFileReader.h"
#include "support/ScratchFolder.h"

namespace korvane {
namespace {
namespace fs = std::filesystem;

// Mean square over the middle 80 %: the ends hold the count-in-free start and the ring-out.
std::optional<double> renderedLoudness(const ScratchFolder& scratch, double speed) {
    const fs::path out = scratch / ("speed-" + std::to_string(speed) + ".wav");
    const CliOutcome run =
        runCli(scratch.path(),
               {"--resources", KORVANE_PACK_RESOURCES_DIR, "--library", KORVANE_PACK_LIBRARY_DIR,
                "render", "Funk-1", "--speed", std::to_string(speed), "-o", out.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    const auto audio = WavFileReader::readAll(out);
    if (!audio || audio->frameLength() < 44100) return std::nullopt;
    const std::int64_t from = audio->frameLength() / 10;
    const std::int64_t to = audio->frameLength() - from;
    double sum = 0.0;
    for (int c = 0; c < audio->channelCount(); ++c) {
        for (std::int64_t i = from; i < to; ++i)
            sum += double{audio->channel(c)[i]} * audio->channel(c)[i];
    }
    return sum / static_cast<double>((to - from) * audio->channelCount());
}

class SpeedLoudnessTest : public ::testing::TestWithParam<double> {
  protected:
    static void SetUpTestSuite() {
        if (fs::exists(fs::path(KORVANE_PACK_RESOURCES_DIR) / "GenreDescriptor.plist")) {
            s_atSpeedOne = renderedLoudness(*s_scratch, 1.0);
        }
    }
    void SetUp() override {
        if (!s_atSpeedOne) GTEST_SKIP() << "no content pack at " << KORVANE_PACK_RESOURCES_DIR;
    }
    static inline std::unique_ptr<ScratchFolder> s_scratch = std::make_unique<ScratchFolder>();
    static inline std::optional<double> s_atSpeedOne;
};

TEST_P(SpeedLoudnessTest, StretchedRenderIsWithinHalfADecibelOfSpeedOne) {
    const auto loudness = renderedLoudness(*s_scratch, GetParam());
    ASSERT_TRUE(loudness.has_value());
    const double decibels = 10.0 * std::log10(*loudness / *s_atSpeedOne);
    EXPECT_LE(std::fabs(decibels), 0.5) << "speed " << GetParam() << ": " << decibels << " dB";
}

INSTANTIATE_TEST_SUITE_P(Speeds, SpeedLoudnessTest, ::testing::Values(0.5, 0.75, 1.25, 1.5, 2.0),
                         [](const auto& info) {
                             std::string name = "speed" + std::to_string(info.param);
                             name.resize(name.find('.') + 3);
                             name[name.find('.')] = '_';
                             return name;
                         });

}  // namespace
}  // namespace korvane
