/*
 * Records fatal failures. install points the C++ terminate handler and the SIGSEGV, SIGBUS, SIGFPE
 * and SIGILL handlers here, and keeps the log path, the analytics sink and an already-open append
 * descriptor in file-scope globals. An uncaught exception goes through onTerminate to record,
 * which builds the report with reportText, appends it to the log and sends it to analytics before
 * the process aborts. A fatal signal writes only through the preopened descriptor, then dies by
 * that same signal. Before install runs, record writes nothing.
 */
#include "shell/CrashHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>

#include "platform/AnalyticsLog.h"

namespace korvane {
namespace {

std::filesystem::path g_logFile;
AnalyticsLog* g_analytics = nullptr;
int g_logFd = -1;  // opened up front so the signal handler needs no allocation

// Captures at most 64 return addresses. If symbol lookup fails, every frame prints as "?". The
// symbol array is one malloc block, so a single free releases it.
std::string currentStack() {
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    char** symbols = ::backtrace_symbols(frames, count);
    std::ostringstream out;
    for (int i = 0; i < count; ++i) out << (symbols ? symbols[i] : "?") << "\n";
    std::free(symbols);
    return out.str();
}

void onTerminate() {
    std::string description = "unknown exception";
    // Only set when terminate came from an active exception; a thrown type not derived from
    // std::exception keeps "unknown exception".
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& error) {
            description = error.what();
        } catch (...) {
        }
    }
    CrashHandler::record(description);
    std::abort();
}

void onSignal(int signal) {
    if (g_logFd >= 0) {
        static const char kHeader[] = "**********************************************\n\nSIGNAL::";
        (void)!::write(g_logFd, kHeader, sizeof kHeader - 1);
        // Writes the signal number as two digits with no formatting or allocation: signal 11 gives
        // "11" and signal 7 gives "07".
        char digits[4] = {static_cast<char>('0' + signal / 10 % 10),
                          static_cast<char>('0' + signal % 10), '\n', '\n'};
        (void)!::write(g_logFd, digits, sizeof digits);
        void* frames[64];
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, g_logFd);
        (void)!::write(g_logFd, "\n\n", 2);
    }
    // Restoring the default action before re-raising makes the second delivery end the process
    // with this signal instead of re-entering the handler.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

std::filesystem::path CrashHandler::defaultLogFile() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::filesystem::path base;
    if (state && *state) {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home ? home : "/tmp") / ".local" / "state";
    }
    return base / "korvane" / "crash.log";
}

std::string CrashHandler::reportText(const std::string& exceptionStack,
                                     const std::string& threadStack) {
    return "EXCEPTION::" + exceptionStack + "\n\n THREADINFO::" + threadStack;
}

void CrashHandler::record(const std::string& exceptionDescription) {
    const std::string text =
        reportText(exceptionDescription + "\n" + currentStack(), currentStack());
    if (!g_logFile.empty()) {
        std::ofstream log(g_logFile, std::ios::app);
        log << "**********************************************\n\n" << text << "\n\n";
        log << exceptionDescription << "\n\n";
    }
    if (g_analytics) g_analytics->error("Uncaught exception", text);
}

void CrashHandler::install(std::filesystem::path logFile, AnalyticsLog* analytics) {
    std::error_code ignored;
    std::filesystem::create_directories(logFile.parent_path(), ignored);
    g_logFile = std::move(logFile);
    g_analytics = analytics;
    // A failed open leaves -1, and onSignal then writes nothing.
    g_logFd = ::open(g_logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    std::set_terminate(onTerminate);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(signal, onSignal);
}

}  // namespace korvane
