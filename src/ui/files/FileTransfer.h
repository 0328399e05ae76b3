#pragma once

#include <filesystem>
#include <string>

namespace korvane {

// Copies and moves of the user's files that a full disk or a crash can never tear: the new
// file is written beside the target under a hidden part name, flushed, and renamed over it, so
// the target is either the old file or the whole new one. `error` says why a step failed
// ("No space left on device"). thread: any
namespace filetransfer {

// Copies `from` to `to`, replacing `to` only once the copy is complete.
bool copy(const std::filesystem::path& from, const std::filesystem::path& to,
          std::string* error = nullptr);
// Moves `from` to `to`: a rename on the same file system, otherwise a copy as above and then
// the removal of `from`. On failure `from` is still there.
bool move(const std::filesystem::path& from, const std::filesystem::path& to,
          std::string* error = nullptr);
// The hidden part file used while writing `to`.
std::filesystem::path partPathFor(const std::filesystem::path& to);

}  // namespace filetransfer
}  // namespace korvane
