/*
 * renderFrames pulls the renderer in chunks of at most m_chunkFrames, all on the caller's thread,
 * and may append each chunk to a stereo buffer. After each chunk it delivers pending work and
 * tells the hook the chunk's length. start and stop only flip a flag, which the loop checks
 * between chunks.
 */
#include "platform/audio/graph/OfflineBackend.h"

#include <algorithm>
#include <cstring>

#include "platform/audio/AudioBuffer.h"
#include "platform/audio/graph/AudioRenderer.h"

namespace korvane {

OfflineBackend::OfflineBackend(AudioRenderer& renderer, int chunkFrames)
    : m_renderer(renderer),
      m_chunkFrames(std::clamp(chunkFrames, 1, kMaxChunkFrames)),
      m_scratch(static_cast<std::size_t>(2 * m_chunkFrames)) {}

bool OfflineBackend::start() {
    m_running.store(true, std::memory_order_release);
    return true;
}

void OfflineBackend::stop() { m_running.store(false, std::memory_order_release); }

void OfflineBackend::setChunkHook(ChunkHook hook) { m_hook = std::move(hook); }

std::int64_t OfflineBackend::renderFrames(std::int64_t frames, AudioBuffer* destination) {
    if (!isRunning() || frames <= 0) return 0;
    // The whole request is checked up front, so nothing is appended when it would not fit. A
    // buffer with frame length 600 and capacity 1000 refuses a request of 500.
    if (destination && (destination->channelCount() != 2 ||
                        destination->capacity() - destination->frameLength() < frames)) {
        return 0;
    }
    std::int64_t done = 0;
    float* channels[2] = {m_scratch.data(), m_scratch.data() + m_chunkFrames};
    while (done < frames && isRunning()) {
        // A request of 1200 frames with 512-frame chunks renders 512, then 512, then 176.
        const auto count = static_cast<int>(std::min<std::int64_t>(frames - done, m_chunkFrames));
        m_renderer.render(channels, count);
        if (destination) {
            const std::int64_t at = destination->frameLength();
            for (int c = 0; c < 2; ++c) {
                std::memcpy(destination->channel(c) + at, channels[c],
                            static_cast<std::size_t>(count) * sizeof(float));
            }
            destination->setFrameLength(at + count);
        }
        done += count;
        m_renderedFrames += count;
        m_renderer.deliverPending();
        // The length in seconds at the fixed rate: a 512-frame chunk reports about 0.0116 s.
        if (m_hook) m_hook(count / 44100.0);
    }
    return done;
}

}  // namespace korvane
