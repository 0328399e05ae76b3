#pragma once

#include <string>
#include <string_view>

namespace korvane::cli {

// Text from a document or a file name made safe to print: control characters (C0, DEL and the
// C1 range) are shown as escapes ("\n", "\t", "\x1b", "\u009b"), so a track name cannot move
// the cursor, change colours or retitle the terminal. Other text, UTF-8 included, is unchanged.
// thread: any
std::string printable(std::string_view text);

}  // namespace korvane::cli
