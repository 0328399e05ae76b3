#pragma once

#include <filesystem>
#include <string>

#include "platform/StorageRoots.h"

namespace korvane::cli {

// A document given on the command line: a path, or the name of a demo track as the catalogue
// lists it (Funk-7a, with or without .kvd), found among the application's resources. A name
// holding a folder separator is always a path, so a demo name never reaches outside them.
std::filesystem::path resolveDocument(const StorageRoots& roots, const std::string& argument);

}  // namespace korvane::cli
