/*
 * Turns back-end names into kinds and builds the chosen back end. Offline and null back ends are
 * made directly; PortAudio and JACK go through their open calls, and when one yields nothing its
 * reason is logged once and a NullBackend on the same renderer takes its place, so create ends
 * with a back end either way.
 */
#include "platform/audio/graph/AudioBackendFactory.h"

#include <iostream>

#include "platform/audio/graph/JackBackend.h"
#include "platform/audio/graph/NullBackend.h"
#include "platform/audio/graph/OfflineBackend.h"
#include "platform/audio/graph/PortAudioBackend.h"

namespace korvane {

// Names match exactly; any other spelling gives nothing.
std::optional<AudioBackendFactory::Kind> AudioBackendFactory::kindNamed(std::string_view name) {
    if (name == "portaudio") return Kind::PortAudio;
    if (name == "jack") return Kind::Jack;
    if (name == "null") return Kind::Null;
    if (name == "offline") return Kind::Offline;
    return std::nullopt;
}

std::unique_ptr<AudioBackend> AudioBackendFactory::create(Kind kind, AudioRenderer& renderer,
                                                          RunLoop& mainLoop,
                                                          const Options& options) {
    std::string whyNot;
    std::unique_ptr<AudioBackend> backend;
    switch (kind) {
        case Kind::Offline:
            return std::make_unique<OfflineBackend>(renderer);
        case Kind::Null:
            return std::make_unique<NullBackend>(renderer);
        case Kind::PortAudio:
            backend = PortAudioBackend::open(renderer, mainLoop, &whyNot);
            break;
        case Kind::Jack:
            backend = JackBackend::open(renderer, mainLoop, options.clientName,
                                        options.jackServerName, &whyNot);
            break;
    }
    if (backend) return backend;
    // For example "No audio output (<reason>): playing silently on the null output", with the
    // reason the open call wrote into whyNot.
    const std::string line =
        "No audio output (" + whyNot + "): playing silently on the null output";
    // Without a log callback the line goes to standard error behind a "korvane: " prefix.
    if (options.log) {
        options.log(line);
    } else {
        std::cerr << "korvane: " << line << '\n';
    }
    return std::make_unique<NullBackend>(renderer);
}

}  // namespace korvane
