#pragma once

#include <cstdint>
#include <limits>

namespace korvane {

// 64-bit frame arithmetic that saturates instead of wrapping: an absurd beat count gives a
// huge frame number that is then refused or clipped, never a wrapped, negative one.
struct Saturating {
    static constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    static constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

    static std::int64_t multiply(std::int64_t a, std::int64_t b) {
        std::int64_t product = 0;
        if (__builtin_mul_overflow(a, b, &product)) return (a < 0) == (b < 0) ? kMax : kMin;
        return product;
    }
    static std::int64_t add(std::int64_t a, std::int64_t b) {
        std::int64_t sum = 0;
        if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? kMax : kMin;
        return sum;
    }
    static std::int64_t subtract(std::int64_t a, std::int64_t b) {
        std::int64_t difference = 0;
        if (__builtin_sub_overflow(a, b, &difference)) return b < 0 ? kMax : kMin;
        return difference;
    }
};

}  // namespace korvane
