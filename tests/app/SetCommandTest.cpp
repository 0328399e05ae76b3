// korvane-cli with set lists: writing one, checking it, and rendering it as it plays live.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "RenderCommandContent.h"
#include "engine/EngineTestRig.h"
#include "engine/SilenceTrimmer.h"
#include "platform/audio/WavFileReader.h"

namespace korvane::test {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kBeat = EngineContent::kFramesPerBeat;  // at the style's 600 BPM
constexpr std::int64_t kOneMillisecond = 44;

std::string song(const std::string& name, int blocks, double speed) {
    std::string items;
    for (int i = 0; i < blocks; ++i)
        items += std::string(i ? ", " : "") + R"({"Key": 0, "BlockType": 0, "BeatCount": 8})";
    std::ostringstream text;
    text << R"({"Style": 301, "TrackName": ")" << name << R"(", "PlaybackSpeed": )" << speed
         << R"(, "TrackItems": [)" << items << "]}";
    return text.str();
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first frame from `from` on whose left channel is at least `level` (or below it); -1 when
// none.
std::int64_t firstAbove(const AudioBuffer& audio, float level, std::int64_t from) {
    for (std::int64_t i = std::max<std::int64_t>(from, 0); i < audio.frameLength(); ++i)
        if (audio.channel(0)[i] >= level) return i;
    return -1;
}

std::int64_t firstBelow(const AudioBuffer& audio, float level, std::int64_t from) {
    for (std::int64_t i = std::max<std::int64_t>(from, 0); i < audio.frameLength(); ++i)
        if (audio.channel(0)[i] < level) return i;
    return -1;
}

class SetCommand : public ::testing::Test, protected RenderCommandContent {
  protected:
    fs::path write(const std::string& name, const std::string& text) {
        return content.scratch.write(name, text);
    }
    AudioBuffer read(const fs::path& file) {
        auto audio = WavFileReader::readAll(file);
        return audio ? std::move(*audio) : AudioBuffer();
    }
};

TEST_F(SetCommand, NewWritesTheSongsAndCheckListsThemAndNamesUnreadableOnes) {
    write("Opener.kvd", song("Opener", 2, 1.0));
    write("Ballad.kvd", song("Ballad", 1, 0.5));
    const fs::path set = content.scratch / "Friday.kvset";
    const CliOutcome made =
        cli({"set", "new", "-o", set.string(), "--segue", (content.scratch / "Opener.kvd").string(),
             (content.scratch / "Ballad.kvd").string()});
    ASSERT_EQ(made.status, 0) << made.err;
    const CliOutcome checked = cli({"check", set.string()});
    EXPECT_EQ(checked.status, 0) << checked.err;
    // Each song keeps its document's tempo; 16 beats at 600 BPM and 8 at 300 take 1.6 s each.
    EXPECT_NE(checked.out.find("Opener                  600 BPM  count-in 0 segue 0:01"),
              std::string::npos)
        << checked.out;
    EXPECT_NE(checked.out.find("Ballad                  300 BPM  count-in 0 stop  0:01"),
              std::string::npos)
        << checked.out;
    EXPECT_NE(checked.out.find("total: 0:03"), std::string::npos) << checked.out;

    // A song that is gone and one outside the set's folders: named, the set left as it was.
    std::string text = fileText(set);
    text.replace(text.find("\"Path\": \"Ballad.kvd\""), 20, "\"Path\": \"Gone.kvd\"");
    text.replace(text.find("\"Path\": \"Opener.kvd\""), 20, "\"Path\": \"../x/Out.kvd\"");
    const fs::path broken = write("Broken.kvset", text);
    const CliOutcome named = cli({"check", broken.string()});
    EXPECT_EQ(named.status, 1);
    EXPECT_NE(named.err.find("song 1 (Out) cannot be read: ../x/Out.kvd climbs out"),
              std::string::npos)
        << named.err;
    EXPECT_NE(named.err.find("song 2 (Gone) cannot be read: cannot read"), std::string::npos)
        << named.err;
    EXPECT_EQ(fileText(broken), text);

    // A song outside the set's folder, the documents and the demos is refused when writing.
    const CliOutcome outside =
        cli({"set", "new", "-o", (content.scratch / "Sets/Late.kvset").string(),
             (content.scratch / "Opener.kvd").string()});
    EXPECT_EQ(outside.status, 2);
    EXPECT_NE(outside.err.find("a set names only those"), std::string::npos) << outside.err;
    EXPECT_FALSE(fs::exists(content.scratch / "Sets/Late.kvset"));
}

// At a segue the next song's count-in starts where the last bar ends, one beat of the first
// song after its last beat: the click track shows it, at a tempo and three others.
TEST_F(SetCommand, ASegueJoinsTheNextCountInOnTheBeat) {
    struct Case {
        double firstSpeed;
        double secondSpeed;
    };
    for (const Case& c : {Case{1.0, 0.5}, Case{1.0, 0.75}, Case{1.0, 1.5}}) {
        SCOPED_TRACE(c.secondSpeed);
        write("First.kvd", song("First", 2, c.firstSpeed));
        write("Second.kvd", song("Second", 1, c.secondSpeed));
        const fs::path set =
            write("Join.kvset",
                  R"({"Name": "Join", "Songs": [{"Path": "First.kvd", "End": "segue"},
                {"Path": "Second.kvd", "CountIn": 1}]})");
        const fs::path out = content.scratch / "join.wav";
        const CliOutcome rendered =
            cli({"render", set.string(), "-o", out.string(), "--click-only", "--force"});
        ASSERT_EQ(rendered.status, 0) << rendered.err;
        const AudioBuffer audio = read(out);
        const auto firstBeat = static_cast<double>(kBeat) / c.firstSpeed;
        const auto join = static_cast<std::int64_t>(std::llround(16 * firstBeat));
        // The first song's click from its first beat, then the count-in's bar from the join,
        // each where its level is half there.
        const float click = EngineContent::kMetronomeLevel;
        const float countIn = EngineContent::kCountInLevel;
        EXPECT_EQ(firstAbove(audio, click / 2, 0), 0);
        const std::int64_t firstEnds = firstBelow(audio, click / 2, join / 2);
        const std::int64_t countInStarts = firstAbove(audio, countIn / 2, firstEnds);
        EXPECT_NEAR(firstEnds, join, kOneMillisecond);
        EXPECT_NEAR(countInStarts, join, kOneMillisecond);
        // From there on the second song is its own rendering, sample for sample.
        const fs::path soloFile = content.scratch / "solo.wav";
        ASSERT_EQ(cli({"render", (content.scratch / "Second.kvd").string(), "-o", soloFile.string(),
                       "--click-only", "--count-in", "1", "--force"})
                      .status,
                  0);
        const AudioBuffer solo = read(soloFile);
        const std::int64_t soloBeat = firstAbove(solo, countIn / 2, 0);
        ASSERT_GE(soloBeat, 0);
        const std::int64_t at = countInStarts - soloBeat;
        // Its end may fall a frame apart where the ring-out fades under -60 dB; its end fade
        // then starts a frame apart too.
        ASSERT_NEAR(audio.frameLength(), at + solo.frameLength(), 1);
        const std::int64_t faded = solo.frameLength() - SilenceTrimmer::kEndFadeFrames - 1;
        for (std::int64_t i = soloBeat; i < faded; ++i)
            ASSERT_EQ(audio.channel(0)[at + i], solo.channel(0)[i]) << i;
    }
}

