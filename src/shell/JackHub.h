#pragma once

#include <functional>

namespace korvane {

class KVAudioEngine;

// The inter-app audio hub on Linux: the engine's JACK ports. "Connected" is a port having a
// connection; "member of an active session" is the JACK client running on a live server. On
// every change the engine learns whether either holds, and in the background, with neither,
// the engine stops. Does nothing on other back ends. Main thread only.
class JackHub {
  public:
    JackHub(KVAudioEngine& engine, std::function<bool()> isBackground);
    ~JackHub();
    JackHub(const JackHub&) = delete;
    JackHub& operator=(const JackHub&) = delete;

    // Starts observing (setupAudioBus); false when the engine is not on JACK.
    bool connect();
    // Applies the rule for the given hub state (also what the JACK observation calls).
    void stateChanged(bool connected, bool memberOfActiveSession);

  private:
    KVAudioEngine& m_engine;
    std::function<bool()> m_isBackground;
    bool m_observing = false;
};

}  // namespace korvane
