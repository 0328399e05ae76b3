#include "platform/audio/AudioBufferPool.h"

#include <algorithm>

namespace korvane {
AudioBufferPool::AudioBufferPool(std::size_t byteLimit) : m_shelf(std::make_shared<Shelf>()) {
    m_shelf->byteLimit = byteLimit;
}

std::shared_ptr<AudioBuffer> AudioBufferPool::acquire(int channelCount, std::int64_t capacity,
                                                      double sampleRate) {
    std::unique_ptr<AudioBuffer> buffer;
    {
        std::lock_guard lock(m_shelf->mutex);
        auto& idle = m_shelf->idle;
        // The most recently returned first: its memory is the likeliest to be warm.
        const auto fits = std::find_if(idle.rbegin(), idle.rend(), [&](const auto& candidate) {
            return candidate->channelCount() == channelCount && candidate->capacity() == capacity &&
                   candidate->sampleRate() == sampleRate;
        });
        if (fits != idle.rend()) {
            buffer = std::move(*fits);
            idle.erase(std::next(fits).base());
            m_shelf->bytes -= buffer->byteSize();
        }
    }
    if (buffer) {
        buffer->setFrameLength(0);
    } else {
        buffer = std::make_unique<AudioBuffer>(channelCount, capacity, sampleRate);
    }
    // The deleter holds the shelf weakly: a buffer outliving the pool is simply freed.
    std::weak_ptr<Shelf> shelf = m_shelf;
    return std::shared_ptr<AudioBuffer>(buffer.release(), [shelf](AudioBuffer* returned) {
        if (auto alive = shelf.lock()) {
            alive->giveBack(returned);
        } else {
            std::default_delete<AudioBuffer>{}(returned);
        }
    });
}

void AudioBufferPool::Shelf::giveBack(AudioBuffer* returned) {
    std::unique_ptr<AudioBuffer> buffer(returned);
    std::vector<std::unique_ptr<AudioBuffer>> dropped;  // freed after the lock is released
    const std::size_t size = buffer->byteSize();
    std::lock_guard lock(mutex);
    if (size > byteLimit) return;
    // The oldest idle buffers make room: their shape is the least likely to be asked for.
    std::size_t oldest = 0;
    while (bytes + size > byteLimit && oldest < idle.size()) {
        bytes -= idle[oldest]->byteSize();
        dropped.push_back(std::move(idle[oldest++]));
    }
    idle.erase(idle.begin(), idle.begin() + static_cast<std::ptrdiff_t>(oldest));
    bytes += size;
    idle.push_back(std::move(buffer));
}

std::size_t AudioBufferPool::idleBytes() const {
    std::lock_guard lock(m_shelf->mutex);
    return m_shelf->bytes;
}

}  // namespace korvane
