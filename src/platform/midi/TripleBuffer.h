#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <type_traits>

namespace korvane {

// The latest value from one writer thread to one reader thread, wait-free on both sides: the
// writer fills a spare copy and swaps it in, the reader swaps out the newest one. The reader
// never sees a copy half written and never waits, so it may be the audio thread.
template <typename T>
class TripleBuffer {
    static_assert(std::is_trivially_copyable_v<T>, "values cross threads by plain copy");

  public:
    TripleBuffer() = default;
    TripleBuffer(const TripleBuffer&) = delete;
    TripleBuffer& operator=(const TripleBuffer&) = delete;

    // thread: writer
    void publish(const T& value) noexcept {
        m_copies[m_writing] = value;
        // Acq-rel: releases the copy just written; acquires the spare the reader gave back.
        const std::uint8_t previous = m_middle.exchange(
            static_cast<std::uint8_t>(m_writing | kFresh), std::memory_order_acq_rel);
        m_writing = previous & kIndex;
    }

    // The newest value published (or the one read last when nothing new came). thread: reader
    const T& read() noexcept {
        // Relaxed peek: only a fresh copy is worth the exchange, which then orders for real.
        if ((m_middle.load(std::memory_order_relaxed) & kFresh) != 0) {
            // Acq-rel: acquires the writer's copy; releases the one we stop reading.
            const std::uint8_t fresh =
                m_middle.exchange(static_cast<std::uint8_t>(m_reading), std::memory_order_acq_rel);
            m_reading = fresh & kIndex;
        }
        return m_copies[m_reading];
    }

  private:
    static constexpr std::uint8_t kIndex = 3;
    static constexpr std::uint8_t kFresh = 4;
    std::array<T, 3> m_copies{};
    std::atomic<std::uint8_t> m_middle{1};
    std::uint8_t m_writing = 0;  // writer only
    std::uint8_t m_reading = 2;  // reader only
};

}  // namespace korvane
