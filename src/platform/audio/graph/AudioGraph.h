#pragma once

#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/graph/AudioBackend.h"
#include "platform/audio/graph/AudioRenderer.h"
#include "platform/audio/graph/BufferCompletion.h"
#include "platform/audio/graph/FrameSource.h"
#include "platform/audio/graph/MixerNode.h"
#include "platform/audio/graph/OutputNode.h"
#include "platform/audio/graph/PlayerCommand.h"
#include "platform/audio/graph/PlayerNode.h"
#include "platform/audio/graph/ScheduledBuffer.h"
#include "platform/audio/graph/SpscQueue.h"
#include "platform/audio/graph/TimePitchNode.h"

namespace korvane {

class RunLoop;

// The playback graph: players -> main mixer -> time-pitch -> output, at 44 100 frames/s in
// stereo. Control threads talk to the audio thread only through lock-free queues and atomics;
// finished buffers come back through a queue to a pump that hands their completions to the
// main queue (and frees the buffers there, never on the audio thread). While no back end is
// running, commands take effect at once on the calling thread.
class AudioGraph final : public AudioRenderer, private FrameSource {
  public:
    static constexpr double kSampleRate = 44100.0;
    static constexpr int kChannels = 2;
    // Longest stretch processed in one go; any render length is split into such blocks.
    static constexpr int kBlockFrames = 1024;
    static constexpr int kDefaultQueueCapacity = 256;

    // `queueCapacity` bounds the buffers waiting on one player.
    AudioGraph(RunLoop& mainLoop, int playerCount, int queueCapacity = kDefaultQueueCapacity);
    ~AudioGraph() override;
    AudioGraph(const AudioGraph&) = delete;
    AudioGraph& operator=(const AudioGraph&) = delete;

    int playerCount() const { return static_cast<int>(m_players.size()); }
    // thread: any
    PlayerNode& player(int index) { return *m_players.at(static_cast<std::size_t>(index)); }
    MixerNode& mainMixer() { return m_mixer; }
    TimePitchNode& timePitch() { return m_timePitch; }
    OutputNode& output() { return m_output; }

    // Stops and replaces the back end. thread: main
    void setBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend* backend() const { return m_backend.get(); }

    // Starts the back end; false (and not running) when there is none or it fails. thread: main
    bool start();
    // Stops the back end, applies what is still queued for the audio thread and delivers
    // every completion that is due; the stretcher starts afresh next time. thread: main
    void stop();
    // thread: any
    bool isRunning() const { return m_running.load(std::memory_order_acquire); }

    // Renders stereo output. thread: audio
    void render(float* const* outputs, int frames) noexcept override;
    // Forwards completions to the main queue and captured audio to the tap. thread: any
    // except audio
    void deliverPending() override;
    AudioFormat outputFormat() const override { return AudioFormat{kSampleRate, kChannels}; }

    // Queues every part on its player in one command, so all start on the same render: either
    // all are queued or none. thread: any
    bool scheduleTogether(std::vector<ScheduledBuffer> parts);

    // Renders skipped because another thread held the graph (output was silence). thread: any
    std::int64_t missedRenders() const { return m_missedRenders.load(std::memory_order_relaxed); }
    // Times `start` failed. thread: any
    std::int64_t startFailures() const { return m_startFailures.load(std::memory_order_relaxed); }
    // Underruns and overruns the back end reported, over every back end this graph had.
    // thread: any
    std::int64_t deviceXruns() const;
    // The first player's timeline at the frame leaving the graph last, as of the latest render:
    // behind `player(0).playerTime()` by what the time-pitch node still holds. thread: any
    double outputPlayerTime() const { return m_outputPlayerTime.load(std::memory_order_acquire); }
    // Seconds from a frame leaving the graph to it being heard, as the back end reports it.
    // thread: any
    double outputLatencySeconds() const;

  private:
    friend class PlayerNode;

    bool send(const PlayerCommand& command);
    bool sendAll(const std::vector<PlayerCommand>& commands);
    void applyCommands() noexcept;
    void settle();
    void pull(float* const* channels, int frames) noexcept override;
    std::int64_t lastNodeRenderTime() const {
        return m_lastNodeRenderTime.load(std::memory_order_relaxed);
    }
    void startPump();
    void stopPump();
    void pumpLoop();

    RunLoop& m_mainLoop;
    std::vector<std::unique_ptr<PlayerNode>> m_players;
    MixerNode m_mixer;
    TimePitchNode m_timePitch;
    OutputNode m_output;

    std::mutex m_controlMutex;  // serialises producers of commands and the running flag
    std::atomic<bool> m_running{false};
    SpscQueue<PlayerCommand> m_commands;
    SpscQueue<BufferCompletion> m_completions;

    // Held by whoever renders or settles; the audio thread only ever tries it.
    std::mutex m_renderMutex;
    std::int64_t m_nodeTime = 0;
    std::int64_t m_outputTime = 0;
    std::atomic<std::int64_t> m_lastNodeRenderTime{0};
    std::atomic<double> m_outputPlayerTime{0.0};
    std::atomic<std::int64_t> m_missedRenders{0};
    std::atomic<std::int64_t> m_startFailures{0};
    std::atomic<std::int64_t> m_earlierXruns{0};  // of back ends replaced since

    std::mutex m_pumpMutex;  // one consumer of completions at a time
    sem_t m_pumpSignal{};
    std::atomic<bool> m_pumpActive{false};
    std::atomic<bool> m_pumpStopping{false};
    std::thread m_pumpThread;

    std::unique_ptr<AudioBackend> m_backend;
};

}  // namespace korvane
