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

// Longest a run may take before it is killed and the test fails: a program that hangs must not
// hold up the whole suite. Generous, for a loaded machine; no test relies on it for timing.
inline constexpr double kCliTimeoutSeconds = 120.0;

// Runs the built korvane-cli with `args`, capturing its output through files in `scratch`. The
// caller's KORVANE_* variables are dropped, so only `environment` (NAME=value entries) and the
// arguments choose the folders.
CliOutcome runCli(const std::filesystem::path& scratch, const std::vector<std::string>& args,
                  const std::vector<std::string>& environment = {});

// The same in two steps: started, then waited for (a test may signal it in between). A child
// still running after `timeoutSeconds` is killed (SIGKILL shows in the outcome) and the test
// fails. `standardInput`, when given, is opened as the child's standard input (a terminal, say).
int startCli(const std::filesystem::path& scratch, const std::vector<std::string>& args,
             const std::vector<std::string>& environment = {},
             const std::filesystem::path& standardInput = {});
CliOutcome waitCli(const std::filesystem::path& scratch, int pid,
                   double timeoutSeconds = kCliTimeoutSeconds);

}  // namespace korvane
