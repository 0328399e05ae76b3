#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/VXAudioServiceListener.h"

namespace korvane {

class VXAudioService;
class VXStyle;

// Lets a drummer hear a style before applying it: groove A of every instrument channel, mixed
// into one block and looped through the sound players, apart from the engine and the current
// track. One style sounds at a time. The mix is written once per style and tempo to a folder of
// its own and reused while it is newer than the stems. Main thread only.
class StyleAudition : private VXAudioServiceListener {
  public:
    static constexpr const char* kTag = "StyleAudition";

    // Without an audio service nothing sounds and `play` answers false.
    StyleAudition(VXAudioService* audio, std::filesystem::path folder);
    ~StyleAudition();
    StyleAudition(const StyleAudition&) = delete;
    StyleAudition& operator=(const StyleAudition&) = delete;

    // Stops what plays and loops this style's groove A; false when nothing could be played.
    bool play(const VXStyle& style);
    void stop();
    // The style sounding now, if any.
    const VXStyle* playing() const { return m_playing; }
    // Told when the style sounding changes (started, stopped, ended by the service).
    void setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }

    // The looped block of the style's groove A in `folder`, made when missing or older than a
    // stem; nothing (with the reason in `error`) when no stem could be read or it cannot be
    // written.
    static std::optional<std::filesystem::path> loopFile(const VXStyle& style,
                                                         const std::filesystem::path& folder,
                                                         std::string* error = nullptr);

  private:
    void soundDidStopPlaying(const std::string& tag) override;

    VXAudioService* m_audio;
    std::filesystem::path m_folder;
    const VXStyle* m_playing = nullptr;
    std::function<void()> m_changed;
};

}  // namespace korvane
