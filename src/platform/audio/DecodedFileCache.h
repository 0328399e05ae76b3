#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/audio/AudioBuffer.h"

namespace korvane {

// Whole audio files decoded once and kept in memory, so reading a block is a copy rather than a
// decode. Files come out in the engine's format (AudioFileReader::kEngineFormat), whatever their
// own rate. Bounded by bytes; the least recently used files go first. A file that changes on
// disk is decoded again; one that disappears reads as missing. Several threads may ask at once;
// a file being decoded by one is waited for by the others, not decoded twice.
class DecodedFileCache {
  public:
    // Enough for two styles of a genre: 13 stems on each of five channels, two-bar stereo
    // stems at a slow tempo, plus metronome, silence and cymbal files.
    static constexpr std::size_t kDefaultByteLimit = std::size_t{512} << 20;

    explicit DecodedFileCache(std::size_t byteLimit = kDefaultByteLimit);
    DecodedFileCache(const DecodedFileCache&) = delete;
    DecodedFileCache& operator=(const DecodedFileCache&) = delete;

    // The decoded file, decoding it on first use; nothing when it cannot be read. The buffer
    // stays valid while held, even after the cache lets it go. thread: any
    std::shared_ptr<const AudioBuffer> file(const std::filesystem::path& path);

    // Copies up to `frames` frames from `startFrame` into `into` from its frame 0, stopping at
    // the end of the file or of the buffer's capacity, and sets the frame length (0 for a start
    // beyond the end). False when the file cannot be read or `into` has too few channels.
    // thread: any
    bool readSlice(const std::filesystem::path& path, std::int64_t startFrame, std::int64_t frames,
                   AudioBuffer& into);

    // The bound on bytes held; lowering it lets files go at once. thread: any
    void setByteLimit(std::size_t bytes);
    std::size_t byteLimit() const;  // thread: any
    // Bytes of decoded audio held now. thread: any
    std::size_t bytesHeld() const;
    // Forgets every file. thread: any
    void clear();

  private:
    using Decoded = std::shared_ptr<const AudioBuffer>;
    struct Stamp {
        std::int64_t modified = 0;
        std::int64_t size = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        Stamp stamp;
        std::uint64_t id = 0;
        std::shared_future<Decoded> decoded;
        std::size_t bytes = 0;  // 0 until decoded
        std::list<std::string>::iterator recent;
    };

    void eraseLocked(std::unordered_map<std::string, Entry>::iterator it);
    void evictLocked();

    mutable std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_entries;
    std::list<std::string> m_recent;  // most recently used first
    std::size_t m_byteLimit;
    std::size_t m_bytes = 0;
    std::uint64_t m_nextId = 1;
};

}  // namespace korvane
