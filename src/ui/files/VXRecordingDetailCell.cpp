/*
 * Adds a play button to the recording rows of the track list. The button is square, as high as the
 * row and pinned to its right edge, and its selected state shows and reports whether the row's
 * recording is playing. Pressing it only tells the delegate.
 */
#include "ui/files/VXRecordingDetailCell.h"

#include "ui/base/VXButton.h"

namespace korvane {

VXRecordingDetailCell::VXRecordingDetailCell(double width, VXRecordingDetailCellDelegate* delegate,
                                             QWidget* parent)
    : VXTrackDetailTableCell(width, parent), m_delegate(delegate) {
    setObjectName(QString::fromLatin1(kReuseIdentifier));
    m_playButton = new VXButton(this);
    m_playButton->setImage(VXButton::State::Normal, QStringLiteral("KorvanePreviewOff.png"));
    m_playButton->setImage(VXButton::State::Selected, QStringLiteral("KorvanePreviewOn.png"));
    m_playButton->setImageScale(1.4);
    m_playButton->setHelp(tr("Play / stop this recording"));
    connect(m_playButton, &VXButton::tapped, this, [this] {
        if (m_delegate) m_delegate->playButtonPressedForCell(this);
    });
    layoutRow();
}

void VXRecordingDetailCell::layoutRow() {
    VXTrackDetailTableCell::layoutRow();
    if (!m_playButton) return;  // still being built
    // Square at the row's height, matching trailingButtonsWidth, so the row's other buttons make
    // room for it.
    const double side = rect().height();
    m_playButton->setFrame(QRectF(rect().width() - side, 0, side, side));
}

void VXRecordingDetailCell::setPlayState(bool playing) { m_playButton->setSelected(playing); }

bool VXRecordingDetailCell::playState() const { return m_playButton->isSelected(); }

}  // namespace korvane
