#pragma once

namespace korvane {

// Work that must happen inside the JACK client's own process cycle, after the graph has
// rendered it: MIDI ports and transport that follow the audio frame clock.
class JackCycleHook {
  public:
    virtual ~JackCycleHook() = default;
    // One process cycle of `frames` frames. No lock, no allocation. thread: audio
    virtual void cycle(unsigned frames) noexcept = 0;
    // The client is about to leave the process graph (which drops its ports' connections);
    // the process callback still runs. thread: main
    virtual void beforeDeactivate() {}
    // The client is back in the process graph. thread: main
    virtual void afterActivate() {}
    // The server went away and came back: the back end has a new client (not yet in the
    // process graph), on which the hook makes its own ports again. thread: main
    virtual void clientReplaced() {}
};

}  // namespace korvane
