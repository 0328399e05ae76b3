#pragma once

#include <memory>

#include "platform/TimerHandle.h"

namespace korvane {

class KVAudioEngine;
class RunLoop;
class VXTrackItem;

// Plays one block of the current track through the engine, alone, as a preview: whatever was
// playing stops, and the engine ends the preview half a second after the block. Main thread.
class VXKeyPreviewPlayer {
  public:
    static constexpr double kStartDelaySeconds = 0.5;

    VXKeyPreviewPlayer(KVAudioEngine& engine, RunLoop& mainLoop);

    // False when the block has nothing to play (no track, or not in it); the engine is
    // stopped in preview mode either way.
    bool playSoundForTrackItem(const std::shared_ptr<VXTrackItem>& item);

  private:
    KVAudioEngine& m_engine;
    RunLoop& m_mainLoop;
    // The pending start; a newer preview or this player going away cancels it.
    TimerHandle m_start;
};

}  // namespace korvane
