/*
 * Builds the shared frame of the file panels. loadView creates a full-screen root view, centres
 * the panel artwork in it and places the close button at its top right, then lets the subclass add
 * its own views through buildPanel. makeButton and makeHeading give subclasses buttons and
 * headings in the common style, and askQuestion, report and showMessage pass on alerts, analytics
 * events and notifications. The panel frame and the close button are set before buildPanel runs,
 * since makeHeading reads both.
 */
#include "ui/files/VXFilesPanel.h"

#include "platform/AnalyticsLog.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXAlertView.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXImageCache.h"
#include "ui/base/VXImageView.h"
#include "ui/base/VXLabel.h"
#include "ui/base/VXNotificationView.h"
#include "ui/files/FilesResources.h"
#include "ui/files/PanelRootView.h"

namespace korvane {

VXFilesPanel::VXFilesPanel(FilesContext context, QObject* parent)
    : VXViewController(parent), m_c(std::move(context)) {
    initFilesResources();
}

QWidget* VXFilesPanel::initialFocus() { return m_root; }

VXView* VXFilesPanel::loadView() {
    // The root view's callback and the close button both end in closeButtonPressed.
    m_root = new PanelRootView([this] { closeButtonPressed(); });
    m_root->setObjectName(QStringLiteral("VXFilesPanel"));
    m_root->setFrame(QRectF(QPointF(), LayoutEngine::screenSize()));

    const QString panelImage = QStringLiteral("PopoverContentBackground.png");
    m_background = new VXImageView(panelImage, m_root);
    m_background->sizeToFit();
    QRectF panel = m_background->frame();
    panel.moveCenter(QRectF(m_root->rect()).center());
    m_background->setFrame(panel);
    // Blocks touches to the screen behind, as the dimmer around it does.
    m_background->setUserInteractionEnabled(true);
    m_panelFrame = panel;

    m_closeButton = new VXButton(m_root);
    m_closeButton->setImage(VXButton::State::Normal, QStringLiteral("CloseIcon.png"));
    m_closeButton->sizeToFit();
    // Easier to hit than the icon: the button is a little larger than its drawing.
    const QSizeF icon = m_closeButton->frame().size();
    // grow enlarges the hit area, split evenly around the icon; inset is the icon's distance from
    // the panel's top-right corner. With the first values and a 40×40 icon, the frame is 56×56 and
    // its left is panel.right() − 40 − 40 − 8, so the drawn icon still ends 40 from the right.
    const double grow = LayoutEngine::pick(16, 10);
    const double inset = LayoutEngine::pick(40, 15);
    m_closeButton->setFrame(QRectF(panel.right() - inset - icon.width() - grow / 2,
                                   panel.top() + inset - grow / 2, icon.width() + grow,
                                   icon.height() + grow));
    m_closeButton->setHelp(tr("Close"), QStringLiteral("Esc"));
    connect(m_closeButton, &VXButton::tapped, this, [this] { closeButtonPressed(); });

    buildPanel();
    // Raised after buildPanel so views the subclass adds never cover the close button.
    m_closeButton->raise();
    return m_root;
}

VXButton* VXFilesPanel::makeButton(const QString& title) {
    auto* button = new VXButton(m_root);
    button->setBackgroundImage(VXButton::State::Normal, QStringLiteral("ButtonOff"));
    button->setBackgroundImage(VXButton::State::Highlighted, QStringLiteral("ButtonOn"));
    button->setTitle(title);
    button->setTitleFont(VXFonts::dinCondBold(30, 18));
    button->setTitleColor(QColor(255, 255, 255, 178));
    button->sizeToFit();
    return button;
}

VXLabel* VXFilesPanel::makeHeading(const QString& text, double top) {
    auto* label = new VXLabel(m_root);
    label->setFont(VXFonts::dinCondBold(35, 20));
    label->setTextColor(Qt::white);
    label->setAlignment(Qt::AlignCenter);
    label->setText(text);
    const double height = label->textSize().height();
    // Clear of the close button on both sides, so a long heading never runs under it.
    const double side = m_panelFrame.right() - m_closeButton->frame().left();
    label->setFrame(
        QRectF(m_panelFrame.left() + side, top, m_panelFrame.width() - 2 * side, height));
    label->setAdjustsFontSizeToFit(true);
    // The first heading made is the one heading() returns; later headings do not replace it.
    if (!m_heading) m_heading = label;
    return label;
}

void VXFilesPanel::askQuestion(const QString& title, const QString& message, const QString& cancel,
                               const QStringList& others, std::function<void(int)> answer) {
    auto* alert = new VXAlertView(title, message, cancel, others, m_root);
    alert->show(std::move(answer));
}

void VXFilesPanel::report(const QString& phrase) {
    // Without an analytics log, events are dropped.
    if (m_c.analytics) m_c.analytics->event(phrase.toStdString());
}

void VXFilesPanel::showMessage(const QString& text) { VXNotificationView::showMessage(text); }

}  // namespace korvane
