/*
 * Caches faded slices keyed by the decoded file, start frame and frame count, in one list kept in
 * recency order under a mutex. A hit moves its entry to the front. An insert first drops entries
 * whose file has expired, then evicts from the back until the new slice fits the byte limit.
 */
#include "engine/PreparedSliceCache.h"

namespace korvane {

std::shared_ptr<const AudioBuffer> PreparedSliceCache::find(
    const std::shared_ptr<const AudioBuffer>& file, std::int64_t start, std::int64_t count) {
    std::lock_guard lock(m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->start != start || it->count != count || it->file.lock() != file) continue;
        // Splicing moves the node without copying it, so the back stays the least recently used
        // entry.
        m_entries.splice(m_entries.begin(), m_entries, it);
        return m_entries.front().slice;
    }
    return nullptr;
}

void PreparedSliceCache::insert(const std::shared_ptr<const AudioBuffer>& file, std::int64_t start,
                                std::int64_t count, std::shared_ptr<const AudioBuffer> slice) {
    if (!file || !slice) return;
    const std::size_t size = slice->byteSize();
    // Checked first: a larger slice would otherwise evict every entry and still exceed the limit.
    if (size > m_byteLimit) return;
    std::lock_guard lock(m_mutex);
    // Entries whose file is gone can never match again.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->file.expired()) {
            m_bytes -= it->bytes;
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    while (!m_entries.empty() && m_bytes + size > m_byteLimit) {
        m_bytes -= m_entries.back().bytes;
        m_entries.pop_back();
    }
    m_entries.push_front(Entry{file, start, count, std::move(slice), size});
    m_bytes += size;
}

std::size_t PreparedSliceCache::bytes() const {
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

}  // namespace korvane
