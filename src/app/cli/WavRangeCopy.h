#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace korvane::cli {

// Copies `frames` frames from `start` of the WAV `from` into a new WAV at `to` (a part file, in
// the recording format), reading and writing piece by piece; `why` says what failed. thread: any
bool copyWavRange(const std::filesystem::path& from, const std::filesystem::path& to,
                  std::int64_t start, std::int64_t frames, std::string* why);

}  // namespace korvane::cli
