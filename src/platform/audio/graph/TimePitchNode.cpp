#include "platform/audio/graph/TimePitchNode.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cstring>

#include "platform/audio/graph/FrameSource.h"

namespace korvane {

namespace {

constexpr int kChannels = 2;
constexpr double kSampleRate = 44100.0;

using RubberBand::RubberBandStretcher;

// The faster engine costs a quarter of the finer one in real-time mode. Mixed transients keep
// drum attacks sharp without the crisp setting's pitch wobble on sustained tones.
constexpr RubberBandStretcher::Options kOptions =
    RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionEngineFaster |
    RubberBandStretcher::OptionChannelsTogether | RubberBandStretcher::OptionTransientsMixed;

}  // namespace

TimePitchNode::TimePitchNode(int maxBlockFrames)
    : m_maxBlock(std::max(maxBlockFrames, 1)),
      // Created at the longest time ratio so that its buffers are sized for every later rate:
      // changing the ratio then never reallocates on the audio thread.
      m_stretcher(std::make_unique<RubberBandStretcher>(static_cast<std::size_t>(kSampleRate),
                                                        kChannels, kOptions,
                                                        1.0 / static_cast<double>(kMinRate), 1.0)),
      m_scratch(static_cast<std::size_t>(kChannels * m_maxBlock)),
      m_silence(static_cast<std::size_t>(kChannels * m_maxBlock)) {
    RubberBandStretcher::setDefaultDebugLevel(0);
    m_stretcher->setMaxProcessSize(static_cast<std::size_t>(m_maxBlock));
}

TimePitchNode::~TimePitchNode() = default;

void TimePitchNode::setRate(float rate) {
    // Relaxed: the rate is a standalone value applied at the next block.
    m_rate.store(std::clamp(rate, kMinRate, kMaxRate), std::memory_order_relaxed);
}

float TimePitchNode::rate() const { return m_rate.load(std::memory_order_relaxed); }

void TimePitchNode::installTap(CaptureTap::Block block) { m_tap.install(std::move(block)); }

void TimePitchNode::removeTap() { m_tap.remove(); }

AudioFormat TimePitchNode::outputFormat() const { return AudioFormat{}; }

void TimePitchNode::resetState() noexcept { m_mode = Mode::Bypass; }

void TimePitchNode::process(float* const* output, int frames, FrameSource& source) noexcept {
    if (frames <= 0) return;
    const float rate = m_rate.load(std::memory_order_relaxed);
    if (rate == 1.0f) {
        if (m_mode == Mode::Bypass) {
            source.pull(output, frames);
        } else {
            drainToBypass(output, frames, source);
        }
        return;
    }
    if (m_mode != Mode::Stretch) {
        beginStretch(rate);
    } else if (rate != m_appliedRate) {
        m_stretcher->setTimeRatio(1.0 / static_cast<double>(rate));
        m_appliedRate = rate;
    }
    produce(output, frames, source);
}

void TimePitchNode::beginStretch(float rate) noexcept {
    m_stretcher->reset();
    m_stretcher->setTimeRatio(1.0 / static_cast<double>(rate));
    m_appliedRate = rate;
    // Pad and trim as the library asks, so the stretched signal lines up with the input that
    // follows the last bypassed frame.
    std::fill(m_silence.begin(), m_silence.end(), 0.0f);
    const float* silence[kChannels] = {m_silence.data(), m_silence.data() + m_maxBlock};
    auto pad = static_cast<std::int64_t>(m_stretcher->getPreferredStartPad());
    while (pad > 0) {
        const int count = static_cast<int>(std::min<std::int64_t>(pad, m_maxBlock));
        feed(silence, count);
        pad -= count;
    }
    m_toDrop = static_cast<std::int64_t>(m_stretcher->getStartDelay());
    m_mode = Mode::Stretch;
}

void TimePitchNode::feed(const float* const* input, int frames) noexcept {
    m_stretcher->process(input, static_cast<std::size_t>(frames), false);
}

void TimePitchNode::produce(float* const* output, int frames, FrameSource& source) noexcept {
    float* scratch[kChannels] = {m_scratch.data(), m_scratch.data() + m_maxBlock};
    int written = 0;
    int pulls = 0;
    while (written < frames) {
        const int available = m_stretcher->available();
        if (available > 0) {
            if (m_toDrop > 0) {
                const auto count = std::min<std::int64_t>({available, m_toDrop, m_maxBlock});
                m_stretcher->retrieve(scratch, static_cast<std::size_t>(count));
                m_toDrop -= count;
                continue;
            }
            const int count = std::min(available, frames - written);
            float* out[kChannels] = {output[0] + written, output[1] + written};
            written +=
                static_cast<int>(m_stretcher->retrieve(out, static_cast<std::size_t>(count)));
            continue;
        }
        if (++pulls > kMaxPullsPerBlock) break;
        const auto required = static_cast<int>(m_stretcher->getSamplesRequired());
        const int count = std::clamp(required, 1, m_maxBlock);
        source.pull(scratch, count);
        feed(scratch, count);
    }
    for (int c = 0; c < kChannels; ++c) {
        std::fill(output[c] + written, output[c] + frames, 0.0f);
    }
}

void TimePitchNode::drainToBypass(float* const* output, int frames, FrameSource& source) noexcept {
    float* scratch[kChannels] = {m_scratch.data(), m_scratch.data() + m_maxBlock};
    if (m_mode == Mode::Stretch) {
        // Play what the stretcher holds at the normal speed; the direct input then carries on
        // from the frame after the last one the stretcher was given.
        m_stretcher->setTimeRatio(1.0);
        m_appliedRate = 1.0f;
        const float* nothing[kChannels] = {m_silence.data(), m_silence.data()};
        m_stretcher->process(nothing, 0, true);
        const auto held = static_cast<std::int64_t>(std::max(m_stretcher->available(), 0));
        m_drainLeft = std::max<std::int64_t>(held - m_toDrop, 0);
        m_seamLength = static_cast<int>(std::min<std::int64_t>(kSeamFrames, m_drainLeft));
        m_mode = Mode::Drain;
    }
    while (m_toDrop > 0 && m_stretcher->available() > 0) {
        const auto count = std::min<std::int64_t>({m_stretcher->available(), m_toDrop, m_maxBlock});
        m_stretcher->retrieve(scratch, static_cast<std::size_t>(count));
        m_toDrop -= count;
    }
    int written = 0;
    while (written < frames && m_drainLeft > 0) {
        float* out[kChannels] = {output[0] + written, output[1] + written};
        const int available = std::max(m_stretcher->available(), 0);
        const std::int64_t beforeSeam = m_drainLeft - m_seamLength;
        if (beforeSeam > 0) {
            const auto count =
                static_cast<int>(std::min<std::int64_t>({beforeSeam, frames - written, available}));
            if (count == 0) break;
            m_stretcher->retrieve(out, static_cast<std::size_t>(count));
            written += count;
            m_drainLeft -= count;
            continue;
        }
        // The seam: the stretched tail fades out while the direct input fades in.
        const auto count = static_cast<int>(std::min<std::int64_t>(m_drainLeft, frames - written));
        const int got = static_cast<int>(
            m_stretcher->retrieve(scratch, static_cast<std::size_t>(std::min(count, available))));
        for (int c = 0; c < kChannels; ++c) std::fill(scratch[c] + got, scratch[c] + count, 0.0f);
        source.pull(out, count);
        const auto done = static_cast<int>(m_seamLength - m_drainLeft);
        for (int i = 0; i < count; ++i) {
            const float direct =
                static_cast<float>(done + i + 1) / static_cast<float>(m_seamLength);
            for (int c = 0; c < kChannels; ++c) {
                out[c][i] = scratch[c][i] * (1.0f - direct) + out[c][i] * direct;
            }
        }
        written += count;
        m_drainLeft -= count;
    }
    if (m_drainLeft > 0 && written == frames) return;
    m_mode = Mode::Bypass;
    m_drainLeft = 0;
    if (written == frames) return;
    float* rest[kChannels] = {output[0] + written, output[1] + written};
    source.pull(rest, frames - written);
}

}  // namespace korvane
