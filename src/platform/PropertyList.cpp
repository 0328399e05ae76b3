/*
 * Turns property-list bytes into `Value` trees through libplist. `readPropertyList` loads a
 * regular file and hands it to `parsePropertyList`, which checks the size and runs the binary
 * NUL-string screen. libplist then builds its node tree, and `convert` walks that tree
 * recursively, mapping each node kind to a `Value`. Memory from libplist is released by the
 * `PlistPtr` and `MallocText` wrappers on every return path. A failure anywhere in the tree makes
 * the whole result nullopt.
 */
#include "PropertyList.h"

#include <plist/plist.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <system_error>

#include "BinaryPlistCheck.h"

namespace korvane {
namespace {

// Deeper trees than this are not catalogue content; refusing them keeps the recursion bounded.
constexpr int kMaxDepth = 256;
// libplist takes a 32-bit length.
constexpr std::uintmax_t kMaxBytes = std::numeric_limits<std::uint32_t>::max();

// Frees a whole libplist tree through its root.
struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// Releases with std::free the C buffers this file gets from libplist, the dictionary iterator
// included.
struct MallocDeleter {
    void operator()(char* p) const { std::free(p); }
};
using MallocText = std::unique_ptr<char, MallocDeleter>;

// Standard padded base64. The reserve is exact: 4 bytes reserve (4+2)/3*4 = 8. The loop encodes
// bytes 0–2, and the one byte left gives two characters plus "==".
std::string base64(const unsigned char* data, std::size_t size) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < size; i += 3) {
        // Each byte is promoted to int before shifting, so the three bytes form one 24-bit group.
        const std::uint32_t n = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    if (const std::size_t rest = size - i; rest > 0) {
        std::uint32_t n = data[i] << 16;
        if (rest == 2) n |= data[i + 1] << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        // One leftover byte ends in "==" and two leftover bytes end in a single "=".
        out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Plist dates count seconds from 2001-01-01 00:00:00 UTC.
std::string isoDate(std::int32_t sec, std::int32_t usec) {
    using namespace std::chrono;
    constexpr std::int64_t kEpoch2001 = 978307200;  // seconds from 1970 to 2001
    // Example: sec 0 and usec 0 give 978307200 s since 1970, which prints as 2001-01-01T00:00:00Z.
    const std::int64_t micros = (kEpoch2001 + std::int64_t{sec}) * 1'000'000 + usec;
    const sys_time<microseconds> time{microseconds{micros}};
    // Flooring to whole days keeps the time of day non-negative even for instants before 1970.
    const auto day = floor<days>(time);
    const year_month_day ymd{day};
    const hh_mm_ss hms{time - day};
    char text[48];
    const int written = std::snprintf(
        text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(ymd.year()),
        static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
        static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
        static_cast<int>(hms.seconds().count()));
    std::string out(text, static_cast<std::size_t>(written));
    // The fraction is in microseconds and its trailing zeros are stripped: 500000 prints ".500000"
    // and becomes ".5".
    if (const auto fraction = hms.subseconds().count(); fraction != 0) {
        std::snprintf(text, sizeof text, ".%06" PRId64, static_cast<std::int64_t>(fraction));
        out += text;
        while (out.back() == '0') out.pop_back();
    }
    out += 'Z';
    return out;
}

// libplist keeps every integer as 64 bits and hides whether it was signed; only its writer
// knows, so ask it in the rare case where the two readings differ.
bool isUnsignedBeyondInt64(plist_t node) {
    char* xml = nullptr;
    std::uint32_t length = 0;
    // Serialises just this node to XML and checks whether the integer text starts with a minus
    // sign. No sign means the writer treated it as unsigned.
    plist_to_xml(node, &xml, &length);
    const MallocText owned(xml);
    if (xml == nullptr) return false;
    const char* start = std::strstr(xml, "<integer>");
    return start != nullptr && start[std::strlen("<integer>")] != '-';
}

std::optional<Value> convert(plist_t node, int depth) {
    // The root is depth 0, so at most kMaxDepth nested levels are converted.
    if (node == nullptr || depth > kMaxDepth) return std::nullopt;
    switch (plist_get_node_type(node)) {
        case PLIST_DICT: {
            Value dict = Value::object();
            plist_dict_iter iter = nullptr;
            plist_dict_new_iter(node, &iter);
            // Owning the iterator here frees it on the early return as well.
            const MallocText ownedIter(static_cast<char*>(iter));
            for (;;) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, iter, &key, &item);
                // Each key is freed at the end of its pass, including the last pass, which yields
                // no item.
                const MallocText ownedKey(key);
                // A null item marks the end of the dictionary.
                if (item == nullptr) break;
                auto value = convert(item, depth + 1);
                // One failed child, or a missing key, fails the whole dictionary.
                if (!value || key == nullptr) return std::nullopt;
                dict[key] = std::move(*value);
            }
            return dict;
        }
        case PLIST_ARRAY: {
            Value array = Value::array();
            const std::uint32_t size = plist_array_get_size(node);
            for (std::uint32_t i = 0; i < size; ++i) {
                auto value = convert(plist_array_get_item(node, i), depth + 1);
                if (!value) return std::nullopt;
                array.push_back(std::move(*value));
            }
            return array;
        }
        case PLIST_STRING:
        case PLIST_KEY: {
            std::uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            if (text == nullptr) return Value(std::string());
            return Value(std::string(text, length));
        }
        case PLIST_BOOLEAN: {
            std::uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return Value(b != 0);
        }
        case PLIST_UINT: {
            std::uint64_t bits = 0;
            plist_get_uint_val(node, &bits);
            // Only bit patterns above INT64_MAX need the XML check. For example, 2^63 stays
            // unsigned unless the writer printed it as negative, in which case it becomes
            // INT64_MIN.
            if (bits > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) &&
                isUnsignedBeyondInt64(node))
                return Value(bits);
            return Value(static_cast<std::int64_t>(bits));
        }
        case PLIST_REAL: {
            double d = 0.0;
            plist_get_real_val(node, &d);
            return Value(d);
        }
        case PLIST_DATE: {
            std::int32_t sec = 0;
            std::int32_t usec = 0;
            plist_get_date_val(node, &sec, &usec);
            return Value(isoDate(sec, usec));
        }
        case PLIST_DATA: {
            std::uint64_t length = 0;
            const char* data = plist_get_data_ptr(node, &length);
            if (data == nullptr) return Value(std::string());
            return Value(base64(reinterpret_cast<const unsigned char*>(data), length));
        }
        case PLIST_UID: {
            std::uint64_t uid = 0;
            plist_get_uid_val(node, &uid);
            return Value(uid);
        }
        default:
            // Any node kind not handled above fails the conversion.
            return std::nullopt;
    }
}

}  // namespace

std::optional<Value> parsePropertyList(std::string_view bytes) {
    // This bound makes the 32-bit cast in the libplist call below lossless.
    if (bytes.empty() || bytes.size() > kMaxBytes) return std::nullopt;
    // The screen runs before libplist ever sees the bytes.
    if (!binaryPlistStringsAreSound(bytes)) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    const PlistPtr owned(root);
    // A null root after parsing means libplist rejected the input.
    if (root == nullptr) return std::nullopt;
    return convert(root, 0);
}

std::optional<Value> readPropertyList(const std::filesystem::path& file) {
    std::error_code error;
    // Folders and other non-regular paths are refused. The error_code overloads never throw.
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    const auto size = std::filesystem::file_size(file, error);
    // The size is checked before the whole file is read into memory.
    if (error || size > kMaxBytes) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only badbit counts as a read error, because reading to the end also sets end-of-file state.
    if (in.bad()) return std::nullopt;
    return parsePropertyList(bytes);
}

}  // namespace korvane
