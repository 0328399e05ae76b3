// korvane-cli render and play as a musician uses them: tempo, loops, stems, the click alone,
// repeatable cymbals, several documents at once, and the sound output's manners.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "RenderCommandContent.h"
#include "engine/EngineTestRig.h"
#include "platform/audio/WavFileReader.h"
#include "platform/audio/WavFileWriter.h"
#include "platform/midi/StandardMidiFile.h"

namespace korvane::test {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kBeat = EngineContent::kFramesPerBeat;

struct Block {
    int variation = 0;
    int type = 0;
    int beats = 8;
};

std::string document(const std::string& name, const std::vector<Block>& blocks,
                     const std::string& extra = "") {
    std::string items;
    for (const Block& b : blocks) {
        if (!items.empty()) items += ", ";
        items += R"({"Key": )" + std::to_string(b.variation) + R"(, "KeyVariation": )" +
                 std::to_string(b.variation) + R"(, "BlockType": )" + std::to_string(b.type) +
                 R"(, "BeatCount": )" + std::to_string(b.beats) + "}";
    }
    return R"({"Style": 301, "Genre": "Test Beat", "TrackName": ")" + name +
           R"(", "TrackAuthor": "Me", "PlaybackSpeed": 1.0, )" + extra + R"("TrackItems": [)" +
           items + "]}";
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

class RenderOptions : public ::testing::Test, protected RenderCommandContent {
  protected:
    RenderOptions() : RenderCommandContent({1, 2}) {
        // A second cymbal, louder than the first, so the choice shows in the mix.
        const VXStyle& style = content.style(0);
        const std::int64_t frames = 8 * kBeat;
        AudioBuffer loud(2, frames);
        loud.setFrameLength(frames);
        for (int c = 0; c < 2; ++c) std::fill_n(loud.channel(c), frames, 0.125f);
        auto writer = WavFileWriter::create(content.catalogue->layout().cymbalPath(2, style));
        EXPECT_TRUE(writer && writer->write(loud) && writer->close());
        plain = content.scratch.write("Plain-Me.kvd", document("Plain", {{0, 0}, {1, 0}}));
        fills = content.scratch.write("Fills-Me.kvd", document("Fills", {{0, 0},
                                                                         {0, 1, 4},
                                                                         {1, 0},
                                                                         {1, 2, 4},
                                                                         {0, 0},
                                                                         {0, 1, 4},
                                                                         {1, 0},
                                                                         {1, 3, 4},
                                                                         {0, 0}}));
    }

    // Renders and reads back; an empty buffer when the rendering failed.
    AudioBuffer render(const fs::path& document, std::vector<std::string> options,
                       const std::string& name = "out.wav") {
        const fs::path out = content.scratch / name;
        std::vector<std::string> args{"render", document.string(), "-o", out.string(), "--force"};
        args.insert(args.end(), options.begin(), options.end());
        const CliOutcome outcome = cli(args);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        auto audio = WavFileReader::readAll(out);
        return audio ? std::move(*audio) : AudioBuffer();
    }

    fs::path plain;
    fs::path fills;
};

TEST_F(RenderOptions, BpmSetsTheSpeedWithinTheTempoControl) {
    const std::int64_t atStyleTempo = render(plain, {}).frameLength();
    // 300 BPM in a 600 BPM style: half the speed, twice the length (the stretcher's edges
    // aside).
    const std::int64_t atHalf = render(plain, {"--bpm", "300"}).frameLength();
    EXPECT_NEAR(static_cast<double>(atHalf), 2.0 * static_cast<double>(atStyleTempo),
                static_cast<double>(kBeat));
    const AudioBuffer bySpeed = render(plain, {"--speed", "0.5"}, "speed.wav");
    ASSERT_EQ(bySpeed.frameLength(), atHalf);
    for (const char* bpm : {"299", "901"}) {
        const CliOutcome refused = cli(
            {"render", plain.string(), "-o", (content.scratch / "x.wav").string(), "--bpm", bpm});
        EXPECT_EQ(refused.status, 2) << bpm;
        EXPECT_NE(refused.err.find("outside 300 to 900 for style 301 (600 BPM)"), std::string::npos)
            << refused.err;
    }
}

TEST_F(RenderOptions, LoopsPlayTheLoopBarsAgainBeforeTheRest) {
    // Bars 2 and 3 of a four-bar track (markers 1 to 3): eight beats more per extra pass.
    const fs::path looped = content.scratch.write(
        "Looped-Me.kvd",
        document("Looped", {{0, 0}, {1, 0}}, R"("LoopMarkerStart": 1, "LoopMarkerEnd": 3, )"));
    const AudioBuffer once = render(looped, {});
    ASSERT_GT(once.frameLength(), 0);
    for (int loops : {2, 3}) {
        const AudioBuffer repeated = render(looped, {"--loops", std::to_string(loops)});
        EXPECT_EQ(repeated.frameLength() - once.frameLength(), (loops - 1) * 8 * kBeat) << loops;
        // The track's first bar still opens it and its last bar still ends it.
        EXPECT_EQ(repeated.channel(0)[kBeat], once.channel(0)[kBeat]);
        EXPECT_EQ(repeated.channel(0)[repeated.frameLength() - kBeat],
                  once.channel(0)[once.frameLength() - kBeat]);
    }
    // Bar 2 (start of the loop) comes back right after bar 3 ends.
    const AudioBuffer twice = render(looped, {"--loops", "2"});
    EXPECT_EQ(twice.channel(0)[12 * kBeat + kBeat / 2], once.channel(0)[4 * kBeat + kBeat / 2]);
}

TEST_F(RenderOptions, StemsLineUpAndAddUpToTheMix) {
    const fs::path stems = content.scratch / "Stems";
    const fs::path mixFile = content.scratch / "mix.wav";
    // The click off: with it, this content's mix would clip.
    const CliOutcome outcome = cli({"render", fills.string(), "--stems", stems.string(), "-o",
                                    mixFile.string(), "--count-in", "1", "--metronome", "off"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const auto mix = WavFileReader::readAll(mixFile);
    ASSERT_TRUE(mix);
    std::vector<AudioBuffer> parts;
    for (const char* name : {"1-DRUMS.wav", "2-PERC.wav", "3-METRONOME.wav", "4-CYMBAL.wav"}) {
        auto part = WavFileReader::readAll(stems / name);
        ASSERT_TRUE(part) << name;
        EXPECT_EQ(part->frameLength(), mix->frameLength()) << name;
        parts.push_back(std::move(*part));
    }
    // Each part rounds to 16 bits once, the mix once more.
    constexpr float kRounding = 3.0f / 32768.0f;
    float worst = 0.0f;
    float loudest = 0.0f;
    for (int c = 0; c < 2; ++c) {
        for (std::int64_t i = 0; i < mix->frameLength(); ++i) {
            float sum = 0.0f;
            for (const AudioBuffer& part : parts) sum += part.channel(c)[i];
            worst = std::max(worst, std::fabs(sum - mix->channel(c)[i]));
            loudest = std::max(loudest, std::fabs(parts[3].channel(c)[i]));
        }
    }
    EXPECT_LE(worst, kRounding);
    EXPECT_GT(loudest, 0.0f) << "the crash cymbals and count-in are a stem of their own";
}

TEST_F(RenderOptions, ClickOnlyHoldsTheMetronomeAlone) {
    const fs::path stems = content.scratch / "Stems";
    ASSERT_EQ(
        cli({"render", plain.string(), "--stems", stems.string(), "--metronome", "on"}).status, 0);
    const auto metronome = WavFileReader::readAll(stems / "3-METRONOME.wav");
    ASSERT_TRUE(metronome);
    // The document keeps its metronome muted; the click track sounds it anyway.
    const AudioBuffer click = render(plain, {"--click-only"}, "click.wav");
    ASSERT_EQ(click.frameLength(), metronome->frameLength());
    float loudest = 0.0f;
    for (int c = 0; c < 2; ++c) {
        for (std::int64_t i = 0; i < click.frameLength(); ++i) {
            ASSERT_EQ(click.channel(c)[i], metronome->channel(c)[i]) << "frame " << i;
            loudest = std::max(loudest, std::fabs(click.channel(c)[i]));
        }
    }
    EXPECT_GT(loudest, EngineContent::kMetronomeLevel / 2);
}

// Imported at the render's start, the tempo map's block markers fall on the blocks as rendered:
// every marker within a millisecond of the level step where its block starts, in played order
// (a loop's blocks once per pass), after a count-in bar.
TEST_F(RenderOptions, TheTempoMapLinesUpWithTheRenderedBlocks) {
    const fs::path looped = content.scratch.write(
        "Looped-Me.kvd", document("Looped", {{0, 0}, {0, 1, 4}, {1, 0}, {1, 2, 4}, {0, 0}},
                                  R"("LoopMarkerStart": 2, "LoopMarkerEnd": 5, )"));
    const fs::path midi = content.scratch / "song.mid";
    const AudioBuffer audio = render(
        looped, {"--count-in", "1", "--cymbal", "off", "--loops", "2", "--midi", midi.string()});
    ASSERT_GT(audio.frameLength(), 0);
    std::ifstream in(midi, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string why;
    const auto file = StandardMidiFile::parse(bytes, &why);
    ASSERT_TRUE(file) << why;
    ASSERT_EQ(file->tracks.size(), 2u);
    std::uint32_t tempo = 0;
    for (const auto& event : file->tracks[0].events)
        if (auto t = StandardMidiFile::tempoOf(event)) tempo = *t;
    ASSERT_EQ(tempo, 100000u);  // 600 BPM
    const auto frameOf = [&](std::int64_t tick) {
        return static_cast<double>(tick) / file->ticksPerQuarter * tempo * 1e-6 * 44100.0;
    };
    std::vector<std::string> names;
    constexpr double kMillisecond = 44.1;
    for (const auto& event : file->tracks[1].events) {
        if (event.meta != StandardMidiFile::kMarker || event.data == "Count-in") continue;
        names.push_back(event.data);
        // The largest step in the mix near the marker is where its block starts.
        const auto marked = static_cast<std::int64_t>(std::lround(frameOf(event.tick)));
        std::int64_t step = -1;
        float largest = 0.0f;
        for (std::int64_t f = std::max<std::int64_t>(marked - kBeat / 4, 1);
             f < std::min(marked + kBeat / 4, audio.frameLength()); ++f) {
            const float jump = std::fabs(audio.channel(0)[f] - audio.channel(0)[f - 1]);
            if (jump > largest) largest = jump, step = f;
        }
        EXPECT_GT(largest, 0.0f) << event.data << " at tick " << event.tick;
        EXPECT_NEAR(static_cast<double>(step), frameOf(event.tick), kMillisecond)
            << event.data << " at tick " << event.tick;
    }
    // Bars 3 to 5 (the fill and the B block) twice, then the rest.
    EXPECT_EQ(names,
              (std::vector<std::string>{"A", "A fill 1", "B", "A fill 1", "B", "B fill 2", "A"}));
    // The count-in bar, the track's 32 beats and the loop's 12 again.
    EXPECT_EQ(file->tracks[1].events.back().tick, (4 + 32 + 12) * file->ticksPerQuarter);
}

TEST_F(RenderOptions, SeedMakesTheCymbalChoiceRepeatable) {
    const AudioBuffer first = render(fills, {"--seed", "7"}, "first.wav");
    const AudioBuffer second = render(fills, {"--seed", "7"}, "second.wav");
    ASSERT_GT(first.frameLength(), 0);
    ASSERT_EQ(first.frameLength(), second.frameLength());
    for (std::int64_t i = 0; i < first.frameLength(); ++i)
        ASSERT_EQ(first.channel(0)[i], second.channel(0)[i]) << "frame " << i;
}

TEST_F(RenderOptions, SeveralDocumentsGoToAFolderAndABadOneIsSkipped) {
    const fs::path bad = content.scratch.write("Broken.kvd", "not a document");
    // A demo is named as the catalogue lists it.
    std::ofstream(content.roots.resources / "TB-301a.kvd") << document("Demo", {{2, 0}});
    const fs::path folder = content.scratch / "Tonight";
    const CliOutcome outcome = cli(
        {"render", plain.string(), bad.string(), "TB-301a", fills.string(), "-o", folder.string()});
    EXPECT_EQ(outcome.status, 2);
    for (const char* name : {"Plain-Me.wav", "Demo-Me.wav", "Fills-Me.wav"})
        EXPECT_TRUE(WavFileReader::readAll(folder / name)) << name;
    EXPECT_FALSE(fs::exists(folder / "Broken.wav"));
    ASSERT_EQ(lines(outcome.err).size(), 1u) << outcome.err;
    EXPECT_NE(outcome.err.find("Broken.kvd is not a track document"), std::string::npos)
        << outcome.err;
    EXPECT_EQ(lines(outcome.out).size(), 3u) << outcome.out;

    const CliOutcome m4a = cli({"render", plain.string(), fills.string(), "-o",
                                (content.scratch / "Out").string(), "--format", "m4a"});
    EXPECT_EQ(m4a.status, 0) << m4a.err;
    EXPECT_TRUE(fs::exists(content.scratch / "Out" / "Fills-Me.m4a"));
}

TEST_F(RenderOptions, PlayKeepsTheSoundLibrariesQuiet) {
    // No JACK server runs here: a back end asked for by name must start, or the play fails.
    const CliOutcome jack = cli({"play", plain.string(), "--backend", "jack"});
    EXPECT_EQ(jack.status, 1);
    ASSERT_EQ(lines(jack.err).size(), 1u) << jack.err;
    EXPECT_EQ(jack.err.rfind("korvane-cli play: cannot start the JACK output", 0), 0u) << jack.err;

    // The default output falls back quietly when there is no sound card; whatever happens,
    // every line is the program's own.
    const CliOutcome played = cli({"play", plain.string(), "--from", "3"});
    EXPECT_EQ(played.status, 0) << played.err;
    for (const std::string& line : lines(played.err))
        EXPECT_EQ(line.rfind("korvane-cli play: ", 0), 0u) << line;
    EXPECT_EQ(played.err.find("ALSA"), std::string::npos) << played.err;
    // Without a terminal, a line per bar, from the bar asked for.
    EXPECT_NE(played.err.find("korvane-cli play: bar 3 of 4\nkorvane-cli play: bar 4 of 4\n"),
              std::string::npos)
        << played.err;
    EXPECT_EQ(played.err.find("bar 1 of"), std::string::npos) << played.err;
}

}  // namespace
}  // namespace korvane::test
