// korvane-cli render --stems and --click-only under signals and a full disk, and the names a
// batch gives its files.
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
#include "support/SmallDisk.h"

namespace korvane::test {
namespace {

namespace fs = std::filesystem;

std::string document(int blocks, const std::string& name = "Demo") {
    std::string items;
    for (int i = 0; i < blocks; ++i) {
        items += (i == 0 ? "" : ",") + std::string(R"({"Key": )") + std::to_string(i % 3) +
                 R"(, "KeyVariation": 0, "BlockType": 0, "BeatCount": 8})";
    }
    return R"({"Style": 301, "Genre": "Test Beat", "TrackName": ")" + name +
           R"(", "TrackAuthor": "Me", "PlaybackSpeed": 1.0, "TrackItems": [)" + items + "]}";
}

// Every file and folder under `folder`, hidden ones included, relative to it.
std::vector<std::string> everything(const fs::path& folder) {
    // Errors end the walk without throwing, so a missing folder yields an empty list; sorting
    // makes comparisons independent of directory order.
    std::vector<std::string> found;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        found.push_back(fs::relative(it->path(), folder).string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

class ExportSafetyTest : public ::testing::Test, protected RenderCommandContent {};

TEST_F(ExportSafetyTest, StemsAndTheClickStopOnSignalsAndLeaveNothing) {
    const fs::path longDoc = content.scratch.write("long.kvd", document(100));
    const fs::path out = content.scratch / "out";
    fs::create_directories(out);
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int signal;
    };
    // The second case names a nested stems folder that does not exist yet, so folders the command
    // creates must be removed as well.
    const std::vector<Case> cases{
        {"stems, Ctrl-C", {"--stems", (out / "stems").string()}, SIGINT},
        {"stems and mix, SIGTERM",
         {"--stems", (out / "new/stems").string(), "-o", (out / "mix.wav").string()},
         SIGTERM},
        {"click, SIGTERM", {"--click-only", "-o", (out / "click.wav").string()}, SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = rootOptions();
        args.push_back("render");
        args.push_back(longDoc.string());
        args.insert(args.end(), c.options.begin(), c.options.end());
        const int pid = startCli(content.scratch.path(), args);
        ASSERT_GT(pid, 0);
        // Wait (bounded) until the first pass writes its capture, then interrupt.
        const std::string mine = "aligned-" + std::to_string(pid) + "-";
        const auto rendering = [&] {
            const auto files = everything(content.roots.temp);
            return std::any_of(files.begin(), files.end(), [&](const std::string& name) {
                return name.find(mine) != std::string::npos;
            });
        };
        // Up to 2000 polls of 5 ms, about 10 s; if rendering never starts, the signal is still
        // sent and the checks below still run.
        for (int i = 0; i < 2000 && !rendering(); ++i) ::usleep(5000);
        ::kill(pid, c.signal);
        const CliOutcome outcome = waitCli(content.scratch.path(), pid);
        // The child must end by the signal itself, not by exiting with a status.
        EXPECT_EQ(outcome.signal, c.signal) << outcome.status << " " << outcome.err;
        // Nothing may remain in the output folder, not even a stems folder the run created.
        EXPECT_EQ(everything(out), std::vector<std::string>{});
        const auto temp = everything(content.roots.temp);
        EXPECT_TRUE(std::none_of(temp.begin(), temp.end(), [&](const std::string& name) {
            return name.find(mine) != std::string::npos;
        }));
    }
}

TEST_F(ExportSafetyTest, AFullDiskSaysWhyAndLeavesNoFolderBehind) {
    // A tmpfs too small for the render; where it cannot be mounted, as without root, the test is
    // skipped.
    testing::SmallDisk disk(content.scratch / "small", 64);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    const fs::path doc = content.scratch.write("Demo-Me.kvd", document(8));
    struct Case {
        const char* name;
        std::vector<std::string> options;
    };
    const std::vector<Case> cases{
        {"stems", {"--stems", (disk.path() / "stems").string()}},
        {"click", {"--click-only", "-o", (disk.path() / "click.wav").string()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"render", doc.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliOutcome outcome = cli(args);
        // Status 1, a failure while working, and the system's error text must reach stderr.
        EXPECT_EQ(outcome.status, 1) << outcome.err;
        EXPECT_NE(outcome.err.find("No space left on device"), std::string::npos) << outcome.err;
        // The disk must be left empty, with no partial file and no stems folder.
        EXPECT_EQ(everything(disk.path()), std::vector<std::string>{});
    }
}

TEST_F(ExportSafetyTest, ATitleLikeAPathNeverMakesAHiddenFile) {
    const fs::path a = content.scratch.write("a.kvd", document(2, "../../x"));
    const fs::path b = content.scratch.write("b.kvd", document(2, "..."));
    const fs::path folder = content.scratch / "batch";
    const CliOutcome outcome = cli({"render", a.string(), b.string(), "-o", folder.string() + "/"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // Slashes become underscores and no name may start with a dot: "../../x" gives "_.._x", and
    // "..." leaves no title at all, only the "-Me" author part. '-' sorts before '_'.
    EXPECT_EQ(everything(folder), (std::vector<std::string>{"-Me.wav", "_.._x-Me.wav"}));
}

// Titles become file names the terminal and the file system can take: control characters go
// (a NUL would cut the name short onto another file), names longer than the folder's file
// system allows are shortened between characters, and the names printed are escaped and are
// the files written.
TEST_F(ExportSafetyTest, BatchNamesFromTitlesAreNamesTheFolderTakes) {
    // The folder's own name holds an escape byte, so the printed paths must escape it too.
    const fs::path folder = content.scratch / "batch\x1b";  // an escape in the folder's name
    fs::create_directories(folder);
    // An unrelated file in the batch folder that --force must neither overwrite nor remove.
    std::ofstream(folder / "a") << "unrelated";
    std::string accents;
    // 5000 two-byte characters, 10000 bytes in all, far past a file name limit.
    for (int i = 0; i < 5000; ++i) accents += "\xC3\xA9";
    // Titles are given as JSON escapes; the NUL must be dropped rather than end the name, leaving
    // "ab".
    const std::vector<fs::path> documents{
        content.scratch.write("nul.kvd", document(2, "a\\u0000b")),
        content.scratch.write("controls.kvd", document(2, "\\u001b[1mloud\\r\\n\\u009b")),
        content.scratch.write("long.kvd", document(2, std::string(10000, 'x'))),
        content.scratch.write("accents.kvd", document(2, accents)),
    };
    std::vector<std::string> args{"render"};
    for (const fs::path& doc : documents) args.push_back(doc.string());
    args.insert(args.end(), {"-o", folder.string() + "/", "--force"});
    const CliOutcome outcome = cli(args);
    ASSERT_EQ(outcome.status, 0) << outcome.err;

    std::ifstream unrelated(folder / "a");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(unrelated), {}), "unrelated");
    const std::vector<std::string> names = everything(folder);
    // Four rendered files plus the unrelated one, sorted bytewise: '[' sorts before 'a', and 'x'
    // before the 0xC3 lead byte of é.
    ASSERT_EQ(names.size(), 5u);
    // The escape, CR, LF and the 0x9b code point are all removed, leaving the printable rest of
    // the title.
    EXPECT_EQ(names[0], "[1mloud-Me.wav");
    EXPECT_EQ(names[1], "a");
    EXPECT_EQ(names[2], "ab-Me.wav");
    // The limit is asked of the folder's own file system, since it differs from one file system to
    // another.
    const std::size_t limit = static_cast<std::size_t>(::pathconf(folder.c_str(), _PC_NAME_MAX));
    const auto fitsAndEnds = [&](const std::string& name, const std::string& title) {
        const std::string end = "-Me.wav";
        EXPECT_LE(name.size(), limit) << name;
        // More than 100 bytes of title must survive, so the name is shortened only as far as the
        // limit needs.
        ASSERT_GT(name.size(), end.size() + 100) << name;
        EXPECT_EQ(name.substr(name.size() - end.size()), end) << name;
        const std::string kept = name.substr(0, name.size() - end.size());
        // The kept part must be an exact prefix of the title, as whole characters.
        EXPECT_EQ(title.substr(0, kept.size()), kept) << "a start of the title, whole characters";
    };
    fitsAndEnds(names[3], std::string(10000, 'x'));
    fitsAndEnds(names[4], accents);
    // Two bytes to an é: a whole number of them.
    EXPECT_EQ((names[4].size() - std::string("-Me.wav").size()) % 2, 0u) << "an é cut in two";

    // One line per file written, escaped, naming exactly the files there.
    std::string expected;
    // The folder as it is printed, with its escape byte shown as \x1b.
    const std::string shownFolder = (content.scratch / "batch\\x1b").string();
    // Paths are printed in document order (nul, controls, long, accents), not in sorted order, and
    // the unrelated file is not listed.
    for (const std::size_t i : {2, 0, 3, 4}) expected += shownFolder + "/" + names[i] + "\n";
    EXPECT_EQ(outcome.out, expected);
}

// A batch stopped before it wrote anything takes back the folder it made for its files.
TEST_F(ExportSafetyTest, AnInterruptedBatchLeavesNoFolderItMade) {
    const fs::path longDoc = content.scratch.write("long.kvd", document(100));
    // Two folder levels, neither of which exists before the run.
    const fs::path folder = content.scratch / "made" / "tonight";
    std::vector<std::string> args = rootOptions();
    args.insert(args.end(),
                {"render", longDoc.string(), longDoc.string(), "-o", folder.string() + "/"});
    const int pid = startCli(content.scratch.path(), args);
    ASSERT_GT(pid, 0);
    // Wait (bounded) until the first rendering writes beside its output, then interrupt.
    for (int i = 0; i < 2000 && everything(folder).empty(); ++i) ::usleep(5000);
    ASSERT_FALSE(everything(folder).empty()) << "the rendering never began";
    ::kill(pid, SIGINT);
    const CliOutcome outcome = waitCli(content.scratch.path(), pid);
    EXPECT_EQ(outcome.signal, SIGINT) << outcome.status << " " << outcome.err;
    // Both made and made/tonight must be gone, since the run created both.
    EXPECT_FALSE(fs::exists(content.scratch / "made"));
}

}  // namespace
}  // namespace korvane::test
