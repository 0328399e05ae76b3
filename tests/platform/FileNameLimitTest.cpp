/*
 * Tests truncateUtf8, which cuts text to a byte limit without splitting a UTF-8 sequence, and
 * hiddenPartName, which builds a dot-prefixed temporary name with a suffix that fits within
 * kMaxFileNameBytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/FileNameLimit.h"

namespace korvane {
namespace {

TEST(FileNameLimit, TruncatesOnlyBetweenUtf8Sequences) {
    struct Case {
        std::string text;
        std::size_t maxBytes;
        std::string expected;
    };
    const std::string e = "\xC3\xA9";             // é, two bytes
    const std::string drum = "\xF0\x9F\xA5\x81";  // 🥁, four bytes
    // Two four-byte characters under a 7-byte or 5-byte limit keep only the first, because the cut
    // falls inside the second. One four-byte character under a 3-byte limit leaves an empty
    // string.
    const std::vector<Case> cases{
        {"short", 10, "short"},
        {"exact", 5, "exact"},
        {"abcdef", 3, "abc"},
        {"a" + e, 2, "a"},  // the cut would split é
        {"a" + e, 3, "a" + e},
        {drum + drum, 7, drum},
        {drum + drum, 5, drum},
        {drum, 3, ""},
        {"", 0, ""},
        {"x", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(truncateUtf8(c.text, c.maxBytes), c.expected) << c.text << " / " << c.maxBytes;
}

TEST(FileNameLimit, HiddenPartNamesFitAFileName) {
    EXPECT_EQ(hiddenPartName("Jam-Bob.wav", ".part"), ".Jam-Bob.wav.part");
    std::string longName;
    while (longName.size() < kMaxFileNameBytes - 1) longName += "\xC3\xA9";  // é
    const std::string part = hiddenPartName(longName, ".korvane-12345.part");
    EXPECT_LE(part.size(), kMaxFileNameBytes);
    EXPECT_EQ(part.front(), '.');
    EXPECT_EQ(part.substr(part.size() - 19), ".korvane-12345.part");
    // What is left of the name is whole characters.
    EXPECT_EQ((part.size() - 1 - 19) % 2, 0u);
    EXPECT_EQ(part.substr(1, 2), "\xC3\xA9");
}

}  // namespace
}  // namespace korvane
