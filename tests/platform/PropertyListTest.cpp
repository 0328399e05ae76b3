/*
 * Tests the property list reader. XML and binary fixture files must convert to the same Value
 * tree, and the lenient accessors are checked on that tree. Each scalar type is built with
 * libplist, wrapped in a one-item array, serialised in one or both formats and parsed back.
 * Malformed bytes, missing files and folders must all read as nullopt.
 */
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <ostream>
#include <string>

#include "platform/PropertyList.h"

namespace korvane {
namespace {

// The fixtures sit in the plist subfolder of the folder named by KORVANE_TEST_FIXTURES_DIR.
const std::filesystem::path kFixtures = std::filesystem::path(KORVANE_TEST_FIXTURES_DIR) / "plist";

std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Serialises a node built with libplist, in either format, and frees it.
std::string serialise(plist_t node, bool binary) {
    char* bytes = nullptr;
    std::uint32_t length = 0;
    if (binary)
        plist_to_bin(node, &bytes, &length);
    else
        plist_to_xml(node, &bytes, &length);
    // The buffer is copied into a string before both it and the node are freed, so callers must
    // not use the node afterwards.
    std::string out(bytes, length);
    std::free(bytes);
    plist_free(node);
    return out;
}

TEST(PropertyList, XmlAndBinaryFromAnotherToolReadTheSame) {
    const auto xml = readPropertyList(kFixtures / "sample.plist");
    const auto binary = readPropertyList(kFixtures / "sample.bplist");
    ASSERT_TRUE(xml.has_value());
    ASSERT_TRUE(binary.has_value());

    // Dates are expected as ISO 8601 text and data as base64 text, and the largest uint64 must
    // keep its full value.
    const Value expected = {
        {"Title", "Drüms — 鼓"},
        {"Genres",
         {{{"Name", "Rock"},
           {"Tempo", 120},
           {"Installed", true},
           {"Gain", 0.75},
           {"Offset", -3},
           {"Channels", {"Kick", "Snare", "Hats"}}},
          {{"Name", "Shuffle"},
           {"Tempo", "96 bpm"},
           {"Installed", false},
           {"Channels", Value::array()}}}},
        {"Huge", std::numeric_limits<std::uint64_t>::max()},
        {"Created", "2020-05-17T08:30:15Z"},
        {"Checksum", "AAH+/w=="},
        {"Empty", Value::object()},
    };
    EXPECT_EQ(*xml, expected);
    EXPECT_EQ(*binary, expected);
    // These type checks fix which kind of number each value is, which equality alone does not pin
    // down.
    EXPECT_TRUE((*binary)["Huge"].is_number_unsigned());
    EXPECT_TRUE((*binary)["Genres"][0]["Offset"].is_number_integer());
    EXPECT_TRUE((*binary)["Genres"][0]["Gain"].is_number_float());
}

TEST(PropertyList, LenientAccessorsOnTheResult) {
    const auto root = readPropertyList(kFixtures / "sample.bplist");
    ASSERT_TRUE(root.has_value());
    const Value& genres = values::array(*root, "Genres");
    ASSERT_EQ(genres.size(), 2u);
    const Value& rock = genres[0];
    const Value& shuffle = genres[1];

    // The accessors convert where they can: a float reads as integer 0, and the uint64 maximum
    // saturates to the int64 maximum. text of a number gives nullopt, and array or object of a
    // value of the wrong type gives an empty result.
    EXPECT_EQ(values::integer(rock, "Tempo"), 120);
    EXPECT_EQ(values::integer(shuffle, "Tempo"), 96);  // leading digits of "96 bpm"
    EXPECT_EQ(values::integer(rock, "Gain"), 0);
    EXPECT_DOUBLE_EQ(values::real(rock, "Gain"), 0.75);
    EXPECT_EQ(values::integer(rock, "Offset"), -3);
    EXPECT_EQ(values::integer(*root, "Huge"), std::numeric_limits<std::int64_t>::max());
    EXPECT_TRUE(values::boolean(rock, "Installed"));
    EXPECT_FALSE(values::boolean(shuffle, "Installed"));
    EXPECT_FALSE(values::boolean(shuffle, "Missing"));
    EXPECT_EQ(values::text(rock, "Name"), "Rock");
    EXPECT_EQ(values::text(rock, "Tempo"), std::nullopt);
    EXPECT_EQ(values::array(rock, "Channels").size(), 3u);
    EXPECT_TRUE(values::array(shuffle, "Name").empty());
    EXPECT_TRUE(values::object(*root, "Genres").empty());
}

// Each case holds a libplist node factory, the Value that node must become, and whether it also
// runs through XML.
struct ScalarCase {
    const char* name;
    std::function<plist_t()> make;
    Value expected;
    bool xmlToo;  // XML has no uid type
};

// PrintTo makes gtest show the case name in failure messages instead of the raw bytes.
void PrintTo(const ScalarCase& c, std::ostream* os) { *os << c.name; }

class PropertyListScalars : public testing::TestWithParam<ScalarCase> {};

TEST_P(PropertyListScalars, ConvertFromBothFormats) {
    const ScalarCase& c = GetParam();
    // Each case runs in binary form first, then in XML unless xmlToo is false.
    for (const bool binary : {true, false}) {
        if (!binary && !c.xmlToo) continue;
        plist_t root = plist_new_array();
        plist_array_append_item(root, c.make());
        const auto value = parsePropertyList(serialise(root, binary));
        ASSERT_TRUE(value.has_value()) << (binary ? "binary" : "xml");
        ASSERT_EQ(value->size(), 1u);
        EXPECT_EQ((*value)[0], c.expected) << (binary ? "binary" : "xml");
        EXPECT_EQ((*value)[0].type(), c.expected.type()) << (binary ? "binary" : "xml");
    }
}

constexpr std::int32_t kSecondsFrom2001To2024 = 725760000;  // 2024-01-01T00:00:00Z

INSTANTIATE_TEST_SUITE_P(
    Types, PropertyListScalars,
    testing::Values(
        ScalarCase{"minusOne", [] { return plist_new_uint(static_cast<std::uint64_t>(-1)); },
                   Value(std::int64_t{-1}), true},
        ScalarCase{"int64Min",
                   [] {
                       return plist_new_uint(
                           static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::min()));
                   },
                   Value(std::numeric_limits<std::int64_t>::min()), true},
        ScalarCase{"uid", [] { return plist_new_uid(42); }, Value(std::uint64_t{42}), false},
        ScalarCase{"dataOneByte", [] { return plist_new_data("\xff", 1); }, Value("/w=="), true},
        ScalarCase{"dataTwoBytes", [] { return plist_new_data("ab", 2); }, Value("YWI="), true},
        ScalarCase{"dataThreeBytes", [] { return plist_new_data("abc", 3); }, Value("YWJj"), true},
        ScalarCase{"dataEmpty", [] { return plist_new_data("", 0); }, Value(""), true},
        ScalarCase{"dateWithFraction",
                   [] { return plist_new_date(kSecondsFrom2001To2024 + 3661, 250000); },
                   Value("2024-01-01T01:01:01.25Z"), false},
        ScalarCase{"dateBefore2001", [] { return plist_new_date(-86400, 0); },
                   Value("2000-12-31T00:00:00Z"), true},
        ScalarCase{"realNegative", [] { return plist_new_real(-2.5); }, Value(-2.5), true},
        ScalarCase{"emptyString", [] { return plist_new_string(""); }, Value(""), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PropertyList, MalformedInputReadsAsNothing) {
    const std::string binary = fileBytes(kFixtures / "sample.bplist");
    const std::string xml = fileBytes(kFixtures / "sample.plist");
    // Nesting 1000 arrays deep must be rejected rather than followed.
    std::string deep = "<plist>";
    for (int i = 0; i < 1000; ++i) deep += "<array>";
    for (int i = 0; i < 1000; ++i) deep += "</array>";
    deep += "</plist>";
    std::string noise;
    for (int i = 0; i < 4096; ++i) noise += static_cast<char>((i * 7919) % 251);

    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"plain text", "GenreDescriptor"},
        {"json", R"({"a": 1})"},
        {"binary magic then noise", "bplist00" + noise},
        {"binary cut short", binary.substr(0, binary.size() - 20)},
        {"binary trailer only", binary.substr(binary.size() - 32)},
        {"xml cut short", xml.substr(0, xml.size() / 2)},
        {"xml unknown tag", "<plist><dict><key>a</key><banana/></dict></plist>"},
        {"nested too deep", deep},
        {"noise", noise},
        {"binary dict with a non-key key", fileBytes(kFixtures / "malformed-dict-key.bplist")},
    };
    // Every one of these inputs must give nullopt rather than throw or return a partial tree.
    for (const auto& [name, bytes] : cases)
        EXPECT_EQ(parsePropertyList(bytes), std::nullopt) << name;
}

TEST(PropertyList, UnreadableFilesReadAsNothing) {
    // A missing file reads as nullopt.
    EXPECT_EQ(readPropertyList(kFixtures / "no-such.plist"), std::nullopt);
    EXPECT_EQ(readPropertyList(kFixtures), std::nullopt);  // a folder
}

}  // namespace
}  // namespace korvane
