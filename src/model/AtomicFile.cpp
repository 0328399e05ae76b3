#include "AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace korvane::atomicfile {
namespace {

namespace fs = std::filesystem;

constexpr int kNameAttempts = 16;

// Closes the descriptor it holds when it goes out of scope.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now and reports whether the close succeeded (it can report a deferred write error).
    bool close() {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

  private:
    int m_fd;
};

// Drawn afresh from the system each time: a generator kept in memory would repeat its names in
// a forked process and keep hitting the files a killed writer left behind.
std::string randomHex() {
    std::random_device device;
    const std::uint64_t value = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

int fsyncRetrying(int fd) {
    int result = 0;
    while ((result = ::fsync(fd)) != 0 && errno == EINTR) {
    }
    return result;
}

}  // namespace

bool write(const fs::path& target, std::string_view bytes, std::string* error) {
    const auto failed = [error](const char* what) {
        if (error != nullptr) *error = std::string(what) + ": " + std::strerror(errno);
        return false;
    };
    if (target.filename().empty()) {
        if (error != nullptr) *error = "no file name";
        return false;
    }
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();

    // O_EXCL with a fresh random name instead of mkstemp: the file then gets the permissions the
    // umask allows, as any other file the user saves.
    fs::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        temporary = folder / (".saving-" + randomHex());
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return failed("cannot create a file beside it");
    }
    FileDescriptor file(fd);
    if (!file.valid()) return failed("cannot create a file beside it");

    const char* step = nullptr;
    if (!writeAll(file.get(), bytes)) {
        step = "writing";
    } else if (fsyncRetrying(file.get()) != 0) {
        // The data must be on disk before the rename makes it the document, or a crash could
        // leave the new name pointing at an empty file.
        step = "flushing";
    } else if (!file.close()) {
        step = "closing";
    } else if (::rename(temporary.c_str(), target.c_str()) != 0) {
        step = "replacing";
    }
    if (step != nullptr) {
        const int cause = errno;
        ::unlink(temporary.c_str());
        errno = cause;
        return failed(step);
    }
    // The rename itself lasts only once the folder entry is on disk too; a failure here leaves a
    // complete file in place, so it is not reported.
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.valid()) fsyncRetrying(directory.get());
    return true;
}

}  // namespace korvane::atomicfile
