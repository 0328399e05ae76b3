// Building the track editor's views: the controls in the order of its control table, their
// places on the design screen, and the keys.
#include <QKeySequence>
#include <QShortcut>

#include "ui/base/LayoutEngine.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXImageCache.h"
#include "ui/base/VXImageView.h"
#include "ui/base/VXLabel.h"
#include "ui/base/VXNotificationView.h"
#include "ui/base/VXPopoverMenuView.h"
#include "ui/base/VXStagePalette.h"
#include "ui/editor/VXTrackEditorViewController.h"
#include "ui/keys/VXKeySelectorViewController.h"
#include "ui/timeline/VXTrackContentViewController.h"

namespace korvane {

// Small buttons use the ButtonSmall images and large ones ButtonLarge, with the "On" image for
// both selected and highlighted. An empty icon name leaves the button without an image, as the
// tempo button needs for its title.
VXButton* VXTrackEditorViewController::buttonWithImageName(const QString& icon, bool isSmall) {
    auto* button = new VXButton(m_root);
    const QString background =
        isSmall ? QStringLiteral("ButtonSmall") : QStringLiteral("ButtonLarge");
    button->setBackgroundImage(VXButton::State::Normal, background + QStringLiteral(".png"));
    button->setBackgroundImage(VXButton::State::Selected, background + QStringLiteral("On.png"));
    button->setBackgroundImage(VXButton::State::Highlighted, background + QStringLiteral("On.png"));
    if (!icon.isEmpty()) button->setImage(VXButton::State::Normal, icon);
    button->sizeToFit();
    return button;
}

// A button drawn from one background image; callers add highlight images, titles and icons
// themselves.
VXButton* VXTrackEditorViewController::buttonWithBackgroundImageName(const QString& background) {
    auto* button = new VXButton(m_root);
    button->setBackgroundImage(VXButton::State::Normal, background);
    button->sizeToFit();
    return button;
}

// Every control must exist before layoutControls places it, and play and the menu are raised at
// the end, so the order of steps here matters.
VXView* VXTrackEditorViewController::loadView() {
    m_root = new VXView();
    m_root->setObjectName(QStringLiteral("VXTrackEditorView"));
    m_root->setFrame(QRectF(QPointF(), LayoutEngine::screenSize()));

    // The timeline's place, under the title area; the key selector's, just below the screen.
    m_timelineHost = new VXView(m_root);
    m_timelineHost->setObjectName(QStringLiteral("timelineHost"));
    // The timeline gets the service, engine, notifications, loop and analytics from m_c, and
    // reports back through this controller as its delegate.
    m_timeline = new VXTrackContentViewController(
        {m_c.service, m_c.engine, m_c.notifications, m_c.loop, m_c.analytics}, m_timelineHost);
    m_timeline->setDelegate(this);
    // The connection uses the timeline as context, so its notices stop once the timeline is gone.
    connect(m_timeline, &VXTrackContentViewController::noticeRequested, m_timeline,
            [](const QString& text) { VXNotificationView::showMessage(text); });
    m_keySelectorHost = new VXView(m_root);
    m_keySelectorHost->setObjectName(QStringLiteral("keySelectorHost"));
    // The key selector exists before this view; only its view is moved into the host here.
    m_keySelector->view()->setParent(m_keySelectorHost);
    m_keySelector->view()->show();

    m_barBackground = new VXImageView(QStringLiteral("BpmBackground.png"), m_root);
    // Notices keep clear of the timeline, the key selector and the tempo knob's track too.
    for (QWidget* area :
         {static_cast<QWidget*>(m_timelineHost), static_cast<QWidget*>(m_keySelectorHost),
          static_cast<QWidget*>(m_barBackground)})
        VXNotificationView::keepClearOf(area);
    m_mixerButton = buttonWithImageName(QStringLiteral("MixerIcon.png"), true);
    m_mixerButton->setHelp(tr("Mixer"), QStringLiteral("M"));
    m_keyboardButton = buttonWithImageName(QStringLiteral("PianoIcon.png"), true);
    m_keyboardButton->setHelp(tr("Edit the blocks"), QStringLiteral("E"));
    m_keyboardButton->setToggle(true);
    m_rewindButton = buttonWithImageName(QStringLiteral("RewindIcon.png"), false);
    m_rewindButton->setHelp(tr("Back to the start"), QStringLiteral("Home"));
    m_playButton = buttonWithImageName(QStringLiteral("PlayIcon.png"), false);
    // In the selected state the play button shows the pause icon.
    m_playButton->setImage(VXButton::State::Selected, QStringLiteral("PauseIcon.png"));
    m_playButton->setHelp(tr("Play / pause"), QStringLiteral("Space"));
    m_playButton->setAccessibleName(tr("Play"));
    m_actionButton = buttonWithImageName(QStringLiteral("ActionIcon.png"), true);
    m_actionButton->setHelp(tr("File menu: new, save, open, share"));

    m_bpmButton = buttonWithImageName(QString(), false);
    m_bpmButton->setTitleFont(VXFonts::dinCondBold(20, 12));
    m_bpmButton->setTitleColor(QColor(255, 255, 255, 178));
    m_bpmButton->setHelp(tr("Tempo: press, then drag the knob"));
    // The range is given as lambdas, so bpmLimit is worked out each time the knob asks rather than
    // fixed here; new values are written through setBpm.
    m_bpmButton->setValue({.current = [this] { return static_cast<int>(currentBpm()); },
                           .minimum = [this] { return static_cast<int>(bpmLimit(0.5)); },
                           .maximum = [this] { return static_cast<int>(bpmLimit(1.5)); },
                           .set = [this](int bpm) { setBpm(bpm); }});

    m_resetBpmButton = buttonWithBackgroundImageName(QStringLiteral("ButtonSmall.png"));
    m_resetBpmButton->setBackgroundImage(VXButton::State::Highlighted,
                                         QStringLiteral("ButtonSmallOn.png"));
    m_resetBpmButton->setTitle(QStringLiteral("RESET"));
    m_resetBpmButton->setTitleFont(VXFonts::dinCondBold(20, 10));
    m_resetBpmButton->setHelp(tr("Back to the style's tempo"));

    m_genreButton = buttonWithImageName(QStringLiteral("GenreIcon.png"), true);
    m_genreButton->setHelp(tr("Genres and styles"));
    m_bioButton = buttonWithImageName(QStringLiteral("Biography-Icon.png"), true);
    m_bioButton->setHelp(tr("About the drummer"));
    m_joinButton = buttonWithBackgroundImageName(QStringLiteral("JoinOn.png"));
    m_joinButton->setHelp(tr("Join the community"));
    // Below full alpha the join button is dimmed, takes no taps, and its tooltip names the setting
    // key that holds the address.
    if (joinAlpha() < 1.0) {
        m_joinButton->setBackgroundImage(VXButton::State::Normal, QStringLiteral("JoinOff.png"));
        m_joinButton->setAlpha(joinAlpha());
        m_joinButton->setUserInteractionEnabled(false);
        m_joinButton->setToolTip(tr("Join the community: no address is set (setting %1)")
                                     .arg(QString::fromLatin1(kJoinAddressKey)));
    }

    m_contentHelpButton = buttonWithBackgroundImageName(QStringLiteral("ButtonVerySmall.png"));
    m_contentHelpButton->setBackgroundImage(VXButton::State::Highlighted,
                                            QStringLiteral("ButtonVerySmallOn.png"));
    m_contentHelpButton->setImage(VXButton::State::Normal, QStringLiteral("QuestionMarkIcon.png"));
    m_contentHelpButton->setHelp(tr("Help"), QStringLiteral("F1"));
    m_editHelpButton = buttonWithBackgroundImageName(QStringLiteral("ButtonVerySmall.png"));
    m_editHelpButton->setBackgroundImage(VXButton::State::Highlighted,
                                         QStringLiteral("ButtonVerySmallOn.png"));
    m_editHelpButton->setImage(VXButton::State::Normal, QStringLiteral("QuestionMarkIcon.png"));
    m_editHelpButton->setHelp(tr("Help on editing"), QStringLiteral("F1"));

    const bool tablet = LayoutEngine::isTablet();
    m_trackBuilderButton = buttonWithBackgroundImageName(
        tablet ? QStringLiteral("ButtonVerySmall.png") : QStringLiteral("ButtonSmall.png"));
    m_trackBuilderButton->setBackgroundImage(
        VXButton::State::Highlighted,
        tablet ? QStringLiteral("ButtonVerySmallOn.png") : QStringLiteral("ButtonSmallOn.png"));
    // The trailing U+FE0E asks for the text presentation of the symbol rather than an emoji.
    m_trackBuilderButton->setTitle(QString::fromUtf8("\u2692\uFE0E"));
    m_trackBuilderButton->setTitleFont(VXFonts::dinCondBold(20, 18));
    m_trackBuilderButton->setHelp(tr("Track builder: sections from the bar comments"));

    m_genreLabel = new VXLabel(m_root);
    m_genreLabel->setFont(VXFonts::dinCondBold(55, 30));
    m_genreLabel->setTextColor(VXStagePalette::text());
    m_genreLabel->setAdjustsFontSizeToFit(true);
    m_subGenreLabel = new VXLabel(m_root);
    m_subGenreLabel->setFont(VXFonts::dinCondBold(35, 20));
    m_subGenreLabel->setTextColor(VXStagePalette::textSecondary());
    m_subGenreLabel->setAdjustsFontSizeToFit(true);

    m_menuView = new VXPopoverMenuView(m_root);
    m_menuView->setDelegate(this);

    // Invisible at first: reset, help buttons of edit mode and the tap catcher.
    m_resetBpmButton->setAlpha(0.0);
    m_trackBuilderButton->setAlpha(0.0);
    m_editHelpButton->setAlpha(0.0);
    m_interceptView = new VXView(m_root);
    m_interceptView->setObjectName(QStringLiteral("interceptView"));
    m_interceptView->setAlpha(0.0);
    // Hidden and transparent at first; once shown, a tap anywhere on it runs tapGestureDetected.
    m_interceptView->hide();
    m_interceptView->addGesture(VXGestureKind::Tap, [this](VXGestureRecognizer&, const VXGesture&) {
        tapGestureDetected();
    });
    // The intercept view draws nothing but must still catch taps when "active" (alpha 1).
    m_interceptView->setBackgroundColor(QColor(0, 0, 0, 1));

    // Runs after every control exists, since layoutControls places each one from the frames of
    // others.
    layoutControls();

    connect(m_playButton, &VXButton::tapped, this, &VXTrackEditorViewController::playButtonPressed);
    connect(m_rewindButton, &VXButton::tapped, this,
            &VXTrackEditorViewController::rewindButtonPressed);
    connect(m_keyboardButton, &VXButton::tapped, this,
            &VXTrackEditorViewController::keyboardButtonPressed);
    connect(m_bpmButton, &VXButton::tapped, this, &VXTrackEditorViewController::bpmButtonPressed);
    connect(m_resetBpmButton, &VXButton::tapped, this,
            &VXTrackEditorViewController::resetBpmButtonPressed);
    connect(m_actionButton, &VXButton::tapped, this,
            &VXTrackEditorViewController::actionButtonPressed);
    connect(m_mixerButton, &VXButton::tapped, this, &VXTrackEditorViewController::loadMixer);
    connect(m_genreButton, &VXButton::tapped, this,
            &VXTrackEditorViewController::genreButtonPressed);
    connect(m_bioButton, &VXButton::tapped, this, &VXTrackEditorViewController::bioButtonPressed);
    connect(m_joinButton, &VXButton::tapped, this, &VXTrackEditorViewController::joinButtonPressed);
    connect(m_contentHelpButton, &VXButton::tapped, this,
            &VXTrackEditorViewController::helpButtonPressed);
    connect(m_editHelpButton, &VXButton::tapped, this,
            &VXTrackEditorViewController::editorHelpButtonPressed);
    connect(m_trackBuilderButton, &VXButton::tapped, this,
            &VXTrackEditorViewController::trackBuilderButtonTapped);

    // Dragging the tempo button is handled by bpmPanned.
    m_bpmButton->addGesture(VXGestureKind::Pan, [this](VXGestureRecognizer& r, const VXGesture& g) {
        bpmPanned(r, g);
    });
    // A pinch begins only while a track item is selected.
    m_root
        ->addGesture(VXGestureKind::Pinch,
                     [this](VXGestureRecognizer&, const VXGesture& g) { pinchDetected(g); })
        ->setShouldBegin([this](QPointF) { return m_selectTrackItem != nullptr; });

    updateTitleLabels();
    // Play and the menu are raised over the intercept view and the controls created after them.
    m_playButton->raise();
    m_menuView->raise();
    // Shortcuts go in last, once every view their actions touch exists.
    installShortcuts();
    return m_root;
}

// A 768-point-high screen with ds 1 and a top of 65 gives a 394-point timeline, then a key
// selector host at y 768 that is 309 high, wholly below the screen.
void VXTrackEditorViewController::layoutControls() {
    const QSizeF screen = LayoutEngine::screenSize();
    const double ds = LayoutEngine::deviceScale();
    const double top =
        LayoutEngine::convertWithDimension(LayoutEngine::isIpadXL() ? 85 : 65, LayoutBorder::Top);
    const double timelineHeight = screen.height() / 2 + 10 * ds;
    m_timelineHost->setFrame(QRectF(0, top, screen.width(), timelineHeight));
    m_timeline->setFrame(QRectF(QPointF(), m_timelineHost->frame().size()));
    const double keysTop = top + timelineHeight;
    // Held just off screen, with the height left below the timeline.
    m_keySelectorHost->setFrame(
        QRectF(0, screen.height(), screen.width(), screen.height() - keysTop));

    // The transport row along the bottom, on the tempo bar.
    const double rowY = screen.height() - 30 * ds;
    const double centreX = screen.width() / 2;
    m_barBackground->setCentre(QPointF(centreX, rowY));
    const QRectF bar = m_barBackground->frame();
    // Rewind and play sit 28ds either side of the screen's centre.
    m_rewindButton->setCentre(QPointF(centreX - 28 * ds, rowY));
    m_playButton->setCentre(QPointF(centreX + 28 * ds, rowY));
    // Needs play's frame, and mixer needs the tempo button's, so this call has to come between
    // them.
    placeBpmButtonBesidePlay();
    // From here each button is placed from its neighbour's frame: help left of rewind, action left
    // of help, so moving one shifts the rest.
    m_contentHelpButton->setCentre(QPointF(
        m_rewindButton->frame().left() - 8 * ds - m_contentHelpButton->width() / 2.0, rowY));
    m_actionButton->setCentre(QPointF(
        m_contentHelpButton->frame().left() - 8 * ds - m_actionButton->width() / 2.0, rowY));
    m_mixerButton->setCentre(
        QPointF(m_bpmButton->frame().right() + 12 * ds + m_mixerButton->width() / 2.0, rowY));
    // The keyboard button centres 2ds inside the bar's right end; edit help and then the builder
    // button step left from it.
    m_keyboardButton->setCentre(QPointF(bar.right() - 2 * ds, rowY));
    m_editHelpButton->setCentre(QPointF(
        m_keyboardButton->frame().left() - 10 * ds - m_editHelpButton->width() / 2.0, rowY));
    // Clear of the knob even at the top of the range, where the knob's centre is the bar's end.
    m_resetBpmButton->setCentre(QPointF(
        bar.right() + m_bpmButton->width() / 2.0 + 4 * ds + m_resetBpmButton->width() / 2.0, rowY));
    m_trackBuilderButton->setCentre(QPointF(
        m_editHelpButton->frame().left() - 10 * ds - m_trackBuilderButton->width() / 2.0, rowY));

    // Top right: biography, genre, join.
    const double topY = top / 2;
    // The top-right group runs leftward from the biography button, each 8ds or 10ds from the one
    // before, centred in the top band.
    m_bioButton->setCentre(QPointF(screen.width() - 12 * ds - m_bioButton->width() / 2.0, topY));
    m_genreButton->setCentre(
        QPointF(m_bioButton->frame().left() - 8 * ds - m_genreButton->width() / 2.0, topY));
    m_joinButton->setCentre(
        QPointF(m_genreButton->frame().left() - 10 * ds - m_joinButton->width() / 2.0, topY));

    // The menu opens above the action button.
    const QRectF action = m_actionButton->frame();
    // Centred over the action button, with its bottom 4ds above that button's top.
    m_menuView->setCentre(
        QPointF(action.center().x(), action.top() - 4 * ds - m_menuView->height() / 2.0));
    // The intercept view spans the whole screen so it can catch a tap anywhere.
    m_interceptView->setFrame(QRectF(QPointF(), screen));
}

void VXTrackEditorViewController::placeBpmButtonBesidePlay() {
    const QRectF play = m_playButton->frame();
    // The tempo button's left edge lies 20 or 10 points right of play, as LayoutEngine::pick
    // chooses, and it is centred on play vertically.
    m_bpmButton->setFrame(QRectF(play.right() + LayoutEngine::pick(20, 10),
                                 play.center().y() - m_bpmButton->height() / 2.0,
                                 m_bpmButton->width(), m_bpmButton->height()));
}

// Each entry maps a key sequence to a member function; one QShortcut per entry, owned by the root,
// fires while the window is active.
void VXTrackEditorViewController::installShortcuts() {
    struct Key {
        QKeySequence sequence;
        void (VXTrackEditorViewController::*action)();
    };
    const Key keys[] = {
        {QKeySequence(Qt::Key_Space), &VXTrackEditorViewController::playButtonPressed},
        {QKeySequence(Qt::Key_Home), &VXTrackEditorViewController::rewindButtonPressed},
        {QKeySequence(Qt::CTRL | Qt::Key_N), &VXTrackEditorViewController::neoButtonPressed},
        {QKeySequence(Qt::CTRL | Qt::Key_O), &VXTrackEditorViewController::openButtonPressed},
        {QKeySequence(Qt::CTRL | Qt::Key_S), &VXTrackEditorViewController::saveButtonPressed},
        {QKeySequence(Qt::Key_E), &VXTrackEditorViewController::keyboardButtonPressed},
        {QKeySequence(Qt::Key_M), &VXTrackEditorViewController::loadMixer},
        {QKeySequence(Qt::Key_F1), &VXTrackEditorViewController::helpButtonPressed},
        {QKeySequence(Qt::Key_G), &VXTrackEditorViewController::gearSettingsRequested},
        {QKeySequence(Qt::Key_F2), &VXTrackEditorViewController::commentKeyPressed},
        {QKeySequence(Qt::Key_L), &VXTrackEditorViewController::setListRequested},
        {QKeySequence(Qt::Key_N), &VXTrackEditorViewController::nextSong},
        {QKeySequence(Qt::SHIFT | Qt::Key_N), &VXTrackEditorViewController::previousSong},
        {QKeySequence(Qt::Key_Escape), &VXTrackEditorViewController::escapePressed},
    };
    for (const Key& key : keys) {
        auto* shortcut = new QShortcut(key.sequence, m_root);
        shortcut->setContext(Qt::WindowShortcut);
        const auto action = key.action;
        // The lambda keeps the member pointer so it can test it against escapePressed and
        // helpButtonPressed before calling it.
        connect(shortcut, &QShortcut::activated, this, [this, action] {
            // Esc closes what covers the screen; other keys act only when nothing does, as a
            // finger could not.
            if (action == &VXTrackEditorViewController::escapePressed) return escapePressed();
            if (isCovered()) return;
            // F1 in edit mode opens the editing help instead of the general help.
            if (action == &VXTrackEditorViewController::helpButtonPressed && isEditMode()) {
                editorHelpButtonPressed();
                return;
            }
            (this->*action)();
        });
    }
}

}  // namespace korvane
