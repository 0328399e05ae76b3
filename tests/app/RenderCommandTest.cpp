// korvane-cli render and play, run as a child process on small generated content.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "RenderCommandContent.h"
#include "audio/AudioTestSupport.h"
#include "engine/EngineTestRig.h"
#include "platform/audio/WavFileReader.h"

namespace korvane::test {
namespace {

namespace fs = std::filesystem;

// Two eight-beat blocks make sixteen beats, the length the render cases expect at speed 1.0;
// std::to_string writes the speed as a plain decimal such as 1.000000.
std::string document(int style, double speed) {
    return R"({"Style": )" + std::to_string(style) + R"(, "Genre": "Test Beat",
      "TrackName": "Demo", "TrackAuthor": "Me", "PlaybackSpeed": )" +
           std::to_string(speed) + R"(,
      "TrackItems": [{"Key": 0, "KeyVariation": 0, "BlockType": 0, "BeatCount": 8},
                     {"Key": 1, "KeyVariation": 0, "BlockType": 0, "BeatCount": 8}]})";
}

class RenderCommandTest : public ::testing::Test, protected RenderCommandContent {
  protected:
    // Cymbal 1 and the extra style 302, with Demo-Me.kvd written afresh for each test from style
    // 301 at speed 1.0.
    RenderCommandTest() : RenderCommandContent({1}, true) {
        doc = content.scratch.write("Demo-Me.kvd", document(301, 1.0));
    }

    fs::path doc;
};

constexpr std::int64_t kBeat = EngineContent::kFramesPerBeat;
constexpr std::int64_t kFades = 2 * 256;  // the quiet ends of the first and last block's fades

TEST_F(RenderCommandTest, RendersTheDocumentsTrackAsWav) {
    struct Case {
        std::vector<std::string> options;
        std::int64_t frames;
        std::int64_t tolerance;  // the stretcher's edges at another speed
    };
    // Default: 16 beats exactly; a one-bar count-in adds four beats, giving 20; at speed 1.25 the
    // track is 4/5 as long, so 16 beats become 12.8, give or take one beat.
    for (const Case& c : std::vector<Case>{
             {{}, 16 * kBeat, 0},
             {{"--count-in", "1"}, 20 * kBeat, 0},
             // The stretcher smears the last fade-out, which rings out to -60 dBFS.
             {{"--speed", "1.25", "--automation", "off"}, 16 * kBeat * 4 / 5, kBeat},
         }) {
        const fs::path out = content.scratch / "out.wav";
        // --force because every case writes the same out.wav, and without it the second case would
        // find the first one's file and be refused.
        std::vector<std::string> args{"render", doc.string(), "-o", out.string(), "--force"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliOutcome outcome = cli(args);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        auto audio = WavFileReader::readAll(out);
        ASSERT_TRUE(audio);
        EXPECT_EQ(audio->channelCount(), 2);
        EXPECT_LE(audio->frameLength(), c.frames + c.tolerance);
        // The file may come up short by the two fades' quiet ends, up to 512 frames, plus the
        // case's tolerance.
        EXPECT_GE(audio->frameLength(), c.frames - kFades - c.tolerance);
        // No intermediate file named after the output may be left behind once the command has
        // ended.
        EXPECT_FALSE(fs::exists(content.scratch / "out.wav.rendering.wav"));
    }
}

TEST_F(RenderCommandTest, M4aExportIsAcceptedByFfprobe) {
    if (!testing::commandOutput("ffprobe -version")) GTEST_SKIP() << "ffprobe is not installed";
    const fs::path out = content.scratch / "out.m4a";
    const CliOutcome outcome = cli({"render", doc.string(), "-o", out.string()});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const auto probe = testing::commandOutput(
        "ffprobe -v error -show_entries stream=codec_name,channels,sample_rate -of csv=p=0 " +
        testing::quoted(out));
    ASSERT_TRUE(probe);
    // A single line means a single stream: AAC, 44.1 kHz, two channels.
    EXPECT_EQ(*probe, "aac,44100,2\n");
}

TEST_F(RenderCommandTest, BadInputIsOneLineAndStatusTwo) {
    const fs::path out = content.scratch / "taken.wav";
    content.scratch.write("taken.wav", "someone's file");
    const fs::path array = content.scratch.write("array.kvd", "[1, 2]");
    const fs::path text = content.scratch.write("text.kvd", "not json");
    const fs::path unknown = content.scratch.write("unknown.kvd", document(999, 1.0));
    // All cases share this output path, so checking after each one that it does not exist shows
    // the refusal comes before anything is written.
    const std::string fresh = (content.scratch / "fresh.wav").string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    };
    // Each case must end with status 2 and a single stderr line that names the problem; the last
    // one hits taken.wav without --force.
    for (const Case& c : std::vector<Case>{
             {"missing", {"render", "nowhere.kvd", "-o", fresh}, "nowhere.kvd"},
             {"notJson", {"render", text.string(), "-o", fresh}, "not a track document"},
             {"notAnObject", {"render", array.string(), "-o", fresh}, "not a track document"},
             {"unknownStyle", {"render", unknown.string(), "-o", fresh}, "style 999"},
             {"existingOutput", {"render", doc.string(), "-o", out.string()}, "--force"},
         }) {
        const CliOutcome outcome = cli(c.args);
        EXPECT_EQ(outcome.status, 2) << c.name;
        EXPECT_NE(outcome.err.find(c.says), std::string::npos) << c.name << ": " << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1)
            << c.name << ": " << outcome.err;
        EXPECT_FALSE(fs::exists(fresh)) << c.name;
    }
    std::ifstream kept(out);
    // The file that was already at the output is left as it was.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "someone's file");
}

