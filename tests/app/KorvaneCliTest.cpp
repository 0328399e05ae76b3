/*
 * Runs korvane-cli through korvane::runCli against fixture catalogues, then checks the catalogue
 * listing as text and as JSON, and the exit status and stderr of bad invocations. Each test gets
 * its own scratch folder, and run hands that folder, the arguments and any environment entries to
 * runCli, getting back the status with the captured stdout and stderr. The text checks look for
 * fragments in order rather than comparing whole output, so lines between them do not matter. The
 * XML and binary fixtures must give identical JSON.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "support/ScratchFolder.h"

namespace {
namespace fs = std::filesystem;
using Json = nlohmann::json;

// The fixture root holds an "xml" and a "binary" variant of the same catalogue, and each test
// picks one as --resources.
const fs::path kFixtures = fs::path(KORVANE_TEST_FIXTURES_DIR) / "catalogue";

using Outcome = korvane::CliOutcome;

// Counts newline characters only, so "msg\n" gives 1 and "msg" gives 0; this is used to require
// stderr to be exactly one terminated line.
std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class KorvaneCli : public ::testing::Test {
  protected:
    // "empty" serves as a resources folder without GenreDescriptor.plist for the refusal cases.
    KorvaneCli() { fs::create_directories(m_scratch / "empty"); }

    // The scratch folder is always passed as runCli's first argument; the environment entries are
    // "NAME=value" strings.
    Outcome run(const std::vector<std::string>& args,
                const std::vector<std::string>& environment = {}) const {
        return korvane::runCli(m_scratch, args, environment);
    }

    korvane::ScratchFolder m_folder;
    // Members initialise in declaration order, so this binds only after m_folder exists.
    const fs::path& m_scratch = m_folder.path();
};

TEST_F(KorvaneCli, TextListingShowsGenresSubGenresAndStyles) {
    const Outcome result = run({"--resources", (kFixtures / "xml").string(), "--library",
                                (m_scratch / "library").string(), "catalogue"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string& text = result.out;
    // Top-level genres in byte order, each followed by its own sub-genres.
    const std::vector<std::string> inOrder{"Rock (built-in",
                                           "  Classic Rock (built-in",
                                           "style 101 (118 BPM, 4/4, 8 beats per block)",
                                           "style 102 (124 BPM, 12/8, 8 beats per block)",
                                           "  Rock Ballad (installed, 70 BPM, 6/8",
                                           "channels: 1 DRUMS, 2 PERC, 3 TAMB, 4 METRONOME",
                                           "Zouk (installed",
                                           "acoustic (installed",
                                           "  Brushes (installed"};
    // Each search starts past the previous match, so the fragments must appear in the listed
    // order; for example "style 101" must come after "  Classic Rock".
    std::size_t at = 0;
    for (const std::string& expected : inOrder) {
        const std::size_t found = text.find(expected, at);
        ASSERT_NE(found, std::string::npos)
            << "\"" << expected << "\" after offset " << at << " in:\n"
            << text;
        at = found + expected.size();
    }
    // A track sample whose file is absent is shown by its quoted title, its file name and
    // "missing".
    EXPECT_NE(text.find("\"Groove three\" (CR-101b, missing)"), std::string::npos) << text;
    // The listing prints the library path chosen with --library for each installed genre's folder.
    EXPECT_NE(text.find((m_scratch / "library" / "Genres" / "Ballad").string()), std::string::npos)
        << text;
}

// The installable genres that come with the program land in whatever library folder is used;
// an installed genre whose folder is still missing is said to be.
TEST_F(KorvaneCli, InstallsBundledGenresAndNamesMissingOnes) {
    const fs::path resources = m_scratch / "resources";
    fs::create_directories(resources);
    fs::copy(kFixtures / "xml" / "GenreDescriptor.plist", resources);
    const fs::path bundled = m_scratch / "library" / "Genres" / "Ballad" / "RB ch1 DRUMS";
    fs::create_directories(bundled);
    std::ofstream(bundled / "RB DRUMS_1.m4a") << "stem";
    // This folder does not exist before the run.
    const fs::path library = m_scratch / "elsewhere";

    const Outcome result =
        run({"--resources", resources.string(), "--library", library.string(), "catalogue"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(fs::exists(library / "Genres" / "Ballad" / "RB ch1 DRUMS" / "RB DRUMS_1.m4a"));
    // The trailing newline makes the path match as the end of a line, not as the prefix of a
    // longer path.
    const std::string ballad = (library / "Genres" / "Ballad").string() + "\n";
    EXPECT_NE(result.out.find(ballad), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("(missing: this genre cannot play)"), std::string::npos)
        << result.out;

    const Outcome json = run(
        {"--resources", resources.string(), "--library", library.string(), "catalogue", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const Json genres = Json::parse(json.out);
    for (const Json& genre : genres) {
        for (const Json& sub : genre["subGenres"]) {
            // Ballad has its stem now, and type 0 is the type Classic Rock reports in the JSON
            // test, so neither may be flagged as missing.
            if (sub["folder"] == "Ballad" || sub["type"] == 0) {
                EXPECT_EQ(sub["stemsMissing"], false) << sub["name"];
            }
        }
    }
}

TEST_F(KorvaneCli, JsonListingUsesTheModelFieldNames) {
    // Root options may follow the command, and the environment supplies the resources.
    const Outcome result = run({"catalogue", "--json", "--library", "/nowhere"},
                               {"KORVANE_RESOURCES_DIR=" + (kFixtures / "xml").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    const Json genres = Json::parse(result.out);
    ASSERT_TRUE(genres.is_array());
    // Byte order puts uppercase before lowercase, which is why "acoustic" follows "Zouk".
    ASSERT_EQ(genres.size(), 3u);
    EXPECT_EQ(genres[0]["name"], "Rock");
    EXPECT_EQ(genres[1]["name"], "Zouk");
    EXPECT_EQ(genres[2]["name"], "acoustic");

    const std::vector<std::string> genreFields{"name",      "folder",        "file",
                                               "bpm",       "timeSignature", "beatCount",
                                               "type",      "isCadenza",     "channelDescriptors",
                                               "cymbalIds", "trackSamples",  "subGenres",
                                               "styles"};
    const Json& classicRock = genres[0]["subGenres"][0];
    // Pointers let the same field check run over a genre and a sub-genre without copying either
    // Json value.
    for (const Json* genre : {&genres[0], &classicRock}) {
        for (const std::string& field : genreFields) {
            EXPECT_TRUE(genre->contains(field)) << field << " in " << (*genre)["name"];
        }
    }
    EXPECT_EQ(classicRock["name"], "Classic Rock");
    EXPECT_EQ(classicRock["folder"], "ClassicRock");
    EXPECT_EQ(classicRock["type"], 0);
    EXPECT_EQ(classicRock["channelDescriptors"], Json({"DRUMS", "BASS", "METRONOME"}));
    EXPECT_EQ(classicRock["cymbalIds"], Json({1, 3}));
    EXPECT_EQ(genres[0]["trackSamples"][1],
              Json({{"title", "Rock demo two"}, {"fileName", "RK-2"}}));

    const Json& style = classicRock["styles"][0];
    for (const char* field :
         {"number", "bpm", "timeSignature", "beatCount", "imageName", "trackSamples"}) {
        EXPECT_TRUE(style.contains(field)) << field;
    }
    EXPECT_EQ(style["number"], 101);
    EXPECT_EQ(style["imageName"], "101.png");
    EXPECT_EQ(style["trackSamples"][2]["fileName"], "CR-101b");
    // A time signature is an object holding its name and a numeric code; 12/8 carries code 3.
    EXPECT_EQ(classicRock["styles"][1]["timeSignature"], Json({{"name", "12/8"}, {"code", 3}}));
    EXPECT_EQ(classicRock["styles"][1]["beatCount"], 8);
    EXPECT_EQ(genres[2]["subGenres"][0]["isCadenza"], true);

    const Outcome binary =
        run({"--resources", (kFixtures / "binary").string(), "catalogue", "--json"});
    ASSERT_EQ(binary.status, 0) << binary.err;
    EXPECT_EQ(Json::parse(binary.out), genres);
}

TEST_F(KorvaneCli, BadInvocationsExitWithStatusTwo) {
    const std::string fixture = (kFixtures / "xml").string();
    const std::string empty = (m_scratch / "empty").string();
    struct Case {
        std::vector<std::string> args;
        bool usage;  // points at the help
        const char* mention;
    };
    // Every case must exit with status 2, print nothing to stdout and write one stderr line naming
    // the offending word. Cases marked usage must also point at --help.
    for (const Case& c : {
             // An empty resources folder is not a usage error: the message names the missing
             // descriptor file instead.
             Case{{"--resources", empty, "catalogue"}, false, "GenreDescriptor.plist"},
             {{"--resources", empty, "catalogue", "--json"}, false, "GenreDescriptor.plist"},
             {{"--resources", fixture, "catalogue", "--xml"}, true, "--xml"},
             {{"--resources", fixture, "catalog"}, true, "catalog"},
             {{"--resources", fixture, "--loud", "catalogue"}, true, "--loud"},
             {{"--resources", fixture}, true, "no command"},
             {{"catalogue", "--resources"}, true, "--resources needs a folder"},
         }) {
        const Outcome result = run(c.args);
        std::string invocation;
        for (const auto& arg : c.args) invocation += arg + " ";
        EXPECT_EQ(result.status, 2) << invocation;
        EXPECT_EQ(result.out, "") << invocation;
        EXPECT_NE(result.err.find(c.mention), std::string::npos) << invocation << result.err;
        EXPECT_EQ(lineCount(result.err), 1u) << invocation << result.err;
        if (c.usage) {
            // The closing parenthesis shows the hint ends a bracketed phrase.
            EXPECT_NE(result.err.find("--help)"), std::string::npos) << invocation;
        }
    }
}

}  // namespace
