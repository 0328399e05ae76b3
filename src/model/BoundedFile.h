#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// Reading a document that may come from anywhere: only a regular file, never more than a cap.
namespace boundedfile {

struct Contents {
    std::optional<std::string> bytes;  // the whole file, or nothing
    std::string error;                 // why nothing, when it could not be read
    // Its size when it is larger than the cap (also when it grew past it while being read).
    std::optional<std::uint64_t> sizeOver;
};

// The whole of `path` when it is a regular file of at most `maxBytes`: a pipe or device named
// like a document cannot block the caller, a huge file cannot exhaust it. thread: any
Contents read(const std::filesystem::path& path, std::uint64_t maxBytes);

// Whether `text` is well-formed UTF-8. thread: any
bool isUtf8(std::string_view text);

}  // namespace boundedfile
}  // namespace korvane
