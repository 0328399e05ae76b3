#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/VXAudioPlayer.h"
#include "engine/VXAudioServiceListener.h"
#include "platform/audio/graph/AudioBackendFactory.h"

namespace korvane {

class RunLoop;

// The registry of one-shot sound players (recordings, renderings, interface sounds), found by
// a text tag: several players may share a tag, and an empty tag marks an untagged player.
// Persistent players stay registered when they stop, so they can be played again. Main thread
// only.
class VXAudioService : private VXAudioPlayer::Delegate {
  public:
    struct Collaborators {
        RunLoop& mainLoop;
        // Where the name-based operations find their sounds.
        std::filesystem::path resources;
        AudioBackendFactory::Kind backend = AudioBackendFactory::Kind::Null;
        AudioBackendFactory::Options backendOptions = {};
    };

    explicit VXAudioService(Collaborators collaborators);
    ~VXAudioService();
    VXAudioService(const VXAudioService&) = delete;
    VXAudioService& operator=(const VXAudioService&) = delete;

    // The process-wide service the application installs once; a second install is refused.
    // thread: any
    static bool install(std::unique_ptr<VXAudioService> service);
    // Null until installed. thread: any
    static VXAudioService* instance();

    // A sound shipped with the application, by its file name with extension; only a plain name
    // in the resources folder is taken. False when nothing was started.
    bool playSoundWithName(const std::string& name, const std::string& tag = {},
                           bool persist = false, bool repeat = false);
    // A file; false, silently, when it is missing or cannot be decoded.
    bool playSoundAtPath(const std::filesystem::path& path, const std::string& tag = {},
                         bool persist = false, bool repeat = false, double volume = 1.0);
    // The same for a "file://" address (percent-escapes allowed); other addresses are refused.
    bool playSoundAtUrl(std::string_view url, const std::string& tag = {}, bool persist = false,
                        bool repeat = false, double volume = 1.0);

    // Plays one registered player with the tag again; false when there is none.
    bool playSoundWithTag(const std::string& tag);
    // Every player with the tag: with `fadeOut` it fades out; otherwise it is paused and,
    // unless persistent, let go.
    void stopSoundWithTag(const std::string& tag, bool fadeOut);
    // True while a player with the tag is registered (a paused persistent one too).
    bool tagIsPlaying(const std::string& tag) const;

    // Observed, not owned; remove one before it goes away.
    void addListener(VXAudioServiceListener* listener);
    void removeListener(VXAudioServiceListener* listener);

    // The registered players.
    const std::vector<std::shared_ptr<VXAudioPlayer>>& players() const { return m_players; }
    std::vector<std::shared_ptr<VXAudioPlayer>> playersWithTag(const std::string& tag) const;

  private:
    void audioPlayerDidFinishPlaying(VXAudioPlayer& player, bool successfully) override;
    void checkAndRemovePlayer(VXAudioPlayer& player);

    RunLoop& m_mainLoop;
    std::filesystem::path m_resources;
    AudioBackendFactory::Kind m_backend;
    AudioBackendFactory::Options m_backendOptions;
    std::vector<std::shared_ptr<VXAudioPlayer>> m_players;
    std::vector<VXAudioServiceListener*> m_listeners;
};

}  // namespace korvane
