#pragma once

namespace korvane {

class Session;

// What about a session changed, so an observer redraws only what it shows.
enum class SessionChange {
    kTrack,     // another track (opened, restored, new); loop markers and speed come with it
    kStyle,     // the style, and with it perhaps the genre
    kLoop,      // the loop markers
    kSpeed,     // the speed factor
    kMixing,    // click or cymbal mute, block-level mixing
    kCountIn,   // the bars counted in before playing
    kSavedMark  // the track went saved or modified
};

// Observes a session. Called on the main thread, after the change is made.
class SessionListener {
  public:
    virtual ~SessionListener() = default;
    // thread: main
    virtual void sessionChanged(const Session& session, SessionChange change) = 0;
};

}  // namespace korvane
