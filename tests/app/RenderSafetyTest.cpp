// What korvane-cli render, check and play do when things go wrong: a full disk, content files
// that cannot be read, absurd documents, signals, an output that is the input.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "RenderCommandContent.h"
#include "engine/EngineTestRig.h"
#include "model/ContentLayout.h"
#include "platform/audio/WavFileReader.h"
#include "support/SmallDisk.h"

namespace korvane::test {
namespace {

namespace fs = std::filesystem;

// Builds one track item as JSON; `beats` is spliced in as raw text, so a test can pass numbers no
// int holds, such as 2147483648, one past the largest 32-bit signed int.
std::string block(int key, int type, const std::string& beats) {
    return R"({"Key": )" + std::to_string(key) + R"(, "KeyVariation": 0, "BlockType": )" +
           std::to_string(type) + R"(, "BeatCount": )" + beats + "}";
}

// Wraps the items in a style-301 document; `extra` lands after LoopMarkerEnd, so a key it repeats,
// such as PlaybackSpeed, appears a second time in the same object.
std::string document(const std::string& items, const std::string& extra = "") {
    return R"({"Style": 301, "Genre": "Test Beat", "TrackName": "Demo", "TrackAuthor": "Me",
      "PlaybackSpeed": 1.0, "LoopMarkerStart": 0, "LoopMarkerEnd": 0)" +
           extra + R"(, "TrackItems": [)" + items + "]}";
}

// Part files a run leaves in a folder (hidden, named after the process).
std::vector<std::string> partFiles(const fs::path& folder) {
    std::vector<std::string> found;
    std::error_code error;
    // Errors go into `error` instead of being thrown: a folder that cannot be listed yields an
    // empty list, and listing stops at the first step that fails.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.find(".part") != std::string::npos || name.find("render-") == 0)
            found.push_back(name);
    }
    return found;
}

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads every byte; a file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The fixture writes `doc` into content.scratch before each test body runs; `content`, `cli` and
// the other run helpers come from the base classes.
class RenderSafetyTest : public ::testing::Test, protected RenderCommandContent {
  protected:
    RenderSafetyTest() {
        // Two 8-beat blocks with keys 0 and 1, so the default document renders 16 beats.
        doc = content.scratch.write("Demo-Me.kvd",
                                    document(block(0, 0, "8") + "," + block(1, 0, "8")));
    }
    // The stem of groove A on `channel`, which both blocks of the default document use.
    fs::path grooveStem(std::size_t channel) const {
        const VXStyle& style = content.style();
        // The stem path is dereferenced without a check, so the test content must hold this stem
        // for the channel and index asked for.
        return *ContentLayout::stemPath(content.genre(), channel,
                                        ContentLayout::stemIndex(style, 1));
    }

    fs::path doc;
};

TEST_F(RenderSafetyTest, FullDiskKeepsTheOldOutputAndLeavesNoPartFile) {
    // The output goes on a small mounted filesystem, so writing the render runs out of space
    // partway.
    testing::SmallDisk disk(content.scratch / "small", 64);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    for (const char* name : {"out.wav", "out.m4a"}) {
        const fs::path out = disk.path() / name;
        std::ofstream(out) << "the old take";
        // --force permits overwriting, so the old take surviving shows that a failed write leaves
        // the existing file untouched, not merely that overwriting was refused.
        const CliOutcome outcome = cli({"render", doc.string(), "-o", out.string(), "--force"});
        EXPECT_EQ(outcome.status, 1) << name << ": " << outcome.err;
        EXPECT_NE(outcome.err.find("No space left on device"), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find(out.string()), std::string::npos) << outcome.err;
        EXPECT_EQ(contents(out), "the old take") << name;
        EXPECT_EQ(partFiles(disk.path()), std::vector<std::string>{}) << name;
        // Removed so the next output name starts on an empty disk.
        fs::remove(out);
    }
}

