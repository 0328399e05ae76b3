/*
 * Checks the lenient readers in values::, which fetch a key from a dictionary Value and convert it
 * to the wanted type instead of failing. Numbers, booleans and text starting with a number
 * convert; other types, a missing key or a non-dictionary give 0, false, an empty container or
 * nullopt.
 */
#include <gtest/gtest.h>

#include "platform/ValueReader.h"

namespace korvane {
namespace {

TEST(ValueReader, IntegersReadLeniently) {
    const Value dict = Value::parse(R"({
        "int": 42, "neg": -7, "real": 3.9, "bool": true, "text": " 12abc", "signed": "-5x",
        "word": "abc", "list": [1], "huge": "99999999999999999999999", "big": 1e300
    })");
    struct Case {
        const char* key;
        std::int64_t expected;
    };
    // 3.9 reads as 3, leading spaces and trailing letters in text are skipped, true reads as 1,
    // and values beyond the int64 range, whether digits in text or the real 1e300, read as
    // INT64_MAX.
    for (const Case& c : {Case{"int", 42},
                          {"neg", -7},
                          {"real", 3},
                          {"bool", 1},
                          {"text", 12},
                          {"signed", -5},
                          {"word", 0},
                          {"list", 0},
                          {"missing", 0},
                          {"huge", INT64_MAX},
                          {"big", INT64_MAX}}) {
        EXPECT_EQ(values::integer(dict, c.key), c.expected) << c.key;
    }
    EXPECT_EQ(values::integer(Value::array(), "int"), 0) << "not a dictionary";
}

TEST(ValueReader, BooleansRealsAndText) {
    const Value dict = Value::parse(R"({
        "yes": "YES", "no": "NO", "one": "1", "zero": 0, "t": true, "half": 0.5,
        "pi": "3.25 rad", "name": "Rock", "number": 5, "inf": "inf", "nan": "NaN", "big": "1e999"
    })");
    // Text reads true for "YES" and "1" and false for "NO"; numbers are true when non-zero, so 0.5
    // counts as true.
    EXPECT_TRUE(values::boolean(dict, "yes"));
    EXPECT_FALSE(values::boolean(dict, "no"));
    EXPECT_TRUE(values::boolean(dict, "one"));
    EXPECT_FALSE(values::boolean(dict, "zero"));
    EXPECT_TRUE(values::boolean(dict, "t"));
    EXPECT_TRUE(values::boolean(dict, "half"));
    EXPECT_FALSE(values::boolean(dict, "missing"));
    EXPECT_DOUBLE_EQ(values::real(dict, "pi"), 3.25);
    EXPECT_DOUBLE_EQ(values::real(dict, "half"), 0.5);
    // "1e999" overflows a double, so like "inf" and "NaN" it has no finite value.
    for (const char* notANumber : {"inf", "nan", "big"}) {
        EXPECT_EQ(values::real(dict, notANumber), 0.0) << "text without a finite number reads 0";
    }
    EXPECT_EQ(values::text(dict, "name"), "Rock");
    EXPECT_EQ(values::text(dict, "number"), std::nullopt) << "wrong type reads as absent";
    EXPECT_EQ(values::text(dict, "missing"), std::nullopt);
}

TEST(ValueReader, ContainersOfTheWrongTypeReadEmpty) {
    const Value dict = Value::parse(R"({"list": [1, 2], "map": {"a": 1}, "text": "x"})");
    EXPECT_EQ(values::array(dict, "list").size(), 2u);
    // A dictionary read as an array gives an empty array rather than a null Value, so callers can
    // iterate the result directly.
    EXPECT_TRUE(values::array(dict, "map").is_array());
    EXPECT_TRUE(values::array(dict, "map").empty());
    EXPECT_TRUE(values::array(dict, "missing").empty());
    EXPECT_EQ(values::object(dict, "map").size(), 1u);
    EXPECT_TRUE(values::object(dict, "text").empty());
}

}  // namespace
}  // namespace korvane
