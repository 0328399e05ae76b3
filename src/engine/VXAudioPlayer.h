#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/TimerHandle.h"
#include "platform/audio/AudioBuffer.h"
#include "platform/audio/graph/AudioBackendFactory.h"
#include "platform/audio/graph/AudioGraph.h"

namespace korvane {

class RunLoop;

// Plays one decoded sound file on its own small graph, once or looping without a gap, with a
// volume, a stepwise fade-out, a tag to be found by and a flag that keeps it after it stops.
// Main thread only; completions of the graph arrive on the main queue.
class VXAudioPlayer : public std::enable_shared_from_this<VXAudioPlayer> {
  public:
    // Told when the sound has played to its end or a fade-out has ended it.
    class Delegate {
      public:
        virtual void audioPlayerDidFinishPlaying(VXAudioPlayer& player, bool successfully) = 0;

      protected:
        ~Delegate() = default;
    };

    struct Output {
        RunLoop& mainLoop;
        AudioBackendFactory::Kind backend = AudioBackendFactory::Kind::Null;
        AudioBackendFactory::Options options = {};
    };

    static constexpr double kFadeStepSeconds = 0.1;
    static constexpr float kFadeStep = 0.1f;

    // Only `create` makes players.
    class Key {
        friend class VXAudioPlayer;
        Key() = default;
    };

    // Nothing when the file cannot be decoded or is not at 44 100 frames/s.
    static std::shared_ptr<VXAudioPlayer> create(const std::filesystem::path& path,
                                                 const Output& output);
    VXAudioPlayer(Key, std::filesystem::path path, std::shared_ptr<const AudioBuffer> sound,
                  const Output& output);
    ~VXAudioPlayer();
    VXAudioPlayer(const VXAudioPlayer&) = delete;
    VXAudioPlayer& operator=(const VXAudioPlayer&) = delete;

    // Starts or resumes; false when the output cannot start.
    bool play();
    // Holds the sound where it is.
    void pause();
    // Stops where it is; `play` resumes from there.
    void stop();
    // Back to the first frame, not playing.
    void rewind();
    // Queues the sound so that `play` starts at once.
    void prepareToPlay();
    bool isPlaying() const { return m_playing; }

    void setLooping(bool looping) { m_looping = looping; }
    bool isLooping() const { return m_looping; }
    void setVolume(float volume);
    float volume() const { return m_volume; }

    // Lowers the volume by 0.1 every 0.1 s, then stops; a persistent player is rewound and
    // set back to full volume. Ignored while a fade runs.
    void fadeOut();
    bool isFadingOut() const { return static_cast<bool>(m_fadeTimer); }

    const std::string& tag() const { return m_tag; }
    void setTag(std::string tag) { m_tag = std::move(tag); }
    bool persist() const { return m_persist; }
    void setPersist(bool persist) { m_persist = persist; }

    // Observed, not owned.
    void setDelegate(Delegate* delegate) { m_delegate = delegate; }

    const std::filesystem::path& path() const { return m_path; }
    std::int64_t frameLength() const { return m_sound->frameLength(); }
    AudioGraph& graph() { return m_graph; }

  private:
    void queueOnce();
    void bufferDone(std::uint64_t generation, BufferOutcome outcome);
    void fadeStep();
    void finish(bool successfully);

    std::filesystem::path m_path;
    std::shared_ptr<const AudioBuffer> m_sound;
    RunLoop& m_mainLoop;
    AudioGraph m_graph;
    std::string m_tag;
    bool m_persist = false;
    bool m_looping = false;
    bool m_playing = false;
    float m_volume = 1.0f;
    // Buffers queued in the current generation and not yet played or dropped.
    int m_queued = 0;
    // Raised by every rewind, so completions of buffers dropped by it are ignored.
    std::uint64_t m_generation = 0;
    TimerHandle m_fadeTimer;
    Delegate* m_delegate = nullptr;
};

}  // namespace korvane
