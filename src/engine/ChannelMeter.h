#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/AudioBuffer.h"

namespace korvane {

// The channels' meters: each channel's power over the frames of the latest render-time step,
// measured in the block heard and scaled by its player's volume. Fed by the render-time step,
// read from any thread.
class ChannelMeter {
  public:
    explicit ChannelMeter(std::size_t channels);

    // Measures the `frames` frames ending at `position` of each channel's buffer; the click
    // channel reads 0. `volume` gives a channel's player volume. thread: render
    void measure(const std::vector<std::shared_ptr<const AudioBuffer>>& buffers,
                 std::int64_t frames, std::int64_t position, int click,
                 const std::function<double(int channel)>& volume);
    // Nothing sounds any more: the meters fall to 0. thread: render
    void silence();
    // Whether the main thread has something to show: always while playing, otherwise only
    // when the meters changed since they were last shown. thread: render
    bool takeNews(bool playing);

    // Latest power of each channel. thread: any
    std::vector<double> power() const;

    // Ten times the mean absolute sample over the `frameDifference` frames ending at
    // `position`; 0 when none. thread: any
    static float levelForBuffer(const AudioBuffer& buffer, std::int64_t frameDifference,
                                std::int64_t position);

  private:
    // The render-time step writes, any thread reads; never held while posting.
    mutable std::mutex m_mutex;
    std::vector<double> m_power;
    // The power last shown: while nothing plays, a step wakes the main thread only for news.
    std::vector<double> m_shown;
};

}  // namespace korvane
