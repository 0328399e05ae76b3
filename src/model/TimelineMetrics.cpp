/*
 * Derives the timeline's geometry from a few settings: beat and block widths, tap zones, drag and
 * pinch steps, ruler label counts, scroll offsets and the scrub position. Each method reads only
 * the tablet flag, the style's block length and the zoom state held by the object, so callers set
 * the style length and zoom before asking for widths.
 */
#include "model/TimelineMetrics.h"

#include <algorithm>
#include <cmath>

#include "platform/TextUtils.h"

namespace korvane {

double TimelineMetrics::editZoom(std::int64_t genreTimeSignature) const {
    if (genreTimeSignature == kUnzoomedTimeSignature) return 1.0;
    return m_tablet ? 1.25 : 1.3;
}

std::uint32_t TimelineMetrics::rulerBeatsPerBar() const {
    // Without a style the ruler counts 6 beats per bar; otherwise at least 1, so the divisions by
    // this value in the label methods never divide by zero.
    return m_styleBeatCount == 0 ? kBeatsPerBarWithoutStyle : std::max(1u, beatsPerBar());
}

double TimelineMetrics::blockWidth(std::uint32_t beats, bool isLast) const {
    // The product passes through float before widening back to double, so widths match single
    // precision; a tablet block of 4 beats unzoomed is 240.
    const double width = static_cast<float>(scaledBeatWidth() * beats);
    return isLast ? width + edgeZone() : width;
}

std::vector<double> TimelineMetrics::blockEdges(const std::vector<std::uint32_t>& beats) const {
    std::vector<double> edges;
    edges.reserve(beats.size() + 1);
    double x = 0.0;
    for (std::size_t i = 0; i < beats.size(); ++i) {
        edges.push_back(x);
        // Only the last block gets the extra edge zone: tablet beats {4, 2} unzoomed give edges 0,
        // 240 and 240 + 120 + 24 = 384.
        x += blockWidth(beats[i], i + 1 == beats.size());
    }
    edges.push_back(x);
    return edges;
}

double TimelineMetrics::contentWidth(double blocksWidth, double screenWidth) const {
    return std::max(screenWidth, blocksWidth + beatWidth() * m_styleBeatCount);
}

BlockZone TimelineMetrics::zoneAt(double x, double viewWidth, bool isLast) const {
    const double edge = edgeZone();
    if (x < edge) return BlockZone::Left;
    // The last block's right zone is twice as wide, since its width already includes an extra edge
    // zone.
    if (viewWidth - x < (isLast ? 2.0 * edge : edge)) return BlockZone::Right;
    return BlockZone::Body;
}

int TimelineMetrics::dragStep(double referenceX, double x) const {
    const double beat = scaledBeatWidth();
    // A move of exactly one scaled beat still gives 0; it must pass it.
    if (referenceX - x < -beat) return 1;
    if (referenceX - x > beat) return -1;
    return 0;
}

std::uint32_t TimelineMetrics::pinchedBeats(double scale, std::uint32_t startBeats) const {
    const double upper = std::max<double>(1.0, m_styleBeatCount);
    // With scale 1.6, 3 start beats and an 8-beat style, 4.8 is truncated to 4.
    const double beats = std::min(std::max(scale * startBeats, 1.0), upper);
    return static_cast<std::uint32_t>(beats);
}

int TimelineMetrics::barLabelCount(std::uint64_t beatsInTrack, double contentWidth,
                                   double stripWidth) const {
    const std::uint64_t perBar = rulerBeatsPerBar();
    const double z = beatWidthScale();
    const double byTrack = static_cast<double>((beatsInTrack + perBar - 1) / perBar);
    const double byWidth = z * z * (contentWidth + stripWidth) / (perBar * beatWidth());
    // Far beyond any track the builder makes; keeps a corrupt length from making millions.
    constexpr double kMostLabels = 100000.0;
    const double wanted =
        std::min(kMostLabels, std::max({double(kMinimumBarLabels), byTrack, std::ceil(byWidth)}));
    return static_cast<int>(wanted);
}

int TimelineMetrics::lastBarIndex(std::uint64_t beatsInTrack, int labelCount) const {
    const std::uint64_t perBar = rulerBeatsPerBar();
    const std::int64_t bars = static_cast<std::int64_t>((beatsInTrack + perBar - 1) / perBar);
    // A track of zero beats gives bar -1, which is clamped up to 0.
    return static_cast<int>(std::clamp<std::int64_t>(bars - 1, 0, std::max(0, labelCount - 1)));
}

double TimelineMetrics::centredOffset(double blockLeft, double blockWidth, double screenWidth,
                                      double leftLimit) {
    // Block at 500, 120 wide, screen 320: offset 500 - 100 = 400.
    return std::max(blockLeft - (screenWidth - blockWidth) / 2.0, -leftLimit);
}

std::string TimelineMetrics::elapsedTime(double beatPosition, double secondsPerBeat,
                                         double speedFactor) {
    // A speed factor of zero or below counts as normal speed.
    const double speed = speedFactor > 0.0 ? speedFactor : 1.0;
    return summariseTimeInterval(secondsPerBeat * beatPosition / speed);
}

double TimelineMetrics::scrubFraction(double x, double viewWidth, double screenWidth) const {
    // Phones use the wider area on screens at least 568 wide; the margin leaves the fraction at 0
    // across the first stretch of the area.
    const double area = m_tablet ? 700.0 : (screenWidth >= 568.0 ? 413.0 : 325.0);
    const double margin = m_tablet ? 40.0 : 20.0;
    const double left = viewWidth - area;
    if (x < left) return -1.0;
    return std::max(0.0, (x - left - margin) / (area - 2.0 * margin));
}

}  // namespace korvane
