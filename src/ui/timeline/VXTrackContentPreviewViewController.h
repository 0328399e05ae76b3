#pragma once

#include <QPointer>
#include <vector>

#include "engine/KVAudioEngineListener.h"
#include "ui/base/VXView.h"

namespace korvane {

class KVAudioEngine;
class VXBackingTrackService;
class VXTrackContentPreviewViewControllerDelegate;
class VXTrackScrollView;

// The compact overview of the arrangement the mixer screen shows: one button per block at its
// beat width (no zoom), fill markers under fills and endings, bar labels with the loop start
// and end handles, and a play head that follows playback. Tapping a block selects it for the
// block-level mixer. The arrangement and its style are the session's (through the service);
// the engine tells only where playback is. Main thread only.
class VXTrackContentPreviewViewController : public VXView, public KVAudioEngineListener {
    Q_OBJECT
  public:
    VXTrackContentPreviewViewController(KVAudioEngine& engine, const VXBackingTrackService& service,
                                        QWidget* parent = nullptr);
    ~VXTrackContentPreviewViewController() override;

    void setDelegate(VXTrackContentPreviewViewControllerDelegate* delegate) {
        m_delegate = delegate;
    }
    // Loop bars by index (0 = bar 1), inclusive; -1 for none.
    void setLoopStartIndex(int index) { m_loopStartIndex = index; }
    void setLoopEndIndex(int index) { m_loopEndIndex = index; }
    int loopStartIndex() const { return m_loopStartIndex; }
    int loopEndIndex() const { return m_loopEndIndex; }

    // Rebuilds the blocks of the engine's current track and the bar labels.
    void layoutWithStartIndex(int startIndex, int endIndex);
    void renderBarLabelsToLimit(double width, int startIndex, int endIndex);
    void enableScrolling();
    void disableScrolling();
    void clearSelection();

    // What a tap on block `index` does.
    void trackButtonTapped(int index);

    // ---- state, for the mixer's tests ----
    VXTrackScrollView* scrollView() const { return m_strip; }
    VXView* progressBar() const { return m_progressBar; }
    std::size_t trackItemCount() const { return m_blocks.size(); }
    VXView* trackItemView(std::size_t index) const;
    // The fill marker of a block, or null (the placeholder of other blocks).
    VXView* trackItemFillView(std::size_t index) const;
    bool isTrackItemSelected(std::size_t index) const;
    std::size_t barLabelCount() const { return m_labels.size(); }
    VXView* barLabel(std::size_t index) const;
    QString barLabelText(std::size_t index) const;
    // Whether label `index` carries the start / end handle.
    bool barLabelHasStart(std::size_t index) const;
    bool barLabelHasEnd(std::size_t index) const;

    void beatPositionDidChange(double beatIndex) override;

  private:
    class BlockButton;
    class FillMarker;
    class BarLabel;

    double beatWidth() const;

    KVAudioEngine& m_engine;
    const VXBackingTrackService& m_service;
    VXTrackContentPreviewViewControllerDelegate* m_delegate = nullptr;
    VXTrackScrollView* m_strip = nullptr;
    VXView* m_progressBar = nullptr;
    std::vector<BlockButton*> m_blocks;
    std::vector<FillMarker*> m_fills;  // null where a block has none
    std::vector<BarLabel*> m_labels;
    BlockButton* m_previousTrackSelection = nullptr;
    int m_loopStartIndex = 0;
    int m_loopEndIndex = -1;
};

}  // namespace korvane
