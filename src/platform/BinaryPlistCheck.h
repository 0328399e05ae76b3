#pragma once

#include <string_view>

namespace korvane {

// True unless `bytes` is a binary property list holding a string with a NUL character. libplist
// aborts (an assertion in its key accessor) when such a string is used as a dictionary key, so
// these files are refused before they reach it. Malformed tables are left to libplist, which
// rejects them itself. thread: any
bool binaryPlistStringsAreSound(std::string_view bytes);

}  // namespace korvane
