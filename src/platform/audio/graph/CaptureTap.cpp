/*
 * Moves audio from the audio thread to a receiver through a fixed pool of 64 chunks. Chunk indices
 * start on the free queue; capture fills the current chunk and pushes it to the full queue;
 * deliver copies it out, returns its index to the free queue and calls the block. Each install
 * takes a new generation number and remove sets zero, so chunks captured for an earlier block are
 * dropped.
 */
#include "platform/audio/graph/CaptureTap.h"

#include <algorithm>
#include <cstring>

#include "platform/ThreadRole.h"

namespace korvane {

CaptureTap::CaptureTap() : m_pool(static_cast<std::size_t>(kChunkCount * kChannels * kFrames)) {
    for (int i = 0; i < kChunkCount; ++i) m_free.push(i);
    m_delivery.setFrameLength(kFrames);
}

void CaptureTap::install(Block block) {
    std::lock_guard lock(m_deliveryMutex);
    m_block = std::make_shared<Block>(std::move(block));
    // Wraps from UINT32_MAX to 1, because 0 means no block is installed.
    m_lastGeneration = m_lastGeneration == UINT32_MAX ? 1 : m_lastGeneration + 1;
    // Release: a chunk tagged with this generation is only captured after the block exists.
    m_generation.store(m_lastGeneration, std::memory_order_release);
}

void CaptureTap::remove() {
    std::lock_guard lock(m_deliveryMutex);
    m_generation.store(0, std::memory_order_release);
    m_block.reset();
}

bool CaptureTap::isInstalled() const { return m_generation.load(std::memory_order_acquire) != 0; }

std::int64_t CaptureTap::droppedFrames() const { return m_dropped.load(std::memory_order_relaxed); }

float* CaptureTap::chunkChannel(int index, int channel) noexcept {
    return m_pool.data() + static_cast<std::size_t>((index * kChannels + channel) * kFrames);
}

bool CaptureTap::capture(const float* const* channels, int frames,
                         std::int64_t outputTime) noexcept {
    KORVANE_ASSERT_AUDIO_THREAD();
    const std::uint32_t generation = m_generation.load(std::memory_order_acquire);
    // The held chunk, if any, is kept but refilled from frame zero, so frames captured for the
    // earlier block are overwritten rather than delivered.
    if (generation != m_current.generation) m_filled = 0;  // a new tap starts a fresh buffer
    m_current.generation = generation;
    if (generation == 0) return false;

    bool full = false;
    int done = 0;
    while (done < frames) {
        // With no free chunk, the rest of this call is counted as dropped; the next call tries the
        // free queue again.
        if (m_current.index < 0 && !m_free.pop(m_current.index)) {
            m_current.index = -1;
            m_dropped.fetch_add(frames - done, std::memory_order_relaxed);
            return full;
        }
        if (m_filled == 0) m_current.time = outputTime + done;
        // With 400 frames already filled and 700 arriving, this takes 112 to finish the chunk,
        // then 512, then 76.
        const int count = std::min(frames - done, kFrames - m_filled);
        for (int c = 0; c < kChannels; ++c) {
            std::memcpy(chunkChannel(m_current.index, c) + m_filled, channels[c] + done,
                        static_cast<std::size_t>(count) * sizeof(float));
        }
        m_filled += count;
        done += count;
        if (m_filled == kFrames) {
            m_full.push(m_current);  // cannot fail: only kChunkCount indices exist
            m_current.index = -1;
            m_filled = 0;
            full = true;
        }
    }
    return full;
}

void CaptureTap::deliver() {
    KORVANE_ASSERT_NOT_AUDIO_THREAD();
    std::lock_guard lock(m_deliveryMutex);
    Chunk chunk;
    while (m_full.pop(chunk)) {
        // The local copy keeps the block alive while it runs, even if it calls remove or install.
        const std::shared_ptr<Block> block = m_block;
        const bool wanted = block && *block && chunk.generation == m_lastGeneration &&
                            m_generation.load(std::memory_order_acquire) != 0;
        if (wanted) {
            for (int c = 0; c < kChannels; ++c) {
                std::memcpy(m_delivery.channel(c), chunkChannel(chunk.index, c),
                            static_cast<std::size_t>(kFrames) * sizeof(float));
            }
        }
        // The index goes back before the block runs, since the block only sees the copy in the
        // delivery buffer.
        m_free.push(chunk.index);
        if (wanted) (*block)(m_delivery, AudioTime{chunk.time, 44100.0});
    }
}

}  // namespace korvane
