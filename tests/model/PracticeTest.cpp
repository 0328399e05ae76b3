/*
 * Tests two practice aids. TempoTrainer parses START:STEP/N:LIMIT into a tempo that moves by STEP
 * every N passes and stops at LIMIT. SilentBars parses K/M and silences the last K bars of every
 * M. Each parse returns a variant holding either the value or a refusal string, and text() writes
 * the value back in the same notation. framesForBeats turns a pass's beats at a tempo into a whole
 * number of audio frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "model/SilentBars.h"
#include "model/TempoTrainer.h"

namespace korvane {
namespace {

TEST(TempoTrainer, ReadsItsTextOrSaysWhatIsWrong) {
    // When reads is empty the text must be refused, and refusal is a fragment that the refusal
    // message must contain.
    struct Case {
        const char* text;
        std::optional<TempoTrainer> reads;
        const char* refusal = "";
    };
    // The plus on STEP is optional, and START and STEP may be fractional. N must be a whole number
    // of at least 1, and STEP must not be zero. LIMIT must lie on the side STEP moves toward, and
    // tempos such as 10 or 1e9 are out of range.
    for (const Case& c : std::vector<Case>{
             {"80:+4/2:120", TempoTrainer{80, 4, 2, 120}},
             {"80:4/2:120", TempoTrainer{80, 4, 2, 120}},
             {"120:-5/1:90", TempoTrainer{120, -5, 1, 90}},
             {"92.5:+2.5/3:100", TempoTrainer{92.5, 2.5, 3, 100}},
             {"80:+4/2", std::nullopt, "START:STEP/N:LIMIT"},
             {"eighty:+4/2:120", std::nullopt, "START:STEP/N:LIMIT"},
             {"80:+4/0:120", std::nullopt, "N is a whole number from 1"},
             {"80:+4/1.5:120", std::nullopt, "N is a whole number from 1"},
             {"80:0/2:120", std::nullopt, "never change"},
             {"80:+4/2:60", std::nullopt, "the ceiling 60 is below the start"},
             {"80:-4/2:100", std::nullopt, "the floor 100 is above the start"},
             {"10:+4/2:120", std::nullopt, "tempo 10 is outside"},
             {"80:+4/2:1e9", std::nullopt, "is outside"},
         }) {
        const auto parsed = TempoTrainer::parse(c.text);
        if (c.reads) {
            ASSERT_TRUE(std::holds_alternative<TempoTrainer>(parsed)) << c.text;
            EXPECT_EQ(std::get<TempoTrainer>(parsed), *c.reads) << c.text;
        } else {
            ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.text;
            EXPECT_NE(std::get<std::string>(parsed).find(c.refusal), std::string::npos)
                << c.text << ": " << std::get<std::string>(parsed);
        }
    }
    // text() writes an explicit sign on STEP, so a parsed 4 comes back as +4.
    EXPECT_EQ(TempoTrainer({80, 4, 2, 120}).text(), "80:+4/2:120");
    EXPECT_EQ(TempoTrainer({120, -5, 1, 90}).text(), "120:-5/1:90");
}

// The tempo changes only every N passes and stops at the limit, rising or falling.
TEST(TempoTrainer, StepsEveryNPassesUpToItsLimit) {
    struct Case {
        TempoTrainer trainer;
        std::vector<double> bpms;  // passes 0, 1, 2, ...
        std::int64_t firstAtLimit;
    };
    // Traced for 80:+4/2:120: passes 0 and 1 play 80 and passes 2 and 3 play 84, so the tempo is
    // START + STEP × (pass / N), clamped at the limit. 120 is reached after ten steps, at pass 20.
    // For 80:+4/1:90, pass 3 would be 92 and is clamped to 90. A start equal to its limit is at
    // the limit from pass 0.
    for (const Case& c : std::vector<Case>{
             {{80, 4, 2, 120}, {80, 80, 84, 84, 88, 88}, 20},
             {{80, 4, 1, 90}, {80, 84, 88, 90, 90, 90}, 3},
             {{100, 10, 3, 130}, {100, 100, 100, 110, 110, 110, 120}, 9},
             {{120, -5, 1, 105}, {120, 115, 110, 105, 105}, 3},
             {{100, 7, 1, 100}, {100, 100, 100}, 0},
         }) {
        for (std::size_t pass = 0; pass < c.bpms.size(); ++pass) {
            EXPECT_DOUBLE_EQ(c.trainer.bpmForPass(static_cast<std::int64_t>(pass)), c.bpms[pass])
                << c.trainer.text() << " pass " << pass;
        }
        EXPECT_EQ(c.trainer.firstPassAtLimit(), c.firstAtLimit) << c.trainer.text();
        // Even a trillion passes reads exactly the limit.
        EXPECT_DOUBLE_EQ(c.trainer.bpmForPass(1'000'000'000'000), c.trainer.limitBpm);
    }
}

TEST(TempoTrainer, APassIsItsBeatsAtItsTempoRoundedOnce) {
    // 8 beats at 120 BPM last 4 s, so 176400 frames at 44100. 7 beats at 103 give 179825.24,
    // rounded once to 179825. Zero beats or a zero tempo give zero frames. The 100000-beat case
    // needs 14.4 billion frames, which is beyond 32 bits.
    EXPECT_EQ(framesForBeats(8, 120, 44100), 176400);
    EXPECT_EQ(framesForBeats(7, 103, 44100), 179825);  // 179825.24
    EXPECT_EQ(framesForBeats(0, 120, 44100), 0);
    EXPECT_EQ(framesForBeats(8, 0, 44100), 0);
    // A long loop at a slow tempo stays in range.
    EXPECT_EQ(framesForBeats(100000, 20, 48000), 14'400'000'000);
}

// 1/4 silences bar 3 of each 4, and 2/3 silences bars 1 and 2 of each 3. Negative bars are never
// silent. The refused texts have K not below M, K of zero, M of 1 or 65, no slash, no numbers, or
// trailing characters.
TEST(SilentBars, DropTheLastKBarsOfEveryM) {
    struct Case {
        const char* text;
        std::vector<bool> silent;  // bars 0, 1, 2, ...
    };
    for (const Case& c : std::vector<Case>{
             {"1/4", {false, false, false, true, false, false, false, true}},
             {"2/3", {false, true, true, false, true, true}},
             {"1/2", {false, true, false, true}},
         }) {
        const auto parsed = SilentBars::parse(c.text);
        ASSERT_TRUE(std::holds_alternative<SilentBars>(parsed)) << c.text;
        const SilentBars bars = std::get<SilentBars>(parsed);
        EXPECT_EQ(bars.text(), c.text);
        for (std::size_t bar = 0; bar < c.silent.size(); ++bar)
            EXPECT_EQ(bars.isSilent(static_cast<std::int64_t>(bar)), c.silent[bar])
                << c.text << " bar " << bar;
        EXPECT_FALSE(bars.isSilent(-1));
    }
    for (const char* bad : {"4/4", "0/4", "1/1", "1/65", "1", "a/b", "1/4x"})
        EXPECT_TRUE(std::holds_alternative<std::string>(SilentBars::parse(bad))) << bad;
}

}  // namespace
}  // namespace korvane
