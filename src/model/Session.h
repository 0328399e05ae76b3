#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/SessionListener.h"

namespace korvane {

class VXGenre;
class VXStyle;
class VXTrack;

// The track being played and every fact about it the user chose: its genre and style, loop
// markers, speed, click and cymbal mutes, block-level mixing, count-in and whether it is saved.
// Documents are written from it and screens read it; the engine is told of each change but never
// asked back. Main thread only.
class Session {
  public:
    struct Loop {
        std::int64_t startBar = 0;
        std::int64_t endBar = 0;  // 0 stands for the last whole bar of the track
        bool operator==(const Loop&) const = default;
    };

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // thread: main
    const std::shared_ptr<VXTrack>& track() const { return m_track; }
    // Another track; the loop then spans the whole track (two bars for one shorter than a bar),
    // as the engine plays a newly given track.
    void setTrack(std::shared_ptr<VXTrack> track);

    const VXGenre* genre() const { return m_genre; }
    const VXStyle* style() const { return m_style; }
    // A style brings its genre. Another style or genre starts with the click muted. Null is
    // ignored.
    void setStyle(const VXStyle* style);
    void setGenre(const VXGenre* genre);
    // Beats in one bar of the current style; 0 without a style.
    std::int64_t beatsPerBar() const;

    const Loop& loop() const { return m_loop; }
    void setLoop(Loop loop);
    // Whole bars in the current track in the current style.
    std::int64_t wholeBars() const;

    double speedFactor() const { return m_speedFactor; }
    void setSpeedFactor(double speedFactor);

    bool isMetronomeMute() const { return m_metronomeMute; }
    void setMetronomeMute(bool mute);
    bool isCymbalMute() const { return m_cymbalMute; }
    void setCymbalMute(bool mute);
    bool usesBlockLevelMixing() const { return m_blockLevelMixing; }
    void setUsesBlockLevelMixing(bool uses);
    int countIn() const { return m_countIn; }
    void setCountIn(int countIn);

    // Whether the track holds changes not yet written to a document.
    bool isModified() const;
    void markSaved();
    void markModified();

    // The listener must outlive the session or remove itself.
    void addListener(SessionListener* listener);
    void removeListener(SessionListener* listener);

  private:
    void notify(SessionChange change);
    void tellTrackItsClick();
    Loop wholeTrackLoop() const;

    std::shared_ptr<VXTrack> m_track;
    const VXGenre* m_genre = nullptr;
    const VXStyle* m_style = nullptr;
    Loop m_loop;
    double m_speedFactor = 1.0;
    bool m_metronomeMute = true;
    bool m_cymbalMute = false;
    bool m_blockLevelMixing = true;
    int m_countIn = 0;
    std::vector<SessionListener*> m_listeners;
};

}  // namespace korvane
