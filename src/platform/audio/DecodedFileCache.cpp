/*
 * Caches whole decoded files by their lexically normal path, each entry holding a stamp of
 * modification time and size, a shared future of the buffer, its byte count and its node in the
 * recency list. `file` checks under the mutex, then inserts a placeholder and decodes with the
 * lock released, so later callers wait on the future instead of decoding again. Bytes are counted,
 * and eviction runs, only when a decode lands in its own entry.
 */
#include "platform/audio/DecodedFileCache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "platform/audio/AudioFileReader.h"

namespace korvane {
DecodedFileCache::DecodedFileCache(std::size_t byteLimit) : m_byteLimit(byteLimit) {}

std::shared_ptr<const AudioBuffer> DecodedFileCache::file(const std::filesystem::path& path) {
    // Spellings of one path such as "a/./b" and "a/c/../b" share an entry; a symlink and its
    // target, or a relative and an absolute path, do not.
    const std::string key = path.lexically_normal().string();
    struct stat info {};
    const bool exists = ::stat(key.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    // A missing or non-regular file gets a zero stamp and never reaches the decode below; a
    // changed size or a changed nanosecond time both count as a new file.
    const Stamp stamp{
        exists ? static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec
               : 0,
        exists ? static_cast<std::int64_t>(info.st_size) : 0};

    std::unique_lock lock(m_mutex);
    auto it = m_entries.find(key);
    if (it != m_entries.end()) {
        if (exists && it->second.stamp == stamp) {
            m_recent.splice(m_recent.begin(), m_recent, it->second.recent);
            std::shared_future<Decoded> decoded = it->second.decoded;
            lock.unlock();
            // Waits outside the lock, so a file another thread is still decoding blocks only its
            // own callers.
            return decoded.get();
        }
        eraseLocked(it);
    }
    if (!exists) return nullptr;

    std::promise<Decoded> promise;
    // The id tells this decode apart from a newer entry for the same path that clear() or a
    // stale-stamp erase may put in its place while unlocked.
    const std::uint64_t id = m_nextId++;
    m_recent.push_front(key);
    m_entries.emplace(key, Entry{stamp, id, promise.get_future().share(), 0, m_recent.begin()});
    lock.unlock();

    // Decoding happens outside the lock; others asking for this file wait on the future.
    // The promise must be kept whatever happens, or the threads waiting on it would get an
    // exception instead of an answer.
    Decoded decoded;
    try {
        if (std::optional<AudioBuffer> audio =
                AudioFileReader::readAll(key, nullptr, AudioFileReader::kEngineFormat)) {
            decoded = std::make_shared<const AudioBuffer>(std::move(*audio));
        }
    } catch (const std::bad_alloc&) {
        decoded.reset();
    }
    promise.set_value(decoded);

    lock.lock();
    it = m_entries.find(key);
    // If the entry was cleared or replaced meanwhile, this caller still gets the buffer but it is
    // neither counted nor kept.
    if (it != m_entries.end() && it->second.id == id) {
        if (!decoded || decoded->byteSize() > m_byteLimit) {
            // Not kept: a repaired file is tried again, and one file larger than the whole
            // limit would only push every other file out.
            eraseLocked(it);
        } else {
            it->second.bytes = decoded->byteSize();
            m_bytes += it->second.bytes;
            evictLocked();
        }
    }
    return decoded;
}

bool DecodedFileCache::readSlice(const std::filesystem::path& path, std::int64_t startFrame,
                                 std::int64_t frames, AudioBuffer& into) {
    into.setFrameLength(0);
    const Decoded audio = file(path);
    if (!audio || into.channelCount() < audio->channelCount()) return false;
    const std::int64_t start = std::max<std::int64_t>(startFrame, 0);
    // Example: a 1000-frame file, startFrame 900, frames 256, capacity 512 gives available 100 and
    // count 100; a negative start reads from frame 0.
    const std::int64_t available = std::max<std::int64_t>(audio->frameLength() - start, 0);
    const std::int64_t count =
        std::min({std::max<std::int64_t>(frames, 0), available, into.capacity()});
    for (int c = 0; c < audio->channelCount() && count > 0; ++c) {
        std::memcpy(into.channel(c), audio->channel(c) + start,
                    sizeof(float) * static_cast<std::size_t>(count));
    }
    into.setFrameLength(count);
    return true;
}

void DecodedFileCache::setByteLimit(std::size_t bytes) {
    std::lock_guard lock(m_mutex);
    m_byteLimit = bytes;
    evictLocked();
}

std::size_t DecodedFileCache::byteLimit() const {
    std::lock_guard lock(m_mutex);
    return m_byteLimit;
}

std::size_t DecodedFileCache::bytesHeld() const {
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

void DecodedFileCache::clear() {
    std::lock_guard lock(m_mutex);
    // Entries still decoding go too; their decoders later find no matching id and add no bytes.
    m_entries.clear();
    m_recent.clear();
    m_bytes = 0;
}

void DecodedFileCache::eraseLocked(std::unordered_map<std::string, Entry>::iterator it) {
    m_bytes -= it->second.bytes;
    m_recent.erase(it->second.recent);
    m_entries.erase(it);
}

void DecodedFileCache::evictLocked() {
    // Oldest first; files still being decoded hold no bytes yet and are left alone.
    auto recent = m_recent.end();
    while (m_bytes > m_byteLimit && recent != m_recent.begin()) {
        --recent;
        auto it = m_entries.find(*recent);
        if (it->second.bytes == 0) continue;
        // Steps past the node about to be erased, so the next decrement lands on the entry before
        // it; iterators to the other nodes stay valid.
        recent = std::next(recent);
        eraseLocked(it);
    }
}

}  // namespace korvane
