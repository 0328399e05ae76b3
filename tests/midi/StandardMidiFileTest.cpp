/*
 * Tests StandardMidiFile against bytes worked out by hand and through a write-then-parse round
 * trip, and checks that damaged input is refused with a reason naming the damage. hex() shows the
 * written bytes as lowercase hex pairs, so a failed comparison points at the bytes that differ.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/midi/StandardMidiFile.h"

namespace korvane {
namespace {

using Smf = StandardMidiFile;

std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // The high nibble comes first, so byte 0x4d becomes "4d".
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The bytes a DAW reads, checked by hand against the format: header, delta times in seven-bit
// groups, meta events, the end of each track.
TEST(StandardMidiFile, WritesTheBytesTheFormatAsksFor) {
    Smf file;
    file.ticksPerQuarter = 480;
    file.tracks.push_back({{Smf::timeSignature(0, 6, 8), Smf::tempo(0, 500000)}});
    // Markers take absolute ticks and are written as deltas in seven-bit groups, with the high bit
    // set on every group but the last. 0x80 becomes 81 00, and the second marker's delta of 0x4000
    // becomes 81 80 00.
    file.tracks.push_back({{Smf::marker(0x80, "A"), Smf::marker(0x80 + 0x4000, "B fill 1")}});
    // The header reads format 1, two tracks and 480 ticks (01e0). 6/8 stores its denominator as
    // the power of two, 3. Tempo 500000 is 07a120. Each track length counts the bytes after it,
    // 0x13 = 19 for the first.
    EXPECT_EQ(hex(file.bytes()),
              "4d546864"
              "00000006"
              "0001"
              "0002"
              "01e0"
              "4d54726b"
              "00000013"
              "00ff5804"
              "06031808"
              "00ff5103"
              "07a120"
              "00ff2f00"
              "4d54726b"
              "00000018"
              "8100ff06"
              "0141"
              "818000ff06"
              "0842"
              "2066696c6c2031"
              "00ff2f00");
}

// What is written reads back the same, tempo changes, signatures and markers at their ticks;
// damaged files are refused with a reason, never read as something else.
TEST(StandardMidiFile, ReadsBackWhatItWroteAndRefusesDamage) {
    Smf file;
    file.tracks.push_back(
        {{Smf::trackName("Tempo"), Smf::timeSignature(0, 4, 4), Smf::tempo(0, 600000),
          Smf::tempo(7680, 480000), Smf::timeSignature(15360, 3, 4)}});
    file.tracks.push_back(
        {{Smf::trackName("Blocks"), Smf::marker(0, "Count-in"), Smf::marker(3840, "Verse"),
          Smf::marker(3840, "A"), Smf::marker(268435455, "far")}});
    const std::string bytes = file.bytes();
    std::string why;
    const auto read = Smf::parse(bytes, &why);
    ASSERT_TRUE(read) << why;
    // ticksPerQuarter was never set on the written file, so the default comes back.
    EXPECT_EQ(read->ticksPerQuarter, Smf::kDefaultTicksPerQuarter);
    ASSERT_EQ(read->tracks.size(), 2u);
    for (std::size_t t = 0; t < 2; ++t) {
        std::vector<Smf::Event> expected = file.tracks[t].events;
        // The parsed tracks also hold the end-of-track meta event, at the tick of the last event.
        expected.push_back({expected.back().tick, 0xff, Smf::kEndOfTrack, ""});
        EXPECT_EQ(read->tracks[t].events, expected) << "track " << t;
    }
    EXPECT_EQ(Smf::tempoOf(read->tracks[0].events[3]), 480000u);
    EXPECT_EQ(Smf::timeSignatureOf(read->tracks[0].events[4]), (std::pair<int, int>{3, 4}));

    struct Damage {
        const char* name;
        std::string bytes;
        const char* says;
    };
    for (const Damage& d : std::vector<Damage>{
             {"empty", "", "not a Standard MIDI File"},
             {"another file", "RIFF\x24\0\0\0WAVE", "not a Standard MIDI File"},
             {"cut in the header", bytes.substr(0, 11), "header is cut short"},
             {"cut in a track", bytes.substr(0, bytes.size() - 3), "cut short"},
             {"format 2", bytes.substr(0, 8) + std::string("\0\2", 2) + bytes.substr(10),
              "format 2"},
         }) {
        std::string reason;
        EXPECT_FALSE(Smf::parse(d.bytes, &reason)) << d.name;
        EXPECT_NE(reason.find(d.says), std::string::npos) << d.name << ": " << reason;
    }
}

}  // namespace
}  // namespace korvane
