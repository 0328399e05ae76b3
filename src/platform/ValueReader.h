#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The value tree shared by plists, documents and dictionary forms.
using Value = nlohmann::json;

// Lenient reads of dictionary entries: a missing key or a wrongly typed value reads as
// 0, false, absent text or an empty list, never an error. Numbers given as text are read by
// their leading digits ("12abc" is 12). thread: any
namespace values {

std::int64_t integer(const Value& dict, std::string_view key);
double real(const Value& dict, std::string_view key);
bool boolean(const Value& dict, std::string_view key);
std::optional<std::string> text(const Value& dict, std::string_view key);
// The array under `key`, or an empty array.
const Value& array(const Value& dict, std::string_view key);
// The dictionary under `key`, or an empty dictionary.
const Value& object(const Value& dict, std::string_view key);

// The same conversions for a value that is already in hand (an array element).
std::int64_t asInteger(const Value& value);
double asReal(const Value& value);
bool asBoolean(const Value& value);
std::optional<std::string> asText(const Value& value);

}  // namespace values
}  // namespace korvane
