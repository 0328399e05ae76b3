#include "AllocationGuard.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace korvane::test {

namespace {

// Plain thread-locals (no constructors), so they are safe to touch from inside operator new.
thread_local bool t_armed = false;
thread_local std::int64_t t_allocations = 0;
thread_local std::int64_t t_frees = 0;

void* allocate(std::size_t size, std::size_t alignment) {
    if (t_armed) ++t_allocations;
    if (size == 0) size = 1;
    void* memory = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
        memory = std::malloc(size);
    } else if (posix_memalign(&memory, alignment, size) != 0) {
        memory = nullptr;
    }
    return memory;
}

void release(void* memory) noexcept {
    if (!memory) return;
    if (t_armed) ++t_frees;
    std::free(memory);
}

}  // namespace

AllocationGuard::AllocationGuard()
    : m_allocationsAtStart(t_allocations), m_freesAtStart(t_frees), m_wasArmed(t_armed) {
    t_armed = true;
}

AllocationGuard::~AllocationGuard() { t_armed = m_wasArmed; }

std::int64_t AllocationGuard::allocations() const { return t_allocations - m_allocationsAtStart; }

std::int64_t AllocationGuard::frees() const { return t_frees - m_freesAtStart; }

}  // namespace korvane::test

// Replacements for every form of the global allocation functions, so nothing slips past.
void* operator new(std::size_t size) {
    if (void* memory = korvane::test::allocate(size, 0)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* memory = korvane::test::allocate(size, 0)) return memory;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t alignment) {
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