TEST_F(RenderSafetyTest, UnreadableContentFailsNamingTheFile) {
    const fs::path stem = grooveStem(1);
    // Read before any spoiling, so every case can put the stem back exactly.
    const std::string original = contents(stem);
    struct Case {
        const char* name;
        void (*spoil)(const fs::path& stem, const std::string& original);
        const char* cause;
    };
    // Each case damages the same stem, runs render and check, and then restores it, so each case
    // starts from the good stem.
    for (const Case& c : std::vector<Case>{
             {"missing", [](const fs::path&s, const std::string&) { fs::remove(s); }, "missing"},
             {"empty", [](const fs::path&s, const std::string&) { std::ofstream(s).flush(); },
              "not readable audio"},
             {"garbage",
              [](const fs::path&s, const std::string&) {
                  // Text mode writes these bytes unchanged on POSIX; 5000 repeated bytes plus text
                  // make a long file that is not audio.
                  std::ofstream(s) << std::string(5000, '\x5a') << "random bytes";
              },
              "not readable audio"},
             {"truncated",
              [](const fs::path&s, const std::string&o) {
                  // Cut on a whole frame, as a copy that stopped short would be.
                  std::ofstream(s, std::ios::binary)
                      << o.substr(0, (o.size() / 3) & ~std::size_t{3});
              },
              "cut short"},
             {"folder",
              [](const fs::path&s, const std::string&) {
                  // The stem's path is left as an empty directory, which the error must call a
                  // folder.
                  fs::remove(s);
                  fs::create_directory(s);
              },
              "a folder"},
         }) {
        c.spoil(stem, original);
        const fs::path out = content.scratch / "out.wav";
        const CliOutcome render = cli({"render", doc.string(), "-o", out.string()});
        EXPECT_EQ(render.status, 1) << c.name << ": " << render.err;
        // The error must carry the stem's full path, not only a cause, so the bad file can be
        // found.
        EXPECT_NE(render.err.find(stem.string()), std::string::npos) << c.name << render.err;
        EXPECT_NE(render.err.find(c.cause), std::string::npos) << c.name << ": " << render.err;
        // A failure while reading content must leave neither the output nor a part file in the
        // scratch folder.
        EXPECT_FALSE(fs::exists(out)) << c.name;
        EXPECT_EQ(partFiles(content.scratch.path()), std::vector<std::string>{}) << c.name;

        // check --json must report the same fault: exit 1, not playable, and the first content
        // fault naming the stem.
        const CliOutcome check = cli({"check", doc.string(), "--json"});
        EXPECT_EQ(check.status, 1) << c.name << ": " << check.err;
        const Value report = Value::parse(check.out);
        EXPECT_FALSE(report["playable"].get<bool>()) << c.name;
        EXPECT_EQ(report["contentFaults"][0]["path"], stem.string()) << c.name;

        // remove_all clears either a file or the directory the folder case made; writing
        // `original` back restores the stem for the next case.
        fs::remove_all(stem);
        std::ofstream(stem, std::ios::binary) << original;
    }
}

TEST_F(RenderSafetyTest, AStyleFolderThatIsGoneFailsTheRendering) {
    // The base folder is moved away and never moved back; the genre still reports its old path,
    // which the error must name.
    fs::rename(content.genre().baseFolder(), content.scratch / "moved");
    const fs::path out = content.scratch / "out.wav";
    const CliOutcome outcome = cli({"render", doc.string(), "-o", out.string()});
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_NE(outcome.err.find(content.genre().baseFolder().string()), std::string::npos)
        << outcome.err;
    EXPECT_FALSE(fs::exists(out));
}

