// The ruler and transport of the timeline: bar labels, comment fields, loop handles, the play
// head, the time label, scrubbing, record and count-in.
#include <algorithm>
#include <cmath>

#include "engine/KVAudioEngine.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"
#include "platform/AnalyticsLog.h"
#include "service/VXBackingTrackService.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXAnnouncer.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXClockLabel.h"
#include "ui/base/VXLabel.h"
#include "ui/timeline/VXBarButton.h"
#include "ui/timeline/VXMarkerView.h"
#include "ui/timeline/VXMarqueeView.h"
#include "ui/timeline/VXScrubView.h"
#include "ui/timeline/VXTrackContentViewController.h"
#include "ui/timeline/VXTrackContentViewControllerDelegate.h"
#include "ui/timeline/VXTrackItemView.h"
#include "ui/timeline/VXTrackScrollView.h"

namespace korvane {

// ---- bar labels and comments ----

void VXTrackContentViewController::renderBarLabels() {
    // Metrics are refreshed first, so the count and widths below use the current size and zoom.
    refreshMetrics();
    const auto track = currentTrack();
    const std::uint64_t beats = track ? track->beatsInTrack() : 0;
    // The number of labels wanted depends on the track's beats and on the strip's content width
    // and visible width.
    const int wanted = m_metrics.barLabelCount(beats, m_strip->contentWidth(), m_strip->width());
    const double scale = m_metrics.beatWidthScale();
    const QSizeF comment = VXMarkerView::defaultSize();
    // Labels are only ever added here, never removed, so a shorter track keeps the labels it
    // already has.
    while (static_cast<int>(m_barButtons.size()) < wanted) {
        // Labels count from 1, so m_barButtons[i] is bar i+1. The bar handlers undo this with
        // barNumber() - 1.
        const int number = static_cast<int>(m_barButtons.size()) + 1;
        auto* label = new VXBarButton(number, m_strip->contentView());
        label->setDelegate(this);
        auto* marker = new VXMarkerView(m_strip->contentView());
        marker->setDelegate(this);
        marker->setAccessibleName(tr("Comment for bar %1").arg(number));
        const double width = m_metrics.barWidth();
        // Each new pair is placed after the last comment field. These frames are provisional,
        // since updateLabels at the end places every label again.
        const double x = m_markerViews.empty() ? 0.0 : m_markerViews.back()->frame().right();
        label->setFrame(QRectF(x, 0, width, VXBarButton::labelHeight()));
        marker->setFrame(QRectF(x, VXBarButton::labelHeight(), width, comment.height()));
        // Comment fields stay hidden while the zoom is forced.
        marker->setAlpha(m_mustZoom ? 0.0 : 1.0);
        label->show();
        marker->show();
        m_barButtons.push_back(label);
        m_markerViews.push_back(marker);
    }
    (void)scale;
    // The loop markers learn the label count before refreshLastBar works out the last bar.
    m_loops.setLabelCount(static_cast<int>(m_barButtons.size()));
    refreshLastBar();
    updateLabels();
}

void VXTrackContentViewController::updateLabels() {
    refreshMetrics();
    // The zoom factor is used only when mustZoom is set; otherwise labels get their natural width.
    resizeBarLabelsWithScale(m_mustZoom ? m_metrics.zoom() : 1.0);
}

void VXTrackContentViewController::resizeBarLabelsWithScale(double scale) {
    // The bar width is beat width × beats per bar × scale. For example, 20 × 4 × 0.5 = 40, so the
    // third label (index 2) sits at x = 80.
    const double width = m_metrics.beatWidth() * m_metrics.rulerBeatsPerBar() * scale;
    const double labelHeight = VXBarButton::labelHeight();
    const double commentHeight = VXMarkerView::defaultSize().height();
    const bool zoomed = m_mustZoom;
    for (std::size_t i = 0; i < m_barButtons.size(); ++i) {
        VXBarButton* label = m_barButtons[i];
        VXMarkerView* marker = m_markerViews[i];
        const double x = width * static_cast<double>(i);
        // Each label keeps its own y; only x and width change.
        label->setFrame(QRectF(x, label->y(), width, labelHeight));
        marker->setFrame(QRectF(x, label->y() + labelHeight, width, commentHeight));
        marker->setAlpha(zoomed ? 0.0 : 1.0);
        const QString number = QString::number(label->barNumber());
        // While zoomed the comment fields are hidden, so a label shows its comment after the
        // number, for example "5 Chorus".
        label->setText(zoomed && !marker->text().isEmpty()
                           ? QStringLiteral("%1 %2").arg(number, marker->text())
                           : number);
    }
}

void VXTrackContentViewController::showComments() {
    const auto track = currentTrack();
    // Every field shows what its bar holds now, an empty one included: a field left with an
    // older text would write it back on Return.
    std::vector<QString> texts(m_markerViews.size());
    if (track) {
        for (const VXTrackComment& comment : track->comments()) {
            const auto& text = comment.comment();
            if (!text || text->empty() || comment.barIndex() >= texts.size()) continue;
            texts[comment.barIndex()] = QString::fromStdString(*text);
        }
    }
    for (std::size_t bar = 0; bar < m_markerViews.size(); ++bar)
        m_markerViews[bar]->setText(texts[bar]);
    // Labels are redone because zoomed labels carry the comment text.
    updateLabels();
}

void VXTrackContentViewController::resignInput() {
    // Every field is told to end, not only the one being typed into.
    for (VXMarkerView* marker : m_markerViews) marker->endEditing();
}

bool VXTrackContentViewController::textFieldShouldBeginEditing(VXMarkerView&) {
    // Comments cannot be started while the engine plays.
    return !m_c.engine.isPlaying();
}

void VXTrackContentViewController::textFieldDidBeginEditing(VXMarkerView&) {
    if (m_delegate) m_delegate->hasBecomeFirstResponder();
}

bool VXTrackContentViewController::textFieldShouldChange(VXMarkerView&, const QString& text) {
    // The limit is counted in QString characters, so a change that would make the text longer is
    // refused.
    return static_cast<std::size_t>(text.size()) <= TimelineEditor::kMaxCommentLength;
}

void VXTrackContentViewController::textFieldWantsNeighbour(VXMarkerView& field, int direction) {
    const auto at = std::find(m_markerViews.begin(), m_markerViews.end(), &field);
    if (at == m_markerViews.end()) return;
    // direction is +1 or -1. From the first field -1 does nothing, and from the last field +1 does
    // nothing.
    const auto index = (at - m_markerViews.begin()) + direction;
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(m_markerViews.size())) return;
    editComment(static_cast<int>(index));
}

