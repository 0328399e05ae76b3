#pragma once

namespace korvane {

// Follows the playback position; called on the main thread.
class KVAudioEngineListener {
  public:
    virtual ~KVAudioEngineListener() = default;
    // Position in beats from the start of the track; 0 after a stop.
    virtual void beatPositionDidChange(double beatIndex) = 0;
};

}  // namespace korvane
