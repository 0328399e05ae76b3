#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/AudioBuffer.h"
#include "platform/audio/graph/AudioFormat.h"
#include "platform/audio/graph/AudioTime.h"
#include "platform/audio/graph/BufferCompletion.h"
#include "platform/audio/graph/BufferOutcome.h"
#include "platform/audio/graph/ScheduledBuffer.h"
#include "platform/audio/graph/SpscQueue.h"

namespace korvane {

class AudioGraph;
struct PlayerCommand;

// Plays a queue of PCM buffers on its own timeline, frame-exact: buffers queued back to back
// follow each other with no gap and no overlap. The player's timeline (player time) counts the
// frames that have passed since it was started, excluding pauses; buffers are placed on it.
// Control calls only queue commands; the audio thread applies them at its next render. A queued
// buffer is held until its completion has been handed to the main queue, so the audio thread
// never drops the last reference to it. Every gain change is ramped over kRampFrames frames on
// the audio thread, so no level step clicks.
class PlayerNode {
  public:
    static constexpr int kRampFrames = 64;
    // Called on the main queue once per queued buffer.
    using Completion = std::function<void(BufferOutcome)>;

    // Only the graph makes players.
    class Key {
        friend class AudioGraph;
        Key() = default;
    };
    PlayerNode(Key, AudioGraph& graph, int index, int slotCount);
    PlayerNode(const PlayerNode&) = delete;
    PlayerNode& operator=(const PlayerNode&) = delete;
    ~PlayerNode();

    // Queues `buffer` right after everything already queued (at once when nothing is).
    // False when the buffer is empty of channels, not at 44 100 frames/s, or the queue is full.
    // thread: any
    bool appendBuffer(std::shared_ptr<const AudioBuffer> buffer, Completion completion = {});
    // Queues `buffer` to start at `playerSampleTime` on this player's timeline; with
    // `interrupt`, everything queued (the buffer playing included) is discarded first. A time
    // already passed means: at once. Without `interrupt` the buffer still follows what is
    // queued. thread: any
    bool scheduleBuffer(std::shared_ptr<const AudioBuffer> buffer, std::int64_t playerSampleTime,
                        bool interrupt, Completion completion = {});

    // Starts (or resumes) at the next render. thread: any
    void play();
    // Starts (or resumes) exactly at `nodeSampleTime` on the node timeline (see
    // `lastRenderTime`), so several players started at one time stay aligned. thread: any
    void play(std::int64_t nodeSampleTime);
    // Holds the timeline and the queue where they are. thread: any
    void pause();
    // Discards the queue and rewinds the timeline to 0. thread: any
    void stop();
    // Returns the player to its state at creation (its volume apart). thread: any
    void reset();

    // The player's level, from the next render on (ramped). thread: any
    void setVolume(float volume);
    // Changes the level a queued buffer tagged `tag` brings: before its first frame it takes
    // effect there; while it plays, at once (ramped); once it has played, never. thread: any
    void setQueuedLevel(std::uint64_t tag, float level);
    // A second factor on the level, for mutes and solos: a queued buffer's level leaves it
    // alone. thread: any
    void setChannelGain(float gain);
    // Level times channel gain, as last set or taken from a buffer that started. thread: any
    float volume() const;

    // Frames of queued audio never heard because their buffer arrived after its start time
    // (on the grid) had passed. thread: any
    std::int64_t starvedFrames() const { return m_starvedFrames.load(std::memory_order_relaxed); }
    // The player's timeline as of the latest render. thread: any
    std::int64_t playerTime() const { return m_publishedTime.load(std::memory_order_acquire); }

    // Node time at the start of the latest render of the graph's players. thread: any
    AudioTime lastRenderTime() const;
    // thread: any
    AudioFormat outputFormat() const;

  private:
    friend class AudioGraph;

    struct Slot {
        std::shared_ptr<const AudioBuffer> buffer;
        Completion completion;
    };
    struct Entry {
        const AudioBuffer* buffer = nullptr;
        int slot = -1;
        std::int64_t start = 0;  // player time of its first frame
        std::int64_t frames = 0;
        bool hasLevel = false;
        float level = 1.0f;
        bool entered = false;
        std::uint64_t tag = 0;
    };
    enum class State { Stopped, Playing, Paused };

    bool enqueue(std::shared_ptr<const AudioBuffer> buffer, bool hasTime, std::int64_t time,
                 bool interrupt, Completion completion);
    // Takes a slot for `part` and fills in its command; false when the buffer is unusable or
    // the queue is full. thread: any except audio
    bool prepare(ScheduledBuffer&& part, PlayerCommand& command);
    void sendTransport(PlayerCommand command);
    // Takes a finished slot back for the pump. thread: any except audio
    Slot releaseSlot(int slot);

    // Audio side, touched only by whoever holds the graph's render lock.
    void apply(const PlayerCommand& command, SpscQueue<BufferCompletion>& done) noexcept;
    void renderAdding(float* left, float* right, int frames, std::int64_t nodeTime, float gain,
                      SpscQueue<BufferCompletion>& done) noexcept;
    void discardAll(SpscQueue<BufferCompletion>& done) noexcept;
    void finish(BufferOutcome outcome, SpscQueue<BufferCompletion>& done) noexcept;
    void completeFinished(SpscQueue<BufferCompletion>& done) noexcept;
    void copyFrames(const Entry& entry, std::int64_t offset, float* left, float* right, int count,
                    float bus) noexcept;
    void enter(Entry& entry) noexcept;
    void setTarget(float target) noexcept;
    void changeQueuedLevel(std::uint64_t tag, float level) noexcept;
    void passRamp(std::int64_t frames) noexcept;

    AudioGraph& m_graph;
    const int m_index;

    std::mutex m_slotMutex;  // control side only; never taken by the audio thread
    std::vector<Slot> m_slots;
    std::vector<int> m_freeSlots;

    std::vector<Entry> m_entries;  // ring of queued buffers, oldest at m_head
    std::size_t m_head = 0;
    std::size_t m_count = 0;
    State m_state = State::Stopped;
    std::int64_t m_playerTime = 0;
    bool m_waitingForStart = false;
    std::int64_t m_startNodeTime = 0;
    float m_level = 1.0f;        // audio side: the level in force
    float m_channelGain = 1.0f;  // audio side
    float m_gain = 1.0f;         // audio side: the gain applied now, on its way to the target
    float m_rampStep = 0.0f;
    int m_rampLeft = 0;
    std::int64_t m_soundEnd = -1;  // audio side: player time where the last buffer ended

    std::atomic<float> m_publishedLevel{1.0f};
    std::atomic<float> m_publishedChannelGain{1.0f};
    std::atomic<std::int64_t> m_starvedFrames{0};
    std::atomic<std::int64_t> m_publishedTime{0};
};

}  // namespace korvane
