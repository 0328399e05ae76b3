#include "platform/audio/graph/TimePitchNode.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ThreadRole.h"
#include "platform/audio/graph/FrameSource.h"

namespace korvane {

namespace {

constexpr int kChannels = 2;
constexpr double kSampleRate = 44100.0;

using RubberBand::RubberBandStretcher;

// Chosen by measuring drums at 0.5-2x (bench/graph/StretchSurvey.cpp): the finer engine keeps
// the level within 0.8 dB where the faster one lost up to 3 dB and wobbled on sustained tones;
// its short window keeps attacks as well as the long one at a third of the cost.
constexpr RubberBandStretcher::Options kOptions =
    RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionEngineFiner |
    RubberBandStretcher::OptionWindowShort | RubberBandStretcher::OptionChannelsTogether;

}  // namespace

TimePitchNode::TimePitchNode(int maxBlockFrames)
    : m_maxBlock(std::max(maxBlockFrames, 1)),
      // Created at the longest time ratio so that its buffers are sized for every later rate:
      // changing the ratio then never reallocates on the audio thread.
      m_stretcher(std::make_unique<RubberBandStretcher>(static_cast<std::size_t>(kSampleRate),
                                                        kChannels, kOptions,
                                                        1.0 / static_cast<double>(kMinRate), 1.0)),
      m_scratch(static_cast<std::size_t>(kChannels * m_maxBlock)),
      m_silence(static_cast<std::size_t>(kChannels * m_maxBlock)),
      m_replay(static_cast<std::size_t>(kChannels * kReplayFrames)),
      m_nextReplay(static_cast<std::size_t>(kChannels * kReplayFrames)) {
    RubberBandStretcher::setDefaultDebugLevel(0);
    m_stretcher->setMaxProcessSize(static_cast<std::size_t>(m_maxBlock));
}

TimePitchNode::~TimePitchNode() = default;

float TimePitchNode::makeupGain(float rate) {
    if (rate == 1.0f) return 1.0f;
    // The stretcher smears drum attacks a little and their energy with them: measured on the
    // demos, 0.2 dB below speed 1.0, rising to 0.6 dB at 2x. This puts it back, capped where a
    // sustained tone, which loses nothing, would be 0.45 dB too loud.
    const float decibels = std::min(0.2f + 0.4f * std::max(rate - 1.0f, 0.0f), 0.45f);
    return std::pow(10.0f, decibels / 20.0f);
}

void TimePitchNode::setRate(float rate) {
    // Relaxed: the rate is a standalone value applied at the next block.
    m_rate.store(std::clamp(rate, kMinRate, kMaxRate), std::memory_order_relaxed);
}

float TimePitchNode::rate() const { return m_rate.load(std::memory_order_relaxed); }

void TimePitchNode::installTap(CaptureTap::Block block) { m_tap.install(std::move(block)); }

void TimePitchNode::removeTap() { m_tap.remove(); }

AudioFormat TimePitchNode::outputFormat() const { return AudioFormat{}; }

// The input as the node takes it: frames kept for replay first, then the graph's source.
class TimePitchNode::Input final : public FrameSource {
  public:
    Input(TimePitchNode& node, FrameSource& source) : m_node(node), m_source(source) {}

    void pull(float* const* channels, int frames) noexcept override {
        const int kept = std::min(frames, m_node.m_replayEnd - m_node.m_replayStart);
        for (int c = 0; c < kChannels; ++c) {
            const float* from = m_node.m_replay.data() + c * kReplayFrames + m_node.m_replayStart;
            std::copy(from, from + kept, channels[c]);
        }
        m_node.m_replayStart += kept;
        if (kept == frames) return;
        float* rest[kChannels] = {channels[0] + kept, channels[1] + kept};
        m_source.pull(rest, frames - kept);
    }

