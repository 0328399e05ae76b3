#pragma once

#include <cstdint>
#include <string_view>

namespace korvane {

// A small deterministic random source (SplitMix64). The content pack must come out the same on
// every machine and library version, so nothing here uses std:: distributions.
class Prng {
  public:
    explicit Prng(std::uint64_t seed) : m_state(seed) {}

    // A seed from a text key (FNV-1a), so every stem gets its own stable stream. thread: any
    static std::uint64_t seedFrom(std::string_view key, std::uint64_t salt = 0) {
        std::uint64_t hash = 0xcbf29ce484222325ULL ^ salt;
        for (unsigned char c : key) {
            hash ^= c;
            hash *= 0x100000001b3ULL;
        }
        return hash;
    }

    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    // Uniform in [-1, 1).
    double bipolar() { return uniform() * 2.0 - 1.0; }
    // Roughly normal with deviation 1 (sum of four uniforms), bounded to about ±3.5.
    double gaussian() {
        return (uniform() + uniform() + uniform() + uniform() - 2.0) * 1.7320508075688772;
    }
    // Uniform integer in [0, n); 0 when n is 0.
    std::uint64_t below(std::uint64_t n) { return n == 0 ? 0 : next() % n; }

  private:
    std::uint64_t m_state;
};

}  // namespace korvane
