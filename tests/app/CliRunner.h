#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korvane {

struct CliOutcome {
    int status = -1;  // exit status; -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs the built korvane-cli with `args`, capturing its output through files in `scratch`. The
// caller's KORVANE_* variables are dropped, so only `environment` (NAME=value entries) and the
// arguments choose the folders.
CliOutcome runCli(const std::filesystem::path& scratch, const std::vector<std::string>& args,
                  const std::vector<std::string>& environment = {});

}  // namespace korvane
