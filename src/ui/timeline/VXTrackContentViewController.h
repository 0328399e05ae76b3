#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "engine/KVAudioEngineListener.h"
#include "model/LoopMarkers.h"
#include "model/TimelineEditor.h"
#include "model/TimelineMetrics.h"
#include "ui/base/VXGesture.h"
#include "ui/base/VXView.h"
#include "ui/timeline/VXBarButtonDelegate.h"
#include "ui/timeline/VXMarkerViewDelegate.h"
#include "ui/timeline/VXMarqueeView.h"
#include "ui/timeline/VXNewSequenceDividerDelegate.h"
#include "ui/timeline/VXScrubViewDelegate.h"
#include "ui/timeline/VXTrackItemViewDelegate.h"
#include "ui/timeline/VXTrackScrollViewDelegate.h"

namespace korvane {

class AnalyticsLog;
class KVAudioEngine;
class NotificationCenter;
class RunLoop;
class VXBackingTrackService;
class VXBarButton;
class VXButton;
class VXKeyPreviewPlayer;
class VXClockLabel;
class VXLabel;
class VXMarkerView;
class VXNewSequenceDividerView;
class VXScrubView;
class VXTrack;
class VXTrackContentViewControllerDelegate;
class VXTrackItemView;
class VXTrackScrollView;

// The block timeline of the track editor: the current track as a row of block views on a
// scrolling strip with the ruler of bar labels, loop handles and comment fields above it and
// the scrub bar with time, record and count-in under it; the play head follows playback.
// In edit mode every edit goes straight into the service's current track, with undo.
// Touch first, with mouse and keyboard equivalents. Main thread only.
class VXTrackContentViewController : public VXView,
                                     public KVAudioEngineListener,
                                     private VXTrackItemViewDelegate,
                                     private VXBarButtonDelegate,
                                     private VXMarkerViewDelegate,
                                     private VXScrubViewDelegate,
                                     private VXNewSequenceDividerDelegate,
                                     private VXTrackScrollViewDelegate {
    Q_OBJECT
  public:
    struct Collaborators {
        VXBackingTrackService& service;
        KVAudioEngine& engine;
        NotificationCenter& notifications;
        RunLoop& mainLoop;
        AnalyticsLog* analytics = nullptr;  // usage events; may be null
    };

    explicit VXTrackContentViewController(Collaborators collaborators, QWidget* parent = nullptr);
    ~VXTrackContentViewController() override;

    // ---- offered to the track editor ----
    void setDelegate(VXTrackContentViewControllerDelegate* delegate) { m_delegate = delegate; }
    bool mustZoom() const { return m_mustZoom; }
    void setMustZoom(bool mustZoom) { m_mustZoom = mustZoom; }
    bool isAdding() const { return m_editor->isAdding(); }
    VXTrackItemView* selectedTrackItem() const;
    const std::vector<VXTrackItemView*>& trackItemViews() const { return m_views; }
    VXTrackScrollView* scrollView() const { return m_strip; }
    // A new block view for the insertion point (the end when none); the timeline takes it.
    void addTrackItem(VXTrackItemView* view);
    void deselectAllTrackItems();
    void layout() { layoutAnimated(false); }
    void layoutAnimated(bool animated);
    void reload();
    // Stretches the selected block by a pinch, as the editor's recogniser reports it.
    void scaleSelectedTrack(VXGestureState state, double scale);
    void scaleSelectedTrack(const VXGesture& pinch) {
        scaleSelectedTrack(pinch.state, pinch.scale);
    }

    // ---- ruler and transport, offered to the editor ----
    void renderBarLabels();
    void resignInput();
    void removeBarButtonLimits();
    VXButton* recordButton() const { return m_recordButton; }
    VXButton* countinButton() const { return m_countinButton; }
    VXBarButton* leftBarButton() const;
    VXBarButton* rightBarButton() const;

    // ---- what the views and the buttons do ----
    void pasteButtonPressed();
    void recordButtonPressed();
    void countinButtonPressed();
    void undo();
    void redo();
    bool canUndo() { return m_editor->canUndo(); }
    bool canRedo() { return m_editor->canRedo(); }
    // Changes made from outside between these two (the key selector writing into the selected
    // block) form one undo step.
    void beginExternalEdit() { m_editor->beginGesture(); }
    void endExternalEdit() { m_editor->endGesture(); }

    // ---- state, for the editor's tests and screenshots ----
    const std::vector<VXBarButton*>& barButtons() const { return m_barButtons; }
    const std::vector<VXMarkerView*>& markerViews() const { return m_markerViews; }
    // Starts typing the comment of bar `bar` (from 0), scrolled into view; false when there is
    // no such bar or the comment cannot be edited now.
    bool editComment(int bar);
    // The bar (from 0) where the selected block starts; 0 with none selected.
    int selectedBar() const;
    VXView* progressBar() const { return m_progressBar; }
    VXClockLabel* timeLabel() const { return m_timeLabel; }
    VXScrubView* scrubBar() const { return m_scrubBar; }
    VXNewSequenceDividerView* divider() const { return m_divider; }
    VXButton* pasteButton() const { return m_pasteButton; }
    VXMarqueeView* marqueeView() const { return m_marquee; }
    const TimelineEditor& editor() const { return *m_editor; }
    const TimelineMetrics& metrics() const { return m_metrics; }
    bool hasZoomed() const { return m_hasZoomed; }
    bool isDragging() const { return m_isDragging; }
    // Index of the block at the play position now, or -1.
    int trackItemIndexAtPlayHead() const;

    // ---- engine listener ----
    void beatPositionDidChange(double beatIndex) override;

  signals:
    // A notice for the notice bar (refusals and hints).
    void noticeRequested(const QString& text);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // While the keys act on the timeline, a ring in the stage's accent lies around the strip.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paint(QPainter& painter) override;

  private:
    // VXTrackItemViewDelegate
    bool trackItemCanMove(VXTrackItemView& view) override;
    bool trackItemCanCopy(VXTrackItemView& view) override;
    void trackItemDidChangeLength(VXTrackItemView& view, int length) override;
    void trackItemWasSelected(VXTrackItemView& view) override;
    void trackItemWasSelectedAtLeftBoundary(VXTrackItemView& view) override;
    void trackItemWasSelectedAtRightBoundary(VXTrackItemView& view) override;
    void trackItemWasDoubleTapped(VXTrackItemView& view) override;
    void addBeatBeforeTrackItem(VXTrackItemView& view) override;
    void removeBeatBeforeTrackItem(VXTrackItemView& view) override;
    void removeTrackItem(VXTrackItemView& view) override;
    void playTrackItem(const std::shared_ptr<VXTrackItem>& item) override;
    double beatWidthScale() override;
    void trackItemMoveBegan(VXTrackItemView& view) override;
    void trackItemMoveEnded(VXTrackItemView& view) override;
    void trackItemPinched(VXTrackItemView& view, const VXGesture& pinch) override;
    // VXBarButtonDelegate
    void barButtonLeftPressed(VXBarButton& button) override;
    void barButtonRightPressed(VXBarButton& button) override;
    // VXMarkerViewDelegate
    bool textFieldShouldBeginEditing(VXMarkerView& field) override;
    void textFieldDidBeginEditing(VXMarkerView& field) override;
    bool textFieldShouldChange(VXMarkerView& field, const QString& text) override;
    void textFieldDidEndEditing(VXMarkerView& field) override;
    void textFieldWantsNeighbour(VXMarkerView& field, int direction) override;
    // VXScrubViewDelegate
    void scrubViewScrubbedTo(VXScrubView& scrub, double fraction) override;
    // VXNewSequenceDividerDelegate
    void dividerDidDismiss(VXNewSequenceDividerView& divider) override;
    // VXTrackScrollViewDelegate
    void scrollViewDidScroll(VXTrackScrollView& strip) override;
    void scrollViewWillBeginDragging(VXTrackScrollView& strip) override;
    void scrollViewDidEndDragging(VXTrackScrollView& strip, bool willDecelerate) override;
    void scrollViewWillBeginDecelerating(VXTrackScrollView& strip) override;

    // ---- building ----
    void loadView();
    void observe();
    std::shared_ptr<VXTrack> currentTrack() const;
    // Announces the section named by the comment of the bar the play head entered.
    void announceSection(double beatIndex);
    void refreshMetrics();
    VXTrackItemView* makeView(std::shared_ptr<VXTrackItem> item);
    // Matches the block views to the track's blocks: keeps views of blocks still there, makes
    // views for new blocks and fades out the views of blocks that left.
    void syncViews();
    int indexOf(const VXTrackItemView& view) const;
    void apply(TimelineEditor::Layout layout);
    // After an undo or redo.
    void restored(TimelineEditor::Layout layout);
    void applyLooks(bool animated);
    void updateCopyingBlocks();
    void notice(const QString& text);
    void report(const char* phrase);
    double blockTop() const;
    double screenWidth() const;
    int firstIndexInView() const;

    // ---- ruler (VXTrackContentViewControllerRuler.cpp) ----
    void updateLabels();
    void resizeBarLabelsWithScale(double scale);
    void showComments();
    void layoutLoops();
    void drawLoops(bool animated);
    void trackChanged();
    void trackLengthChanged();
    void didAddTrackItem();
    void recordingComplete();
    void refreshLastBar();
    void showCountIn();
    void placeScrubBar();
    // The strip fills what the scrub bar leaves, inside the focus ring when it shows.
    void placeStrip();
    void refreshVisibleRange();

    Collaborators m_c;
    VXTrackContentViewControllerDelegate* m_delegate = nullptr;
    TimelineMetrics m_metrics;
    int m_spokenBar = -1;  // the bar whose section was last announced
    std::unique_ptr<TimelineEditor> m_editor;
    LoopMarkers m_loops;
    std::unique_ptr<VXKeyPreviewPlayer> m_previewPlayer;

    VXTrackScrollView* m_strip = nullptr;
    VXView* m_progressBar = nullptr;
    VXNewSequenceDividerView* m_divider = nullptr;
    VXButton* m_pasteButton = nullptr;
    QPointer<VXMarqueeView> m_marquee;
    VXScrubView* m_scrubBar = nullptr;
    VXClockLabel* m_timeLabel = nullptr;
    VXButton* m_recordButton = nullptr;
    VXButton* m_countinButton = nullptr;
    std::vector<VXTrackItemView*> m_views;
    std::vector<VXBarButton*> m_barButtons;
    std::vector<VXMarkerView*> m_markerViews;

    bool m_mustZoom = false;
    bool m_hasZoomed = false;
    double m_appliedZoom = 1.0;
    bool m_isDragging = false;
    bool m_observing = false;
    double m_beatPosition = 0.0;
    double m_playHeadX = 0.0;
    QString m_timeText;
    // Ctrl+wheel stretching: the pinch ends when the wheel rests.
    QTimer m_wheelPinchEnd;
    double m_wheelScale = 1.0;
    double m_wheelStartBeats = 1.0;
};

}  // namespace korvane
