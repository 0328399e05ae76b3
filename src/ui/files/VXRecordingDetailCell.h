#pragma once

#include "ui/files/VXTrackDetailTableCell.h"

namespace korvane {

class VXRecordingDetailCell;

// Told when a recording row's play button is pressed.
class VXRecordingDetailCellDelegate {
  public:
    virtual void playButtonPressedForCell(VXRecordingDetailCell* cell) = 0;

  protected:
    ~VXRecordingDetailCellDelegate() = default;
};

// A recording row: the track row with a play button at the right edge (the delete button moves
// left of it) that shows whether this recording is being auditioned. Main thread only.
class VXRecordingDetailCell : public VXTrackDetailTableCell {
    Q_OBJECT
  public:
    static constexpr const char* kReuseIdentifier = "RecordingDetailCell";

    VXRecordingDetailCell(double width, VXRecordingDetailCellDelegate* delegate, QWidget* parent);

    void setPlayState(bool playing);
    bool playState() const;
    VXButton* playButton() const { return m_playButton; }

  protected:
    double trailingButtonsWidth() const override { return rect().height(); }
    void layoutRow() override;

  private:
    VXRecordingDetailCellDelegate* m_delegate;
    VXButton* m_playButton = nullptr;
};

}  // namespace korvane