// Each absurd value is repaired with a note, or refused; a repaired document renders.
TEST_F(RenderSafetyTest, AbsurdDocumentValuesAreRepairedOrRefused) {
    const std::string normal = block(0, 0, "8");
    // `status` is expected from check and render alike: 0 when the value is repaired, 2 when it is
    // refused; `beats` of 0 skips the length check.
    struct Case {
        const char* name;
        std::string text;
        int status;              // of check and render alike
        const char* says;        // in check's notes or the refusal
        std::int64_t beats = 0;  // rendered length, when it renders
    };
    std::string manyBlocks;
    // 10001 copies of the block joined by commas, with no separator before the first.
    for (int i = 0; i < 10001; ++i) manyBlocks += (i == 0 ? "" : ",") + normal;
    std::string longSpacers;
    // 200 blocks of type 5, each 2147483648 beats, so their sum is far past what 32 bits hold.
    for (int i = 0; i < 200; ++i) longSpacers += (i == 0 ? "" : ",") + block(0, 5, "2147483648");
    for (const Case& c : std::vector<Case>{
             {"hugeBlock", document(block(0, 0, "2147483648") + "," + normal), 0,
              "block 1: 2147483648 beats is longer than a block can be", 896 + 8},
             {"blockBeyondItsStems", document(block(0, 0, "41000") + "," + normal), 0,
              "the style's stems hold 8: beats 9 to 896 are silent", 896 + 8},
             {"zeroBeatBlockInTheMiddle", document(normal + "," + block(0, 0, "0") + "," + normal),
              0, "block 2: 0 beats take no time: left out", 16},
             {"fastSpeed", document(normal, R"(, "PlaybackSpeed": 100)"), 0, "PlaybackSpeed 100",
              0},
             {"slowSpeed", document(normal, R"(, "PlaybackSpeed": 0.4)"), 0, "read as 0.5", 0},
             {"loudLevel", document(R"({"Key": 0, "KeyVariation": 0, "BlockType": 0, "BeatCount": 8,
                 "BlockMixerState": [{"Level": 5.0}, {"Level": -1}]})"),
              0, "Level 5.0 is outside 0 to 1: read as 1.0", 0},
             {"unknownBlockType", document(block(0, 99, "8")), 0, "BlockType 99 is unknown", 8},
             {"unknownKey", document(block(1000, 0, "8")), 0, "Key 1000 is unknown", 8},
             {"loopBackwards",
              R"({"Style": 301, "LoopMarkerStart": 5, "LoopMarkerEnd": 2, "PlaybackSpeed": 1,
                  "TrackItems": [)" +
                  normal + "]}",
              0, "make no loop", 8},
             {"tooManyBlocks", document(manyBlocks), 2, "10001 blocks", 0},
             {"tooManyBeats", document(longSpacers), 2, "beats, more than the 100000", 0},
             {"tooDeep", std::string(100, '[') + std::string(100, ']'), 2, "nested more than", 0},
             {"tooLarge", document(normal) + std::string(17 << 20, ' '), 2, "bytes, more than", 0},
         }) {
        // Every case overwrites the same absurd.kvd, so no case sees an earlier one's text.
        const fs::path path = content.scratch.write("absurd.kvd", c.text);
        const CliOutcome check = cli({"check", path.string()});
        EXPECT_EQ(check.status, c.status) << c.name << ": " << check.err;
        EXPECT_NE((check.out + check.err).find(c.says), std::string::npos)
            << c.name << ": " << check.out << check.err;
        const fs::path out = content.scratch / "absurd.wav";
        // Render must agree with check on the status, so a repaired document also renders.
        const CliOutcome render = cli({"render", path.string(), "-o", out.string(), "--force"});
        EXPECT_EQ(render.status, c.status) << c.name << ": " << render.err;
        if (c.beats > 0) {
            auto audio = WavFileReader::readAll(out);
            ASSERT_TRUE(audio) << c.name;
            // The length may fall short of the expected count by up to one beat: for
            // zeroBeatBlockInTheMiddle, 8 + 8 = 16 beats, between 15 and 16 beats of frames; for
            // hugeBlock, 896 + 8 = 904 beats.
            EXPECT_LE(audio->frameLength(), c.beats * EngineContent::kFramesPerBeat) << c.name;
            EXPECT_GE(audio->frameLength(), (c.beats - 1) * EngineContent::kFramesPerBeat)
                << c.name;
        }
        fs::remove(out);
    }
}

