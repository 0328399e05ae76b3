/*
 * Runs the built korvane-cli `check` command on fixture and generated documents and asserts on its
 * text report, its JSON report and its exit status. Each test goes through the KorvaneCliCheck
 * fixture: write() puts a generated document in a per-test scratch folder, and check() adds the
 * fixture catalogue through --resources, plus --json on request, before run() spawns the program
 * with that folder holding its captured output. Checks of readable documents expect
 * kNoAudioStatus; unreadable documents and bad invocations expect status 2 and exactly one line on
 * stderr. JSON reports are parsed with nlohmann::json and compared member by member.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "support/ScratchFolder.h"

namespace {
namespace fs = std::filesystem;
using Json = nlohmann::json;

// Every fixture path is built from this compile-time definition, so the tests don't depend on the
// working directory.
const fs::path kFixtures = fs::path(KORVANE_TEST_FIXTURES_DIR);
// The catalogue that each check() call passes through --resources; styles 101, 102 and 201 must be
// in it and 999 must not.
const std::string kCatalogue = (kFixtures / "catalogue" / "xml").string();

using Outcome = korvane::CliOutcome;

// The fixture catalogue ships no audio: `check` describes each document in full and then finds
// the files its blocks need unreadable, which makes it fail while working.
constexpr int kNoAudioStatus = 1;

// One scratch folder per test holds both the written documents and the stdout and stderr files
// that runCli creates there.
class KorvaneCliCheck : public ::testing::Test {
  protected:
    fs::path write(const std::string& name, const std::string& text) const {
        return m_folder.write(name, text);
    }

    // The outcome's out and err are read back from fixed files in the scratch folder, so each run
    // overwrites the previous run's capture.
    Outcome run(const std::vector<std::string>& args) const {
        return korvane::runCli(m_scratch, args);
    }

    Outcome check(const fs::path& document, bool json) const {
        std::vector<std::string> args{"--resources", kCatalogue, "check", document.string()};
        if (json) args.emplace_back("--json");
        return run(args);
    }

    korvane::ScratchFolder m_folder;
    // A reference into m_folder, so it must be declared after it: members are initialised in
    // declaration order, and the reverse order would bind to a folder not yet constructed.
    const fs::path& m_scratch = m_folder.path();
};

TEST_F(KorvaneCliCheck, DescribesAHandWrittenDocument) {
    const fs::path document = kFixtures / "documents" / "HandWritten.kvd";
    const Outcome text = check(document, false);
    // Status 1 with an empty stderr: the document itself is valid and only the work after the
    // description fails.
    ASSERT_EQ(text.status, kNoAudioStatus) << text.err;
    EXPECT_EQ(text.err, "");
    // Each line is matched as a substring, so line order and any extra lines are not checked. Bars
    // come from beats and the style's bar length: 24 beats at 4 per bar give 6.
    for (const char* line :
         {": valid track document\n", "name:         Café Groove\n", "author:       Zoë\n",
          "genre:        Classic Rock\n", "style:        101 (118 BPM, 4/4)\n", "blocks:       4\n",
          "beats:        24\n", "bars:         6 (4 beats per bar)\n",
          "loop markers: bars 2 to 6\n", "speed:        0.85\n",
          "  - block 2: no BlockMixerState: the track's mix is copied\n"}) {
        EXPECT_NE(text.out.find(line), std::string::npos) << line << "in\n" << text.out;
    }

    const Outcome json = check(document, true);
    ASSERT_EQ(json.status, kNoAudioStatus) << json.err;
    // stdout must hold one parseable JSON document; if anything else is printed there, parse
    // throws and the test fails.
    const Json report = Json::parse(json.out);
    EXPECT_EQ(report["valid"], true);
    EXPECT_EQ(report["name"], "Café Groove");
    EXPECT_EQ(report["genre"], "Classic Rock");
    EXPECT_EQ(report["style"]["number"], 101);
    EXPECT_EQ(report["comments"], 2);
    EXPECT_EQ(report["speed"], 0.85);
    EXPECT_EQ(report["notes"],
              Json::array({"block 2: no BlockMixerState: the track's mix is copied"}));
}

TEST_F(KorvaneCliCheck, ReportsWhatThePlayerWouldTakeFromTheDocument) {
    // The largest value a signed 64-bit marker can hold, used to show that the report names bars
    // beyond it without overflowing.
    const Json kLargest = std::numeric_limits<std::int64_t>::max();
    // Six channel states, used both as each block's mix and as the track mixer, so no block gets
    // the missing-mixer note.
    const Json mix = Json::array({{{"Level", 0.5}, {"Solo", false}, {"Mute", false}},
                                  {{"Level", 0.5}, {"Solo", false}, {"Mute", false}},
                                  {{"Level", 0.5}, {"Solo", false}, {"Mute", false}},
                                  {{"Level", 0.5}, {"Solo", false}, {"Mute", false}},
                                  {{"Level", 0.5}, {"Solo", false}, {"Mute", false}},
                                  {{"Level", 0.5}, {"Solo", false}, {"Mute", false}}});
    const auto blocks = [&mix](std::vector<int> beats) {
        Json items = Json::array();
        for (int b : beats)
            items.push_back({{"Key", 0},
                             {"KeyVariation", 0},
                             {"BlockType", 0},
                             {"BeatCount", b},
                             {"BlockMixerState", mix}});
        return items;
    };
    // A null start or end leaves that marker out of the document entirely rather than writing JSON
    // null; the missing-marker cases are built this way.
    const auto document = [&](Json items, Json genre, int style, Json start, Json end, Json speed) {
        Json d{{"TrackItems", items}, {"TrackComments", Json::array()},
               {"TrackMixer", mix},   {"Genre", genre},
               {"Style", style},      {"PlaybackSpeed", speed}};
        if (!start.is_null()) d["LoopMarkerStart"] = start;
        if (!end.is_null()) d["LoopMarkerEnd"] = end;
        return d;
    };
    struct Case {
        const char* what;
        Json document;
        Json expected;  // members the report must hold with these values
    };
    // Worked cases: four 8-beat blocks in 4/4 make 32 beats and 8 bars, and end 0 resolves to bar
    // 8. Style 201 has 6 beats per bar, so 12+12+3 = 27 beats make 4 bars, and with no start
    // marker the loop falls back to bars 0 to 4 even though end 5 is given. Starts are shown one
    // higher than stored (1 shows as bar 2, 3 as bar 4), so int64 max appears as
    // 9223372036854775808, one past what the type holds; ends are shown as stored.
    const std::vector<Case> cases{
        {"end 0 is the last bar",
         document(blocks({8, 8, 8, 8}), "Classic Rock", 101, 2, 0, 1.0),
         {{"beats", 32},
          {"beatsPerBar", 4},
          {"bars", 8},
          {"loopMarkers", {{"fromDocument", true}, {"startBar", 2}, {"endBar", 8}}},
          {"notes", Json::array()}}},
        {"markers missing: the player's default",
         document(blocks({12, 12, 3}), "Rock Ballad", 201, nullptr, 5, 0.85),
         {{"beats", 27},
          {"beatsPerBar", 6},
          {"bars", 4},
          {"loopMarkers", {{"fromDocument", false}, {"startBar", 0}, {"endBar", 4}}},
          {"notes", {"no LoopMarkerStart: the loop markers are not applied"}}}},
        {"shorter than a bar loops to bar 2",
         document(blocks({3}), "Classic Rock", 101, nullptr, nullptr, 1.5),
         {{"bars", 0}, {"loopMarkers", {{"fromDocument", false}, {"startBar", 0}, {"endBar", 2}}}}},
        {"the style decides the genre; an empty track is repaired",
         document(Json::array(), "Zouk", 102, 0, 0, 1.0),
         {{"genre", "Zouk"},
          {"styleGenre", "Classic Rock"},
          {"blocks", 1},
          {"beats", 8},
          {"notes",
           {"no blocks: one 8-beat normal block added",
            "Genre \"Zouk\" is not the genre of style 102 (\"Classic Rock\"): the style "
            "decides"}}}},
        // Markers as far as a document's numbers go: named in full, and noted as beyond the
        // track's 4 bars.
        {"start at the largest bar",
         document(blocks({8, 8}), "Classic Rock", 101, kLargest, 0, 1.0),
         {{"loop", "bars 9223372036854775808 to 9223372036854775808"},
          {"notes",
           {"the loop start, bar 9223372036854775808, lies beyond the track (the track's last "
            "bar is 4)"}}}},
        {"end at the largest bar",
         document(blocks({8, 8}), "Classic Rock", 101, 1, kLargest, 1.0),
         {{"loop", "bars 2 to 9223372036854775807"},
          {"notes",
           {"the loop end, after bar 9223372036854775807, lies beyond the track (the track's "
            "last bar is 4): the loop ends with the track"}}}},
        {"once through from the largest bar",
         document(blocks({8, 6}), "Classic Rock", 101, kLargest, -1, 1.0),
         {{"loop", "none (playback starts at bar 9223372036854775808)"},
          {"notes",
           {"the loop start, bar 9223372036854775808, lies beyond the track (the track's last "
            "bar is 4)"}}}},
        {"markers in the last part bar",
         document(blocks({8, 6}), "Classic Rock", 101, 3, 4, 1.0),
         {{"loop", "bars 4 to 4"}, {"notes", Json::array()}}},
        {"no valid speed",
         document(blocks({8}), "Classic Rock", 101, 0, 0, 0),
         {{"speed", 0.0},
          {"speedValid", false},
          {"notes", {"PlaybackSpeed 0.0 is no valid speed: read as 1 (the recorded tempo)"}}}},
    };
    // Every case rewrites the same case.kvd, and only the listed members are compared, so any
    // other report members may take any value.
    for (const Case& c : cases) {
        const Outcome result = check(write("case.kvd", c.document.dump()), true);
        ASSERT_EQ(result.status, kNoAudioStatus) << c.what << "\n" << result.err;
        const Json report = Json::parse(result.out);
        for (const auto& [key, value] : c.expected.items())
            EXPECT_EQ(report[key], value) << c.what << ": " << key;
    }
}

TEST_F(KorvaneCliCheck, BadDocumentsAndInvocationsExitWithStatusTwo) {
    // An empty resources folder makes loading the catalogue fail, and the error must name the file
    // it looked for.
    const fs::path empty = m_scratch / "empty";
    fs::create_directory(empty);
    const fs::path good = kFixtures / "documents" / "HandWritten.kvd";
    struct Case {
        std::vector<std::string> args;
        bool usage;           // points at the help
        std::string mention;  // what stderr must name
    };
    const std::vector<Case> cases{
        {{"check", (m_scratch / "missing.kvd").string()}, false, "missing.kvd"},
        {{"check", (m_scratch / "missing.kvd").string(), "--json"}, false, "missing.kvd"},
        {{"check", write("text.kvd", "Song by Me").string()}, false, "not JSON"},
        {{"check", write("array.kvd", "[{}]").string()}, false, "not an object"},
        {{"check", write("latin1.kvd", "{\"TrackName\": \"Caf\xe9\"}").string()},
         false,
         "not UTF-8"},
        {{"check", write("style.kvd", R"({"Style": 999})").string(), "--json"},
         false,
         "style 999 is not in the catalogue"},
        {{"--resources", empty.string(), "check", good.string()}, false, "GenreDescriptor.plist"},
        {{"check"}, true, "no document"},
        {{"check", good.string(), good.string()}, true, "one document"},
        {{"check", "--xml", good.string()}, true, "--xml"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // Cases that bring their own --resources keep it; all others get the fixture catalogue
        // prepended, so the first argument decides which.
        if (args[0] != "--resources") args.insert(args.begin(), {"--resources", kCatalogue});
        const Outcome result = run(args);
        std::string invocation;
        for (const auto& arg : args) invocation += arg + " ";
        EXPECT_EQ(result.status, 2) << invocation;
        // With --json, a failure goes to both streams: stdout carries a JSON object with valid
        // false and the reason, and stderr still gets its one line.
        if (std::find(args.begin(), args.end(), "--json") != args.end()) {
            // Scripts always get one JSON object, here with the reason.
            const Json report = Json::parse(result.out);
            EXPECT_EQ(report["valid"], false) << invocation;
            EXPECT_NE(report["error"].get<std::string>().find(c.mention), std::string::npos)
                << invocation << result.out;
        } else {
            EXPECT_EQ(result.out, "") << invocation;
        }
        EXPECT_NE(result.err.find(c.mention), std::string::npos) << invocation << result.err;
        // Exactly one newline on stderr: the reason is a single terminated line with nothing after
        // it.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1)
            << invocation << result.err;
        if (c.usage) {
            // Only usage errors must end with a pointer to --help in parentheses; document errors
            // are not checked for it.
            EXPECT_NE(result.err.find("--help)"), std::string::npos) << invocation;
        }
    }
}

TEST_F(KorvaneCliCheck, ControlCharactersAreEscapedWhenPrinted) {
    const fs::path document =
        write("escape.kvd", R"({"Style": 101, "TrackName": "Evil\u001b]0;title\u0007\u009b2J\nName",
                          "PlaybackSpeed": 1, "TrackItems": []})");
    const Outcome text = check(document, false);
    EXPECT_NE(text.out.find("name:         Evil\\x1b]0;title\\x07\\u009b2J\\nName\n"),
              std::string::npos)
        << text.out;
    // Also checking for the raw bytes catches output that prints the escaped form and the raw form
    // side by side.
    EXPECT_EQ(text.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(text.out.find('\x07'), std::string::npos);
}

}  // namespace