int VXTrackContentViewController::selectedBar() const {
    const auto track = currentTrack();
    const VXTrackItemView* selected = selectedTrackItem();
    if (!track || !selected) return 0;
    // Sums the beats of the blocks before the selected one. For example, with blocks of 4, 4 and 8
    // beats, selecting the third gives 8 beats, which at 4 beats per bar is bar 2.
    std::uint64_t beats = 0;
    for (const auto& item : track->trackItems()) {
        if (item == selected->trackItem()) break;
        beats += item->beatCount();
    }
    // The max with 1 keeps a ruler of 0 beats per bar from dividing by zero.
    return static_cast<int>(beats / std::max<std::uint32_t>(1, m_metrics.rulerBeatsPerBar()));
}

bool VXTrackContentViewController::editComment(int bar) {
    if (bar < 0 || bar >= static_cast<int>(m_markerViews.size())) return false;
    VXMarkerView* marker = m_markerViews[static_cast<std::size_t>(bar)];
    // The strip shows the field before it is typed into.
    const QRectF frame = marker->frame();
    const double offset = m_strip->contentOffset();
    // The strip scrolls only when the field is not wholly in view. The field's left edge is then
    // put a quarter of the width in, within the strip's limits. For example, with a width of 400
    // and a field at 1000, the offset becomes 900.
    if (frame.left() < offset || frame.right() > offset + m_strip->width()) {
        m_strip->setContentOffset(std::clamp(frame.left() - m_strip->width() / 4.0,
                                             m_strip->minimumOffset(), m_strip->maximumOffset()));
    }
    return marker->beginEditing();
}

void VXTrackContentViewController::textFieldDidEndEditing(VXMarkerView& field) {
    const auto it = std::find(m_markerViews.begin(), m_markerViews.end(), &field);
    if (it == m_markerViews.end()) return;
    // The field's position in m_markerViews is its bar, and the text goes to the track through the
    // editor.
    m_editor->setComment(static_cast<std::uint32_t>(it - m_markerViews.begin()),
                         field.text().toStdString());
    updateLabels();
    // The delegate hears that typing ended only once no field is still editing.
    const bool typing = std::any_of(m_markerViews.begin(), m_markerViews.end(),
                                    [](const VXMarkerView* marker) { return marker->isEditing(); });
    if (!typing && m_delegate) m_delegate->hasResignedFirstResponder();
}

// ---- loop markers ----

void VXTrackContentViewController::refreshLastBar() {
    const auto track = currentTrack();
    // The label count is set here too, so refreshLastBar gives a current last bar when it is
    // called on its own.
    m_loops.setLabelCount(static_cast<int>(m_barButtons.size()));
    m_loops.setLastBar(m_metrics.lastBarIndex(track ? track->beatsInTrack() : 0,
                                              static_cast<int>(m_barButtons.size())));
}

