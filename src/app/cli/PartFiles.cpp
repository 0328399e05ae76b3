#include "cli/PartFiles.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <system_error>

namespace korvane::cli::partfiles {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMarker = ".korvane-";
constexpr std::string_view kPart = ".part";

// The process that wrote a part file, from its name; 0 when the name is no part file's.
pid_t writerOf(const std::string& name) {
    if (name.empty() || name[0] != '.') return 0;
    const std::size_t marker = name.rfind(kMarker);
    if (marker == std::string::npos) return 0;
    const char* digits = name.data() + marker + kMarker.size();
    const char* end = name.data() + name.size();
    long pid = 0;
    const auto [after, error] = std::from_chars(digits, end, pid);
    if (error != std::errc() || after == digits || pid <= 0) return 0;
    if (std::string_view(after, static_cast<std::size_t>(end - after)).substr(0, kPart.size()) !=
        kPart)
        return 0;
    return static_cast<pid_t>(pid);
}

bool isRunning(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

fs::path pathFor(const fs::path& destination, const std::string& suffix) {
    const fs::path folder = destination.parent_path();
    return folder / ("." + destination.filename().string() + std::string(kMarker) +
                     std::to_string(::getpid()) + std::string(kPart) + suffix);
}

void removeStale(const fs::path& folder) {
    std::error_code error;
    const fs::path where = folder.empty() ? fs::path(".") : folder;
    for (fs::directory_iterator it(where, error), end; !error && it != end; it.increment(error)) {
        const pid_t pid = writerOf(it->path().filename().string());
        if (pid == 0 || pid == ::getpid() || isRunning(pid)) continue;
        std::error_code ignored;
        if (it->is_regular_file(ignored)) fs::remove(it->path(), ignored);
    }
}

}  // namespace korvane::cli::partfiles
