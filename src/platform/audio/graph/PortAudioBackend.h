#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/graph/AudioBackend.h"

namespace korvane {

class AudioRenderer;
class DeviceRecovery;
class RateConverter;
class RunLoop;

// The default sound-card output through PortAudio (ALSA, PulseAudio, PipeWire or JACK host
// APIs). Asks the device for 44 100 frames/s and converts on the way out when it refuses.
// A device that fails while playing (unplugged, taken away: its stream ends or its callbacks
// stop) is reported lost; once stopped, the back end opens whatever is the default device then.
class PortAudioBackend final : public AudioBackend {
  public:
    // Opens the default output device; nullptr with the reason in `whyNot` when there is none
    // or it cannot be opened. Failures are watched for on `mainLoop`. thread: main
    static std::unique_ptr<PortAudioBackend> open(AudioRenderer& renderer, RunLoop& mainLoop,
                                                  std::string* whyNot);
    ~PortAudioBackend() override;
    PortAudioBackend(const PortAudioBackend&) = delete;
    PortAudioBackend& operator=(const PortAudioBackend&) = delete;

    std::string name() const override { return "portaudio"; }
    bool start() override;
    void stop() override;
    bool isRunning() const override { return m_running.load(std::memory_order_acquire); }
    double deviceSampleRate() const override { return m_deviceRate; }
    bool isRealTime() const override { return true; }
    std::int64_t xruns() const override { return m_xruns.load(std::memory_order_relaxed); }
    double outputLatencySeconds() const override;
    void setDeviceHandler(std::function<void(bool present)> handler) override;

    // The device's name as PortAudio reports it. thread: any
    const std::string& deviceName() const { return m_deviceName; }

    // Fills one device buffer (the stream callback). thread: audio
    void renderDevice(float* const* channels, unsigned long frames) noexcept;
    // Counts a device underrun or overrun the callback was told of. thread: audio
    void countXrun() noexcept { m_xruns.fetch_add(1, std::memory_order_relaxed); }
    // The first callback of a start asks for real-time priority. thread: audio
    void raisePriorityOnce() noexcept;

  private:
    struct Key {};

  public:
    PortAudioBackend(Key, AudioRenderer& renderer);

  private:
    // PortAudio started and the default device's stream open; the reason when not.
    std::optional<std::string> openDefaultDevice();
    void closeDevice();
    bool healthy();
    bool reopen();
    void renderTo(float* const* outputs, int frames) noexcept;

    AudioRenderer& m_renderer;
    bool m_initialized = false;  // PortAudio, main thread
    std::unique_ptr<DeviceRecovery> m_recovery;
    std::atomic<std::uint64_t> m_callbacks{0};
    std::atomic<double> m_latency{0.0};
    std::uint64_t m_callbacksSeen = 0;  // main thread
    int m_stalledLooks = 0;             // main thread
    std::unique_ptr<RateConverter> m_converter;
    void* m_stream = nullptr;
    int m_channelCount = 2;
    double m_deviceRate = 44100.0;
    std::string m_deviceName;
    std::vector<float> m_monoScratch;
    std::atomic<bool> m_running{false};
    std::atomic<std::int64_t> m_xruns{0};
    bool m_priorityAsked = false;  // audio thread only, reset while stopped
};

}  // namespace korvane
