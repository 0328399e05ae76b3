// korvane-cli new and check: an arrangement typed as words, and the words read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "support/ScratchFolder.h"

namespace {
namespace fs = std::filesystem;
using Json = nlohmann::json;

// Every command in these tests reads the XML fixture catalogue.
const std::string kCatalogue = (fs::path(KORVANE_TEST_FIXTURES_DIR) / "catalogue" / "xml").string();

class NewCommand : public ::testing::Test {
  protected:
    // args is taken by value, so the root options can be put in front without touching the
    // caller's vector; the library lives inside the scratch folder.
    korvane::CliOutcome run(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--resources", kCatalogue, "--library",
                                   (m_folder.path() / "library").string()});
        return korvane::runCli(m_folder.path(), args);
    }
    // Every case writes this one file, so later writes in the same test pass --force.
    fs::path song() const { return m_folder.path() / "Song.kvd"; }
    Json check(const fs::path& document) const {
        const korvane::CliOutcome result = run({"check", document.string(), "--json"});
        // The fixture catalogue holds no audio, so check reports its files as unreadable.
        EXPECT_EQ(result.status, 1) << result.err;
        // With exceptions off, bad output parses to a discarded value instead of throwing, so the
        // field checks that follow fail and report it.
        return Json::parse(result.out, nullptr, false);
    }
    korvane::ScratchFolder m_folder;
};

TEST_F(NewCommand, WordsComeBackFromTheDocument) {
    struct Case {
        const char* name;
        std::string style;
        std::string words;
        std::uint64_t beats;
    };
    // Style 101 has 8-beat blocks. Tracing "song": A*2 gives 16, A*4 gives 48, Bfill1 gives 56,
    // B*3 gives 80, Bfill2 gives 88, rest:4 gives 92 and Aend gives 100. For style 201, if its
    // full blocks share one length n, then 2n + n + 18 + n = 66 gives n = 12.
    const std::vector<Case> cases{
        {"song", "101", "[Intro] A*2 [Verse] A*4 Bfill1 [Chorus] B*3 Bfill2 rest:4 Aend", 100},
        {"lengthsAndFills", "101", "A:4 Cfill3:2 B*2 Cfill2 rest:1 Cend:6", 37},
        {"sixEight", "201", "[Intro] A*2 Afill1 [A] B:6*3 Bend", 66},
        {"namesWithSpaces", "102", "[Bridge 2] A [Out ♪] Aend", 16},
        // The longest block and rest the 4/4 style plays: its block, 64 of them.
        {"longestBlocks", "101", "A:7 A Bfill1 rest:512", 535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const korvane::CliOutcome made =
            run({"new", "--style", c.style, c.words, "-o", song().string(), "--force", "--name",
                 "Song", "--author", "Me"});
        ASSERT_EQ(made.status, 0) << made.err;
        const Json report = check(song());
        // The words must come back exactly, section names and spacing included, and an empty notes
        // array means nothing was repaired.
        EXPECT_EQ(report["words"], c.words);
        EXPECT_EQ(report["beats"], c.beats);
        EXPECT_EQ(report["name"], "Song");
        EXPECT_EQ(report["notes"], Json::array());
    }
}

TEST_F(NewCommand, UnknownWordsAreRefusedWithTheirPosition) {
    struct Case {
        const char* name;
        std::string words;
        std::string says;
    };
    // Word positions count from 1 and include section names, so in "[Intro] A rest" the rest is
    // word 3. In style 101, :N allows 1 to 8 beats and rest:N allows 1 to 512.
    const std::vector<Case> cases{
        {"unknown", "A*2 Dfill1 A", "word 2 \"Dfill1\": unknown word"},
        {"badSuffix", "A Afill4", "word 2 \"Afill4\""},
        {"restWithoutBeats", "[Intro] A rest", "word 3 \"rest\": rest needs its beats"},
        {"zeroBeats", "A:0", "word 1 \"A:0\": :N sets 1 to 8 beats"},
        // Longer than the style plays: the document would hold what is never heard.
        {"longerThanTheStems", "A A:16", "word 2 \"A:16\": :N sets 1 to 8 beats in this style"},
        {"longerThanAnyBlock", "Bfill1:897", "word 1 \"Bfill1:897\": :N sets 1 to 8 beats"},
        {"longerThanTheSpacers", "A rest:999",
         "word 2 \"rest:999\": rest:N sets 1 to 512 beats in this style"},
        {"restOfNoBeats", "rest:0", "word 1 \"rest:0\": rest:N sets 1 to 512 beats"},
        {"badRepeat", "A*x", "word 1 \"A*x\": *N repeats"},
        {"openName", "[Intro A", "needs its closing ]"},
        {"longName", "[Introduction] A", "at most 10 characters"},
        {"twoNamesOneBar", "[A] [B] A", "word 2 \"[B]\": bar 1 already has a name"},
        {"noBlocks", "[Intro]", "no blocks"},
    };
    for (const Case& c : cases) {
        const korvane::CliOutcome result =
            run({"new", "--style", "101", c.words, "-o", song().string()});
        EXPECT_EQ(result.status, 2) << c.name;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << c.name << ": " << result.err;
        // Nothing was written earlier in this test, so any file here would come from a refused
        // command.
        EXPECT_FALSE(fs::exists(song())) << c.name;
    }
    // The same refusal status applies to a style number the catalogue lacks.
    const korvane::CliOutcome style = run({"new", "--style", "999", "A", "-o", song().string()});
    EXPECT_EQ(style.status, 2);
    EXPECT_NE(style.err.find("style 999 is not in the catalogue"), std::string::npos);
}

TEST_F(NewCommand, CheckShowsSectionsLengthAndTempo) {
    // Style 101 plays 118 BPM; 4 beats a bar.
    ASSERT_EQ(run({"new", "--style", "101", "[Intro] A*2 [Verse] A*4 Bfill1 [Chorus] B*3 Aend",
                   "-o", song().string(), "--bpm", "59"})
                  .status,
              0);
    // The words add up to 88 beats, that is 22 bars of 4, hence the loop over bars 1 to 22. 88 ×
    // 60 / 59 is about 89.5 s.
    const Json report = check(song());
    EXPECT_EQ(report["bpm"], 59);
    EXPECT_EQ(report["loop"], "bars 1 to 22");
    EXPECT_DOUBLE_EQ(report["durationSeconds"].get<double>(), 88 * 60.0 / 59.0);
    const Json sections = report["sections"];
    ASSERT_EQ(sections.size(), 3u);
    // The Verse starts after 16 beats (bar 5) and spans A*4 plus Bfill1, 40 beats or 10 bars, so
    // it runs through bar 14; it starts at 16 × 60 / 59 ≈ 16.3 s.
    EXPECT_EQ(sections[1], Json({{"name", "Verse"},
                                 {"firstBar", 5},
                                 {"lastBar", 14},
                                 {"startSeconds", 16 * 60.0 / 59.0}}));
    EXPECT_EQ(report["style"]["timeSignature"], Json({{"name", "4/4"}, {"code", 0}}));
    // Index 6 is the seventh block, Bfill1, which starts after 48 beats, at bar 13, 48 × 60 / 59 ≈
    // 48.8 s.
    EXPECT_EQ(
        report["blockList"][6],
        Json({{"word", "Bfill1"}, {"bar", 13}, {"beats", 8}, {"startSeconds", 48 * 60.0 / 59.0}}));

    const korvane::CliOutcome text = run({"check", song().string(), "--blocks"});
    // The text view numbers blocks from 1 and cuts seconds down: 89.5 s shows as 1:29 and 48.8 s
    // as 0:48.
    for (const char* line : {"  tempo:        59 BPM\n", "  duration:     1:29\n",
                             "    Verse        bars 5-14, from 0:16\n",
                             "  arrangement:  [Intro] A*2 [Verse] A*4 Bfill1 [Chorus] B*3 Aend\n",
                             "    7   Bfill1       bar 13   0:48\n"}) {
        EXPECT_NE(text.out.find(line), std::string::npos) << line << "in\n" << text.out;
    }
}

TEST_F(NewCommand, TempoStaysWithinTheTempoControl) {
    // 118 BPM: the control goes from 59 to 177 (half to one and a half, rounded).
    for (const auto& [bpm, accepted] : std::vector<std::pair<std::string, bool>>{
             {"58", false}, {"59", true}, {"118", true}, {"177", true}, {"178", false}}) {
        const korvane::CliOutcome result =
            run({"new", "--style", "101", "A", "-o", song().string(), "--force", "--bpm", bpm});
        // 58 and 178 lie one step outside each end of the range; the two ends themselves are
        // accepted.
        EXPECT_EQ(result.status, accepted ? 0 : 2) << bpm;
        if (accepted) {
            EXPECT_EQ(check(song())["bpm"], std::stoi(bpm)) << bpm;
        } else {
            EXPECT_NE(result.err.find("outside 59 to 177 for style 101 (118 BPM)"),
                      std::string::npos)
                << result.err;
        }
    }
    // Which note the tempo counts where a beat is no quarter note.
    ASSERT_EQ(run({"new", "--style", "102", "A", "-o", song().string(), "--force"}).status, 0);
    // 12/8 counts its tempo in dotted quarters, and check names that note in both JSON and text.
    EXPECT_EQ(check(song())["style"]["beatNote"], "dotted quarter note");
    const korvane::CliOutcome text = run({"check", song().string()});
    EXPECT_NE(text.out.find("style:        102 (124 BPM, 12/8; the BPM counts dotted quarter "
                            "notes)\n"),
              std::string::npos)
        << text.out;
}

}  // namespace

