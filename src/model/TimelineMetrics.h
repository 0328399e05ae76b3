#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/TimeSignature.h"

namespace korvane {

// Where a tap landed on a block: its left edge zone, its right edge zone or its body.
enum class BlockZone { Left, Right, Body };

// The timeline's sizes and the arithmetic on them, in points of the idiom's design screen:
// beat width, edge zones, the edit-mode zoom, bar lengths and the play-head position.
// Plain values so the rules can be checked without any widget. thread: main
class TimelineMetrics {
  public:
    // Genres with this time-signature code are never zoomed in edit mode.
    static constexpr std::int64_t kUnzoomedTimeSignature = 6;
    // Bar labels made at least, however short the track.
    static constexpr int kMinimumBarLabels = 100;
    // Beats per bar assumed when there is no style.
    static constexpr std::uint32_t kBeatsPerBarWithoutStyle = 6;

    explicit TimelineMetrics(bool tablet = true) : m_tablet(tablet) {}

    bool isTablet() const { return m_tablet; }
    // Points of one beat at scale 1: 60 on tablets, 30 on phones.
    double beatWidth() const { return m_tablet ? 60.0 : 30.0; }
    // Width of a block's left and right tap zones, and the extra width of the last block.
    double edgeZone() const { return m_tablet ? 24.0 : 12.0; }
    // Zoom of edit mode for a genre's time-signature code.
    double editZoom(std::int64_t genreTimeSignature) const;

    // The style's standard block length; 0 without a style.
    std::uint32_t styleBeatCount() const { return m_styleBeatCount; }
    void setStyleBeatCount(std::uint32_t beats) { m_styleBeatCount = beats; }
    // Beats of one bar of that block.
    std::uint32_t beatsPerBar() const { return timesignature::beatsPerBarIn(m_styleBeatCount); }
    // Beats per bar as the ruler counts them (6 without a style).
    std::uint32_t rulerBeatsPerBar() const;

    // The zoom used while zoomed, and whether the timeline is zoomed now.
    double zoom() const { return m_zoom; }
    void setZoom(double zoom) { m_zoom = zoom; }
    bool isZoomed() const { return m_zoomed; }
    void setZoomed(bool zoomed) { m_zoomed = zoomed; }
    // Scale applied to beat widths now: the zoom while zoomed, 1 otherwise.
    double beatWidthScale() const { return m_zoomed ? m_zoom : 1.0; }
    // One beat at the current scale.
    double scaledBeatWidth() const { return beatWidth() * beatWidthScale(); }

    // Width of a block of `beats` beats at the current scale, rounded to single precision,
    // plus the edge zone for the last block of the track.
    double blockWidth(std::uint32_t beats, bool isLast) const;
    // Left edges of consecutive blocks starting at 0; one more entry for the right end.
    std::vector<double> blockEdges(const std::vector<std::uint32_t>& beats) const;
    // The strip's content width: the blocks plus room for one more standard block, at least
    // the screen width.
    double contentWidth(double blocksWidth, double screenWidth) const;

    // Which zone of a block `viewWidth` wide the tap at `x` falls into.
    BlockZone zoneAt(double x, double viewWidth, bool isLast) const;
    // Beat steps of a long-press drag from `referenceX` to `x`: +1 past one beat width to the
    // right, -1 past one to the left, 0 otherwise.
    int dragStep(double referenceX, double x) const;
    // Beat count of a block pinched by `scale` from `startBeats`: whole part, 1 … style length.
    std::uint32_t pinchedBeats(double scale, std::uint32_t startBeats) const;

    // Bar labels wanted for a track of `beatsInTrack` beats with the strip's content width.
    int barLabelCount(std::uint64_t beatsInTrack, double contentWidth, double stripWidth) const;
    // Index of the track's last bar, clamped to the labels that exist (0 … labelCount - 1).
    int lastBarIndex(std::uint64_t beatsInTrack, int labelCount) const;
    // Width of one bar label at the current scale.
    double barWidth() const { return scaledBeatWidth() * rulerBeatsPerBar(); }

    // Play-head x for a position in beats, at the current scale.
    double playHeadX(double beatPosition) const { return scaledBeatWidth() * beatPosition; }
    // Scroll offset that keeps the play head at one third of the view.
    static double followOffset(double playHeadX, double viewWidth) {
        return playHeadX - viewWidth / 3.0;
    }
    // Offset that centres a block on the screen, not less than `-leftLimit`.
    static double centredOffset(double blockLeft, double blockWidth, double screenWidth,
                                double leftLimit);

    // Elapsed-time text for a position: "MM:SS:hh".
    static std::string elapsedTime(double beatPosition, double secondsPerBeat, double speedFactor);

    // Scrub fraction for a touch at `x` on a scrub bar `viewWidth` wide on a screen
    // `screenWidth` wide; negative when the touch lies left of the scrub area (ignored).
    double scrubFraction(double x, double viewWidth, double screenWidth) const;

  private:
    bool m_tablet;
    std::uint32_t m_styleBeatCount = timesignature::kDefaultBeatsPerBlock;
    double m_zoom = 1.25;
    bool m_zoomed = false;
};

}  // namespace korvane