  private:
    TimePitchNode& m_node;
    FrameSource& m_source;
};

void TimePitchNode::resetState() noexcept {
    m_mode = Mode::Bypass;
    m_replayStart = m_replayEnd = 0;
    m_pendingInput.store(0.0, std::memory_order_relaxed);
}

void TimePitchNode::publishPending() noexcept {
    double pending = static_cast<double>(m_replayEnd - m_replayStart);
    if (m_mode == Mode::Stretch) {
        pending += std::max(static_cast<double>(m_contentFed) - m_contentPlayed, 0.0);
    } else if (m_mode == Mode::Drain) {
        pending += static_cast<double>(m_drainLeft) + static_cast<double>(m_kept - m_seamRead);
    }
    m_pendingInput.store(pending, std::memory_order_relaxed);
}

void TimePitchNode::process(float* const* output, int frames, FrameSource& source) noexcept {
    KORVANE_ASSERT_AUDIO_THREAD();
    if (frames <= 0) return;
    Input input(*this, source);
    const float rate = m_rate.load(std::memory_order_relaxed);
    if (rate == 1.0f) {
        if (m_mode == Mode::Bypass) {
            input.pull(output, frames);
        } else {
            drainToBypass(output, frames, input);
        }
        publishPending();
        return;
    }
    if (m_mode == Mode::Bypass) {
        beginStretch(rate);
    } else if (m_mode == Mode::Drain) {
        resumeStretch(rate);
    } else if (rate != m_appliedRate) {
        setAppliedRate(rate);
    }
    produce(output, frames, input);
    publishPending();
}

void TimePitchNode::resumeStretch(float rate) noexcept {
    // A reset here would drop what the stretcher owes and the input it was given since: the
    // music would jump ahead. Kept input it has not been given yet goes back in front of the
    // input, ahead of what an earlier replay still holds.
    const int unfed = m_kept - m_fedKept;
    const int leftover = std::min(m_replayEnd - m_replayStart, kReplayFrames - unfed);
    for (int c = 0; c < kChannels; ++c) {
        float* into = m_nextReplay.data() + c * kReplayFrames;
        if (m_fedKept > 0) std::copy(into + m_fedKept, into + m_kept, into);
        const float* from = m_replay.data() + c * kReplayFrames + m_replayStart;
        std::copy(from, from + leftover, into + unfed);
    }
    m_replay.swap(m_nextReplay);
    m_replayStart = 0;
    m_replayEnd = unfed + leftover;
    m_contentFed += m_fedKept;
    m_kept = m_fedKept = m_seamRead = 0;
    m_drainLeft = 0;
    m_seamLeft = 0;
    // What the stretcher has made so far was made at 1.0.
    m_oldRateFrames = std::max(m_stretcher->available(), 0);
    m_oldRate = 1.0f;
    m_stretcher->setTimeRatio(1.0 / static_cast<double>(rate));
    m_appliedRate = rate;
    m_makeup = makeupGain(rate);
    m_mode = Mode::Stretch;
}

void TimePitchNode::beginStretch(float rate) noexcept {
    m_stretcher->reset();
    setAppliedRate(rate);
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
    m_contentFed = 0;
    m_contentPlayed = 0.0;
    m_oldRateFrames = 0;
    m_mode = Mode::Stretch;
}

void TimePitchNode::setAppliedRate(float rate) noexcept {
    // What the stretcher has already made was made at the old rate.
    if (m_mode == Mode::Stretch) {
        m_oldRateFrames = std::max(m_stretcher->available(), 0);
        m_oldRate = m_appliedRate;
    }
    m_stretcher->setTimeRatio(1.0 / static_cast<double>(rate));
    m_appliedRate = rate;
    m_makeup = makeupGain(rate);
}

void TimePitchNode::countPlayed(int frames) noexcept {
    const int old = std::min(frames, m_oldRateFrames);
    m_oldRateFrames -= old;
    m_contentPlayed +=
        static_cast<double>(old) * m_oldRate + static_cast<double>(frames - old) * m_appliedRate;
}

void TimePitchNode::applyMakeup(float* const* audio, int frames) const noexcept {
    for (int c = 0; c < kChannels; ++c) {
        for (int i = 0; i < frames; ++i) audio[c][i] *= m_makeup;
    }
}

void TimePitchNode::feed(const float* const* input, int frames) noexcept {
    m_stretcher->process(input, static_cast<std::size_t>(frames), false);
}

void TimePitchNode::retrieveStretched(float* const* output, int frames) noexcept {
    const int ready = std::min(frames, std::max(m_stretcher->available(), 0));
    const auto got =
        static_cast<int>(m_stretcher->retrieve(output, static_cast<std::size_t>(ready)));
    applyMakeup(output, got);
    countPlayed(got);
    for (int c = 0; c < kChannels; ++c) std::fill(output[c] + got, output[c] + frames, 0.0f);
}

void TimePitchNode::dropStartDelay() noexcept {
    float* scratch[kChannels] = {m_scratch.data(), m_scratch.data() + m_maxBlock};
    while (m_toDrop > 0 && m_stretcher->available() > 0) {
        const auto count = std::min<std::int64_t>({m_stretcher->available(), m_toDrop, m_maxBlock});
        m_stretcher->retrieve(scratch, static_cast<std::size_t>(count));
        m_toDrop -= count;
    }
}

void TimePitchNode::produce(float* const* output, int frames, FrameSource& input) noexcept {
    float* scratch[kChannels] = {m_scratch.data(), m_scratch.data() + m_maxBlock};
    int written = 0;
    int pulls = 0;
    while (written < frames) {
        dropStartDelay();
        const int available = m_stretcher->available();
        if (available > 0 && m_toDrop == 0) {
            const int count = std::min(available, frames - written);
            float* out[kChannels] = {output[0] + written, output[1] + written};
            retrieveStretched(out, count);
            written += count;
            continue;
        }
        if (++pulls > kMaxPullsPerBlock) break;
        const auto required = static_cast<int>(m_stretcher->getSamplesRequired());
        const int count = std::clamp(required, 1, m_maxBlock);
        input.pull(scratch, count);
        feed(scratch, count);
        m_contentFed += count;
    }
    for (int c = 0; c < kChannels; ++c) {
        std::fill(output[c] + written, output[c] + frames, 0.0f);
    }
}

void TimePitchNode::beginDrain() noexcept {
    // The stretcher owes the input it was given and has not played yet; it plays that out at
    // the normal speed, fed with the input that follows as it asks for it (no end flag: the
    // flush would fade out). That input is kept, and the direct path plays it again from the
    // seam on, so the seam joins the same music and the work spreads over the callbacks.
    m_drainLeft = std::max<std::int64_t>(
        m_contentFed - static_cast<std::int64_t>(std::llround(m_contentPlayed)), 0);
    m_stretcher->setTimeRatio(1.0);
    m_appliedRate = 1.0f;  // the held frames keep the old rate's makeup gain
    m_oldRateFrames = 0;
    m_kept = 0;
    m_fedKept = 0;
    m_seamRead = 0;
    m_seamLeft = kSeamFrames;
    m_mode = Mode::Drain;
}

int TimePitchNode::keepInput(int frames, FrameSource& input) noexcept {
    const int count = std::min(frames, kReplayFrames - m_kept);
    float* into[kChannels] = {m_nextReplay.data() + m_kept,
                              m_nextReplay.data() + kReplayFrames + m_kept};
    input.pull(into, count);
    m_kept += count;
    return count;
}

int TimePitchNode::drainStretched(float* const* output, int frames, FrameSource& input) noexcept {
    int done = 0;
    int pulls = 0;
    while (done < frames) {
        dropStartDelay();
        const int available = m_stretcher->available();
        if (available > 0 && m_toDrop == 0) {
            const int count = std::min(available, frames - done);
            float* out[kChannels] = {output[0] + done, output[1] + done};
            retrieveStretched(out, count);
            done += count;
            continue;
        }
        if (++pulls > kMaxPullsPerBlock) break;
        const auto required = static_cast<int>(m_stretcher->getSamplesRequired());
        const int first = m_kept;
        const int count = keepInput(std::clamp(required, 1, m_maxBlock), input);
        if (count == 0) break;
        const float* fed[kChannels] = {m_nextReplay.data() + first,
                                       m_nextReplay.data() + kReplayFrames + first};
        feed(fed, count);
        m_fedKept = m_kept;
    }
    return done;
}

void TimePitchNode::finishDrain() noexcept {
    // What an earlier replay still held follows the kept input.
    const int leftover = std::min(m_replayEnd - m_replayStart, kReplayFrames - m_kept);
    for (int c = 0; c < kChannels; ++c) {
        const float* from = m_replay.data() + c * kReplayFrames + m_replayStart;
        std::copy(from, from + leftover, m_nextReplay.data() + c * kReplayFrames + m_kept);
    }
    m_replay.swap(m_nextReplay);
    m_replayStart = m_seamRead;
    m_replayEnd = m_kept + leftover;
    m_mode = Mode::Bypass;
}

void TimePitchNode::drainToBypass(float* const* output, int frames, FrameSource& input) noexcept {
    if (m_mode == Mode::Stretch) beginDrain();
    float* scratch[kChannels] = {m_scratch.data(), m_scratch.data() + m_maxBlock};
    int written = 0;
    while (written < frames && m_drainLeft > 0) {
        const auto count = static_cast<int>(std::min<std::int64_t>(m_drainLeft, frames - written));
        float* out[kChannels] = {output[0] + written, output[1] + written};
        const int got = drainStretched(out, count, input);
        written += got;
        m_drainLeft -= got;
        // Nothing more to be had (the keep buffer is full): on to the seam.
        if (got < count) m_drainLeft = 0;
    }
    while (written < frames && m_seamLeft > 0) {
        // The seam: the stretched output fades out while the same input, direct, fades in.
        const int count = std::min(m_seamLeft, frames - written);
        const int got = drainStretched(scratch, count, input);
        for (int c = 0; c < kChannels; ++c) std::fill(scratch[c] + got, scratch[c] + count, 0.0f);
        if (m_seamRead + count > m_kept) keepInput(m_seamRead + count - m_kept, input);
        const int direct = std::min(count, m_kept - m_seamRead);
        const int done = kSeamFrames - m_seamLeft;
        for (int c = 0; c < kChannels; ++c) {
            const float* kept = m_nextReplay.data() + c * kReplayFrames + m_seamRead;
            float* out = output[c] + written;
            for (int i = 0; i < count; ++i) {
                const float share =
                    static_cast<float>(done + i + 1) / static_cast<float>(kSeamFrames);
                const float straight = i < direct ? kept[i] : 0.0f;
                out[i] = scratch[c][i] * (1.0f - share) + straight * share;
            }
        }
        m_seamRead += direct;
        written += count;
        m_seamLeft -= count;
    }
    if (m_seamLeft > 0) return;
    finishDrain();
    if (written == frames) return;
    float* rest[kChannels] = {output[0] + written, output[1] + written};
    input.pull(rest, frames - written);
}

}  // namespace korvane
