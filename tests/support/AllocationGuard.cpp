/*
 * Counts heap allocations and frees on the current thread while an AllocationGuard is alive. It
 * replaces every global operator new and delete, and on builds without ASan or TSan also the C
 * malloc family, which forwards to glibc's __libc_ entry points. operator new calls malloc or
 * posix_memalign, so each allocation is counted at exactly one layer: in the C function when this
 * file replaces it, in allocate otherwise. A guard snapshots the per-thread counters when built
 * and reports the differences. Its destructor restores the previous armed state, so guards nest.
 */
#include "AllocationGuard.h"

// A sanitizer's runtime owns malloc; the C functions are counted only without one.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVANE_GUARD_SEES_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Clang reports sanitizers through __has_feature rather than the GCC macros.
#define KORVANE_GUARD_SEES_MALLOC 0
#endif
#endif
#ifndef KORVANE_GUARD_SEES_MALLOC
#define KORVANE_GUARD_SEES_MALLOC 1
#endif

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace korvane::test {

namespace {

constexpr bool kSeesMalloc = KORVANE_GUARD_SEES_MALLOC != 0;

// Plain thread-locals (no constructors), so they are safe to touch from inside operator new.
thread_local bool t_armed = false;
// Never reset; guards work with differences, and an outer guard also counts what an inner one
// sees.
thread_local std::int64_t t_allocations = 0;
thread_local std::int64_t t_frees = 0;

// operator new goes through malloc: counted there when malloc is, here otherwise.
void* allocate(std::size_t size, std::size_t alignment) {
    // Counted here only when the C functions are not replaced; otherwise malloc or posix_memalign
    // counts it, avoiding double counts.
    if (t_armed && !kSeesMalloc) ++t_allocations;
    // A zero-size request is raised to 1 so operator new still returns a distinct non-null
    // pointer.
    if (size == 0) size = 1;
    void* memory = nullptr;
    // malloc already meets alignments up to max_align_t; larger ones go through posix_memalign.
    if (alignment <= alignof(std::max_align_t)) {
        memory = std::malloc(size);
    } else if (posix_memalign(&memory, alignment, size) != 0) {
        // Failure yields null; the throwing forms of new turn that into bad_alloc.
        memory = nullptr;
    }
    return memory;
}

void release(void* memory) noexcept {
    // Deleting null is a no-op and is not counted.
    if (!memory) return;
    if (t_armed && !kSeesMalloc) ++t_frees;
    std::free(memory);
}

}  // namespace

AllocationGuard::AllocationGuard()
    : m_allocationsAtStart(t_allocations), m_freesAtStart(t_frees), m_wasArmed(t_armed) {
    t_armed = true;
}

// Restores rather than clears the flag, so ending an inner guard leaves an outer one armed.
AllocationGuard::~AllocationGuard() { t_armed = m_wasArmed; }

// For example, 10 at start and 13 now gives 3.
std::int64_t AllocationGuard::allocations() const { return t_allocations - m_allocationsAtStart; }

std::int64_t AllocationGuard::frees() const { return t_frees - m_freesAtStart; }

// False under a sanitizer, where only operator new and delete are counted.
bool AllocationGuard::seesMallocFamily() { return kSeesMalloc; }

void countAllocation() noexcept {
    if (t_armed) ++t_allocations;
}

void countFree(void* memory) noexcept {
    // free(nullptr) is not counted.
    if (t_armed && memory != nullptr) ++t_frees;
}

}  // namespace korvane::test

// The C allocation functions of this program replace the C library's for every library loaded
// with it (symbol interposition); they count and hand over to glibc's own entry points.
#if KORVANE_GUARD_SEES_MALLOC
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* memory);

void* malloc(std::size_t size) {
    korvane::test::countAllocation();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    korvane::test::countAllocation();
    return __libc_calloc(count, size);
}
// Counted as one allocation even when it resizes an existing block; the old block is not counted
// as freed.
void* realloc(void* memory, std::size_t size) {
    korvane::test::countAllocation();
    return __libc_realloc(memory, size);
}
void free(void* memory) {
    korvane::test::countFree(memory);
    __libc_free(memory);
}
// Uses __libc_memalign. On failure it returns ENOMEM and leaves *memory untouched.
int posix_memalign(void** memory, std::size_t alignment, std::size_t size) {
    korvane::test::countAllocation();
    void* aligned = __libc_memalign(alignment, size);
    if (aligned == nullptr) return ENOMEM;
    *memory = aligned;
    return 0;
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    korvane::test::countAllocation();
    return __libc_memalign(alignment, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    korvane::test::countAllocation();
    return __libc_memalign(alignment, size);
}
}
#endif

// Replacements for every form of the global allocation functions, so nothing slips past.
void* operator new(std::size_t size) {
    if (void* memory = korvane::test::allocate(size, 0)) return memory;
    // Throws directly; no new_handler is consulted.
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* memory = korvane::test::allocate(size, 0)) return memory;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    // The std::align_val_t is converted to a byte count for allocate.
    if (void* memory = korvane::test::allocate(size, static_cast<std::size_t>(alignment))) {
        return memory;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    if (void* memory = korvane::test::allocate(size, static_cast<std::size_t>(alignment))) {
        return memory;
    }
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // The nothrow forms return null on failure instead of throwing.
    return korvane::test::allocate(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return korvane::test::allocate(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return korvane::test::allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return korvane::test::allocate(size, static_cast<std::size_t>(alignment));
}

// Size and alignment are ignored: every block from allocate, aligned or not, is released with
// free.
void operator delete(void* memory) noexcept { korvane::test::release(memory); }
void operator delete[](void* memory) noexcept { korvane::test::release(memory); }
void operator delete(void* memory, std::size_t) noexcept { korvane::test::release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { korvane::test::release(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { korvane::test::release(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { korvane::test::release(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    korvane::test::release(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
    korvane::test::release(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    korvane::test::release(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    korvane::test::release(memory);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    korvane::test::release(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    korvane::test::release(memory);
}