TEST_F(SetCommand, ASongThatStopsIsFollowedByTwoSecondsAndSplitWritesEachSong) {
    write("One.kvd", song("One", 1, 1.0));
    write("Two.kvd", song("Two", 1, 1.0));
    const fs::path set = write("Stop.kvset", R"({"Songs": [{"Path": "One.kvd"},
        {"Path": "Missing.kvd"}, {"Path": "Two.kvd"}]})");
    const fs::path out = content.scratch / "stop.wav";
    const fs::path split = content.scratch / "Songs";
    const CliOutcome rendered = cli(
        {"render", set.string(), "-o", out.string(), "--click-only", "--split", split.string()});
    // The song that cannot be read is named and left out; the others are rendered.
    EXPECT_EQ(rendered.status, 1);
    EXPECT_NE(rendered.err.find("song 2 (Missing) cannot be read"), std::string::npos)
        << rendered.err;
    const AudioBuffer audio = read(out);
    const AudioBuffer one = read(split / "01-One.wav");
    const AudioBuffer two = read(split / "03-Two.wav");
    ASSERT_GT(one.frameLength(), 0);
    ASSERT_GT(two.frameLength(), 0);
    const std::int64_t second =
        firstAbove(audio, EngineContent::kMetronomeLevel / 2, one.frameLength());
    EXPECT_EQ(second - one.frameLength(), 2 * 44100);
    EXPECT_EQ(audio.frameLength(), second + two.frameLength());
    // Each song is as it sounds in the set, sample for sample.
    for (std::int64_t i = 0; i < two.frameLength(); ++i)
        ASSERT_EQ(two.channel(0)[i], audio.channel(0)[second + i]) << i;
}

}  // namespace
}  // namespace korvane::test
