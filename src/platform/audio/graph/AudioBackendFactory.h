#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/audio/graph/AudioBackend.h"

namespace korvane {

class AudioRenderer;
class RunLoop;

// Picks the output back end at run time. A device back end that cannot open (no sound card,
// no JACK server) falls back to the null back end with one log line, so the app still plays.
class AudioBackendFactory {
  public:
    enum class Kind { PortAudio, Jack, Null, Offline };

    struct Options {
        std::string clientName = "Korvane";  // the JACK client's name
        std::string jackServerName;          // empty: the default server
        // Receives the fallback line; standard error when empty.
        std::function<void(const std::string&)> log;
    };

    // "portaudio", "jack", "null" or "offline". thread: any
    static std::optional<Kind> kindNamed(std::string_view name);

    // thread: main
    static std::unique_ptr<AudioBackend> create(Kind kind, AudioRenderer& renderer,
                                                RunLoop& mainLoop, const Options& options);
};

}  // namespace korvane
