/*
 * Previews one track item: drops any pending start, puts the engine in preview mode and stops it,
 * schedules the item's block under a fresh identifier, then starts playback kStartDelaySeconds
 * later from a main-loop timer.
 */
#include "engine/VXKeyPreviewPlayer.h"

#include "engine/KVAudioEngine.h"
#include "platform/Uuid.h"

namespace korvane {

VXKeyPreviewPlayer::VXKeyPreviewPlayer(KVAudioEngine& engine, RunLoop& mainLoop)
    : m_engine(engine), m_mainLoop(mainLoop) {}

bool VXKeyPreviewPlayer::playSoundForTrackItem(const std::shared_ptr<VXTrackItem>& item) {
    // Reset first, so a start left by an earlier preview cannot call play on this one's schedule.
    m_start.reset();
    m_engine.setIsPreviewMode(true);
    m_engine.stopEngine(true);
    if (!item) return false;
    const bool queued = m_engine.scheduleAudioBlock(m_engine.getScheduleDataForTrackItem(item),
                                                    true, makeUuidString(), true);
    if (!queued) return false;
    m_start = TimerHandle::after(m_mainLoop, kStartDelaySeconds, [this] { m_engine.play(); });
    return true;
}

}  // namespace korvane
