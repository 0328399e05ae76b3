/*
 * Reads a file into memory under a byte cap and checks text for well-formed UTF-8. read opens
 * without blocking, uses fstat to confirm a regular file within the cap, then reads 16 KiB chunks
 * to end of file, rechecking the cap as bytes arrive; each path sets exactly one of bytes, error
 * or sizeOver.
 */
#include "model/BoundedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace korvane::boundedfile {

Contents read(const std::filesystem::path& path, std::uint64_t maxBytes) {
    Contents contents;
    // O_NONBLOCK keeps open from waiting on a FIFO with no writer; the S_ISREG check then refuses
    // it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        contents.error = std::strerror(errno);
        return contents;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        contents.error = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        contents.error = "not a regular file";
    } else if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        contents.sizeOver = static_cast<std::uint64_t>(info.st_size);
    } else {
        std::string bytes;
        bytes.reserve(static_cast<std::size_t>(info.st_size));
        char buffer[16384];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                contents.error = std::strerror(errno);
                break;
            }
            if (got == 0) {
                contents.bytes = std::move(bytes);
                break;
            }
            bytes.append(buffer, static_cast<std::size_t>(got));
            // With maxBytes 10 and a file that grows to 12 bytes after fstat, reading stops once
            // the total passes 10 and reports the count read so far, not the final size.
            if (bytes.size() > maxBytes) {  // grew while being read
                contents.sizeOver = bytes.size();
                break;
            }
        }
    }
    ::close(fd);
    return contents;
}

bool isUtf8(std::string_view text) {
    // ICU's UTF-8 macros index with int32_t, so longer text is reported as not UTF-8.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        // U8_NEXT moves i past one code point and gives a negative c for an ill-formed sequence.
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

}  // namespace korvane::boundedfile
