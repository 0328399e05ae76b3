#pragma once

#include <filesystem>
#include <string_view>

namespace korvane {

// Whole-file replacement that a crash can never tear: readers see the old file or the new one.
namespace atomicfile {

// Writes `bytes` to a temporary file in the target's folder, flushes it to disk, renames it over
// `target` and flushes the folder entry. The new file gets the usual permissions (0666 less the
// umask). On failure the temporary file is removed, `target` is untouched and false is returned.
// The temporary name starts with a dot and holds only ".saving-" and hex digits, so it never
// passes for a document in a listing. `error`, when given, says why it failed ("No space left on
// device"). thread: any
bool write(const std::filesystem::path& target, std::string_view bytes,
           std::string* error = nullptr);

}  // namespace atomicfile
}  // namespace korvane
