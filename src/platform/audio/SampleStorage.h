#pragma once

#include <cstddef>

namespace korvane {

// Zeroed float samples owned by one audio buffer. Memory touched for the first time costs a page
// fault per 4 KiB, far more on a virtual machine, and made up most of a rendering's time. So
// large arrays (decoded stems, block slices) are mapped, on huge pages where they nearly fill
// them, and when freed kept on a bounded shelf for the next array of the same size, which then
// only needs zeroing. Small arrays come from the heap. Throws std::bad_alloc when the memory
// cannot be had.
class SampleStorage {
  public:
    // From this size on the samples are mapped rather than taken from the heap.
    static constexpr std::size_t kMappedBytes = std::size_t{256} << 10;
    // Freed mapped arrays kept for reuse, at most this many bytes in all.
    static constexpr std::size_t kShelfBytes = std::size_t{64} << 20;

    SampleStorage() = default;
    explicit SampleStorage(std::size_t count);  // thread: any except audio
    SampleStorage(const SampleStorage& other);  // thread: any except audio
    SampleStorage& operator=(const SampleStorage& other);
    SampleStorage(SampleStorage&& other) noexcept;
    SampleStorage& operator=(SampleStorage&& other) noexcept;
    ~SampleStorage();  // thread: any except audio

    float* data() { return m_data; }              // thread: any
    const float* data() const { return m_data; }  // thread: any
    std::size_t size() const { return m_count; }  // thread: any

    // Bytes of freed arrays kept for reuse. thread: any
    static std::size_t shelvedBytes();

  private:
    void release() noexcept;

    float* m_data = nullptr;
    std::size_t m_count = 0;
    bool m_mapped = false;
};

}  // namespace korvane
