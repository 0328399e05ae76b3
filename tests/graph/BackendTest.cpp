// Output back ends that need no sound card: the real-time null output, PortAudio's fallback to
// it, PortAudio on a device that swallows audio, and the rate converter for other device rates.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "GraphTestRig.h"
#include "platform/ThreadRunLoop.h"
#include "platform/audio/graph/AudioBackendFactory.h"
#include "platform/audio/graph/RateConverter.h"
#include "support/ScratchFolder.h"

namespace korvane::test {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the scope of a test.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_old) {
            setenv(m_name, m_old->c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }

  private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// Plays one buffer through `graph` in real time and waits (on the main loop) for it to finish.
// Returns the outcome, or nothing when it did not finish within a generous limit.
std::optional<BufferOutcome> playThrough(AudioGraph& graph, ThreadRunLoop& loop,
                                         std::int64_t frames, bool* onMainThread) {
    std::optional<BufferOutcome> result;
    graph.player(0).appendBuffer(makeSine(440.0, frames), [&](BufferOutcome outcome) {
        result = outcome;
        *onMainThread = loop.isMainThread();
        loop.quit();
    });
    graph.player(0).play();
    loop.after(20.0, [&loop] { loop.quit(); });  // a limit against hanging, not a timing check
    loop.run();
    return result;
}

TEST(NullBackendTest, PlaysInRealTimeWithoutASoundCard) {
    ThreadRunLoop loop;
    AudioGraph graph(loop, 2);
    graph.setBackend(AudioBackendFactory::create(AudioBackendFactory::Kind::Null, graph, loop, {}));
    ASSERT_EQ(graph.backend()->name(), "null");
    std::atomic<int> tapped{0};
    graph.timePitch().installTap([&tapped](const AudioBuffer&, AudioTime) { ++tapped; });
    ASSERT_TRUE(graph.start());

    bool onMainThread = false;
    const std::optional<BufferOutcome> outcome = playThrough(graph, loop, 8820, &onMainThread);
    ASSERT_EQ(outcome, BufferOutcome::Consumed);
    EXPECT_TRUE(onMainThread) << "completions belong on the main queue";
    EXPECT_GE(graph.output().lastRenderTime().sampleTime, 8820 - 512);
    graph.stop();
    EXPECT_GT(tapped.load(), 0);
    EXPECT_FALSE(graph.isRunning());
}

// A graph on the PortAudio back end with ALSA's default device set by `alsaConfig` and no JACK
// server to find; the back end's log lines are kept.
struct PortAudioRig {
    explicit PortAudioRig(const std::string& alsaConfig)
        : alsa("ALSA_CONFIG_PATH", scratch.write("alsa.conf", alsaConfig).string()) {
        AudioBackendFactory::Options options;
        options.log = [this](const std::string& line) { lines.push_back(line); };
        graph.setBackend(AudioBackendFactory::create(AudioBackendFactory::Kind::PortAudio, graph,
                                                     loop, options));
    }

    ScratchFolder scratch;
    ScopedEnv alsa;
    ScopedEnv jack{"JACK_DEFAULT_SERVER", "korvane-absent-" + std::to_string(getpid())};
    ScopedEnv noStart{"JACK_NO_START_SERVER", "1"};
    ThreadRunLoop loop;
    AudioGraph graph{loop, 2};
    std::vector<std::string> lines;
};

TEST(PortAudioBackendTest, WithoutADeviceFallsBackToTheNullOutputWithOneLogLine) {
    // ALSA's default points at a card that is not there, and no JACK server runs: PortAudio
    // finds no output at all, as on a machine without a sound card.
    PortAudioRig rig("pcm.!default { type hw card 99 }\n");
    const auto& lines = rig.lines;
    AudioGraph& graph = rig.graph;
    ThreadRunLoop& loop = rig.loop;

    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("null output"), std::string::npos) << lines[0];
    ASSERT_EQ(graph.backend()->name(), "null");
    ASSERT_TRUE(graph.start());
    bool onMainThread = false;
    EXPECT_EQ(playThrough(graph, loop, 2205, &onMainThread), BufferOutcome::Consumed);
}

TEST(PortAudioBackendTest, PlaysThroughADeviceWhenOneExists) {
    // ALSA's null device swallows audio at the device's pace: a sound card for the test's sake.
    PortAudioRig rig("pcm.!default { type null }\n");
    const auto& lines = rig.lines;
    AudioGraph& graph = rig.graph;
    ThreadRunLoop& loop = rig.loop;
    ASSERT_TRUE(lines.empty()) << lines.front();
    ASSERT_EQ(graph.backend()->name(), "portaudio");
    ASSERT_TRUE(graph.start());
    bool onMainThread = false;
    EXPECT_EQ(playThrough(graph, loop, 4410, &onMainThread), BufferOutcome::Consumed);
    EXPECT_TRUE(onMainThread);
}

// Stands in for the graph: a 1 kHz sine at 44 100 frames/s, counting what was pulled.
class SineSource final : public AudioRenderer {
  public:
    void render(float* const* outputs, int frames) noexcept override {
        for (int i = 0; i < frames; ++i, ++pulled) {
            const auto value = static_cast<float>(
                0.5 * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(pulled) / 44100.0));
            outputs[0][i] = value;
            outputs[1][i] = value;
        }
    }
    void deliverPending() override {}
    AudioFormat outputFormat() const override { return AudioFormat{}; }

    std::int64_t pulled = 0;
};

class RateConverterTest : public testing::TestWithParam<double> {};

TEST_P(RateConverterTest, ConvertsOnTheWayOutKeepingTheContentClock) {
    const double rate = GetParam();
    SineSource source;
    RateConverter converter(source, rate);
    ASSERT_TRUE(converter.isValid());
    const auto frames = static_cast<std::int64_t>(rate);  // one second at the device rate
    std::vector<float> left(static_cast<std::size_t>(frames));
    std::vector<float> right(left.size());
    for (std::int64_t done = 0; done < frames;) {
        const auto count = static_cast<int>(std::min<std::int64_t>(333, frames - done));
        float* channels[2] = {left.data() + done, right.data() + done};
        converter.render(channels, count);
        done += count;
    }
    // One second of output took one second of content, give or take the filter's look-ahead.
    EXPECT_NEAR(static_cast<double>(source.pulled), 44100.0, 600.0);
    // The tone is still 1 kHz at the device rate: count its rising zero crossings.
    int crossings = 0;
    for (std::size_t i = static_cast<std::size_t>(rate / 10); i + 1 < left.size(); ++i) {
        if (left[i] < 0.0f && left[i + 1] >= 0.0f) ++crossings;
    }
    EXPECT_NEAR(crossings, 900, 2);
}

INSTANTIATE_TEST_SUITE_P(DeviceRates, RateConverterTest, testing::Values(48000.0, 96000.0, 22050.0),
                         [](const auto& info) { return std::to_string(std::lround(info.param)); });

TEST(AudioBackendFactoryTest, KnowsTheBackEndsByName) {
    using Kind = AudioBackendFactory::Kind;
    const std::pair<const char*, std::optional<Kind>> cases[] = {
        {"portaudio", Kind::PortAudio}, {"jack", Kind::Jack},   {"null", Kind::Null},
        {"offline", Kind::Offline},     {"alsa", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [name, kind] : cases) {
        EXPECT_EQ(AudioBackendFactory::kindNamed(name), kind) << name;
    }
}

}  // namespace
}  // namespace korvane::test
