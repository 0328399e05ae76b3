/*
 * Spawns the built korvane-cli with posix_spawn and collects its exit status, terminating signal
 * and output. startCli sends the child's stdout and stderr to files named stdout and stderr in the
 * scratch folder, and waitCli polls until the child ends or its deadline passes, then reads both
 * files back. runCli chains the two calls. The capture files have fixed names, so runs that share
 * a scratch folder must not overlap.
 */
#include "CliRunner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "support/ScratchFolder.h"

extern char** environ;

namespace korvane {
namespace {

// The pointers point into the strings' own buffers, so `texts` must outlive the result and stay
// unchanged; the trailing nullptr ends the array as argv and envp require.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

}  // namespace

CliOutcome runCli(const std::filesystem::path& scratch, const std::vector<std::string>& args,
                  const std::vector<std::string>& environment) {
    const int pid = startCli(scratch, args, environment);
    if (pid <= 0) return CliOutcome{};
    return waitCli(scratch, pid);
}

int startCli(const std::filesystem::path& scratch, const std::vector<std::string>& args,
             const std::vector<std::string>& environment,
             const std::filesystem::path& standardInput) {
    const std::filesystem::path outFile = scratch / "stdout";
    const std::filesystem::path errFile = scratch / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!standardInput.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, standardInput.c_str(), O_RDWR, 0);
    }

    std::vector<std::string> argvText{KORVANE_CLI_PATH};
    argvText.insert(argvText.end(), args.begin(), args.end());
    // Entries passed in come first, followed by the inherited ones that are kept.
    std::vector<std::string> envText = environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::string(*entry).rfind("KORVANE_", 0) != 0) envText.emplace_back(*entry);
    }
    std::vector<char*> argv = pointers(argvText);
    std::vector<char*> envp = pointers(envText);

    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, KORVANE_CLI_PATH, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << KORVANE_CLI_PATH;
        // 0 is never a child's pid, so runCli's pid <= 0 test returns a default outcome with
        // status -1 once this failure is recorded.
        return 0;
    }
    return pid;
}

CliOutcome waitCli(const std::filesystem::path& scratch, int pid, double timeoutSeconds) {
    const std::filesystem::path outFile = scratch / "stdout";
    const std::filesystem::path errFile = scratch / "stderr";
    CliOutcome outcome;
    int status = 0;
    const auto giveUp = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(timeoutSeconds));
    // Polls with WNOHANG every 10 ms rather than blocking, so the deadline can be checked; after
    // EINTR it simply polls again.
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) break;
        if (std::chrono::steady_clock::now() >= giveUp) {
            ADD_FAILURE() << "korvane-cli was still running after " << timeoutSeconds
                          << " s: killed";
            ::kill(pid, SIGKILL);
            // Reaps the killed child so that `status` reports SIGKILL and no zombie is left.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child ended by a signal gets status -1 and that signal's number; a normal exit gets its
    // code and signal 0.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // Read only after the child has ended, so the files hold everything it wrote.
    outcome.out = ScratchFolder::read(outFile);
    outcome.err = ScratchFolder::read(errFile);
    return outcome;
}

}  // namespace korvane
