#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "platform/audio/graph/AudioBackendFactory.h"

namespace korvane {

class AudioGraph;
class RunLoop;

// The engine's way out to a device: the back end the graph plays through, starting the graph
// again when it stopped (a route change, other applications' connections), and holding while
// the device is away. Playback itself is the owner's: it is asked to resume where it was.
class EngineOutput {
  public:
    struct Hooks {
        // Resume the current block at its frame (the route changed, the device is back).
        // thread: main
        std::function<void()> resume;
        // Runs `change` so that no render-time step is under way meanwhile. thread: main
        std::function<void(const std::function<void()>& change)> betweenSteps;
        // Tells the app the device went away (false) or is back (true). thread: main
        std::function<void(bool back)> tell;
    };

    EngineOutput(AudioGraph& graph, Hooks hooks);
    ~EngineOutput();
    EngineOutput(const EngineOutput&) = delete;
    EngineOutput& operator=(const EngineOutput&) = delete;

    // Makes the back end and gives it to the graph. The offline back end calls `offlineChunk`
    // with the audio time after each chunk. True when the back end keeps real time.
    // thread: main
    bool open(AudioBackendFactory::Kind kind, const AudioBackendFactory::Options& options,
              RunLoop& mainLoop, int offlineChunkFrames,
              std::function<void(double seconds)> offlineChunk);

    // Starts the graph when it is stopped and a device is there. thread: main
    void restart();
    // Route or device change: run again and resume where playback was. thread: main
    void routeChanged();
    // The device went away: the graph stops where it is until `back`. Told twice, acts once.
    // thread: main
    void lost();
    void back();
    // Between `lost` and `back`. thread: any
    bool isLost() const { return m_lost.load(std::memory_order_acquire); }

  private:
    AudioGraph& m_graph;
    Hooks m_hooks;
    std::atomic<bool> m_lost{false};
    // The back end's reports hold this weakly, so none reaches a gone output.
    std::shared_ptr<EngineOutput*> m_self;
};

}  // namespace korvane
