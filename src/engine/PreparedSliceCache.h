#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include "platform/audio/AudioBuffer.h"

namespace korvane {

// Faded slices of decoded files, kept for the blocks that come round again. Arrangements
// repeat a few grooves, so most blocks ask for a slice that was already cut and faded; handing
// back that same buffer saves the copy and keeps the players reading memory that is already in
// the cache. Bounded by bytes, least recently used out first. Slices never change once stored.
class PreparedSliceCache {
  public:
    static constexpr std::size_t kDefaultByteLimit = std::size_t{48} << 20;

    explicit PreparedSliceCache(std::size_t byteLimit = kDefaultByteLimit)
        : m_byteLimit(byteLimit) {}

    // The slice of `file` from `start`, `count` frames long, if one is kept. thread: any
    std::shared_ptr<const AudioBuffer> find(const std::shared_ptr<const AudioBuffer>& file,
                                            std::int64_t start, std::int64_t count);
    // Keeps `slice`; a slice larger than the whole limit is not kept. thread: any
    void insert(const std::shared_ptr<const AudioBuffer>& file, std::int64_t start,
                std::int64_t count, std::shared_ptr<const AudioBuffer> slice);
    // thread: any
    std::size_t bytes() const;

  private:
    struct Entry {
        // Weak, so a file dropped from the decoded-file cache (or decoded again after a change)
        // can never match a stale slice, even if its memory is reused.
        std::weak_ptr<const AudioBuffer> file;
        std::int64_t start = 0;
        std::int64_t count = 0;
        std::shared_ptr<const AudioBuffer> slice;
        std::size_t bytes = 0;
    };

    const std::size_t m_byteLimit;
    mutable std::mutex m_mutex;  // main and render threads, never the audio thread
    std::list<Entry> m_entries;  // most recently used first
    std::size_t m_bytes = 0;
};

}  // namespace korvane
