#pragma once

#include <atomic>
#include <cstddef>
#include <new>
#include <type_traits>
#include <vector>

namespace korvane {

// Bounded lock-free queue for exactly one producer thread and one consumer thread. Storage is
// allocated once at construction, so push and pop never allocate and may run on the audio thread.
template <typename T>
class SpscQueue {
    static_assert(std::is_trivially_copyable_v<T>, "payloads cross threads by plain copy");

  public:
    // Holds at least `capacity` items (rounded up to a power of two).
    explicit SpscQueue(std::size_t capacity)
        : m_slots(roundUp(capacity)), m_mask(m_slots.size() - 1) {}
    SpscQueue(const SpscQueue&) = delete;
    SpscQueue& operator=(const SpscQueue&) = delete;

    // False when full; the item is then not queued. thread: producer
    bool push(const T& item) noexcept {
        const std::size_t tail = m_tail.load(std::memory_order_relaxed);  // only we write it
        // Acquire pairs with the consumer's release of head: its read of the slot is finished.
        if (tail - m_head.load(std::memory_order_acquire) == m_slots.size()) return false;
        m_slots[tail & m_mask] = item;
        // Release publishes the slot's contents before the consumer can see the new tail.
        m_tail.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Queues all `count` items or none; the consumer sees them appear together, never a part.
    // thread: producer
    bool pushAll(const T* items, std::size_t count) noexcept {
        const std::size_t tail = m_tail.load(std::memory_order_relaxed);
        if (m_slots.size() - (tail - m_head.load(std::memory_order_acquire)) < count) return false;
        for (std::size_t i = 0; i < count; ++i) m_slots[(tail + i) & m_mask] = items[i];
        m_tail.store(tail + count, std::memory_order_release);
        return true;
    }

    // False when empty. thread: consumer
    bool pop(T& item) noexcept {
        const std::size_t head = m_head.load(std::memory_order_relaxed);  // only we write it
        // Acquire pairs with the producer's release of tail: the slot is fully written.
        if (head == m_tail.load(std::memory_order_acquire)) return false;
        item = m_slots[head & m_mask];
        // Release hands the slot back only after we have copied it out.
        m_head.store(head + 1, std::memory_order_release);
        return true;
    }

    // A snapshot; exact only on the consumer thread. thread: any
    bool empty() const noexcept {
        return m_head.load(std::memory_order_acquire) == m_tail.load(std::memory_order_acquire);
    }

    std::size_t capacity() const noexcept { return m_slots.size(); }

  private:
    static std::size_t roundUp(std::size_t n) {
        std::size_t size = 1;
        while (size < n) size <<= 1;
        return size;
    }

    static constexpr std::size_t kLine = 64;  // keep the two indices on separate cache lines

    std::vector<T> m_slots;
    const std::size_t m_mask;
    alignas(kLine) std::atomic<std::size_t> m_head{0};
    alignas(kLine) std::atomic<std::size_t> m_tail{0};
};

}  // namespace korvane