VXBarButton* VXTrackContentViewController::leftBarButton() const {
    const auto start = m_loops.start();
    // The result is null when no loop start is set or when the start lies beyond the labels that
    // exist.
    return start && *start < static_cast<int>(m_barButtons.size())
               ? m_barButtons[std::size_t(*start)]
               : nullptr;
}

VXBarButton* VXTrackContentViewController::rightBarButton() const {
    const auto end = m_loops.end();
    return end && *end < static_cast<int>(m_barButtons.size()) ? m_barButtons[std::size_t(*end)]
                                                               : nullptr;
}

void VXTrackContentViewController::layoutLoops() {
    refreshLastBar();
    // When m_loops reports that the limits come from the service's bar numbers, the handles are
    // drawn at once; otherwise they animate.
    const bool fromEngine =
        m_loops.layoutLoops(m_c.service.loopStartBarNumber(), m_c.service.loopEndBarNumber());
    drawLoops(!fromEngine);
}

void VXTrackContentViewController::drawLoops(bool animated) {
    const int start = m_loops.start().value_or(-1);
    const int end = m_loops.end().value_or(-1);
    // A loop with no end runs to the last bar. For example, with start 2, no end and last bar 7,
    // labels 2 to 7 are marked as in the loop.
    const int loopEnd = end >= 0 ? end : m_loops.lastBar();
    for (std::size_t i = 0; i < m_barButtons.size(); ++i) {
        VXBarButton* label = m_barButtons[i];
        const int index = static_cast<int>(i);
        // Only the start label has its left handle enabled, and only the end label has its right
        // one.
        label->setLeftEnabled(index == start);
        label->setRightEnabled(index == end);
        label->setInLoop(start >= 0 && index >= start && index <= loopEnd);
        label->layout(animated);
    }
}

void VXTrackContentViewController::barButtonLeftPressed(VXBarButton& button) {
    // The label's number counts from 1; the loop markers work from 0.
    if (m_loops.leftPressed(button.barNumber() - 1)) layoutLoops();
}

void VXTrackContentViewController::barButtonRightPressed(VXBarButton& button) {
    // The last bar is refreshed first, since the loop markers may need it for a right press.
    refreshLastBar();
    if (m_loops.rightPressed(button.barNumber() - 1)) layoutLoops();
}

void VXTrackContentViewController::removeBarButtonLimits() {
    refreshLastBar();
    m_loops.removeLimits();
    drawLoops(false);
}

// ---- track notifications ----

void VXTrackContentViewController::trackChanged() {
    // The last bar and loops are brought up to date, the editor resets, the owner hears that
    // nothing is selected, and then the views are rebuilt and laid out.
    refreshLastBar();
    m_loops.trackChanged();
    m_editor->trackChanged();
    if (m_delegate) m_delegate->selectedTrackItemDidChange(nullptr);
    reload();
    layoutAnimated(true);
}

void VXTrackContentViewController::trackLengthChanged() {
    syncViews();
    renderBarLabels();
    if (m_loops.trackLengthChanged()) layoutLoops();
    // When nothing is being copied, added or selected, the strip is placed without animation;
    // otherwise the change animates.
    if (!m_editor->isCopying() && !m_editor->isAdding() && !m_editor->selectedTrackItem()) {
        layoutAnimated(false);
    } else {
        layoutAnimated(true);
    }
}

void VXTrackContentViewController::didAddTrackItem() {
    syncViews();
    renderBarLabels();
    if (m_loops.didAddTrackItem()) layoutLoops();
}

void VXTrackContentViewController::recordingComplete() { m_recordButton->setSelected(false); }

// ---- play head ----

void VXTrackContentViewController::beatPositionDidChange(double beatIndex) {
    // The position is kept for trackItemIndexAtPlayHead.
    m_beatPosition = beatIndex;
    m_playHeadX = m_metrics.playHeadX(beatIndex);
    // Scroll first, then move the head: the scroll shifts pixels already drawn, and only the
    // head's two thin strips are painted anew.
    if (!m_isDragging && !m_strip->isDragging())
        m_strip->setContentOffset(TimelineMetrics::followOffset(m_playHeadX, m_strip->width()));
    m_progressBar->move(static_cast<int>(std::lround(m_playHeadX)), 0);
    announceSection(beatIndex);
    const QString text = QString::fromStdString(TimelineMetrics::elapsedTime(
        beatIndex, m_c.engine.timeIntervalPerBeat(), m_c.service.speedFactor()));
    // The label is set only when the text differs from last time.
    if (text != m_timeText) {
        m_timeText = text;
        m_timeLabel->setText(text);
    }
}

