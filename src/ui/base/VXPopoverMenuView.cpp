/*
 * Builds the file menu panel: a background image that sets the view's size, with five image
 * buttons centred on it and evenly spaced down it. Each tap sends its row index to send, which
 * maps the index to one delegate method. Showing and hiding are 0.2 s alpha fades. The view starts
 * hidden, and it is hidden again when a fade-out ends fully clear.
 */
#include "ui/base/VXPopoverMenuView.h"

#include <QPointer>

#include "ui/base/VXAnimator.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXImageCache.h"
#include "ui/base/VXImageView.h"
#include "ui/base/VXPopoverMenuViewDelegate.h"

namespace korvane {
namespace {

struct Row {
    const char* title;
    const char* help;
};
// The order here is the row order on screen and must match the cases in send.
constexpr Row kRows[] = {{"New", "New track (Ctrl+N)"},
                         {"Save", "Save the track (Ctrl+S)"},
                         {"Open", "Open a track (Ctrl+O)"},
                         {"Share/Export", "Share or export the track"},
                         {"More", "More about Korvane"}};

}  // namespace

VXPopoverMenuView::VXPopoverMenuView(QWidget* parent) : VXView(parent) {
    auto* background = new VXImageView(QStringLiteral("PopOverBackground.png"), this);
    // The background has already sized itself to its image, and the panel takes that size.
    setFrame(QRectF(QPointF(), background->frame().size()));
    const QSizeF buttonSize =
        VXImageCache::instance().sizeOfImageNamed(QStringLiteral("ButtonOff"));
    // The panel's arrow takes the bottom 8 design units; the rows share the rest evenly.
    const double body = frame().height() - 8 * (frame().height() / 178.0);
    // Five buttons leave six equal gaps. Example: body 170 and buttons 26 high give gaps of 6.67,
    // the last one ending at 170.
    const double gap = (body - 5 * buttonSize.height()) / 6.0;
    for (int row = 0; row < 5; ++row) {
        auto* button = new VXButton(this);
        button->setBackgroundImage(VXButton::State::Normal, QStringLiteral("ButtonOff"));
        button->setBackgroundImage(VXButton::State::Highlighted, QStringLiteral("ButtonOn"));
        button->setTitle(QString::fromUtf8(kRows[row].title));
        button->setTitleFont(VXFonts::dinCondBold(30, 18));
        button->setToolTip(QString::fromUtf8(kRows[row].help));
        button->setFrame(QRectF((frame().width() - buttonSize.width()) / 2,
                                gap + row * (buttonSize.height() + gap), buttonSize.width(),
                                buttonSize.height()));
        // row is captured by value, so each button keeps its own index.
        connect(button, &VXButton::tapped, this, [this, row] { send(row); });
        m_buttons[static_cast<std::size_t>(row)] = button;
    }
    setAlpha(0.0);
    hide();
}

void VXPopoverMenuView::send(int row) {
    // With no delegate set, taps do nothing.
    if (!m_delegate) return;
    switch (row) {
        case 0:
            m_delegate->neoButtonPressed();
            break;
        case 1:
            m_delegate->saveButtonPressed();
            break;
        case 2:
            m_delegate->openButtonPressed();
            break;
        case 3:
            m_delegate->shareButtonPressed();
            break;
        case 4:
            m_delegate->moreButtonPressed();
            break;
        default:
            break;
    }
}

void VXPopoverMenuView::popupAnimation() {
    show();
    raise();
    VXAnimator::fade(this, 1.0, 0.2);
}

void VXPopoverMenuView::fadeOutAnimation() {
    // Hidden once clear, so the closed menu costs nothing when what lies under it repaints.
    QPointer<VXPopoverMenuView> self(this);
    VXAnimator::fade(this, 0.0, 0.2, [self] {
        // It hides only when still fully clear, so a menu popped up again during the fade is not
        // hidden.
        if (self && self->alpha() == 0.0) self->hide();
    });
}

}  // namespace korvane
