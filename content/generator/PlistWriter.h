#pragma once

#include <filesystem>
#include <string>

#include "platform/ValueReader.h"

namespace korvane {

// Writes a value tree (dictionaries, arrays, text, booleans, non-negative integers, reals) as
// an XML property list with libplist. thread: any
bool writeXmlPropertyList(const Value& value, const std::filesystem::path& file,
                          std::string* error);

}  // namespace korvane
