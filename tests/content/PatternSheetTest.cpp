#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PatternSheet.h"

namespace korvane {
namespace {

// A sheet in 4/4 with one cell per beat, so strokes fall on whole beats.
std::string sheet(const std::string& sections) { return "meter 4/4\nsteps 1\n" + sections; }

const std::string kAllParts =
    "[A]\nkick x...\n"
    "[B]\nsnare x.\n"
    "[C]\nhat xxxxxxxx\n"
    "[fill A over A]\ntom1 xX\n"
    "[fill B]\ntom2 x\n"
    "[fill C over C]\ntom3 x\n"
    "[ending]\ncrash X\n";

std::vector<double> beatsOf(const PatternSheet& parsed, PatternSheet::Part part, DrumVoice voice) {
    std::vector<double> beats;
    for (const auto& hit : parsed.hits(part)) {
        if (hit.voice == voice) beats.push_back(hit.beat);
    }
    return beats;
}

TEST(PatternSheetTest, PlacesGroovesFillsAndEndingsWhereTheyPlay) {
    std::string error;
    const auto parsed = PatternSheet::parse(sheet(kAllParts), "test", &error);
    ASSERT_TRUE(parsed) << error;
    using Part = PatternSheet::Part;
    // Groove rows repeat over the two-bar block.
    EXPECT_EQ(beatsOf(*parsed, Part::kGrooveA, DrumVoice::kKick), (std::vector<double>{0, 4}));
    EXPECT_EQ(beatsOf(*parsed, Part::kGrooveB, DrumVoice::kSnare),
              (std::vector<double>{0, 2, 4, 6}));
    // A fill ends with the block; its groove plays only until the fill starts.
    EXPECT_EQ(beatsOf(*parsed, Part::kFillA, DrumVoice::kTomHigh), (std::vector<double>{6, 7}));
    EXPECT_EQ(beatsOf(*parsed, Part::kFillA, DrumVoice::kKick), (std::vector<double>{0, 4}));
    EXPECT_EQ(beatsOf(*parsed, Part::kFillC, DrumVoice::kHat),
              (std::vector<double>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(beatsOf(*parsed, Part::kFillB, DrumVoice::kTomMid), (std::vector<double>{7}));
    // The ending plays once from the top.
    EXPECT_EQ(beatsOf(*parsed, Part::kEnding, DrumVoice::kCrash), (std::vector<double>{0}));
}

std::string marksOf(const PatternSheet& parsed, PatternSheet::Part part, DrumVoice voice) {
    for (const auto& row : parsed.grid(part)) {
        if (row.voice == voice) return row.marks;
    }
    return "(none)";
}

// The guides draw the grid; it must hold exactly the strokes that are played.
TEST(PatternSheetTest, GridShowsWhatPlaysStepByStep) {
    std::string error;
    const auto parsed = PatternSheet::parse(sheet(kAllParts), "test", &error);
    ASSERT_TRUE(parsed) << error;
    using Part = PatternSheet::Part;
    EXPECT_EQ(parsed->stepsPerBeat(), 1);
    EXPECT_EQ(marksOf(*parsed, Part::kGrooveA, DrumVoice::kKick), "x...x...");
    EXPECT_EQ(marksOf(*parsed, Part::kFillA, DrumVoice::kTomHigh), "......xX");
    EXPECT_EQ(marksOf(*parsed, Part::kFillA, DrumVoice::kKick), "x...x...");
    EXPECT_EQ(marksOf(*parsed, Part::kFillC, DrumVoice::kHat), "xxxxxxx.");
    EXPECT_EQ(marksOf(*parsed, Part::kFillB, DrumVoice::kSnare), "(none)");
    EXPECT_EQ(marksOf(*parsed, Part::kEnding, DrumVoice::kCrash), "X.......");
    EXPECT_EQ(parsed->fillStartStep(Part::kFillA), 6);
    EXPECT_EQ(parsed->fillStartStep(Part::kFillB), 7);
    EXPECT_EQ(parsed->fillStartStep(Part::kGrooveA), 0);
    EXPECT_EQ(parsed->fillStartStep(Part::kEnding), 0);
    // Every mark is a stroke at its step, and every stroke has its mark.
    for (std::size_t p = 0; p < PatternSheet::kPartCount; ++p) {
        const auto part = static_cast<Part>(p);
        std::size_t marks = 0;
        for (const auto& row : parsed->grid(part)) {
            for (std::size_t step = 0; step < row.marks.size(); ++step) {
                if (row.marks[step] == '.') continue;
                ++marks;
                const auto beats = beatsOf(*parsed, part, row.voice);
                EXPECT_NE(std::find(beats.begin(), beats.end(), static_cast<double>(step)),
                          beats.end());
            }
        }
        EXPECT_EQ(marks, parsed->hits(part).size()) << PatternSheet::partName(part);
    }
}

TEST(PatternSheetTest, SwingDelaysEverySecondCell) {
    std::string error;
    const auto parsed =
        PatternSheet::parse("meter 4/4\nsteps 2\nswing 0.6\n" + kAllParts, "test", &error);
    ASSERT_TRUE(parsed) << error;
    // Hats on every cell: the second of each pair comes late.
    const auto hats = beatsOf(*parsed, PatternSheet::Part::kGrooveC, DrumVoice::kHat);
    ASSERT_GE(hats.size(), 2u);
    EXPECT_DOUBLE_EQ(hats[0], 0.0);
    EXPECT_DOUBLE_EQ(hats[1], 0.6);
    EXPECT_DOUBLE_EQ(hats[2], 1.0);
}

TEST(PatternSheetTest, FaultsNameTheirLine) {
    struct Case {
        std::string text;
        std::string where;  // "test:<line>:"
    };
    const std::vector<Case> cases{
        {"meter 4/4\nsteps 1\n[A]\nkick xxx\n", "test:4:"},  // 3 does not divide 8
        {"meter 4/4\nsteps 1\n[A]\nkazoo x\n", "test:4:"},   // unknown voice
        {"meter 4/4\nsteps 1\n[A]\nkick x?\n", "test:4:"},   // unknown mark
        {"meter 9/8\n", "test:1:"},                          // unknown meter
        {"meter 4/4\nsteps 1\n[fill A over ending]\n", "test:3:"},
        {"meter 4/4\nsteps 1\n[A]\nkick x\n[A]\nkick x\n", "test:5:"},
        {"meter 4/4\nsteps 1\n[fill A]\ntom1 xxxxxxxxx\n", "test:4:"},  // longer than a block
        {"meter 4/4\nsteps 1\n[A]\nkick x\n", "no section [fill A]"},
        {"steps 1\n[A]\nkick x\n", "no meter"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(PatternSheet::parse(c.text, "test", &error)) << c.text;
        EXPECT_NE(error.find(c.where), std::string::npos) << c.text << " gave: " << error;
    }
}

}  // namespace
}  // namespace korvane
