/*
 * Copies and moves files through a part file beside the target. copy reads the source in 64 KiB
 * chunks into the part file, flushes it, closes it and renames it over the target, then flushes
 * the folder so the new name itself is durable. move tries a plain rename first, and falls back to
 * copy and then removes the source only when the two paths lie on different file systems.
 * Descriptor closes any descriptor still held on every early return. Each failure after the part
 * file exists removes that file before reporting the errno text.
 */
#include "ui/files/FileTransfer.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/FileNameLimit.h"

namespace korvane::filetransfer {
namespace {

namespace fs = std::filesystem;

// Stores the reason only when the caller passed a string, and returns false, so each failing step
// can be one return statement.
bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// Closes the descriptor when it goes.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    // Hands the descriptor out and stops the destructor from closing it, so close() can be called
    // explicitly and its result checked.
    int release() {
        const int kept = fd;
        fd = -1;
        return kept;
    }
};

// Loops because write may accept only part of the buffer. A call interrupted by a signal is
// retried. On any other error, errno is left for the caller to report.
bool writeAll(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

// The suffix carries the process id, so two processes writing the same target pass different
// suffixes.
fs::path partPathFor(const fs::path& to) {
    return to.parent_path() / hiddenPartName(to.filename().string(),
                                             ".korvane-" + std::to_string(::getpid()) + ".part");
}

bool copy(const fs::path& from, const fs::path& to, std::string* error) {
    Descriptor source{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
    if (source.fd < 0) return fail(error, std::strerror(errno));
    const fs::path part = partPathFor(to);
    Descriptor target{::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
    if (target.fd < 0) return fail(error, std::strerror(errno));
    // Removes the half-written part file, then reports the cause. The cause is errno as read at
    // the failing call, before fs::remove runs.
    const auto abandon = [&](int cause) {
        std::error_code ignored;
        fs::remove(part, ignored);
        return fail(error, std::strerror(cause));
    };
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const ssize_t got = ::read(source.fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return abandon(errno);
        }
        if (got == 0) break;
        if (!writeAll(target.fd, buffer.data(), static_cast<std::size_t>(got)))
            return abandon(errno);
    }
    // A full disk may only show when the data reaches it.
    if (::fsync(target.fd) != 0) return abandon(errno);
    // release() keeps the destructor from closing the descriptor a second time. close can still
    // report a write error, so its result is checked too.
    if (::close(target.release()) != 0) return abandon(errno);
    // On one file system, rename replaces the target in a single step, so readers see either the
    // old file or the whole new one.
    if (::rename(part.c_str(), to.c_str()) != 0) return abandon(errno);
    // The new name must survive a power cut too.
    Descriptor folder{::open(to.parent_path().empty() ? "." : to.parent_path().c_str(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    // Failing to open or flush the folder is not reported, because the data already sits under its
    // new name.
    if (folder.fd >= 0) ::fsync(folder.fd);
    return true;
}

bool move(const fs::path& from, const fs::path& to, std::string* error) {
    // On the same file system the rename alone moves the file. Only EXDEV (different file systems)
    // falls through to copying, and any other error is reported as it is.
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    if (errno != EXDEV) return fail(error, std::strerror(errno));
    if (!copy(from, to, error)) return false;
    std::error_code ignored;
    // The source goes only after the copy has replaced the target. A failed removal is ignored and
    // still returns true.
    fs::remove(from, ignored);
    return true;
}

}  // namespace korvane::filetransfer
