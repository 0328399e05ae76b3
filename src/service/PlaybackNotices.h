#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "engine/KVAudioEngine.h"
#include "platform/TimerHandle.h"

namespace korvane {

class NotificationCenter;
class RunLoop;

// Tells the musician what live playback could not do, while it goes on playing: sound files the
// track needs that cannot be read (they play as silence) and audio faults (late audio, device
// dropouts, an output that would not start). Each missing thing is told once: a whole missing
// folder (a genre's, say) as that folder, otherwise file by file; each kind of fault once.
// Watches while the engine plays. Main thread only.
class PlaybackNotices {
  public:
    // How often the list of unreadable files is looked at while playing.
    static constexpr double kWatchIntervalSeconds = 0.25;

    using Show = std::function<void(const std::string& text)>;

    PlaybackNotices(KVAudioEngine& engine, RunLoop& mainLoop, NotificationCenter& notifications,
                    Show show);
    ~PlaybackNotices();
    PlaybackNotices(const PlaybackNotices&) = delete;
    PlaybackNotices& operator=(const PlaybackNotices&) = delete;

    // Shows what is new since the last look, in one notice.
    void check();

  private:
    std::string newContentFaults();
    std::string newPlaybackFaults();

    KVAudioEngine& m_engine;
    RunLoop& m_mainLoop;
    NotificationCenter& m_notifications;
    Show m_show;
    TimerHandle m_watch;
    std::size_t m_faultsSeen = 0;
    std::set<std::filesystem::path> m_told;
    KVAudioEngine::PlaybackFaults m_toldFaults;
};

}  // namespace korvane
