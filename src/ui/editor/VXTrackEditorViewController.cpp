/*
 * Runs the track editor screen: the constructor builds the key selector and registers notification
 * observers, so genre, save, modify, track, activation, playback and recording events refresh
 * titles, tempo, play state, handed-over documents and recordings. The screen's modes live in the
 * selected state of three buttons: edit mode on the keyboard button, tempo editing on the BPM
 * button and the open menu on the action button; drawBpmButton, keyboardButtonPressed and
 * drawActionMenu switch them and fade the other controls. The tempo knob maps its position on the
 * bar to the service's speed factor through TempoSlider, and m_previousBPMButtonPosition keeps the
 * dragged centre, with -1 meaning it is worked out again from the speed factor. The timeline and
 * key selector report through delegate methods that change the selected block inside one undo
 * step, and a track builder result is applied so that one undo takes back the whole rebuild.
 */
#include "ui/editor/VXTrackEditorViewController.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <filesystem>

#include "engine/KVAudioEngine.h"
#include "engine/VXAudioService.h"
#include "model/GenreCatalogue.h"
#include "model/NotificationNames.h"
#include "model/TimeSignature.h"
#include "model/TrackSnapshot.h"
#include "model/TrackTitle.h"
#include "model/VXGenre.h"
#include "model/VXStyle.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"
#include "platform/AnalyticsLog.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/UserSettings.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/midi/GearService.h"
#include "service/SetListSession.h"
#include "service/VXBackingTrackService.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXAlertView.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXAnnouncer.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXImageView.h"
#include "ui/base/VXLabel.h"
#include "ui/base/VXNavigationController.h"
#include "ui/base/VXNotificationView.h"
#include "ui/base/VXPopoverMenuView.h"
#include "ui/editor/ScreenAccessibility.h"
#include "ui/editor/TempoSlider.h"
#include "ui/editor/TrackBuilderViewController.h"
#include "ui/files/PanelPresentation.h"
#include "ui/files/VXOpenTrackViewController.h"
#include "ui/files/VXRecordingViewController.h"
#include "ui/files/VXSaveTrackViewController.h"
#include "ui/files/VXShareTrackViewController.h"
#include "ui/info/InfoSettings.h"
#include "ui/info/ScreenPresenter.h"
#include "ui/info/VXBiographyViewController.h"
#include "ui/info/VXHelpViewController.h"
#include "ui/info/VXLinksViewController.h"
#include "ui/keys/VXKeySelectorViewController.h"
#include "ui/library/VXGenreSelectorViewController.h"
#include "ui/mixer/VXMixerViewController.h"
#include "ui/settings/TapTempoControl.h"
#include "ui/settings/VXGearSettingsView.h"
#include "ui/timeline/VXTrackContentViewController.h"
#include "ui/timeline/VXTrackItemView.h"

