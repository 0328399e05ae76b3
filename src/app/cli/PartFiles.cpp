#include "cli/PartFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <system_error>

#include "model/DocumentNaming.h"

namespace korvane::cli::partfiles {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMarker = ".korvane-";
constexpr std::string_view kPart = ".part";
// Room left for what a rendering appends to a part file's name (".trimming.wav").
constexpr std::size_t kSpareBytes = 16;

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
    const std::string tail =
        std::string(kMarker) + std::to_string(::getpid()) + std::string(kPart) + suffix;
    std::string name = destination.filename().string();
    const std::size_t limit = documentnaming::fileNameLimit(folder.empty() ? "." : folder);
    // A destination near the file system's limit: its name is shortened, with a hash of the
    // whole name so that two such destinations never share a part file.
    if (1 + name.size() + tail.size() + kSpareBytes > limit) {
        char hash[24];
        std::snprintf(hash, sizeof hash, "~%016zx", std::hash<std::string>{}(name));
        const std::size_t fixed = 1 + std::strlen(hash) + tail.size() + kSpareBytes;
        name =
            std::string(documentnaming::fitToBytes(name, limit > fixed ? limit - fixed : 0)) + hash;
    }
    return folder / ("." + name + tail);
}

bool moveIntoPlace(const fs::path& part, const fs::path& destination, bool replace,
                   std::error_code& error) {
    error.clear();
    if (replace) {
        fs::rename(part, destination, error);
        return !error;
    }
    if (::renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        error.assign(errno, std::generic_category());
        return false;
    }
    // A file system that cannot rename without replacing: a hard link refuses an existing name
    // just the same.
    if (::link(part.c_str(), destination.c_str()) != 0) {
        error.assign(errno, std::generic_category());
        return false;
    }
    ::unlink(part.c_str());
    return true;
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

std::optional<std::string> flushToDisk(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string(std::strerror(errno));
    int status = 0;
    while ((status = ::fsync(fd)) != 0 && errno == EINTR) {
    }
    const int cause = errno;
    ::close(fd);
    if (status != 0) return std::string(std::strerror(cause));
    return std::nullopt;
}

}  // namespace korvane::cli::partfiles
