#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvane {

// The most bytes one file name may hold on the usual Linux file systems.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// The longest start of `text` of at most `maxBytes` bytes that ends between two UTF-8
// characters. thread: any
std::string_view fitToBytes(std::string_view text, std::size_t maxBytes);

// `text` cut to at most `maxBytes` bytes, never inside a UTF-8 sequence. thread: any
std::string truncateUtf8(std::string_view text, std::size_t maxBytes);

// The hidden working name a writer puts beside `fileName`: "." + fileName + suffix, with
// fileName shortened when the whole would not fit in a file name. thread: any
std::string hiddenPartName(std::string_view fileName, std::string_view suffix);

}  // namespace korvane
