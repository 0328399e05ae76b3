#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// How saved track documents are named from their title and author, and the text rules the
// document listings use. All text is UTF-8.
namespace documentnaming {

// The document extension, without its dot.
inline constexpr std::string_view kExtension = "kvd";

// Removes every / \ ? % * | " < > (they are dropped, not replaced). thread: any
std::string removeReservedCharacters(std::string_view text);

// Removes every character that is not a defined Unicode character: unassigned code points,
// non-characters, surrogates and bytes that are not well-formed UTF-8. NUL goes too, since no
// file name can hold it. thread: any
std::string removeUndefinedCharacters(std::string_view text);

// "<name>-<author>.kvd" cleaned of reserved and undefined characters. Absent text counts as
// empty. Leading dots are dropped as well, so the result is always one visible, non-empty name
// inside the folder: whatever the user types cannot reach another folder. thread: any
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
