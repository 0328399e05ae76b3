#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace korvane::cli {

// Files a command writes before they are complete: hidden, beside their destination, named
// after it and after the process (".OUT.wav.korvane-PID.part.wav"), so they never pass for a
// result, two runs never share one, and those a killed run left behind can be found and removed.
namespace partfiles {

// The part file for `destination` with `suffix` (".wav", ".m4a") appended. thread: any
std::filesystem::path pathFor(const std::filesystem::path& destination, const std::string& suffix);

// Renames a finished part file to its destination. Unless `replace`, an existing destination
// is never replaced, not even one that appeared a moment ago: the call then fails with
// EEXIST (`error`) and the part file stays. thread: any
bool moveIntoPlace(const std::filesystem::path& part, const std::filesystem::path& destination,
                   bool replace, std::error_code& error);

// Flushes a finished part file to disk, so the rename never makes a name point at lost data;
// the reason when it fails. thread: any
std::optional<std::string> flushToDisk(const std::filesystem::path& path);

// Removes the part files in `folder` (top level only) whose process is no longer running.
// Errors are ignored: a file that cannot be removed is tried again next time. thread: any
void removeStale(const std::filesystem::path& folder);

}  // namespace partfiles
}  // namespace korvane::cli
