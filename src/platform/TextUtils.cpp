#include "TextUtils.h"

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace korvane {

bool isNilOrEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }
bool isNilOrEmpty(std::string_view text) { return text.empty(); }
bool isNilOrEmpty(const std::string& text) { return text.empty(); }
bool isNilOrEmpty(const char* text) { return text == nullptr || *text == '\0'; }

std::string summariseTimeInterval(double seconds) {
    if (std::isnan(seconds)) seconds = 0.0;
    const bool negative = seconds < 0.0;
    // Hundredths as a whole number, so the arithmetic below is exact and cannot overflow.
    // The tiny nudge keeps values such as 0.29 s (stored as 0.28999…) from losing a hundredth.
    constexpr double kMaxHundredths = 9.0e18;
    const double hundredths = std::floor(std::fabs(seconds) * 100.0 + 1e-6);
    const auto total = static_cast<std::int64_t>(std::fmin(hundredths, kMaxHundredths));
    const std::int64_t minutes = total / 6000;
    const int wholeSeconds = static_cast<int>(total / 100 % 60);
    const int fraction = static_cast<int>(total % 100);
    char text[48];
    std::snprintf(text, sizeof text, "%s%02" PRId64 ":%02d:%02d", negative && total > 0 ? "-" : "",
                  minutes, wholeSeconds, fraction);
    return text;
}

std::string sanitizeFileNameString(std::string_view text) {
    // All of these are ASCII, so they never occur inside a multi-byte UTF-8 sequence.
    static constexpr std::string_view kUnsafe = "/\\?%*|\"<>";
    std::string out(text);
    for (char& c : out)
        if (kUnsafe.find(c) != std::string_view::npos) c = '_';
    return out;
}

}  // namespace korvane