TEST_F(RenderSafetyTest, TheDocumentIsNeverTheOutput) {
    // Named like an output, as a slip of the keyboard could make it.
    const fs::path song = content.scratch / "song.wav";
    // Copying leaves `doc` intact; only song.wav is put at risk.
    fs::copy_file(doc, song);
    const std::string before = contents(song);
    // Even with --force, render must refuse with status 2 and leave the file byte for byte as it
    // was.
    const CliOutcome outcome = cli({"render", song.string(), "-o", song.string(), "--force"});
    EXPECT_EQ(outcome.status, 2) << outcome.err;
    EXPECT_NE(outcome.err.find("the document itself"), std::string::npos) << outcome.err;
    EXPECT_EQ(contents(song), before);
}

TEST_F(RenderSafetyTest, ASignalDuringRenderLeavesNoFiles) {
    // Long enough that the signal comes while it renders: a hundred bars.
    std::string items;
    // Keys cycle 0, 1, 2 over 100 blocks of 8 beats, 800 beats in all.
    for (int i = 0; i < 100; ++i) items += (i == 0 ? "" : ",") + block(i % 3, 0, "8");
    const fs::path longDoc = content.scratch.write("long.kvd", document(items));
    const fs::path out = content.scratch / "out.wav";
    // A part file a killed run left behind: it goes at the next start.
    const fs::path stale = content.scratch / ".out.wav.korvane-999999999.part.wav";
    // Every round ends by checking that no part file remains, so this stale file must be gone
    // after the first run.
    std::ofstream(stale) << "left by a killed run";
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        std::vector<std::string> args = rootOptions();
        for (const char* arg : {"render", longDoc.c_str(), "-o", out.c_str()}) args.push_back(arg);
        const int pid = startCli(content.scratch.path(), args);
        ASSERT_GT(pid, 0);
        // Wait (bounded) until the rendering has begun writing, then interrupt it.
        const std::string mine = ".korvane-" + std::to_string(pid) + ".part";
        const auto writing = [&] {
            const auto parts = partFiles(content.scratch.path());
            return std::any_of(parts.begin(), parts.end(), [&](const std::string& name) {
                return name.find(mine) != std::string::npos;
            });
        };
        // Polls every 5 ms up to 2000 times, about 10 s; if the part file never shows up, the
        // signal is sent anyway.
        for (int i = 0; i < 2000 && !writing(); ++i) ::usleep(5000);
        ::kill(pid, signal);
        const CliOutcome outcome = waitCli(content.scratch.path(), pid);
        // A run that ended before the signal arrived passes with status 0; a killed run must have
        // died by that very signal.
        EXPECT_TRUE(outcome.signal == signal || outcome.status == 0) << signal << outcome.err;
        if (outcome.signal == signal) {
            EXPECT_FALSE(fs::exists(out)) << signal;
        }
        // Whether killed or finished, no part file may remain, the stale one included.
        EXPECT_EQ(partFiles(content.scratch.path()), std::vector<std::string>{}) << signal;
        // Clears a finished run's output, so the next signal's round starts with none.
        fs::remove(out);
    }
}

TEST_F(RenderSafetyTest, AMissingTemporaryFolderBreaksNoCommand) {
    // TMPDIR names a folder that was never created.
    std::vector<std::string> environment{"TMPDIR=" + (content.scratch / "gone").string()};
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"--resources", content.roots.resources.string(), "catalogue"}}) {
        const CliOutcome outcome = runCli(content.scratch.path(), args, environment);
        // args.back() labels a failure as "--help" or "catalogue".
        EXPECT_EQ(outcome.status, 0) << args.back() << ": " << outcome.err;
        EXPECT_FALSE(outcome.out.empty()) << args.back();
    }
}

}  // namespace
}  // namespace korvane::test
