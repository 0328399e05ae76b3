#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace korvane {

// The loop start and loop end handles on the ruler's bar labels, by bar index (0 = bar 1),
// inclusive, and the rules by which taps, added blocks, length changes, pastes and track
// changes move them. Hands the result to `setStartBar(start, endBar)` (the end as a bar
// number, -1 for none) except when the markers were just read from the engine. thread: main
class LoopMarkers {
  public:
    using SetStartBar = std::function<void(std::int64_t start, std::int64_t endBar)>;

    explicit LoopMarkers(SetStartBar setStartBar) : m_setStartBar(std::move(setStartBar)) {}

    std::optional<int> start() const { return m_start; }
    std::optional<int> end() const { return m_end; }

    // Bar labels that exist and the index of the track's last bar (T), both kept current by
    // the timeline.
    void setLabelCount(int count) { m_labelCount = count; }
    void setLastBar(int index) { m_lastBar = index; }
    int lastBar() const { return m_lastBar; }
    bool initialLoopsDone() const { return m_initialLoopsDone; }

    // Draws the markers; the first time after a track change it takes them from the engine's
    // loop bars instead of telling the service. True when they were taken from the engine.
    bool layoutLoops(std::int64_t engineStartBar, std::int64_t engineEndBar);

    // Left or right half of a bar label tapped; false when the tap is ignored.
    bool leftPressed(int index);
    bool rightPressed(int index);

    // After blocks were added / the length changed: true when a marker moved (the timeline
    // then lays the loops out).
    bool didAddTrackItem();
    bool trackLengthChanged();
    // After a paste: the whole track.
    void resetToTrack();
    // After another track was loaded: the markers are read from the engine again next time.
    void trackChanged();
    // The whole track, told to the service at once with the end at the track's last bar.
    void removeLimits();
    // Puts back markers taken earlier (an undone edit) and tells the service.
    void restore(std::optional<int> start, std::optional<int> end);

  private:
    int clampIndex(int index) const;
    bool moveStartToFirstIfNeeded();
    void tellService();

    SetStartBar m_setStartBar;
    std::optional<int> m_start;
    std::optional<int> m_end;
    int m_labelCount = 0;
    int m_lastBar = 0;
    bool m_initialLoopsDone = false;
};

}  // namespace korvane
