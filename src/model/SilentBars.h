#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace korvane {

// The backing drops out for `silentBars` bars in every `everyBars`: the last `silentBars` bars
// of each group of `everyBars`, counted from where playing starts, so the player keeps time
// through the gap and hears the drums come back on the next group's first bar. thread: any
struct SilentBars {
    // What drops out: the drums only (the click goes on) or everything.
    enum class Drops { kDrums, kEverything };

    std::int64_t silentBars = 1;
    std::int64_t everyBars = 4;
    Drops drops = Drops::kDrums;

    bool operator==(const SilentBars&) const = default;

    // "K/M", e.g. "1/4": one silent bar in every four; 1 <= K < M <= 64.
    static std::variant<SilentBars, std::string> parse(std::string_view text);
    std::string text() const;

    // Whether bar `bar` (from 0, counted from where playing started) is silent.
    bool isSilent(std::int64_t bar) const;
};

}  // namespace korvane