// What the document reader would refuse is refused before anything is built or written.
TEST_F(NewCommand, ArrangementsBeyondWhatAPlayerOpensAreRefusedAtOnce) {
    std::string elevenTimes;
    // Eleven words of 999 blocks give 10989 blocks, past the 10000 limit.
    for (int i = 0; i < 11; ++i) elevenTimes += "A*999 ";
    struct Case {
        const char* name;
        std::string words;
        const char* why;
    };
    // Each single word of "beatsAddUp" stays under the limit: 195 × 512 = 99840 and 2 × 512 =
    // 1024, but together they make 100864. That shows the limit applies to the total.
    const std::vector<Case> cases{
        {"tooManyBlocks", elevenTimes, "at most 10000 blocks"},
        {"tooManyBeats", "rest:512*999", "at most 100000 beats"},
        {"beatsAddUp", "rest:512*195 rest:512*2", "at most 100000 beats"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const korvane::CliOutcome made =
            run({"new", "--style", "101", c.words, "-o", song().string(), "--force"});
        EXPECT_EQ(made.status, 2) << made.err;
        EXPECT_NE(made.err.find(c.why), std::string::npos) << made.err;
        EXPECT_FALSE(fs::exists(song()));
    }
    // At the limit it is written, and the reader takes it.
    const korvane::CliOutcome limit = run({"new", "--style", "101",
                                           "A*999 A*999 A*999 A*999 A*999 A*999 A*999 A*999 A*999 "
                                           "A*999 A*10",
                                           "-o", song().string()});
    ASSERT_EQ(limit.status, 0) << limit.err;
    EXPECT_EQ(check(song())["beats"], 80000);
}
