#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "ValueReader.h"

namespace korvane {

// Reads XML and binary property lists into the shared value tree. Dates become ISO 8601 text
// (UTC), data becomes base64 text, uids become integers; integers too large for a signed 64-bit
// value stay unsigned. Anything unreadable, malformed or absurdly deep reads as nullopt.

// thread: any
std::optional<Value> readPropertyList(const std::filesystem::path& file);
// thread: any
std::optional<Value> parsePropertyList(std::string_view bytes);

}  // namespace korvane
