#pragma once

namespace korvane {

// The engine's view of the metronome channel, which owns that channel's mute. Mixer states read
// it through the process-wide registration at the moment they need it.
class MetronomeState {
  public:
    virtual ~MetronomeState() = default;

    // Index of the metronome channel in the current genre, -1 when it has none. thread: any
    virtual int metronomeIndex() const = 0;
    // The metronome's mute flag. thread: any
    virtual bool isMetronomeMute() const = 0;

    // Registers the process-wide state (the engine, when it is created); nullptr clears it.
    // The registered object must outlive its registration. thread: any
    static void setShared(const MetronomeState* state);
    // The registered state, or nullptr. thread: any
    static const MetronomeState* shared();

    // The registered state's values; -1 and false with none registered. thread: any
    static int sharedMetronomeIndex();
    static bool sharedIsMetronomeMute();
};

}  // namespace korvane
