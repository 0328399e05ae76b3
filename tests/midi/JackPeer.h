#pragma once

#include <sys/types.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/graph/SpscQueue.h"

namespace korvane::test {

// A private jackd on the dummy driver, stopped when this goes however the test ends. Clients in
// this process find it by name (JACK_DEFAULT_SERVER is set to it while it runs).
class JackTestServer {
  public:
    // `waitMicroseconds` between cycles: 0 for real time, less to run faster than real time.
    explicit JackTestServer(int period = 256, int waitMicroseconds = 0);
    ~JackTestServer();
    JackTestServer(const JackTestServer&) = delete;
    JackTestServer& operator=(const JackTestServer&) = delete;

    // False with the reason when jackd is missing or does not come up.
    bool start(std::string* whyNot);
    void stop();
    const std::string& name() const { return m_name; }

  private:
    std::string m_name;
    int m_period;
    int m_wait;
    pid_t m_pid = 0;
};

// Another application on the same server: records what arrives on its MIDI input with the
// frame it belongs to, plays MIDI messages at chosen frames into its output, reads the
// transport in every cycle, and can start and stop it.
class JackPeer {
  public:
    struct Event {
        std::int64_t frame = 0;
        std::array<std::uint8_t, 3> bytes{};
        std::uint8_t size = 0;
    };
    struct TransportSample {
        std::int64_t cycleFrame = 0;  // frames processed before this cycle
        bool rolling = false;
        bool bbt = false;
        std::uint32_t frame = 0;  // transport frame
        std::int32_t bar = 0;
        std::int32_t beat = 0;
        std::int32_t tick = 0;
        float beatsPerBar = 0;
        float beatType = 0;
        double ticksPerBeat = 0;
        double bpm = 0;
        // Bars and beats as one number of beats from the top.
        double position() const {
            return (bar - 1) * static_cast<double>(beatsPerBar) + (beat - 1) + tick / ticksPerBeat;
        }
    };

    JackPeer();
    ~JackPeer();
    JackPeer(const JackPeer&) = delete;
    JackPeer& operator=(const JackPeer&) = delete;

    bool open(const std::string& server, const std::string& name = "peer");
    std::string inputName() const;       // its MIDI input
    std::string audioInputName() const;  // its audio input, recorded from the first cycle on
    std::string outputName() const;      // its MIDI output
    bool connect(const std::string& from, const std::string& to);
    // Connections of its MIDI output.
    int outputConnections() const;

    // Sends `bytes` at frame time `frame` (at once when that has passed).
    void sendAt(std::int64_t frame, std::vector<std::uint8_t> bytes);
    void send(std::vector<std::uint8_t> bytes) { sendAt(0, std::move(bytes)); }
    std::int64_t frameTime() const;
    double sampleRate() const;
    void startTransport();
    void stopTransport();
    // The server runs its cycles back to back, as fast as the clients allow (no deadline, so
    // no xrun), when on.
    void setFreewheel(bool on);
    // Frames this client has processed.
    std::int64_t processedFrames() const {
        return m_processedShown.load(std::memory_order_acquire);
    }
    // When the last message went out: the steady clock (nanoseconds since its epoch) at the
    // start of the cycle that wrote it, and how many messages have gone out so far.
    std::int64_t lastSentNanos() const { return m_lastSentNanos.load(std::memory_order_acquire); }
    std::uint64_t sentCount() const { return m_sentCount.load(std::memory_order_acquire); }

    std::vector<Event> events() const;
    // What came in on the audio input, a sample per frame processed.
    std::vector<float> audio() const;
    std::vector<TransportSample> transport() const;
    // Frame times where a cycle began later than the previous one ended: the server ran late
    // (an xrun) and its frame clock skipped ahead.
    std::vector<std::int64_t> skips() const;

    void process(std::uint32_t frames) noexcept;

  private:
    struct Outgoing {
        std::int64_t frame = 0;
        std::array<std::uint8_t, 3> bytes{};
        std::uint8_t size = 0;
    };
    void* m_client = nullptr;
    void* m_in = nullptr;
    void* m_out = nullptr;
    void* m_audioIn = nullptr;
    std::vector<float> m_audio;
    std::atomic<std::size_t> m_audioCount{0};
    std::vector<Event> m_events;
    std::atomic<std::size_t> m_eventCount{0};
    std::vector<TransportSample> m_samples;
    std::atomic<std::size_t> m_sampleCount{0};
    std::vector<std::int64_t> m_skips;
    std::atomic<std::size_t> m_skipCount{0};
    std::int64_t m_nextCycle = -1;  // audio side
    std::int64_t m_processed = 0;   // audio side
    std::atomic<std::int64_t> m_processedShown{0};
    std::atomic<std::int64_t> m_lastSentNanos{0};
    std::atomic<std::uint64_t> m_sentCount{0};
    SpscQueue<Outgoing> m_outgoing{256};
    std::vector<Outgoing> m_waiting;  // audio side, reserved
};

}  // namespace korvane::test
