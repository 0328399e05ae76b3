/*
 * Reads and writes a "K/M" silent-bars setting and decides whether a given bar falls in the silent
 * tail of its group. parse checks the form, then the range of M, then K against M, and returns the
 * first refusal as text for a person. text and parse round-trip the two numbers, while the drops
 * setting is left at its default by parse.
 */
#include "model/SilentBars.h"

#include <charconv>
#include <optional>

namespace korvane {
namespace {

constexpr std::int64_t kLongestGroup = 64;

std::optional<std::int64_t> whole(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "", "1x" and " 1" all fail, and from_chars also refuses a
    // leading '+'.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::variant<SilentBars, std::string> SilentBars::parse(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return "give K/M, e.g. 1/4: K silent bars in every M";
    const auto silent = whole(text.substr(0, slash));
    const auto every = whole(text.substr(slash + 1));
    if (!silent || !every) return "give K/M, e.g. 1/4: K silent bars in every M";
    if (*every < 2 || *every > kLongestGroup)
        return "M is a whole number of bars from 2 to " + std::to_string(kLongestGroup);
    if (*silent < 1 || *silent >= *every)
        return "K is at least 1 and fewer than M: some bars must play";
    SilentBars bars;
    bars.silentBars = *silent;
    bars.everyBars = *every;
    return bars;
}

std::string SilentBars::text() const {
    return std::to_string(silentBars) + "/" + std::to_string(everyBars);
}

bool SilentBars::isSilent(std::int64_t bar) const {
    // A negative bar, or a group of zero bars, is never silent; this also keeps the modulo below
    // from dividing by zero.
    if (bar < 0 || everyBars <= 0) return false;
    // The last silentBars of each group are silent. For 1/4 the threshold is 3, so bars 3, 7 and
    // 11 drop out, and bar 4 (4 % 4 = 0) plays again.
    return bar % everyBars >= everyBars - silentBars;
}

}  // namespace korvane
