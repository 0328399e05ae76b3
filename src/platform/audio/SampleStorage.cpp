/*
 * Holds a zeroed float array, from calloc below kMappedBytes and from an anonymous mapping at or
 * above it. A mapped array's length comes from mappedLength, rounded to huge pages and aligned to
 * them when that wastes little. On release a mapping goes onto a process-wide shelf, from which a
 * later array of exactly the same length takes it back, zeroing only the bytes it uses, instead of
 * mapping afresh; the shelf holds at most kShelfBytes and lets its oldest blocks go first.
 */
#include "platform/audio/SampleStorage.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace korvane {
namespace {

// An array that nearly fills whole huge pages (2 MiB) is given them, aligned, and asks the
// kernel for huge pages: one fault then brings in what would otherwise take 512, each far
// dearer on a virtual machine. Other arrays take whole small pages.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kSmallPage = 4096;

std::size_t roundUp(std::size_t bytes, std::size_t page) {
    // Example: 5000 bytes on 4096-byte pages gives 8192.
    return (bytes + page - 1) / page * page;
}

bool fitsHugePages(std::size_t bytes) {
    // At most a fifth of the mapping left unused.
    return bytes >= kHugePage / 2 && roundUp(bytes, kHugePage) - bytes <= bytes / 4;
}

std::size_t mappedLength(std::size_t bytes) {
    return roundUp(bytes, fitsHugePages(bytes) ? kHugePage : kSmallPage);
}

// Anonymous pages start out zero.
void* mapArray(std::size_t length) {
    // Only huge-page lengths need alignment; the rest are mapped as they are.
    if (length % kHugePage != 0) {
        void* mapped =
            ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return mapped == MAP_FAILED ? nullptr : mapped;
    }
    // One extra huge page guarantees a 2 MiB boundary inside the mapping; the head before it and
    // the tail past aligned + length are unmapped. Example: raw 0.5 MiB past a boundary leaves a
    // 1.5 MiB head and a 0.5 MiB tail; raw already aligned leaves no head and a 2 MiB tail.
    void* raw = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    const std::uintptr_t end = start + length + kHugePage;
    if (aligned > start) ::munmap(raw, aligned - start);
    if (end > aligned + length)
        ::munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    void* address = reinterpret_cast<void*>(aligned);
    ::madvise(address, length, MADV_HUGEPAGE);  // a hint: without huge pages it works as well
    return address;
}

// Freed mapped arrays by length, the most recently freed last. Set false once the shelf is
// destroyed at exit, after which arrays are simply unmapped.
std::atomic<bool> shelfAlive{false};

struct Shelf {
    struct Block {
        void* address;
        std::size_t length;
    };
    std::mutex mutex;
    std::vector<Block> blocks;
    std::size_t bytes = 0;

    Shelf() { shelfAlive.store(true, std::memory_order_release); }
    ~Shelf() {
        shelfAlive.store(false, std::memory_order_release);
        for (const Block& block : blocks) ::munmap(block.address, block.length);
    }

    void* take(std::size_t length) {
        std::lock_guard lock(mutex);
        // Searches newest first and takes only an exact length, which release recomputes from the
        // element count.
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
            if (it->length != length) continue;
            void* address = it->address;
            blocks.erase(std::next(it).base());
            bytes -= length;
            return address;
        }
        return nullptr;
    }

    void give(void* address, std::size_t length) {
        std::vector<Block> dropped;  // unmapped after the lock is released
        {
            std::lock_guard lock(mutex);
            // A block larger than the whole shelf is unmapped at once instead of emptying the
            // shelf for it.
            if (length > SampleStorage::kShelfBytes) {
                dropped.push_back({address, length});
            } else {
                std::size_t oldest = 0;
                while (bytes + length > SampleStorage::kShelfBytes && oldest < blocks.size()) {
                    bytes -= blocks[oldest].length;
                    dropped.push_back(blocks[oldest++]);
                }
                blocks.erase(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(oldest));
                blocks.push_back({address, length});
                bytes += length;
            }
        }
        for (const Block& block : dropped) ::munmap(block.address, block.length);
    }
};

Shelf& shelf() {
    static Shelf instance;
    return instance;
}

}  // namespace

SampleStorage::SampleStorage(std::size_t count) : m_count(count) {
    if (count == 0) return;
    // Keeps count * sizeof(float) from overflowing.
    if (count > SIZE_MAX / sizeof(float)) throw std::bad_alloc();
    const std::size_t bytes = count * sizeof(float);
    if (bytes >= kMappedBytes) {
        const std::size_t length = mappedLength(bytes);
        // This first call to shelf() constructs it, so shelfAlive is already true before any
        // mapped array exists.
        if (void* reused = shelf().take(length)) {
            // Only the bytes in use are cleared; fresh anonymous pages are zero already.
            std::memset(reused, 0, bytes);
            m_data = static_cast<float*>(reused);
            m_mapped = true;
            return;
        }
        void* mapped = mapArray(length);
        if (mapped == nullptr) throw std::bad_alloc();
        m_data = static_cast<float*>(mapped);
        m_mapped = true;
        return;
    }
    m_data = static_cast<float*>(std::calloc(count, sizeof(float)));
    if (m_data == nullptr) throw std::bad_alloc();
}

SampleStorage::SampleStorage(const SampleStorage& other) : SampleStorage(other.m_count) {
    if (m_count > 0) std::memcpy(m_data, other.m_data, m_count * sizeof(float));
}

SampleStorage& SampleStorage::operator=(const SampleStorage& other) {
    // The copy is built first, so a failed allocation throws before *this changes; the move then
    // frees the old array.
    if (this != &other) *this = SampleStorage(other);
    return *this;
}

SampleStorage::SampleStorage(SampleStorage&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)),
      m_count(std::exchange(other.m_count, 0)),
      m_mapped(std::exchange(other.m_mapped, false)) {}

SampleStorage& SampleStorage::operator=(SampleStorage&& other) noexcept {
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_count = std::exchange(other.m_count, 0);
        m_mapped = std::exchange(other.m_mapped, false);
    }
    return *this;
}

SampleStorage::~SampleStorage() { release(); }

void SampleStorage::release() noexcept {
    if (m_data == nullptr) return;
    if (m_mapped) {
        // Has to equal the length mapped at construction, which holds because m_count does not
        // change while the array is held.
        const std::size_t length = mappedLength(m_count * sizeof(float));
        // After the static shelf is destroyed at exit, arrays still alive are unmapped directly.
        if (shelfAlive.load(std::memory_order_acquire)) {
            try {
                shelf().give(m_data, length);
            } catch (...) {
                ::munmap(m_data, length);  // no room to note it: give it back instead
            }
        } else {
            ::munmap(m_data, length);
        }
    } else {
        std::free(m_data);
    }
    m_data = nullptr;
    m_count = 0;
    m_mapped = false;
}

std::size_t SampleStorage::shelvedBytes() {
    Shelf& s = shelf();
    std::lock_guard lock(s.mutex);
    return s.bytes;
}

}  // namespace korvane
