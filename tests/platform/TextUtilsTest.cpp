/*
 * Tests text helpers: time summaries as minutes:seconds:hundredths, file name sanitising, the
 * nil-or-empty check across string kinds, and random uppercase version-4 UUID strings.
 */
#include <gtest/gtest.h>

#include <limits>
#include <regex>
#include <set>
#include <string>

#include "platform/TextUtils.h"
#include "platform/Uuid.h"

namespace korvane {
namespace {

TEST(TextUtils, SummariseTimeInterval) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // Minutes never wrap and hundredths truncate; for example, 6000.5 s prints as 100 minutes, 00
    // seconds and 50 hundredths.
    const std::pair<double, const char*> cases[] = {
        {0.0, "00:00:00"},
        {10 * 0.5 / 1.0, "00:05:00"},  // ten beats at 0.5 s per beat
        {0.29, "00:00:29"},            // 0.28999… in binary
        {1.999, "00:01:99"},           // hundredths truncate
        {59.999, "00:59:99"},
        {60.0, "01:00:00"},
        {3600.0, "60:00:00"},  // minutes do not wrap at the hour
        {6000.5, "100:00:50"},
        {-5.25, "-00:05:25"},
        {-0.001, "00:00:00"},
        {std::numeric_limits<double>::quiet_NaN(), "00:00:00"},
        {kInf, "1500000000000000:00:00"},  // saturates rather than overflowing
        {-kInf, "-1500000000000000:00:00"},
        {1e300, "1500000000000000:00:00"},
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(summariseTimeInterval(seconds), expected) << seconds;
}

TEST(TextUtils, SanitizeFileNameString) {
    const std::pair<const char*, const char*> cases[] = {
        {"My Track", "My Track"},
        {R"(a/b\c?d%e*f|g"h<i>j)", "a_b_c_d_e_f_g_h_i_j"},
        {"../../etc/passwd", ".._.._etc_passwd"},
        {"Drüms — 鼓 / 2", "Drüms — 鼓 _ 2"},
        {"", ""},
        {"//", "__"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(sanitizeFileNameString(input), expected) << input;
}

TEST(TextUtils, IsNilOrEmpty) {
    EXPECT_TRUE(isNilOrEmpty(std::optional<std::string>()));
    EXPECT_TRUE(isNilOrEmpty(std::optional<std::string>("")));
    EXPECT_FALSE(isNilOrEmpty(std::optional<std::string>(" ")));
    EXPECT_TRUE(isNilOrEmpty(std::string_view()));
    EXPECT_FALSE(isNilOrEmpty(std::string_view("a")));
    EXPECT_TRUE(isNilOrEmpty(std::string()));
    EXPECT_FALSE(isNilOrEmpty(std::string("title")));
    // A null pointer counts as empty, just as an empty optional or an empty string does.
    EXPECT_TRUE(isNilOrEmpty(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(isNilOrEmpty(""));
    EXPECT_FALSE(isNilOrEmpty("x"));
}

TEST(Uuid, RandomVersionFourInUppercase) {
    // The third group must start with 4 and the fourth with 8, 9, A or B, with every hex digit in
    // uppercase.
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string uuid = makeUuidString();
        EXPECT_TRUE(std::regex_match(uuid, form)) << uuid;
        seen.insert(uuid);
    }
    // All 200 draws must be distinct.
    EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
}  // namespace korvane
