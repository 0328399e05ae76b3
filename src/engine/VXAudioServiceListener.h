#pragma once

#include <string>

namespace korvane {

// Told when a tagged sound of the audio service stops playing.
class VXAudioServiceListener {
  public:
    virtual void soundDidStopPlaying(const std::string& tag) = 0;

  protected:
    ~VXAudioServiceListener() = default;
};

}  // namespace korvane