// An output that cannot be written fails the command while working, for every way of writing.
TEST_F(RenderCommandTest, AnOutputThatCannotBeWrittenIsStatusOne) {
    // Two missing levels under the scratch folder, and a plain file that cannot hold a folder;
    // these are failures met while working, hence status 1 rather than the 2 given for bad input.
    const fs::path missing = content.scratch / "no" / "such";
    const fs::path file = content.scratch.write("a-file", "not a folder");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    };
    for (const Case& c : std::vector<Case>{
             {"render",
              {"render", doc.string(), "-o", (missing / "x.wav").string()},
              "cannot write"},
             {"stemsMix",
              {"render", doc.string(), "--stems", (content.scratch / "stems").string(), "-o",
               (missing / "mix.wav").string()},
              "cannot write"},
             {"stemsFolder",
              {"render", doc.string(), "--stems", (file / "stems").string()},
              "cannot make the folder"},
             {"batchFolder",
              {"render", doc.string(), doc.string(), "-o", (file / "batch").string()},
              "cannot make the folder"},
             {"new",
              {"new", "--style", "301", "A", "-o", (missing / "x.kvd").string()},
              "cannot write"},
         }) {
        const CliOutcome outcome = cli(c.args);
        EXPECT_EQ(outcome.status, 1) << c.name << ": " << outcome.err;
        EXPECT_NE(outcome.err.find(c.says), std::string::npos) << c.name << ": " << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1)
            << c.name << ": " << outcome.err;
    }
    // Nothing is created on the way: not the missing folders, and not the stems folder of the
    // stemsMix case, even though that path could have been made.
    EXPECT_FALSE(fs::exists(content.scratch / "no"));
    EXPECT_FALSE(fs::exists(content.scratch / "stems"));
}

// Two renders to one output at once, neither with --force: whichever finishes second finds the
// other's file there and keeps it, as it would keep one found at the start.
TEST_F(RenderCommandTest, TwoRendersToOneOutputLeaveOneWinner) {
    const fs::path out = content.scratch / "same.wav";
    std::vector<int> pids;
    for (const char* folder : {"one", "two"}) {
        // Each run gets its own folder, so the two children's captured output stays apart.
        fs::create_directories(content.scratch / folder);
        std::vector<std::string> args = rootOptions();
        args.insert(args.end(), {"render", doc.string(), "-o", out.string()});
        pids.push_back(startCli(content.scratch / folder, args));
    }
    std::vector<CliOutcome> outcomes;
    outcomes.push_back(waitCli(content.scratch / "one", pids[0]));
    outcomes.push_back(waitCli(content.scratch / "two", pids[1]));
    // The first run is the winner only if it ended with status 0; otherwise the second must be,
    // and the other must report the existing output with status 2.
    const bool firstWon = outcomes[0].status == 0;
    const CliOutcome& winner = outcomes[firstWon ? 0 : 1];
    const CliOutcome& loser = outcomes[firstWon ? 1 : 0];
    EXPECT_EQ(winner.status, 0) << winner.err;
    EXPECT_EQ(loser.status, 2) << loser.err;
    EXPECT_NE(loser.err.find("already exists (--force replaces it)"), std::string::npos)
        << loser.err;
    EXPECT_TRUE(WavFileReader::readAll(out));
    // Neither run may leave a file whose name contains ".same.wav" in the scratch folder.
    for (const auto& entry : fs::directory_iterator(content.scratch.path()))
        EXPECT_EQ(entry.path().filename().string().find(".same.wav"), std::string::npos)
            << entry.path();
}

TEST_F(RenderCommandTest, PlayRunsOnTheNullBackEndWithoutATerminal) {
    const CliOutcome outcome = cli({"play", doc.string(), "--backend", "null"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // Sixteen beats are four bars, so reaching "bar 4" means it played to the end.
    EXPECT_NE(outcome.err.find("bar 4"), std::string::npos) << outcome.err;
}

}  // namespace
}  // namespace korvane::test
