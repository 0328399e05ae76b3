// The conventions every korvane-cli command shares: help, version, manual page, usage errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "support/ScratchFolder.h"

namespace {
namespace fs = std::filesystem;

// The same fixture catalogue as the check tests; run() prepends it to every invocation.
const std::string kCatalogue = (fs::path(KORVANE_TEST_FIXTURES_DIR) / "catalogue" / "xml").string();

// Splits on '\n'; a last line without a newline still counts and a trailing newline adds no empty
// line, so "a\nb\n" gives two lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// Counts characters, not bytes, by skipping UTF-8 continuation bytes (top two bits 10): "Café" is
// 5 bytes but 4 columns. A wide character still counts as one column.
std::size_t columns(const std::string& line) {
    return static_cast<std::size_t>(std::count_if(line.begin(), line.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

class CliConventions : public ::testing::Test {
  protected:
    // Takes args by value so that --resources can be prepended without touching the caller's
    // vector.
    korvane::CliOutcome run(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--resources", kCatalogue});
        return korvane::runCli(m_folder.path(), args);
    }
    korvane::ScratchFolder m_folder;
};

TEST_F(CliConventions, EveryCommandHasItsHelp) {
    // `help` is in the list, so its own --help output is held to the same rules.
    for (const std::string command : {"catalogue", "check", "new", "render", "play", "help"}) {
        SCOPED_TRACE(command);
        const korvane::CliOutcome asked = run({command, "--help"});
        EXPECT_EQ(asked.status, 0);
        EXPECT_EQ(asked.err, "");
        // rfind(prefix, 0) == 0 is a starts-with test: the help must open with the usage line for
        // that very command.
        EXPECT_EQ(asked.out.rfind("Usage: korvane-cli " + command, 0), 0u) << asked.out;
        EXPECT_NE(asked.out.find("\nExample"), std::string::npos) << asked.out;
        EXPECT_NE(asked.out.find("--quiet"), std::string::npos) << asked.out;
        for (const std::string& line : lines(asked.out)) EXPECT_LE(columns(line), 80u) << line;
        // The same text three ways, options anywhere.
        EXPECT_EQ(run({"help", command}).out, asked.out);
        // Options go anywhere: -h wins over --json, and the output is the plain help text rather
        // than JSON.
        EXPECT_EQ(run({command, "-h", "--json"}).out, asked.out);
    }
    const korvane::CliOutcome program = run({"--help"});
    EXPECT_EQ(program.status, 0);
    for (const std::string& line : lines(program.out)) EXPECT_LE(columns(line), 80u) << line;
    // The program help must list each working command at the start of a line, indented by two
    // spaces.
    for (const char* command : {"catalogue", "check", "new", "render", "play"})
        EXPECT_NE(program.out.find(std::string("\n  ") + command), std::string::npos) << command;
}

TEST_F(CliConventions, VersionAndManualPage) {
    const korvane::CliOutcome version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("korvane-cli ", 0), 0u) << version.out;
    // The version must be a single line.
    EXPECT_EQ(lines(version.out).size(), 1u);

    const korvane::CliOutcome man = run({"--help-man"});
    EXPECT_EQ(man.status, 0);
    // The output must open as a roff manual page for section 1.
    EXPECT_EQ(man.out.rfind(".TH KORVANE-CLI 1", 0), 0u);
    // Every option of every command's help is in the manual page.
    for (const char* option : {"\\-\\-stems DIR", "\\-\\-click\\-only", "\\-\\-loop A\\-B",
                               "\\-\\-no\\-connect", "\\-\\-blocks", "\\-\\-style N"}) {
        EXPECT_NE(man.out.find(option), std::string::npos) << option;
    }
}

TEST_F(CliConventions, ExitStatusesAndOneLineUsageErrors) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string says;  // on stderr, which is exactly one line
    };
    // x.kvd is never written, yet the expected messages are about the options, so option errors
    // are reported ahead of a missing document; -q before the command does not silence them.
    const std::vector<Case> cases{
        {"unknownCommand",
         {"sing"},
         2,
         "korvane-cli: unknown command \"sing\" (see korvane-cli --help)"},
        {"noCommand", {}, 2, "korvane-cli: no command given"},
        {"helpForNoCommand", {"help", "sing"}, 2, "no command \"sing\""},
        {"unknownOption",
         {"render", "x.kvd", "-o", "x.wav", "--loud"},
         2,
         "korvane-cli render: unknown option \"--loud\" (see korvane-cli render --help)"},
        {"badValue",
         {"play", "x.kvd", "--count-in", "3"},
         2,
         "korvane-cli play: --count-in is 0, 1 or 2 (see korvane-cli play --help)"},
        {"badLoop", {"play", "x.kvd", "--loop", "8-5"}, 2, "--loop needs bars A-B"},
        {"badBackend", {"play", "x.kvd", "--backend", "oss"}, 2, "--backend is portaudio"},
        {"twoTempi",
         {"render", "x.kvd", "-o", "x.wav", "--bpm", "90", "--speed", "1"},
         2,
         "give one"},
        {"badLoops", {"render", "x.kvd", "-o", "x.wav", "--loops", "0"}, 2, "--loops needs"},
        {"badSeed", {"render", "x.kvd", "-o", "x.wav", "--seed", "-1"}, 2, "--seed needs"},
        {"newWithoutStyle", {"new", "A*4", "-o", "x.kvd"}, 2, "no style given"},
        {"quietStillComplains", {"-q", "check"}, 2, "korvane-cli check: no document given"},
        {"missingDocument", {"check", "nowhere.kvd"}, 2, "nowhere.kvd"},
    };
    // Every usage error must leave stdout empty and write one stderr line that starts with the
    // program name.
    for (const Case& c : cases) {
        const korvane::CliOutcome result = run(c.args);
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.out, "") << c.name;
        EXPECT_EQ(lines(result.err).size(), 1u) << c.name << ": " << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << c.name << ": " << result.err;
        EXPECT_EQ(result.err.rfind("korvane-cli", 0), 0u) << c.name << ": " << result.err;
    }
}

}  // namespace
