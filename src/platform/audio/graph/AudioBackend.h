#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace korvane {

// Where the graph's output goes: a sound card, a JACK client, a paced null sink or the caller
// (offline). Every back end pulls the graph at 44 100 frames/s; one whose device runs at
// another rate converts on the way out.
class AudioBackend {
  public:
    virtual ~AudioBackend() = default;

    // "portaudio", "jack", "null" or "offline". thread: any
    virtual std::string name() const = 0;
    // Begins pulling audio; false when the device refuses. thread: main
    virtual bool start() = 0;
    // Stops pulling; once it returns no render call is running. thread: main
    virtual void stop() = 0;
    // thread: any
    virtual bool isRunning() const = 0;
    // The device's own rate (the graph always runs at 44 100 frames/s). thread: any
    virtual double deviceSampleRate() const = 0;
    // True when a device thread pulls the graph; false when the caller pulls it and delivers
    // finished buffers itself after each chunk. thread: any
    virtual bool isRealTime() const = 0;
    // Underruns and overruns the device reported since the back end was made. thread: any
    virtual std::int64_t xruns() const { return 0; }
    // Seconds from a frame handed to the device to it being heard; 0 when unknown. thread: any
    virtual double outputLatencySeconds() const { return 0.0; }
    // Called on the main queue when the device went away (false: whoever started the back end
    // stops it) and when the back end has a device again (true: stopped, ready to start). Back
    // ends whose device cannot go away never call it. thread: main
    virtual void setDeviceHandler(std::function<void(bool present)> handler) { (void)handler; }
};

}  // namespace korvane
