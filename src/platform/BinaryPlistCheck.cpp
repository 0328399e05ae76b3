/*
 * Screens a binary property list for string objects that contain a zero character, without
 * building the list. `binaryPlistStringsAreSound` reads the 32-byte trailer for the offset width,
 * the object count and the start of the offset table. It then follows each table entry to an
 * object, and `stringHasNul` decodes the object there. Every byte read goes through
 * `readBigEndian`, which checks bounds, so a bad offset or length only ends the scan. Any
 * structure the scan cannot follow counts as sound.
 */
#include "BinaryPlistCheck.h"

#include <cstdint>
#include <optional>

namespace korvane {
namespace {

constexpr std::string_view kMagic = "bplist";
constexpr std::size_t kTrailerSize = 32;

// Reads `width` bytes at `at` as one big-endian number. It gives nothing for a width outside 1–8
// or for bytes past the end. The end is checked as `width > size - at`, after `at <= size`, so the
// sum never overflows.
std::optional<std::uint64_t> readBigEndian(std::string_view bytes, std::uint64_t at,
                                           std::uint64_t width) {
    if (width == 0 || width > 8 || at > bytes.size() || width > bytes.size() - at) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (std::uint64_t i = 0; i < width; ++i) {
        // Example: bytes 01 02 at width 2 give 0x0102 = 258.
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// Whether the string object at `at` (ASCII or UTF-16) has a NUL character; nothing when it
// is not a string object.
std::optional<bool> stringHasNul(std::string_view bytes, std::uint64_t at) {
    const auto marker = readBigEndian(bytes, at, 1);
    if (!marker) return std::nullopt;
    // The high four bits of the marker give the object kind and the low four bits give the length.
    // Only kinds 0x5 and 0x6 are strings.
    const unsigned kind = static_cast<unsigned>(*marker >> 4);
    if (kind != 0x5 && kind != 0x6) return std::nullopt;
    std::uint64_t length = *marker & 0x0F;
    std::uint64_t start = at + 1;
    if (length == 0x0F) {  // the length follows as an integer object
        const auto intMarker = readBigEndian(bytes, start, 1);
        // An unreadable length reads as "no NUL" rather than "not a string", so the outer scan
        // carries on.
        if (!intMarker || (*intMarker >> 4) != 0x1) return false;
        // The width is two to the power of the low four bits: 2 gives a 4-byte length. A width
        // above 8 makes `readBigEndian` fail.
        const std::uint64_t width = std::uint64_t{1} << (*intMarker & 0x0F);
        const auto value = readBigEndian(bytes, start + 1, width);
        if (!value) return false;
        length = *value;
        start += 1 + width;
    }
    const std::uint64_t unit = kind == 0x6 ? 2 : 1;
    // Dividing the remaining bytes by the unit avoids multiplying a huge declared length. With 10
    // bytes left, a UTF-16 string may hold at most 5 characters.
    if (start > bytes.size() || length > (bytes.size() - start) / unit) return false;
    for (std::uint64_t i = 0; i < length; ++i) {
        bool zero = true;
        // A character is NUL only when all of its bytes are zero, so UTF-16 00 41 is not NUL.
        for (std::uint64_t b = 0; b < unit; ++b) zero = zero && bytes[start + i * unit + b] == 0;
        if (zero) return true;
    }
    return false;
}

}  // namespace

bool binaryPlistStringsAreSound(std::string_view bytes) {
    // Input without the magic, or too short for a trailer, is not checked here and passes.
    if (bytes.substr(0, kMagic.size()) != kMagic || bytes.size() < kMagic.size() + kTrailerSize) {
        return true;
    }
    const std::uint64_t trailer = bytes.size() - kTrailerSize;
    const auto offsetWidth = readBigEndian(bytes, trailer + 6, 1);
    const auto objectCount = readBigEndian(bytes, trailer + 8, 8);
    const auto tableAt = readBigEndian(bytes, trailer + 24, 8);
    if (!offsetWidth || !objectCount || !tableAt || *offsetWidth == 0 || *offsetWidth > 8) {
        return true;
    }
    // This check keeps every table entry inside the buffer, and the division again avoids
    // overflow.
    if (*tableAt > bytes.size() || *objectCount > (bytes.size() - *tableAt) / *offsetWidth) {
        return true;
    }
    for (std::uint64_t i = 0; i < *objectCount; ++i) {
        const auto objectAt = readBigEndian(bytes, *tableAt + i * *offsetWidth, *offsetWidth);
        if (!objectAt) return true;
        // Entries that are not string objects give nothing and are skipped.
        if (stringHasNul(bytes, *objectAt).value_or(false)) return false;
    }
    return true;
}

}  // namespace korvane
