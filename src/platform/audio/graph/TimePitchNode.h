#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/graph/AudioFormat.h"
#include "platform/audio/graph/CaptureTap.h"

namespace RubberBand {
class RubberBandStretcher;
}

namespace korvane {

class FrameSource;

// Changes playback speed without changing pitch (Rubber Band, real-time mode). At rate 1.0 the
// input passes through untouched, bit for bit; the rate may change while playing. Returning to
// 1.0 first plays out what the stretcher still holds (at normal speed) and cross-fades into the
// same music played directly, so the content carries on within a few milliseconds of where it
// was. Leaving 1.0 again before that hand-over is done carries on with what the stretcher holds,
// so any sequence of rates plays every input frame exactly once. Stretched output gets a small
// makeup gain (makeupGain). The capture tap sits on this node's output.
class TimePitchNode {
  public:
    static constexpr float kMinRate = 0.5f;
    static constexpr float kMaxRate = 2.0f;

    // `maxBlockFrames` bounds every pull of input and every output block.
    explicit TimePitchNode(int maxBlockFrames);
    ~TimePitchNode();
    TimePitchNode(const TimePitchNode&) = delete;
    TimePitchNode& operator=(const TimePitchNode&) = delete;

    // Speed factor, clamped to [0.5, 2]; 1.0 is an exact bypass. thread: any
    void setRate(float rate);
    float rate() const;

    // Receives this node's output in 512-frame buffers, off the audio thread. thread: any
    // except audio
    void installTap(CaptureTap::Block block);
    void removeTap();
    CaptureTap& tap() { return m_tap; }

    // thread: any
    AudioFormat outputFormat() const;

    // The gain stretched output gets at `rate` (1 at exactly 1.0, which bypasses). thread: any
    static float makeupGain(float rate);

    // Writes `frames` (at most the block size) output frames, pulling as much input from
    // `source` as the current rate needs. thread: audio
    void process(float* const* output, int frames, FrameSource& source) noexcept;
    // Input frames taken from the source that have not been heard yet (held by the stretcher or
    // kept for replay), as of the latest `process`: the output runs this far behind the
    // players. thread: any
    double pendingInputFrames() const { return m_pendingInput.load(std::memory_order_relaxed); }
    // Forgets what the stretcher holds (the next stretched block starts afresh). thread: audio,
    // or any while nothing renders (the graph's stop holds the render lock)
    void resetState() noexcept;

  private:
    enum class Mode { Bypass, Stretch, Drain };
    class Input;
    static constexpr int kMaxPullsPerBlock = 256;
    static constexpr int kSeamFrames = 256;
    // Input given to the stretcher after its held frames when returning to 1.0, kept to be
    // played again directly: room for what the stretcher owes and its look-ahead.
    static constexpr int kReplayFrames = 8192;

    void beginStretch(float rate) noexcept;
    // From a hand-over to 1.0 not yet finished back to stretching, keeping everything held.
    void resumeStretch(float rate) noexcept;
    void publishPending() noexcept;
    void setAppliedRate(float rate) noexcept;
    void feed(const float* const* input, int frames) noexcept;
    void dropStartDelay() noexcept;
    // Retrieves up to `frames` stretched frames with the makeup gain, silence after them.
    void retrieveStretched(float* const* output, int frames) noexcept;
    void countPlayed(int frames) noexcept;
    void applyMakeup(float* const* audio, int frames) const noexcept;
    void produce(float* const* output, int frames, FrameSource& input) noexcept;
    void beginDrain() noexcept;
    // Pulls up to `frames` input frames into the keep buffer; returns how many fitted.
    int keepInput(int frames, FrameSource& input) noexcept;
    // Stretched frames at the normal speed, feeding kept input as the stretcher asks; fewer
    // than `frames` only when the keep buffer is full.
    int drainStretched(float* const* output, int frames, FrameSource& input) noexcept;
    void finishDrain() noexcept;
    void drainToBypass(float* const* output, int frames, FrameSource& input) noexcept;

    const int m_maxBlock;
    std::atomic<float> m_rate{1.0f};
    std::unique_ptr<RubberBand::RubberBandStretcher> m_stretcher;

    // Audio side.
    Mode m_mode = Mode::Bypass;
    float m_appliedRate = 1.0f;
    float m_makeup = 1.0f;  // makeupGain(m_appliedRate) of the frames in the stretcher
    std::int64_t m_toDrop = 0;
    std::int64_t m_contentFed = 0;  // input frames given since the stretch began
    double m_contentPlayed = 0.0;   // input frames the stretched output has played
    int m_oldRateFrames = 0;        // output made before the last rate change, still to play
    float m_oldRate = 1.0f;
    std::int64_t m_drainLeft = 0;  // stretched frames still to play before the seam
    int m_seamLeft = 0;
    std::vector<float> m_scratch;  // 2 x block size
    std::vector<float> m_silence;  // 2 x block size
    // Input frames the direct path plays before pulling the source again (2 x kReplayFrames),
    // and the buffer the next replay is gathered in.
    std::vector<float> m_replay;
    std::vector<float> m_nextReplay;
    int m_replayStart = 0;
    int m_replayEnd = 0;
    int m_kept = 0;      // input frames kept in m_nextReplay during the drain
    int m_fedKept = 0;   // of those, the ones given to the stretcher
    int m_seamRead = 0;  // of those, the ones the seam has played directly

    std::atomic<double> m_pendingInput{0.0};

    CaptureTap m_tap;
};

}  // namespace korvane
