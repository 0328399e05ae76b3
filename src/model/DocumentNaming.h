#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileNameLimit.h"

namespace korvane {

// How saved track documents are named from their title and author, and the text rules the
// document listings use. All text is UTF-8.
namespace documentnaming {

// The document extension, without its dot.
inline constexpr std::string_view kExtension = "kvd";

// File names are held to the same byte limit, cut the same way, as everywhere else.
using korvane::kMaxFileNameBytes;

// The longest file name `folder`'s file system takes, in bytes; kMaxFileNameBytes when it
// cannot say (a folder not made yet). thread: any
std::size_t fileNameLimit(const std::filesystem::path& folder);

using korvane::fitToBytes;

// "<name>-<author><suffix>" in at most `limit` bytes: the name is shortened first, then the
// author, each between two characters; the suffix is always kept whole. thread: any
std::string joinedFileName(std::string_view name, std::string_view author, std::string_view suffix,
                           std::size_t limit);

// Removes every / \ ? % * | " < > (they are dropped, not replaced). thread: any
std::string removeReservedCharacters(std::string_view text);

// Removes the control characters: C0 (NUL, ESC, CR, LF...), DEL and C1 (U+0080 to U+009F).
// thread: any
std::string removeControlCharacters(std::string_view text);

// Removes every character that is not a defined Unicode character: unassigned code points,
// non-characters, surrogates and bytes that are not well-formed UTF-8. NUL goes too, since no
// file name can hold it. thread: any
std::string removeUndefinedCharacters(std::string_view text);

// "<name>-<author>.kvd" cleaned of reserved and undefined characters. Absent text counts as
// empty. Leading dots are dropped as well, so the result is always one visible, non-empty name
// inside the folder: whatever the user types cannot reach another folder. A name longer than
// kMaxFileNameBytes is shortened (the title first) so that the file can be written. thread: any
std::string savedTrackFileName(const std::optional<std::string>& name,
                               const std::optional<std::string>& author);

// `folder` joined with savedTrackFileName. The folder itself is used as given. thread: any
std::filesystem::path savedTrackPath(const std::filesystem::path& folder,
                                     const std::optional<std::string>& name,
                                     const std::optional<std::string>& author);

// True when `text` contains `needle` ignoring letter case and diacritics ("KVD", "kvḋ"). `needle`
// is plain ASCII. thread: any
bool containsLoosely(std::string_view text, std::string_view needle);

// Orders names without regard to letter case; names equal that way keep byte order, so the
// order never depends on how the folder happened to list them. thread: any
bool lessIgnoringCase(std::string_view a, std::string_view b);

}  // namespace documentnaming
}  // namespace korvane
