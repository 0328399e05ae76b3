#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/RunLoop.h"
#include "platform/audio/graph/AudioBackend.h"

namespace korvane {

class AudioRenderer;
class JackCycleHook;
class RateConverter;

// A JACK client with the output ports Main_L and Main_R: the way other audio applications take
// the app's output. It reports on the main queue when its ports' connections change and when
// the server goes away; the receiver reads `isConnected` and `isServerRunning`. Once the server
// has gone it looks for it again every `kReconnectSeconds` and, as soon as its owner has
// stopped it, joins the server that answers under the same names, as a new client with the
// same ports and connections.
class JackBackend final : public AudioBackend {
  public:
    static constexpr const char* kLeftPort = "Main_L";
    static constexpr const char* kRightPort = "Main_R";
    static constexpr double kReconnectSeconds = 0.25;

    // Connects to a running server (none is started); an empty `serverName` means the default
    // one. nullptr with the reason in `whyNot` when there is no server. thread: main
    static std::unique_ptr<JackBackend> open(AudioRenderer& renderer, RunLoop& mainLoop,
                                             const std::string& clientName,
                                             const std::string& serverName, std::string* whyNot);
    ~JackBackend() override;
    JackBackend(const JackBackend&) = delete;
    JackBackend& operator=(const JackBackend&) = delete;

    std::string name() const override { return "jack"; }
    bool start() override;
    void stop() override;
    bool isRunning() const override { return m_active.load(std::memory_order_acquire); }
    double deviceSampleRate() const override { return m_deviceRate; }
    bool isRealTime() const override { return true; }
    std::int64_t xruns() const override { return m_xruns.load(std::memory_order_relaxed); }
    double outputLatencySeconds() const override;
    // An xrun the server reported. thread: JACK's notification thread
    void countXrun() noexcept {
        // Acquire: the callback may come before the backend is published (see m_ready).
        if (m_ready.load(std::memory_order_acquire))
            m_xruns.fetch_add(1, std::memory_order_relaxed);
    }

    // The name the server gave the client (it may add a suffix when taken). thread: any
    const std::string& clientName() const { return m_clientName; }
    // True while either output port has a connection. thread: any
    bool isConnected() const;
    // False once the server has shut down or thrown the client out. thread: any
    bool isServerRunning() const { return m_serverRunning.load(std::memory_order_acquire); }
    // Called on the main queue after a connection change or a server shutdown. thread: main
    void setStateChangedHandler(std::function<void()> handler);
    // The device is the server: told when it has gone and when the client is on one again.
    void setDeviceHandler(std::function<void(bool present)> handler) override;
    // Times the client joined a server again after losing one. thread: main
    int reconnections() const { return m_reconnections; }
    // Where the output ports go each time the client starts: nowhere (the default: other
    // applications take them), the server's physical playback ports (an empty list), or the
    // ports named, left and right in turn. `failed` is told each port that could not be
    // connected. Applied at once when running. thread: main
    void setConnections(std::optional<std::vector<std::string>> destinations,
                        std::function<void(const std::string& port)> failed = {});

    // The client itself, for ports that share its process cycle (MIDI, transport); null
    // once closed. thread: any
    void* jackClient() const { return m_client; }
    // Runs `hook` in every process cycle after the graph has rendered; null removes it. Once
    // this returns, the previous hook is no longer called. thread: main
    void setCycleHook(JackCycleHook* hook);

    // Callbacks from the JACK library's threads.
    void renderDevice(unsigned frames) noexcept;                 // thread: audio
    void portConnectionChanged(unsigned portA, unsigned portB);  // thread: any
    void serverShutDown();                                       // thread: any

  private:
    struct Key {};
    struct Notifier {
        std::mutex mutex;
        std::function<void()> handler;
        JackBackend* owner = nullptr;  // main thread
    };

  public:
    JackBackend(Key, AudioRenderer& renderer, RunLoop& mainLoop);

  private:
    void notifyStateChanged();
    void connectOutputs();
    // Opens the client, its ports and callbacks on the server named; the reason when not.
    std::optional<std::string> openClient();
    void serverGone();
    void tryToReconnect();

    AudioRenderer& m_renderer;
    RunLoop& m_mainLoop;
    std::unique_ptr<RateConverter> m_converter;
    void* m_client = nullptr;
    void* m_ports[2] = {nullptr, nullptr};
    std::string m_requestedName;
    std::string m_serverName;
    std::string m_clientName;
    double m_deviceRate = 44100.0;
    // Set once `open` has filled in the fields above; JACK's notification thread may already
    // call in before then and must not read them. (The library's own ordering is invisible to
    // the thread checker, so this makes the hand-over explicit.)
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_serverRunning{false};
    std::atomic<std::int64_t> m_xruns{0};
    std::atomic<JackCycleHook*> m_hook{nullptr};
    // Set while the process callback may use the hook it read (see setCycleHook).
    std::atomic<bool> m_hookBusy{false};
    std::shared_ptr<Notifier> m_notifier = std::make_shared<Notifier>();
    std::optional<std::vector<std::string>> m_connections;  // main thread
    std::function<void(const std::string&)> m_connectionFailed;
    std::function<void(bool)> m_serverHandler;  // main thread
    RunLoop::TimerId m_reconnectTimer = RunLoop::kNoTimer;
    int m_reconnections = 0;
};

}  // namespace korvane
