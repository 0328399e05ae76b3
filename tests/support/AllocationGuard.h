#pragma once

#include <cstdint>

namespace korvane::test {

// Counts heap allocations and frees made on the calling thread while the guard lives, to prove
// that a real-time path neither allocates nor frees: operator new/delete always, and the C
// malloc family too (what Rubber Band and libsamplerate call) in builds without a sanitizer,
// whose runtime owns malloc there. Guards nest; each reports only what happened during its own
// lifetime.
class AllocationGuard {
  public:
    AllocationGuard();
    ~AllocationGuard();
    AllocationGuard(const AllocationGuard&) = delete;
    AllocationGuard& operator=(const AllocationGuard&) = delete;

    std::int64_t allocations() const;
    std::int64_t frees() const;
    // Whether malloc, calloc, realloc, free and the aligned forms are counted in this build.
    static bool seesMallocFamily();

  private:
    std::int64_t m_allocationsAtStart;
    std::int64_t m_freesAtStart;
    bool m_wasArmed;
};

}  // namespace korvane::test
