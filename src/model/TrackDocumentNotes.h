#pragma once

#include <string>
#include <vector>

#include "platform/ValueReader.h"

namespace korvane {

// Lists, one line each, member by member, what the lenient reading of a track document
// object defaults, converts or ignores: missing or wrongly typed members, numbers given as text,
// values out of range, short mixer arrays, unknown members, a missing or invalid speed. A document
// as the application writes it gives no lines. Blocks, comments and channels count from 1.
// thread: any
std::vector<std::string> trackDocumentNotes(const Value& document);

}  // namespace korvane
