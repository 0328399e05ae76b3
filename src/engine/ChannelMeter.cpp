/*
 * Keeps one power value per channel under a mutex. The render step overwrites the values from the
 * block buffers it plays, any thread copies them out, and takeNews tells whether anything is worth
 * showing. Power is ten times a buffer's mean absolute sample, times the player's volume.
 */
#include "engine/ChannelMeter.h"

#include <algorithm>
#include <cmath>

namespace korvane {

ChannelMeter::ChannelMeter(std::size_t channels) : m_power(channels, 0.0) {}

void ChannelMeter::measure(const std::vector<std::shared_ptr<const AudioBuffer>>& buffers,
                           std::int64_t frames, std::int64_t position, int click,
                           const std::function<double(int channel)>& volume) {
    std::lock_guard lock(m_mutex);
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        double power = 0.0;
        if (static_cast<int>(i) != click && buffers[i]) {
            float level = levelForBuffer(*buffers[i], frames, position);
            // A level of +infinity is shown as 0 rather than carried into the power.
            if (std::isinf(level) && level > 0) level = 0.0f;
            power = static_cast<double>(level) * volume(static_cast<int>(i));
        }
        if (i < m_power.size()) {
            m_power[i] = power;
        } else if (i == m_power.size()) {
            m_power.push_back(power);
        }
    }
}

void ChannelMeter::silence() {
    std::lock_guard lock(m_mutex);
    std::fill(m_power.begin(), m_power.end(), 0.0);
}

bool ChannelMeter::takeNews(bool playing) {
    std::lock_guard lock(m_mutex);
    const bool news = playing || m_power != m_shown;
    if (news) m_shown = m_power;
    return news;
}

std::vector<double> ChannelMeter::power() const {
    std::lock_guard lock(m_mutex);
    return m_power;
}

float ChannelMeter::levelForBuffer(const AudioBuffer& buffer, std::int64_t frameDifference,
                                   std::int64_t position) {
    // With 512 frames at position 1023 it averages frames 512 to 1023; at position 100 it averages
    // only frames 1 to 100.
    const std::int64_t n = std::min(frameDifference, position);
    if (n <= 0 || buffer.channelCount() <= 0) return 0.0f;
    double sum = 0.0;
    for (int c = 0; c < buffer.channelCount(); ++c) {
        if (position > buffer.frameLength() - 1) continue;
        const float* samples = buffer.channel(c);
        for (std::int64_t k = position - n + 1; k <= position; ++k) {
            sum += std::fabs(static_cast<double>(samples[k]));
        }
    }
    return static_cast<float>(
        10.0 * sum / (static_cast<double>(n) * static_cast<double>(buffer.channelCount())));
}

}  // namespace korvane
