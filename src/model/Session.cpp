/*
 * Holds the current track and the user's choices about it, and tells registered listeners after
 * each real change. Every setter returns early when the value is unchanged, so listeners hear only
 * of transitions, each tagged with the SessionChange kind that covers it. Style and genre changes
 * mute the click again and pass the genre's click channel to the track. Setting the track resets
 * the loop to the whole track, counted in bars of the current style, so the style should be set
 * before the track.
 */
#include "model/Session.h"

#include <algorithm>
#include <limits>

#include "model/ClickChannel.h"
#include "model/TimeSignature.h"
#include "model/VXGenre.h"
#include "model/VXStyle.h"
#include "model/VXTrack.h"

namespace korvane {

void Session::setTrack(std::shared_ptr<VXTrack> track) {
    // Giving the same track pointer again keeps the current loop; only a different track resets
    // it.
    if (track == m_track) return;
    m_track = std::move(track);
    // The loop is counted with the current style. With no style, beatsPerBar is 0 and wholeBars is
    // 0, so the loop becomes bars 0 to 2.
    m_loop = wholeTrackLoop();
    tellTrackItsClick();
    notify(SessionChange::kTrack);
}

void Session::setStyle(const VXStyle* style) {
    if (style == nullptr || style == m_style) return;
    m_style = style;
    // The genre comes from the style, so style and genre agree right after this call.
    m_genre = &style->genre();
    // A click left on from another style would sound over stems made without it.
    m_metronomeMute = true;
    tellTrackItsClick();
    notify(SessionChange::kStyle);
}

void Session::setGenre(const VXGenre* genre) {
    if (genre == nullptr || genre == m_genre) return;
    m_genre = genre;
    m_metronomeMute = true;
    tellTrackItsClick();
    notify(SessionChange::kStyle);
}

void Session::tellTrackItsClick() {
    // New blocks' mixes start with the click channel muted, so the track must know which it is.
    if (m_track && m_genre != nullptr) m_track->setClickChannel(clickChannelOf(*m_genre));
}

std::int64_t Session::beatsPerBar() const {
    return m_style != nullptr ? timesignature::beatsPerBarIn(m_style->beatCount()) : 0;
}

std::int64_t Session::wholeBars() const {
    const std::int64_t barBeats = beatsPerBar();
    if (barBeats <= 0 || !m_track) return 0;
    // The quotient is capped at the largest int64 before the cast. For example, 32 beats at 4
    // beats per bar gives 8 bars, and 3 beats gives 0.
    return static_cast<std::int64_t>(
        std::min<std::uint64_t>(m_track->beatsInTrack() / static_cast<std::uint64_t>(barBeats),
                                std::numeric_limits<std::int64_t>::max()));
}

Session::Loop Session::wholeTrackLoop() const {
    const std::int64_t bars = wholeBars();
    // Less than a bar still loops over something: the first two bars.
    return Loop{0, bars > 0 ? bars : 2};
}

void Session::setLoop(Loop loop) {
    if (loop == m_loop) return;
    m_loop = loop;
    notify(SessionChange::kLoop);
}

void Session::setSpeedFactor(double speedFactor) {
    if (speedFactor == m_speedFactor) return;
    m_speedFactor = speedFactor;
    notify(SessionChange::kSpeed);
}

void Session::setMetronomeMute(bool mute) {
    if (mute == m_metronomeMute) return;
    m_metronomeMute = mute;
    notify(SessionChange::kMixing);
}

void Session::setCymbalMute(bool mute) {
    if (mute == m_cymbalMute) return;
    m_cymbalMute = mute;
    notify(SessionChange::kMixing);
}

void Session::setUsesBlockLevelMixing(bool uses) {
    if (uses == m_blockLevelMixing) return;
    m_blockLevelMixing = uses;
    notify(SessionChange::kMixing);
}

void Session::setCountIn(int countIn) {
    if (countIn == m_countIn) return;
    m_countIn = countIn;
    notify(SessionChange::kCountIn);
}

bool Session::isModified() const {
    return m_track && m_track->trackState() == VXTrack::kTrackStateModified;
}

void Session::markSaved() {
    // Only a real change from modified to saved notifies; markModified works the same way in the
    // other direction.
    if (!m_track || !isModified()) return;
    m_track->setTrackState(VXTrack::kTrackStateSaved);
    notify(SessionChange::kSavedMark);
}

void Session::markModified() {
    if (!m_track || isModified()) return;
    m_track->setTrackState(VXTrack::kTrackStateModified);
    notify(SessionChange::kSavedMark);
}

void Session::addListener(SessionListener* listener) {
    // Null and already registered listeners are ignored, so each listener is told once per change.
    if (listener != nullptr &&
        std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void Session::removeListener(SessionListener* listener) { std::erase(m_listeners, listener); }

void Session::notify(SessionChange change) {
    // A listener may remove itself while told.
    const std::vector<SessionListener*> listeners = m_listeners;
    for (SessionListener* listener : listeners) {
        // Each listener is checked against the live list, so one removed by an earlier callback is
        // skipped. One added during the loop is not in the copy and hears only later changes.
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
            listener->sessionChanged(*this, change);
    }
}

}  // namespace korvane
