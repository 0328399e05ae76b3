#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korvane {

struct CliOutcome {
    int status = -1;  // exit status; -1 when the program did not exit normally
    int signal = 0;   // the signal that ended it, if one did
    std::string out;
    std::string err;
};

// Runs the built korvane-cli with `args`, capturing its output through files in `scratch`. The
// caller's KORVANE_* variables are dropped, so only `environment` (NAME=value entries) and the
// arguments choose the folders.
CliOutcome runCli(const std::filesystem::path& scratch, const std::vector<std::string>& args,
                  const std::vector<std::string>& environment = {});

// The same in two steps: started, then waited for (a test may signal it in between).
int startCli(const std::filesystem::path& scratch, const std::vector<std::string>& args,
             const std::vector<std::string>& environment = {});
CliOutcome waitCli(const std::filesystem::path& scratch, int pid);

}  // namespace korvane