namespace korvane {
namespace {

// Shorthand for the many std::string to QString conversions in the title code.
QString fromStd(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

VXTrackEditorViewController::VXTrackEditorViewController(Collaborators collaborators,
                                                         QObject* parent)
    : VXViewController(parent), m_c(std::move(collaborators)) {
    installScreenAccessibility();
    // The key selector is created up front with the editor as its QObject parent, so
    // refreshEditModeControls and the keySelector calls always have it.
    m_keySelector = new VXKeySelectorViewController(m_c.service, this);
    m_keySelector->setDelegate(this);
    // Every observer lambda captures this, so the destructor below must remove them all.
    observeNotifications();
}

VXTrackEditorViewController::~VXTrackEditorViewController() {
    m_c.notifications.removeObserver(this);
}

void VXTrackEditorViewController::observeNotifications() {
    NotificationCenter& n = m_c.notifications;
    n.addObserver(this, kGenreChangedNotification,
                  [this](const Notification&) { genreDidChange(); });
    n.addObserver(this, kTrackSavedNotification,
                  [this](const Notification&) { updateTitleLabels(); });
    n.addObserver(this, kTrackModifiedNotification,
                  [this](const Notification&) { updateTitleLabels(); });
    n.addObserver(this, kTrackChangedNotification, [this](const Notification&) { trackChanged(); });
    // Each time the app becomes active, a handed-over document gets its question.
    n.addObserver(this, kDidBecomeActiveNotification, [this](const Notification&) { checkLoad(); });
    n.addObserver(this, kPlaybackStartedNotification,
                  [this](const Notification&) { updatePlaybackMonitor(); });
    n.addObserver(this, kPlaybackStoppedNotification,
                  [this](const Notification&) { updatePlaybackMonitor(); });
    n.addObserver(this, kTrackRecordingCompleteNotification,
                  [this](const Notification&) { handleRecording(); });
}

void VXTrackEditorViewController::viewDidLoad() {
    // Running trackChanged once sets the titles and tempo and leaves any mode, before the screen
    // is first shown.
    trackChanged();
    // T, and taps on the tempo bar, set the tempo; the knob and its title follow.
    new TapTempoControl(
        m_c.service, m_c.loop, m_root, m_barBackground, [this] { return isTempoEditing(); },
        [this] {
            // -1 makes drawBpmButton place the knob from the new speed factor, not from where it
            // was last dragged.
            m_previousBPMButtonPosition = -1.0;
            drawBpmButton(isTempoEditing(), false);
            VXAnnouncer::announce(tr("Tempo %1 BPM").arg(static_cast<qulonglong>(currentBpm())));
        },
        this);
}

void VXTrackEditorViewController::viewDidAppear() {
    // The shared notification bar moves onto this root every time the editor appears, then any
    // pending handed-over document is asked about.
    if (VXNotificationView* bar = VXNotificationView::instance()) bar->attachTo(m_root);
    checkLoad();
}

// ---- state ----

bool VXTrackEditorViewController::isEditMode() const {
    // All three mode tests read a button's selected state and give false before the buttons exist.
    return m_keyboardButton && m_keyboardButton->isSelected();
}

bool VXTrackEditorViewController::isTempoEditing() const {
    return m_bpmButton && m_bpmButton->isSelected();
}

bool VXTrackEditorViewController::isMenuOpen() const {
    return m_actionButton && m_actionButton->isSelected();
}

QString VXTrackEditorViewController::titleText() const {
    return m_genreLabel ? m_genreLabel->text() : QString();
}

QString VXTrackEditorViewController::styleText() const {
    return m_subGenreLabel ? m_subGenreLabel->text() : QString();
}

QString VXTrackEditorViewController::bpmText() const {
    // The text comes from the "bpmTitle" property that updateBPM stores, not from the button's
    // drawn title.
    return m_bpmButton ? m_bpmButton->property("bpmTitle").toString() : QString();
}

VXButton* VXTrackEditorViewController::button(const QString& name) const {
    // The name maps to the button field, so "resetBpm" gives m_resetBpmButton; any name not in the
    // table gives nullptr.
    const std::pair<const char*, VXButton*> buttons[] = {{"play", m_playButton},
                                                         {"rewind", m_rewindButton},
                                                         {"keyboard", m_keyboardButton},
                                                         {"bpm", m_bpmButton},
                                                         {"resetBpm", m_resetBpmButton},
                                                         {"action", m_actionButton},
                                                         {"mixer", m_mixerButton},
                                                         {"genre", m_genreButton},
                                                         {"bio", m_bioButton},
                                                         {"join", m_joinButton},
                                                         {"contentHelp", m_contentHelpButton},
                                                         {"editHelp", m_editHelpButton},
                                                         {"trackBuilder", m_trackBuilderButton}};
    for (const auto& [key, button] : buttons) {
        if (name == QLatin1String(key)) return button;
    }
    return nullptr;
}

VXAlertView* VXTrackEditorViewController::visibleAlert() const {
    return VXAlertView::visibleOn(m_root);
}

// ---- titles and tempo ----

void VXTrackEditorViewController::updateTitleLabels() {
    // Before the views are built there is nothing to lay out.
    if (!m_genreLabel) return;
    // A title change can change the tempo, so the knob is placed from the speed factor next time.
    m_previousBPMButtonPosition = -1.0;
    const Session& session = m_c.service.session();
    const VXGenre* genre = session.genre();
    m_genreLabel->setText(fromStd(trackTitle(session.track().get(), genre)));
    const double ds = LayoutEngine::deviceScale();
    // The titles keep clear of the buttons at the top right: a long title shrinks, then elides.
    const double titleRight = m_joinButton->frame().left() - 10 * ds;
    auto fitTitle = [titleRight](VXLabel* label) {
        label->sizeToFit();
        const QRectF frame = label->frame();
        // A label wider than that keeps its left and gets width titleRight − left, never below 0;
        // at left 28 and titleRight 580 that is 552.
        if (frame.right() > titleRight)
            label->setFrame(QRectF(
                frame.topLeft(), QSizeF(std::max(0.0, titleRight - frame.left()), frame.height())));
    };
    m_genreLabel->setOrigin(QPointF(14 * ds, 2 * ds));
    fitTitle(m_genreLabel);
    const VXStyle* style = m_c.service.currentStyle();
    // The subtitle is the genre name and style number, such as "Blues 3", and empty when either is
    // missing.
    m_subGenreLabel->setText(genre && style ? QStringLiteral("%1 %2")
                                                  .arg(fromStd(genre->name()))
                                                  .arg(static_cast<qlonglong>(style->number()))
                                            : QString());
    // The subtitle sits 2 device points above the genre label's bottom, slightly overlapping it,
    // and one point further right.
    m_subGenreLabel->setOrigin(QPointF(14 * ds + 1, m_genreLabel->frame().bottom() - 2 * ds));
    fitTitle(m_subGenreLabel);
    updateBPM();
}

// Without a style, TempoSlider gets a base tempo of 0.
std::uint64_t VXTrackEditorViewController::currentBpm() const {
    const VXStyle* style = m_c.service.currentStyle();
    return TempoSlider::displayedBpm(style ? style->bpm() : 0, m_c.service.speedFactor());
}

// The tempo the current style would have at the given speed fraction; setBpm uses 0.5 and 1.5 as
// its range.
std::uint64_t VXTrackEditorViewController::bpmLimit(double fraction) const {
    const VXStyle* style = m_c.service.currentStyle();
    return TempoSlider::displayedBpm(style ? style->bpm() : 0, fraction);
}

void VXTrackEditorViewController::setBpm(int bpm) {
    const VXStyle* style = m_c.service.currentStyle();
    // A base tempo of 0 would divide by zero below, so with no style or a zero tempo nothing
    // changes.
    if (!style || style->bpm() == 0) return;
    // A negative request counts as 0, and the result is held between the style's tempo at 0.5 and
    // at 1.5 speed; if those display as 60 and 180 on a 120 BPM style, asking for 200 sets 180 and
    // a speed factor of 180 / 120 = 1.5.
    const auto wanted = std::clamp<std::uint64_t>(static_cast<std::uint64_t>(std::max(bpm, 0)),
                                                  bpmLimit(0.5), bpmLimit(1.5));
    m_c.service.setSpeedFactor(static_cast<double>(wanted) / static_cast<double>(style->bpm()));
    m_previousBPMButtonPosition = -1.0;
    drawBpmButton(isTempoEditing(), false);
    VXAnnouncer::announce(tr("Tempo %1 BPM").arg(static_cast<qulonglong>(currentBpm())));
}

void VXTrackEditorViewController::updateBPM() {
    const VXStyle* style = m_c.service.currentStyle();
    const std::uint64_t bpm =
        TempoSlider::displayedBpm(style ? style->bpm() : 0, m_c.service.speedFactor());
    // The title takes two lines, such as "120\nBPM", and is set for both states so it doesn't
    // change while editing.
    const QString title = QStringLiteral("%1\nBPM").arg(static_cast<qulonglong>(bpm));
    m_bpmButton->setTitle(VXButton::State::Normal, title);
    m_bpmButton->setTitle(VXButton::State::Selected, title);
    m_bpmButton->setProperty("bpmTitle", title);
    m_bpmButton->setAccessibleName(tr("Tempo %1 BPM").arg(static_cast<qulonglong>(bpm)));
}

void VXTrackEditorViewController::drawBpmButton(bool selected, bool animated) {
    m_bpmButton->setSelected(selected);
    // Entering tempo editing fades the other controls out and the reset button in; leaving does
    // the opposite.
    const qreal others = selected ? 0.0 : 1.0;
    // With animated false every fade and move takes no time.
    const double seconds = animated ? kModeSeconds : 0.0;
    for (VXButton* b : {m_playButton, m_rewindButton, m_actionButton, m_keyboardButton,
                        m_mixerButton, m_contentHelpButton, m_genreButton, m_bioButton}) {
        VXAnimator::fade(b, others, seconds);
    }
    VXAnimator::fade(m_resetBpmButton, 1.0 - others, seconds);
    updateBPM();
    QRectF target = m_bpmButton->frame();
    if (selected) {
        const QRectF bar = m_barBackground->frame();
        // A remembered drag position wins; otherwise the knob is centred where the current speed
        // factor falls on the bar.
        const double centre = m_previousBPMButtonPosition >= 0.0
                                  ? m_previousBPMButtonPosition
                                  : TempoSlider::knobCentreForSpeed(m_c.service.speedFactor(),
                                                                    bar.left(), bar.width());
        target.moveCenter(QPointF(centre, target.center().y()));
    } else {
        const QRectF play = m_playButton->frame();
        // Outside tempo editing the button goes back to sit just right of the play button, at a
        // LayoutEngine::pick(20, 10) gap.
        target.moveLeft(play.right() + LayoutEngine::pick(20, 10));
    }
    VXAnimator::move(m_bpmButton, target, seconds);
}

void VXTrackEditorViewController::bpmButtonPressed() {
    // Opening or closing tempo editing always closes the action menu first.
    drawActionMenu(true);
    drawBpmButton(!m_bpmButton->isSelected(), true);
    report(QStringLiteral("BPM Edited"));
}

void VXTrackEditorViewController::bpmPanned(VXGestureRecognizer& recognizer,
                                            const VXGesture& gesture) {
    if (!isTempoEditing()) return;
    // Only the start and moves of a pan change the tempo; ends and cancels are ignored.
    if (gesture.state != VXGestureState::Began && gesture.state != VXGestureState::Changed) return;
    // The recogniser reports in the knob's own points, and the knob moves with the finger.
    dragBpmKnob(gesture.translation.x());
    // Zeroing the translation makes each report the movement since the previous one, which
    // dragBpmKnob adds to the knob's centre.
    recognizer.setTranslation(QPointF());
}

void VXTrackEditorViewController::dragBpmKnob(double dx) {
    if (!isTempoEditing()) return;
    // A running move animation is stopped so it doesn't pull the knob away from the finger.
    VXAnimator::stopAll(m_bpmButton);
    const QRectF bar = m_barBackground->frame();
    QRectF knob = m_bpmButton->frame();
    // The centre stays on the bar; with its left at 100 and width 400, a centre of 480 moved 50
    // stops at 500.
    const double centre = std::clamp(knob.center().x() + dx, bar.left(), bar.left() + bar.width());
    knob.moveCenter(QPointF(centre, knob.center().y()));
    m_bpmButton->setFrame(knob);
    const VXStyle* style = m_c.service.currentStyle();
    // The speed is read from the frame as actually set, and that same centre is what gets
    // remembered.
    const double exactCentre = m_bpmButton->frame().center().x();
    m_c.service.setSpeedFactor(TempoSlider::speedForKnobCentre(exactCentre, bar.left(), bar.width(),
                                                               style ? style->bpm() : 0));
    updateBPM();
    // drawBpmButton later reuses this, so the knob stays where it was dropped instead of jumping
    // to the computed spot.
    m_previousBPMButtonPosition = exactCentre;
}

void VXTrackEditorViewController::resetBpmButtonPressed() {
    m_previousBPMButtonPosition = -1.0;
    // The reset goes to the style's own tempo and stays in tempo editing, with the knob placed
    // from speed 1.0.
    m_c.service.setSpeedFactor(1.0);
    drawBpmButton(true, true);
    report(QStringLiteral("BPM reset"));
}

// ---- modes ----

void VXTrackEditorViewController::keyboardButtonPressed() {
    // The button is disabled until the key selector's slide ends, so quick repeat presses can't
    // start overlapping mode changes.
    if (!m_keyboardButton->isUserInteractionEnabled()) return;
    m_keyboardButton->setUserInteractionEnabled(false);
    // Edit mode is never combined with tempo editing or the open menu.
    drawBpmButton(false, true);
    drawActionMenu(true);
    const bool on = !isEditMode();
    timelineSetMustZoom(on);
    timelineDeselectAllTrackItems();
    timelineLayoutAnimated(true);
    m_keyboardButton->setSelected(on);
    // The keys follow the mode: the timeline takes them while editing (arrows, Delete, copy,
    // paste, undo) and gives them back to the screen's shortcuts after.
    // Only in edit mode does a click on the timeline take the keys back (after a comment, a
    // panel); while playing, a tap on it leaves them with the screen's shortcuts.
    m_timeline->setFocusPolicy(on ? Qt::ClickFocus : Qt::NoFocus);
    if (on) {
        m_timeline->setFocus(Qt::ShortcutFocusReason);
    } else if (m_timeline->hasFocus()) {
        m_timeline->clearFocus();
    }
    report(QStringLiteral("Toggled Edit Mode"), QStringLiteral("Enabled"),
           on ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    refreshEditModeControls();
}

void VXTrackEditorViewController::refreshEditModeControls() {
    const bool on = isEditMode();
    // Ordinary controls fade to 0 in edit mode and back to 1 outside it; the edit-only buttons
    // fade the other way.
    const qreal normal = on ? 0.0 : 1.0;
    const QEasingCurve linear(QEasingCurve::Linear);
    for (VXView* v : std::initializer_list<VXView*>{
             m_playButton, m_rewindButton, m_bpmButton, m_actionButton, m_mixerButton,
             m_contentHelpButton, m_genreButton, m_bioButton, m_barBackground}) {
        VXAnimator::fade(v, normal, kModeSeconds, {}, linear);
    }
    // The join button goes back only to its joinAlpha level, not to full.
    VXAnimator::fade(m_joinButton, normal * joinAlpha(), kModeSeconds, {}, linear);
    VXAnimator::fade(m_trackBuilderButton, 1.0 - normal, kModeSeconds, {}, linear);
    VXAnimator::fade(m_editHelpButton, 1.0 - normal, kModeSeconds, {}, linear);
    // The transport is half faded in edit mode.
    timelineSetTransportAlpha(on ? 0.5 : 1.0, !on);
    m_keySelector->setKeysEnabled(on);
    const QRectF timeline = m_timelineHost->frame();
    QRectF keys = m_keySelectorHost->frame();
    // In edit mode the key selector slides up to sit under the timeline; otherwise it slides down
    // to the screen's height, out of view.
    keys.moveTop(on ? timeline.bottom() : LayoutEngine::screenSize().height());
    // The completion can run after the controller is gone, and the QPointer turns that into a
    // no-op.
    QPointer<VXTrackEditorViewController> self(this);
    VXAnimator::move(
        m_keySelectorHost, keys, kModeSeconds,
        [self] {
            if (!self) return;
            self->setJoinOff();
            self->m_keyboardButton->raise();
            self->m_keyboardButton->setUserInteractionEnabled(true);
        },
        linear);
    // Bar labels are redrawn right away for the new mode, without waiting for the slide to end.
    timelineRenderBarLabels();
}

void VXTrackEditorViewController::actionButtonPressed() {
    drawBpmButton(false, true);
    m_actionButton->setSelected(!m_actionButton->isSelected());
    // The menu is drawn shown when the button has just become selected, and hidden otherwise.
    drawActionMenu(!m_actionButton->isSelected());
}

void VXTrackEditorViewController::drawActionMenu(bool hide) {
    if (hide) {
        // Hiding also clears the button's selection, so other callers can close the menu with
        // drawActionMenu(true) alone.
        m_actionButton->setSelected(false);
        m_menuView->fadeOutAnimation();
        setInterceptActive(false);
        return;
    }
    m_menuView->popupAnimation();
    // The intercept layer goes over the content first, then the action button and menu above it so
    // they stay tappable while any other tap closes the menu.
    setInterceptActive(true);
    m_interceptView->raise();
    m_actionButton->raise();
    m_menuView->raise();
}

void VXTrackEditorViewController::setInterceptActive(bool active) {
    m_interceptView->setAlpha(active ? 1.0 : 0.0);
    // Hidden, not only clear, while it waits: a window-wide widget over the timeline would keep
    // Qt from scrolling the strip by moving pixels, and every play-head step would repaint it.
    m_interceptView->setHidden(!active);
}

void VXTrackEditorViewController::tapGestureDetected() {
    // A tap on the intercept layer ends any text input on the timeline and closes the menu if
    // open.
    setInterceptActive(false);
    timelineResignInput();
    if (m_actionButton->isSelected()) drawActionMenu(true);
}

void VXTrackEditorViewController::trackChanged() {
    if (isEditMode()) {
        // The button is re-enabled so keyboardButtonPressed's guard can't skip it; the call then
        // leaves edit mode on the new track.
        m_keyboardButton->setUserInteractionEnabled(true);
        keyboardButtonPressed();
    } else if (m_bpmButton) {
        drawBpmButton(false, true);
    }
    updateTitleLabels();
    report(QStringLiteral("Changed track"));
}

void VXTrackEditorViewController::genreDidChange() {
    updateTitleLabels();
    // A new genre can change the keys the selector offers, so they are redrawn with the titles.
    keySelectorRedrawKeys();
}

void VXTrackEditorViewController::commentKeyPressed() {
    if (!m_timeline) return;
    // The bar is read first because keyboardButtonPressed deselects all track items on its way out
    // of edit mode.
    const int bar = m_timeline->selectedBar();
    if (isEditMode()) keyboardButtonPressed();
    m_timeline->editComment(bar);
}

void VXTrackEditorViewController::updatePlaybackMonitor() {
    if (!m_playButton) return;
    const bool playing = m_c.engine.isPlaying();
    m_playButton->setSelected(playing);
    m_playButton->setAccessibleName(playing ? tr("Pause") : tr("Play"));
    // Start and stop notifications can repeat, but screen readers only hear a change of state.
    if (playing != m_announcedPlaying) {
        m_announcedPlaying = playing;
        VXAnnouncer::announce(playing ? tr("Playing") : tr("Paused"));
    }
}

// ---- transport ----

void VXTrackEditorViewController::blockTouchesBriefly() {
    // The flag lets isCovered tell this short hold apart from a screen covering the editor.
    m_touchesHeldBriefly = true;
    m_root->setUserInteractionEnabled(false);
    // After a delay of 0.1 on the run loop, touches come back and the flag clears.
    m_touchTimer = TimerHandle::after(m_c.loop, 0.1, [this] {
        m_touchesHeldBriefly = false;
        m_root->setUserInteractionEnabled(true);
    });
}

bool VXTrackEditorViewController::isCovered() const {
    // A screen shown over the editor takes its touches away; the brief hold after Space or
    // Home does too, but leaves the keys alone.
    return visibleAlert() != nullptr ||
           (!m_root->isUserInteractionEnabled() && !m_touchesHeldBriefly);
}

void VXTrackEditorViewController::escapePressed() {
    // Escape undoes one layer per press in this order: alert (answered as No), gear view, files
    // panel, menu, tempo editing, selection in edit mode, then timeline input.
    if (VXAlertView* alert = visibleAlert()) {
        alert->dismiss(0);
    } else if (VXGearSettingsView* gear = VXGearSettingsView::visibleOn(m_root)) {
        gear->close();
    } else if (m_filesPanel) {
        hideFilesPanel(m_filesPanel);
    } else if (isMenuOpen()) {
        drawActionMenu(true);
    } else if (isTempoEditing()) {
        drawBpmButton(false, true);
    } else if (isEditMode()) {
        // In edit mode Escape ends typing and also clears the selected blocks, but stays in edit
        // mode.
        m_timeline->resignInput();
        m_timeline->deselectAllTrackItems();
    } else {
        m_timeline->resignInput();
    }
}

void VXTrackEditorViewController::playButtonPressed() {
    blockTouchesBriefly();
    drawActionMenu(true);
    // The play button's selected state comes from the engine through updatePlaybackMonitor, so it
    // decides between pause and play.
    if (m_playButton->isSelected()) {
        m_c.service.pause();
    } else {
        m_c.service.play();
    }
}

void VXTrackEditorViewController::rewindButtonPressed() {
    blockTouchesBriefly();
    drawActionMenu(true);
    // Rewind stops playback through the service.
    m_c.service.stop();
}

// ---- the timeline's reports ----

void VXTrackEditorViewController::selectedTrackItemDidChange(
    const std::shared_ptr<VXTrackItem>& item) {
    m_selectTrackItem = item;
    const VXStyle* style = m_c.service.currentStyle();
    // The length that counts as half a block is the beats per bar of the style's time signature,
    // or 0 without a style.
    const std::uint32_t halfBlock = style ? timesignature::beatsPerBar(style->timeSignature()) : 0;
    keySelectorSetCurrentKey(item ? item->key() : 0);
    keySelectorSetCurrentBlockType(item ? item->blockType() : 0, item ? item->keyVariation() : 0);
    // End is offered only for a block exactly one bar long; when beatsPerBar gives 4, a 4-beat
    // block enables it and an 8-beat one doesn't, and with nothing selected it is enabled only
    // when there's no style.
    keySelectorSetEndEnabled(item ? item->beatCount() == halfBlock : halfBlock == 0);
}

void VXTrackEditorViewController::selectedTrackItemDidUpdate(
    const std::shared_ptr<VXTrackItem>& item) {
    const VXStyle* style = m_c.service.currentStyle();
    const std::uint32_t halfBlock = style ? timesignature::beatsPerBar(style->timeSignature()) : 0;
    keySelectorSetEndEnabled(item ? item->beatCount() == halfBlock : halfBlock == 0);
}

bool VXTrackEditorViewController::canEditTrackItem(const std::shared_ptr<VXTrackItem>&) {
    // Blocks can be edited only in edit mode, whichever block it is.
    return isEditMode();
}

void VXTrackEditorViewController::jumpToTrackItem(const std::shared_ptr<VXTrackItem>& item) {
    // Jumping would move playback while recording, so it is refused with a message.
    if (m_c.engine.isRecording()) {
        VXNotificationView::showMessage(QStringLiteral("Unable to skip while recording!"));
        return;
    }
    // In edit mode a tap on a block only selects it; playback jumps there only outside edit mode.
    if (!isEditMode()) m_c.service.playAtTrackItem(item);
}

void VXTrackEditorViewController::hasBecomeFirstResponder() {
    // The intercept layer goes on top so the next tap elsewhere goes to tapGestureDetected, which
    // ends the input.
    setInterceptActive(true);
    m_interceptView->raise();
}

void VXTrackEditorViewController::hasResignedFirstResponder() {
    // The comment was ended by its own keys (Return, Esc): the next tap is the screen's again,
    // as when the on-screen keyboard goes away.
    if (!isMenuOpen()) setInterceptActive(false);
}

void VXTrackEditorViewController::keySelectorDidSelectKey(int key, int variation, int blockType) {
    // Outside edit mode the selector's choices change nothing.
    if (!isEditMode()) return;
    if (timelineIsAdding()) {
        const VXStyle* style = m_c.service.currentStyle();
        // A new block takes the style's beat count, or VXTrack's default with no style.
        const std::uint32_t beats = style ? style->beatCount() : VXTrack::kDefaultBeatCount;
        // A new block is always a normal one of a full block's length.
        timelineAddTrackItem(VXBackingTrackService::trackItemWithKey(key, variation, beats));
        return;
    }
    // Without a selected block there is nothing to change.
    if (!m_selectTrackItem) return;
    // Each settle of a wheel is one step of the timeline's undo.
    m_timeline->beginExternalEdit();
    m_selectTrackItem->setKey(key);
    m_selectTrackItem->setBlockType(blockType);
    m_selectTrackItem->setKeyVariation(variation);
    m_timeline->endExternalEdit();
}

void VXTrackEditorViewController::pinchDetected(const VXGesture& gesture) {
    // The timeline's editing refuses it in a cadenza genre, whichever gesture stretches.
    timelineScaleSelectedTrack(gesture);
}

void VXTrackEditorViewController::trackBuilderDidUpdateWithTrack(
    const std::shared_ptr<VXTrack>& track) {
    // A null track from the builder is ignored, and any stored snapshot is kept for a later
    // update.
    if (!track) return;
    // The timeline starts a new history on a track change. It is shown the track as it was
    // first, and the rebuild then follows as one change of that history, so undo takes the
    // whole rebuild back in one step.
    const std::unique_ptr<TrackSnapshot> before = std::move(m_trackBeforeBuilder);
    const TrackSnapshot rebuilt = TrackSnapshot::of(*track);
    // The track is first put back as it was before the builder, so the change notification below
    // starts the new history from that state.
    if (before) before->restoreInto(*track);
    track->setTrackState(VXTrack::kTrackStateModified);
    m_c.service.setCurrentTrack(track);
    m_c.notifications.post(kTrackChangedNotification, this);
    // Without a snapshot the rebuilt track is shown as is, with no separate undo step.
    if (before) {
        // The rebuilt state is then put back and the timeline reloaded, so the rebuild becomes one
        // change on top of the original.
        rebuilt.restoreInto(*track);
        m_timeline->reload();
        m_c.notifications.post(kTrackLengthChangedNotification, track.get());
    }
    // The rebuilt track can have a different length, so the timeline's bar button limits are
    // dropped.
    timelineRemoveBarButtonLimits();
}

}  // namespace korvane
