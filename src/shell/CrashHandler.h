#pragma once

#include <filesystem>
#include <string>

namespace korvane {

class AnalyticsLog;

// Writes what it can about an uncaught exception or a fatal signal to a crash log under the
// state folder and reports the exception to the analytics log; no recovery is attempted.
class CrashHandler {
  public:
    CrashHandler() = delete;

    // `$XDG_STATE_HOME/korvane/crash.log`, else `~/.local/state/korvane/crash.log`. thread: any
    static std::filesystem::path defaultLogFile();
    // Installs the terminate handler and the fatal-signal handlers. thread: main, once
    static void install(std::filesystem::path logFile, AnalyticsLog* analytics);
    // The report text for an exception: "EXCEPTION::…\n\n THREADINFO::…". thread: any
    static std::string reportText(const std::string& exceptionStack,
                                  const std::string& threadStack);
    // Writes the framed report to the log and the analytics; used by the terminate handler.
    // thread: any
    static void record(const std::string& exceptionDescription);
};

}  // namespace korvane
