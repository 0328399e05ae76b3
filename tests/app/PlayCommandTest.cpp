// korvane-cli play as a child process: how it ends when something goes wrong while it plays (the
// JACK server going away, a content file it cannot read) and what it refuses before playing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CliRunner.h"
#include "RenderCommandContent.h"
#include "midi/JackPeer.h"
#include "model/ContentLayout.h"
#include "model/VXGenre.h"
#include "model/VXStyle.h"
#include "support/ScratchFolder.h"

namespace korvane::test {
namespace {

namespace fs = std::filesystem;

// `blocks` grooves of eight beats (0.8 s each at the test content's 600 BPM).
std::string document(int blocks, const std::string& extra = "") {
    std::string items;
    for (int i = 0; i < blocks; ++i) {
        if (i > 0) items += ", ";
        items += R"({"Key": 0, "KeyVariation": 0, "BlockType": 0, "BeatCount": 8})";
    }
    return R"({"Style": 301, "Genre": "Test Beat", "TrackName": "Long", "TrackAuthor": "Me",)" +
           extra + R"( "TrackItems": [)" + items + "]}";
}

// A terminal for the child's standard input, as a musician's shell gives it.
class PseudoTerminal {
  public:
    PseudoTerminal() {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) return;
        if (const char* name = ::ptsname(m_master)) m_path = name;
    }
    ~PseudoTerminal() {
        if (m_master >= 0) ::close(m_master);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const fs::path& path() const { return m_path; }
    void type(char key) const { (void)::write(m_master, &key, 1); }

  private:
    int m_master = -1;
    fs::path m_path;
};

// A started command that is killed if the test ends before waiting for it.
struct Started {
    int pid = 0;
    ~Started() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    CliOutcome wait(const fs::path& scratch) {
        const int waited = std::exchange(pid, 0);
        return waitCli(scratch, waited, 60.0);
    }
};

class PlayCommandTest : public ::testing::Test, protected RenderCommandContent {
  protected:
    std::vector<std::string> play(const fs::path& doc, std::vector<std::string> more) const {
        std::vector<std::string> args = rootOptions();
        args.push_back("play");
        args.push_back(doc.string());
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    std::string errorsSoFar() const {
        return ::korvane::testing::ScratchFolder::read(content.scratch.path() / "stderr");
    }
    // Waits (for a generous while) until the running command has said `text`.
    bool waitForLine(const std::string& text, std::size_t after = 0) const {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < giveUp) {
            if (errorsSoFar().find(text, after) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

TEST_F(PlayCommandTest, WithoutATerminalAVanishedJackServerEndsThePlayWithStatusOne) {
    JackTestServer server;
    std::string whyNot;
    if (!server.start(&whyNot)) GTEST_SKIP() << whyNot;
    const fs::path doc = content.scratch.write("Long-Me.kvd", document(8));
    // The server's name reaches the child through JACK_DEFAULT_SERVER.
    Started cli{startCli(content.scratch.path(), play(doc, {"--backend", "jack", "--no-connect"}))};
    ASSERT_GT(cli.pid, 0);
    ASSERT_TRUE(waitForLine("korvane-cli play: bar 2 of 16")) << errorsSoFar();
    server.stop();
    const CliOutcome outcome = cli.wait(content.scratch.path());
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_NE(outcome.err.find("korvane-cli play: the JACK server went away: playback stopped\n"),
              std::string::npos)
        << outcome.err;
}

TEST_F(PlayCommandTest, OnATerminalItWaitsForTheJackServerAndPlaysOnWhenItIsBack) {
    JackTestServer server;
    std::string whyNot;
    if (!server.start(&whyNot)) GTEST_SKIP() << whyNot;
    PseudoTerminal terminal;
    if (terminal.path().empty()) GTEST_SKIP() << "no pseudo-terminal here";
    const fs::path doc = content.scratch.write("Long-Me.kvd", document(8));
    Started cli{startCli(content.scratch.path(), play(doc, {"--backend", "jack", "--no-connect"}),
                         {}, terminal.path())};
    ASSERT_GT(cli.pid, 0);
    ASSERT_TRUE(waitForLine("korvane-cli play: bar 3 of 16")) << errorsSoFar();
    server.stop();
    const std::string waiting = "the JACK server went away: waiting for it to come back (q quits)";
    ASSERT_TRUE(waitForLine(waiting)) << errorsSoFar();
    ASSERT_TRUE(server.start(&whyNot)) << whyNot;
    const std::string back = "korvane-cli play: the JACK server is back: playing on\n";
    ASSERT_TRUE(waitForLine(back)) << errorsSoFar();
    // On from the bar it had reached (the block it was in, at the same frame).
    const std::size_t resumed = errorsSoFar().find(back) + back.size();
    ASSERT_TRUE(waitForLine("korvane-cli play: bar ", resumed)) << errorsSoFar();
    EXPECT_EQ(errorsSoFar().find("bar 1 of", resumed), std::string::npos) << errorsSoFar();
    terminal.type('q');
    const CliOutcome outcome = cli.wait(content.scratch.path());
    // What was heard had a gap: not a clean run.
    EXPECT_EQ(outcome.status, 1) << outcome.err;
}

TEST_F(PlayCommandTest, AContentFileItCannotReadPlaysOnButEndsWithStatusOne) {
    const fs::path stem =
        *ContentLayout::stemPath(content.genre(), 0, ContentLayout::stemIndex(content.style(), 1));
    fs::remove(stem);
    const fs::path doc = content.scratch.write("Short-Me.kvd", document(2));
    const CliOutcome outcome = runCli(content.scratch.path(), play(doc, {"--backend", "null"}));
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_NE(outcome.err.find("korvane-cli play: cannot play " + stem.string()), std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("korvane-cli play: bar 4 of 4"), std::string::npos) << outcome.err;
}

TEST_F(PlayCommandTest, ALoopOutsideTheTrackIsRefusedWithTheReason) {
    PseudoTerminal terminal;
    if (terminal.path().empty()) GTEST_SKIP() << "no pseudo-terminal here";
    // Two blocks: four bars. The saved loop starts at the sixth.
    const fs::path doc = content.scratch.write(
        "Loop-Me.kvd", document(2, R"( "LoopMarkerStart": 5, "LoopMarkerEnd": 7,)"));
    Started cli{
        startCli(content.scratch.path(), play(doc, {"--backend", "null"}), {}, terminal.path())};
    ASSERT_GT(cli.pid, 0);
    const CliOutcome outcome = cli.wait(content.scratch.path());
    EXPECT_EQ(outcome.status, 2) << outcome.err;
    EXPECT_NE(outcome.err.find("the document's loop starts at bar 6: the track has 4 bars"),
              std::string::npos)
        << outcome.err;
}

}  // namespace
}  // namespace korvane::test
