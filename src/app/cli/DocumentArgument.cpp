/*
 * Turns a document argument into a path, falling back to a demo track among the resources when the
 * argument names no existing file. Only bare names are looked up: any argument holding a "/" or
 * starting with "." is returned unchanged.
 */
#include "cli/DocumentArgument.h"

#include <system_error>

#include "model/ContentLayout.h"

namespace korvane::cli {

namespace fs = std::filesystem;

fs::path resolveDocument(const StorageRoots& roots, const std::string& argument) {
    std::error_code error;
    // An existing file or an empty argument is returned as given. The empty check also keeps
    // argument[0] below in range.
    if (argument.empty() || fs::exists(argument, error)) return argument;
    if (argument.find('/') != std::string::npos || argument[0] == '.') return argument;
    std::string name = argument;
    // The ".kvd" suffix is dropped only when something precedes it, so "Funk-7a.kvd" and "Funk-7a"
    // find the same demo.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".kvd") == 0)
        name.resize(name.size() - 4);
    const fs::path demo = ContentLayout::demoPath(roots.resources, name);
    if (fs::is_regular_file(demo, error)) return demo;
    // When no demo exists, the argument is returned unchanged, so the later open fails on the
    // user's own text.
    return argument;
}

}  // namespace korvane::cli
