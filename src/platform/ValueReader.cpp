/*
 * Converts nlohmann::json values leniently. Each keyed reader looks the key up through lookUp,
 * which gives a shared static null for a non-object or a missing key, and passes the result to the
 * matching as* function. That function switches on the value's type to pick a conversion and gives
 * zero for any other type. The returned references point into the caller's dictionary or into
 * function-local statics, so they stay valid as long as that dictionary does.
 */
#include "ValueReader.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace korvane::values {
namespace {

const Value& missing() {
    // A function-local static, so the reference lookUp returns never dangles.
    static const Value kNull;
    return kNull;
}

const Value& lookUp(const Value& dict, std::string_view key) {
    if (!dict.is_object()) return missing();
    auto it = dict.find(key);
    return it == dict.end() ? missing() : *it;
}

std::int64_t clampToInteger(double d) {
    if (std::isnan(d)) return 0;
    // Doubles at or beyond 9.2e18 saturate, keeping the cast below 2^63, past which the conversion
    // would be undefined; 1e19 gives the int64 maximum and 3.9 truncates to 3.
    constexpr double kMax = 9.2e18;
    if (d >= kMax) return std::numeric_limits<std::int64_t>::max();
    if (d <= -kMax) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

// Leading-digits reading of text: optional spaces, an optional sign, then digits.
std::int64_t leadingInteger(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::int64_t result = 0;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
        const int digit = s[i] - '0';
        // Checked before multiplying: when the next digit would pass kMax, the reading saturates
        // to the limit matching the sign, so "99999999999999999999" gives the maximum.
        if (result > (kMax - digit) / 10)
            return negative ? std::numeric_limits<std::int64_t>::min() : kMax;
        result = result * 10 + digit;
    }
    // Text with no digits after the optional spaces and sign, such as "abc" or "-", gives 0.
    return negative ? -result : result;
}

double leadingReal(const std::string& s) {
    const char* begin = s.c_str();
    char* end = nullptr;
    const double d = std::strtod(begin, &end);
    // strtod skips leading spaces and reads text such as "inf", "nan" or "1e400" as non-finite;
    // those and text with no number read as 0.
    if (end == begin || !std::isfinite(d)) return 0.0;
    return d;
}

}  // namespace

std::int64_t asInteger(const Value& v) {
    switch (v.type()) {
        case Value::value_t::number_integer:
            return v.get<std::int64_t>();
        case Value::value_t::number_unsigned: {
            const auto u = v.get<std::uint64_t>();
            constexpr auto kMax =
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
            // Unsigned values above the int64 maximum saturate instead of wrapping to negative.
            return u > kMax ? std::numeric_limits<std::int64_t>::max()
                            : static_cast<std::int64_t>(u);
        }
        case Value::value_t::number_float:
            return clampToInteger(v.get<double>());
        case Value::value_t::boolean:
            return v.get<bool>() ? 1 : 0;
        case Value::value_t::string:
            return leadingInteger(v.get_ref<const std::string&>());
        default:
            return 0;
    }
}

double asReal(const Value& v) {
    switch (v.type()) {
        case Value::value_t::number_integer:
        case Value::value_t::number_unsigned:
        case Value::value_t::number_float:
            return v.get<double>();
        case Value::value_t::boolean:
            return v.get<bool>() ? 1.0 : 0.0;
        case Value::value_t::string:
            return leadingReal(v.get_ref<const std::string&>());
        default:
            return 0.0;
    }
}

bool asBoolean(const Value& v) {
    if (v.is_string()) {
        // Text reads true when it starts with Y, y, T, t or a non-zero digit.
        const auto& s = v.get_ref<const std::string&>();
        std::size_t i = 0;
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        // So "yes", " true" and "2x" read true, while "no" and "0" read false.
        if (i < s.size() && std::strchr("YyTt", s[i]) != nullptr) return true;
        return leadingInteger(s) != 0;
    }
    // Checked before asInteger so 0.5 reads true instead of truncating to 0.
    if (v.is_number_float()) return v.get<double>() != 0.0;
    return asInteger(v) != 0;
}

std::optional<std::string> asText(const Value& v) {
    if (v.is_string()) return v.get<std::string>();
    return std::nullopt;
}

std::int64_t integer(const Value& dict, std::string_view key) {
    return asInteger(lookUp(dict, key));
}
double real(const Value& dict, std::string_view key) { return asReal(lookUp(dict, key)); }
bool boolean(const Value& dict, std::string_view key) { return asBoolean(lookUp(dict, key)); }
std::optional<std::string> text(const Value& dict, std::string_view key) {
    return asText(lookUp(dict, key));
}

const Value& array(const Value& dict, std::string_view key) {
    static const Value kEmpty = Value::array();
    const Value& v = lookUp(dict, key);
    return v.is_array() ? v : kEmpty;
}

const Value& object(const Value& dict, std::string_view key) {
    static const Value kEmpty = Value::object();
    const Value& v = lookUp(dict, key);
    return v.is_object() ? v : kEmpty;
}

}  // namespace korvane::values