void VXTrackContentViewController::announceSection(double beatIndex) {
    // The bar is the beat divided by beats per bar, with negative beats taken as 0. For example,
    // beat 9.5 at 4 beats per bar is bar 2.
    const auto bar = static_cast<int>(std::max(0.0, beatIndex) /
                                      std::max<std::uint32_t>(1, m_metrics.rulerBeatsPerBar()));
    // m_spokenBar changes even when stopped, so a bar is not announced when play starts inside it.
    if (bar == m_spokenBar) return;
    m_spokenBar = bar;
    // A bar comment names the section that starts there.
    if (!m_c.engine.isPlaying() || bar >= static_cast<int>(m_markerViews.size())) return;
    const QString& name = m_markerViews[static_cast<std::size_t>(bar)]->text();
    if (!name.isEmpty()) VXAnnouncer::announce(tr("Section %1").arg(name));
}

int VXTrackContentViewController::trackItemIndexAtPlayHead() const {
    const auto track = currentTrack();
    if (!track) return -1;
    double start = 0.0;
    const auto& items = track->trackItems();
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Each block covers the half-open range [start, end). For example, with blocks of 4 and 2
        // beats, beat 4.0 is block 1 and beat 6.0 gives -1.
        const double end = start + items[i]->beatCount();
        if (m_beatPosition >= start && m_beatPosition < end) return static_cast<int>(i);
        start = end;
    }
    return -1;
}

// ---- strip reports ----

void VXTrackContentViewController::scrollViewDidScroll(VXTrackScrollView&) {
    refreshVisibleRange();
}

void VXTrackContentViewController::refreshVisibleRange() {
    // The max with 1 avoids dividing by zero on an empty strip. The range is given as fractions of
    // the content width.
    const double width = std::max(1.0, m_strip->contentWidth());
    m_scrubBar->setVisibleRange(m_strip->contentOffset() / width,
                                (m_strip->contentOffset() + m_strip->width()) / width);
}

void VXTrackContentViewController::scrollViewWillBeginDragging(VXTrackScrollView&) {
    m_isDragging = true;
    // Starting a drag while adding dismisses the divider, just as dismissing it directly would.
    if (m_editor->isAdding()) apply(m_editor->dividerDidDismiss());
}

void VXTrackContentViewController::scrollViewDidEndDragging(VXTrackScrollView&, bool) {
    m_isDragging = false;
}

void VXTrackContentViewController::scrollViewWillBeginDecelerating(VXTrackScrollView& strip) {
    // While playing, the strip stops coasting, so the play head's own scrolling is not overridden.
    if (m_c.engine.isPlaying()) strip.stopDecelerating();
}

// ---- scrub bar, record and count-in ----

void VXTrackContentViewController::scrubViewScrubbedTo(VXScrubView&, double fraction) {
    // Scrubbing does nothing while a block is selected.
    if (m_editor->selectedTrackItem()) return;
    m_strip->stopDecelerating();
    // The fraction is of the content width. For example, 0.25 of 2000 gives an offset of 500.
    m_strip->setContentOffset(m_strip->contentWidth() * fraction);
}

void VXTrackContentViewController::recordButtonPressed() {
    // A toggle: turning it on starts recording and is reported; turning it off pauses the engine.
    m_recordButton->setSelected(!m_recordButton->isSelected());
    if (m_recordButton->isSelected()) {
        m_c.engine.setIsRecording(true);
        report("Recording Started");
    } else {
        m_c.engine.pause();
    }
}

void VXTrackContentViewController::showCountIn() {
    static const char* const kImages[] = {"CountInButtonOff.png", "CountInButtonOn.png",
                                          "CountInButtonOrange.png"};
    // A count-in outside 0 to 2 shows the first image.
    const int countIn = m_c.service.countIn();
    m_countinButton->setImage(
        VXButton::State::Normal,
        QString::fromLatin1(kImages[countIn >= 0 && countIn <= 2 ? countIn : 0]));
}

void VXTrackContentViewController::countinButtonPressed() {
    static const char* const kEvents[] = {"Countin Turned Off", "Countin Turned On",
                                          "Countin Turned On (Twice)"};
    // Cycles 0 → 1 → 2 → 0. A value out of range is clamped first, so 5 counts as 2 and the next
    // is 0.
    const int next = (std::clamp(m_c.service.countIn(), 0, 2) + 1) % 3;
    m_c.service.setCountIn(next);
    showCountIn();
    report(kEvents[next]);
}

}  // namespace korvane
