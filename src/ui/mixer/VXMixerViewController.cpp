/*
 * Runs the mixer screen. loadView builds a block preview along the top, a row of VXMixSlider
 * strips and a side panel of switches, transport buttons and titles. The controller is the
 * delegate of every strip and of the preview, and it turns their events into engine and service
 * calls, using each strip's position in m_sliders as its channel number. Genre, track, playback
 * and recording notifications are observed from construction until destruction. Channel power and
 * mixer-state notifications are observed only between viewWillAppear and viewDidDisappear.
 * updateMixer refreshes titles, levels and the dark strips; updateLevels refreshes levels alone,
 * with a short glide.
 */
#include "ui/mixer/VXMixerViewController.h"

#include <QDebug>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <algorithm>

#include "engine/KVAudioEngine.h"
#include "model/KVMixerState.h"
#include "model/NotificationNames.h"
#include "model/TrackTitle.h"
#include "model/VXGenre.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"
#include "platform/AnalyticsLog.h"
#include "platform/NotificationCenter.h"
#include "platform/UserSettings.h"
#include "service/VXBackingTrackService.h"
#include "ui/base/LayoutEngine.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXImageView.h"
#include "ui/base/VXLabel.h"
#include "ui/base/VXNavigationController.h"
#include "ui/base/VXStagePalette.h"
#include "ui/info/VXHelpViewController.h"
#include "ui/mixer/MixerResources.h"
#include "ui/mixer/VXMixSlider.h"
#include "ui/timeline/VXTrackContentPreviewViewController.h"

namespace korvane {
namespace {

// The fade of the overlay in and out when there is no navigation stack.
constexpr double kFadeSeconds = 0.3;
// The glide of a knob when levels are refreshed from the engine or reset.
constexpr double kLevelSeconds = 0.2;
const char* const kMetronomeDescriptor = VXGenre::kMetronomeChannel;

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

VXMixerViewController::VXMixerViewController(Collaborators collaborators, QObject* parent)
    : VXViewController(parent), m_c(std::move(collaborators)) {
    initMixerResources();
    observe();
}

// Drops every observer registered with this controller, so no notification reaches it after
// destruction.
VXMixerViewController::~VXMixerViewController() { m_c.notifications.removeObserver(this); }

// ---- showing and closing ----

void VXMixerViewController::present(VXMixerViewController* mixer, VXView* over,
                                    VXNavigationController* navigation) {
    if (!mixer) return;
    // On a screen stack, dismissal simply pops the mixer again.
    if (navigation) {
        mixer->setDismissHandler([navigation] { navigation->popFadeViewController(); });
        navigation->pushFadeViewController(mixer);
        return;
    }
    // No screen stack (a bare editor): over the given view, in its parent.
    QWidget* host = over && over->parentWidget() ? over->parentWidget() : over;
    // Parented to the view it covers, so the controller goes with that view if it is deleted
    // first.
    mixer->setParent(over);
    VXView* view = mixer->view();
    view->setParent(host);
    view->setFrame(QRectF(host ? QRectF(host->rect()) : QRectF(QPointF(), view->size())));
    // The view starts transparent and fades in over kFadeSeconds.
    view->setAlpha(0.0);
    mixer->viewWillAppear();
    view->show();
    view->raise();
    // The fade callbacks can run after the controller or the covered view is gone, so both are
    // held by QPointer. below stays null when the mixer was placed inside the view itself, and
    // then nothing gets hidden.
    QPointer<VXMixerViewController> guard(mixer);
    QPointer<VXView> below(over != host ? over : nullptr);
    VXAnimator::fade(view, 1.0, kFadeSeconds, [guard, below] {
        if (!guard) return;
        // Hidden underneath, as on the screen stack: its keys are not the mixer's.
        if (below) below->hide();
        guard->viewDidAppear();
        emit guard->appeared();
    });
    // On dismissal the covered view is shown at once, so it is visible as the mixer fades out.
    // After the fade, the view and the controller are both deleted later.
    mixer->setDismissHandler([guard, below] {
        if (!guard) return;
        if (below) below->show();
        guard->viewWillDisappear();
        VXAnimator::fade(guard->view(), 0.0, kFadeSeconds, [guard] {
            if (!guard) return;
            guard->view()->hide();
            guard->viewDidDisappear();
            guard->view()->deleteLater();
            guard->deleteLater();
        });
    });
}

void VXMixerViewController::close() {
    // m_closing makes closing happen only once. Turning input off also stops the window shortcuts,
    // which check m_root's interaction flag.
    if (m_closing) return;
    m_closing = true;
    if (m_root) m_root->setUserInteractionEnabled(false);
    if (m_dismiss) m_dismiss();
}

void VXMixerViewController::viewWillAppear() {
    updateMixer();
    observeEngine(true);
}

void VXMixerViewController::viewDidAppear() {
    // The keyboard works the strips at once.
    for (VXMixSlider* strip : m_sliders) {
        if (strip->isEnabled()) {
            strip->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

// The engine notifications are only needed while the meters and faders are on screen.
void VXMixerViewController::viewDidDisappear() { observeEngine(false); }

// ---- notifications ----

void VXMixerViewController::observe() {
    NotificationCenter& n = m_c.notifications;
    n.addObserver(this, kGenreChangedNotification, [this](const Notification&) { updateMixer(); });
    // The preview is laid out again with the service's loop bars, using the same end-minus-one
    // form as loadView, before the strips are refreshed.
    n.addObserver(this, kTrackChangedNotification, [this](const Notification&) {
        if (m_preview)
            m_preview->layoutWithStartIndex(static_cast<int>(m_c.service.loopStartBarNumber()),
                                            static_cast<int>(m_c.service.loopEndBarNumber()) - 1);
        updateMixer();
    });
    n.addObserver(this, kPlaybackStoppedNotification,
                  [this](const Notification&) { playbackStopped(); });
    n.addObserver(this, kPlaybackStartedNotification, [this](const Notification&) {
        // Before loadView there is no play button and no preview to update.
        if (!m_playButton) return;
        m_playButton->setSelected(true);
        m_preview->disableScrolling();
    });
    // The end of a recording, finished or cancelled, closes the mixer.
    for (const char* name :
         {kTrackRecordingCompleteNotification, kTrackRecordingCancelledNotification}) {
        n.addObserver(this, name, [this](const Notification&) { close(); });
    }
}

void VXMixerViewController::observeEngine(bool observe) {
    // Calling again with the current state does nothing, so observers are never added twice.
    if (observe == m_observingEngine) return;
    m_observingEngine = observe;
    NotificationCenter& n = m_c.notifications;
    if (!observe) {
        n.removeObserver(this, kChannelPowerNotification);
        n.removeObserver(this, kMixerStateChangedNotification);
        return;
    }
    n.addObserver(this, kChannelPowerNotification,
                  [this](const Notification&) { updateSliderData(); });
    n.addObserver(this, kMixerStateChangedNotification,
                  [this](const Notification&) { updateLevels(); });
}

void VXMixerViewController::playbackStopped() {
    if (!m_playButton) return;
    m_playButton->setSelected(false);
    updateLevels();
    m_preview->clearSelection();
    m_preview->enableScrolling();
}

// ---- refreshing ----

void VXMixerViewController::updateMixer() {
    if (!m_root) return;
    const VXGenre* genre = m_c.service.currentGenre();
    // A full refresh sets the titles and moves the knobs at once, with no glide.
    updateSlidersForGenre(genre, m_c.engine.currentMixerState(), true);
    // From the metronome's place on, the strips have no channel: dark for the screen's life.
    std::size_t firstEmpty = 0;
    if (genre) {
        const auto& descriptors = genre->channelDescriptors();
        // The metronome's descriptor marks where the real channels end. If it is absent, find
        // returns end and firstEmpty is the descriptor count. With descriptors Drums, Bass and the
        // metronome and eight strips, strips 2 to 7 go dark. With no genre, firstEmpty stays 0 and
        // every strip goes dark.
        const auto metronome =
            std::find(descriptors.begin(), descriptors.end(), std::string(kMetronomeDescriptor));
        firstEmpty = static_cast<std::size_t>(metronome - descriptors.begin());
    }
    for (std::size_t i = firstEmpty; i < m_sliders.size(); ++i) {
        VXMixSlider* strip = m_sliders[i];
        strip->setVolumeLevel(0.0);
        strip->setTitle(QStringLiteral("EMPTY"));
        strip->setEnabled(false);
    }
    updateTitleLabels();
}

void VXMixerViewController::updateLevels() {
    if (!m_root) return;
    updateSlidersForGenre(m_c.service.currentGenre(), m_c.engine.currentMixerState(), false);
}

void VXMixerViewController::updateSlidersForGenre(const VXGenre* genre,
                                                  const KVMixerState* mixerState,
                                                  bool updateTitles) {
    // Nothing happens without a genre or before the view is built.
    if (!genre || !m_root) return;
    const auto track = m_c.service.currentTrack();
    const auto& descriptors = genre->channelDescriptors();
    // Only strips that have a descriptor are touched; the extra strips are left to updateMixer.
    const std::size_t count = std::min(m_sliders.size(), descriptors.size());
    for (std::size_t i = 0; i < count; ++i) {
        VXMixSlider* strip = m_sliders[i];
        const int channel = static_cast<int>(i);
        if (updateTitles) strip->setTitle(fromStd(descriptors[i]));
        // The metronome strip takes only the service's metronome mute, never a level or a solo.
        if (descriptors[i] == kMetronomeDescriptor) {
            strip->setMute(m_c.service.isMetronomeMute());
        } else if (strip->isTouched()) {
            // The fader under the finger wins over the refresh.
            m_c.engine.setVolume(strip->volumeLevel(), channel, true);
        } else {
            // A full update places the knob at once; a level refresh glides it over kLevelSeconds.
            if (mixerState)
                strip->setVolumeLevel(mixerState->levelForChannel(channel),
                                      updateTitles ? 0.0 : kLevelSeconds);
            // Mute and solo come from the track's own mixer state, not from the state passed in.
            if (track) {
                strip->setMute(track->mixerState().muteForChannel(channel));
                strip->setSolo(track->mixerState().soloForChannel(channel));
            }
        }
    }
}

void VXMixerViewController::updateSliderData() {
    const std::vector<double> power = m_c.engine.channelPower();
    // With an empty list, size() − 1 would wrap around, so the method returns first.
    if (power.empty()) return;
    // The last entry is the metronome's, which has no meter.
    const std::size_t count = std::min(m_sliders.size(), power.size() - 1);
    for (std::size_t i = 0; i < count; ++i) m_sliders[i]->setAudioLevel(power[i]);
}

void VXMixerViewController::updateTitleLabels() {
    if (!m_genreLabel) return;
    const Session& session = m_c.service.session();
    const VXGenre* genre = session.genre();
    // The upper label shows the track's title and the lower one the genre's name, which is empty
    // when there is no genre.
    m_genreLabel->setText(fromStd(trackTitle(session.track().get(), genre)));
    m_subGenreLabel->setText(genre ? fromStd(genre->name()) : QString());
}

// ---- the strips ----

int VXMixerViewController::indexOf(const VXMixSlider& slider) const {
    // A strip that is not in m_sliders gives -1, and every delegate callback below ignores it.
    for (std::size_t i = 0; i < m_sliders.size(); ++i) {
        if (m_sliders[i] == &slider) return static_cast<int>(i);
    }
    return -1;
}

void VXMixerViewController::mixSliderDidChangeValue(VXMixSlider& slider, double level) {
    const int i = indexOf(slider);
    if (i >= 0) m_c.engine.setVolume(level, i, true);
}

void VXMixerViewController::mixSliderDidMute(VXMixSlider& slider, bool mute) {
    const int i = indexOf(slider);
    if (i < 0) return;
    // Muting a channel also clears its solo in the engine, matching the strip, which turned its
    // solo button off.
    m_c.engine.setMute(mute, i);
    m_c.engine.setSolo(false, true, i);
}

void VXMixerViewController::mixSliderDidSolo(VXMixSlider& slider, bool solo) {
    const int i = indexOf(slider);
    if (i < 0) return;
    // Soloing clears the channel's mute, the mirror of the case above.
    m_c.engine.setMute(false, i);
    m_c.engine.setSolo(solo, true, i);
}

void VXMixerViewController::mixSliderWantsReset(VXMixSlider& slider) {
    const int i = indexOf(slider);
    const auto track = m_c.service.currentTrack();
    if (i < 0 || !track) return;
    // A block's level goes back to the track's; the track's own to the usual middle.
    const bool editingBlock = m_c.service.usesBlockLevelMixing() &&
                              m_c.engine.currentMixerState() != &track->mixerState();
    const double level = editingBlock ? track->mixerState().levelForChannel(i) : 0.5;
    // The strip glides there and the engine is set directly, because setVolumeLevel does not tell
    // the delegate.
    slider.setVolumeLevel(level, kLevelSeconds);
    m_c.engine.setVolume(level, i, true);
}

// ---- the block strip ----

void VXMixerViewController::trackContentPreviewViewDidTapTrackItemAtIndex(
    VXTrackContentPreviewViewController&, int index) {
    // Blocks cannot be chosen during playback.
    if (m_c.engine.isPlaying()) return;
    const auto track = m_c.service.currentTrack();
    if (!track || index < 0) return;
    m_c.engine.setCurrentTrackItem(track->trackItemAtIndex(static_cast<std::size_t>(index)), false);
    // A chosen block turns block-by-block mixing on through the same path as the On/Write button,
    // which reports it and reloads the engine's mixer state.
    if (!m_automationReadButton->isSelected()) automationReadButtonPressed();
    m_c.service.setUsesBlockLevelMixing(true);
}

// ---- buttons ----

void VXMixerViewController::automationOffButtonPressed() {
    report("Block Level Mixing Disabled");
    // The two automation switches are kept opposite. Turning automation off also clears the chosen
    // block, and the engine reloads its mixer state for the new mode.
    m_automationOffButton->setSelected(true);
    m_automationReadButton->setSelected(false);
    m_c.service.setUsesBlockLevelMixing(false);
    m_preview->clearSelection();
    m_c.engine.reloadMixerState();
}

void VXMixerViewController::automationReadButtonPressed() {
    report("Block Level Mixing Enabled");
    m_automationReadButton->setSelected(true);
    m_automationOffButton->setSelected(false);
    m_c.service.setUsesBlockLevelMixing(true);
    m_c.engine.reloadMixerState();
}

void VXMixerViewController::playButtonPressed() {
    // The toggle's new state picks play or pause. The preview can be scrolled only while paused,
    // as the playback notifications also arrange.
    m_playButton->setSelected(!m_playButton->isSelected());
    if (m_playButton->isSelected()) {
        m_c.service.play();
        m_preview->disableScrolling();
    } else {
        m_c.service.pause();
        m_preview->enableScrolling();
    }
}

void VXMixerViewController::rewindButtonPressed() {
    // Stopping also clears the chosen block and lets the preview scroll again.
    m_c.service.stop();
    m_preview->clearSelection();
    m_preview->enableScrolling();
}

void VXMixerViewController::metronomeButtonTapped() {
    m_c.service.setMetronomeMute(!m_c.service.isMetronomeMute());
    // The switch shows selected when the metronome is audible, which is the inverse of the
    // service's mute flag. The cymbal switch below works the same way.
    m_metronomeButton->setSelected(!m_c.service.isMetronomeMute());
}

void VXMixerViewController::cymbalButtonPressed() {
    m_c.service.setCymbalMute(!m_c.service.isCymbalMute());
    m_cymbalButton->setSelected(!m_c.service.isCymbalMute());
}

void VXMixerViewController::backButtonPressed() { close(); }

void VXMixerViewController::helpButtonPressed() {
    VXHelpViewController::openHelp(HelpTopic::Mixer, m_root, m_c.settings, m_c.openUrl);
}

void VXMixerViewController::report(const char* phrase) {
    // Analytics are optional; with none, nothing is logged.
    if (m_c.analytics) m_c.analytics->event(phrase);
}

// ---- building ----

VXButton* VXMixerViewController::switchButton(const QString& title) {
    // The shared look of the two-state switches. The button is parented to m_root, so it can only
    // be made during loadView.
    auto* button = new VXButton(m_root);
    button->setBackgroundImage(VXButton::State::Normal, QStringLiteral("ButtonOff.png"));
    button->setBackgroundImage(VXButton::State::Selected, QStringLiteral("ButtonOn.png"));
    button->setTitle(title);
    button->setTitleFont(VXFonts::dinCondBold(22, 13));
    return button;
}

VXView* VXMixerViewController::loadView() {
    const QSizeF screen = LayoutEngine::screenSize();
    // Building goes in order, because the strips' row starts under the preview and the panel
    // starts after the last strip.
    m_root = new VXView();
    m_root->setObjectName(QStringLiteral("VXMixerView"));
    m_root->setFrame(QRectF(QPointF(), screen));
    m_root->setBackgroundColor(VXStagePalette::background());

    // 1. The block strip along the top, with the loop handles of the opener's markers.
    m_preview = new VXTrackContentPreviewViewController(m_c.engine, m_c.service, m_root);
    m_preview->setDelegate(this);
    m_preview->layoutWithStartIndex(static_cast<int>(m_loopStartIndex),
                                    static_cast<int>(m_loopEndIndex) - 1);
    const double left = LayoutEngine::edgeInsetFor(LayoutBorder::Left);
    const double right = LayoutEngine::edgeInsetFor(LayoutBorder::Right);
    m_preview->setFrame(QRectF(0, 0, screen.width(), m_preview->height()));

    // 2. The strips fill the height left below it (tablets grow them by up to 1.3).
    const double margin = LayoutEngine::pick(10, 6);
    const double top = m_preview->frame().bottom() + LayoutEngine::pick(6, 3);
    const double room = screen.height() - top - margin;
    const QSizeF design = VXMixSlider::designSize();
    // On tablets the strips grow to fill the height but by at most 1.3 times. For example, 700
    // points of room over a design height of 530 gives 1.32, which is clamped to 1.3. Elsewhere
    // the scale is 1.
    m_stripScale = LayoutEngine::isTablet() ? std::clamp(room / design.height(), 1.0, 1.3) : 1.0;
    const double gap = LayoutEngine::pick(6, 3);
    double x = left + margin;
    // Any room left over is split above and below, centring the row.
    const double y = top + std::max(0.0, (room - design.height() * m_stripScale) / 2.0);
    // m_sliders already has its length; each slot gets a new strip, placed left to right.
    for (std::size_t i = 0; i < m_sliders.size(); ++i) {
        auto* strip = new VXMixSlider(m_stripScale, m_root);
        // Object names count from 1: track1Slider, track2Slider and so on.
        strip->setObjectName(QStringLiteral("track%1Slider").arg(i + 1));
        strip->setDelegate(this);
        strip->setOrigin(QPointF(x, y));
        x += strip->width() + gap;
        m_sliders[i] = strip;
    }

    // 3. Back, help, titles and the panel of switches beside the strips.
    const double panelLeft = x + LayoutEngine::pick(8, 6);
    // The panel takes the width left after the last strip and the height of a strip.
    layoutPanel(
        QRectF(panelLeft, y, screen.width() - right - margin - panelLeft, m_sliders[0]->height()));
    // The switches and the play button start out matching the service and engine as they are now.
    m_automationOffButton->setSelected(!m_c.service.usesBlockLevelMixing());
    m_automationReadButton->setSelected(m_c.service.usesBlockLevelMixing());
    m_playButton->setSelected(m_c.engine.isPlaying());
    m_metronomeButton->setSelected(!m_c.service.isMetronomeMute());
    m_cymbalButton->setSelected(!m_c.service.isCymbalMute());
    updateTitleLabels();

    // 4. No block choosing while playing.
    if (m_c.engine.isPlaying()) {
        m_preview->disableScrolling();
    } else {
        m_preview->enableScrolling();
    }

    // Escape, Space and F1 act while the window is active. Each is ignored once close() has turned
    // m_root's input off.
    const std::pair<QKeySequence, void (VXMixerViewController::*)()> keys[] = {
        {QKeySequence(Qt::Key_Escape), &VXMixerViewController::backButtonPressed},
        {QKeySequence(Qt::Key_Space), &VXMixerViewController::playButtonPressed},
        {QKeySequence(Qt::Key_F1), &VXMixerViewController::helpButtonPressed}};
    for (const auto& [sequence, action] : keys) {
        auto* shortcut = new QShortcut(sequence, m_root);
        shortcut->setContext(Qt::WindowShortcut);
        // A C++17 lambda cannot capture a structured binding, so action is copied into a capture
        // of its own.
        connect(shortcut, &QShortcut::activated, this, [this, action = action] {
            if (m_root->isUserInteractionEnabled()) (this->*action)();
        });
    }
    return m_root;
}

void VXMixerViewController::layoutPanel(const QRectF& panel) {
    // Controls are stacked downward from the panel's top, with y advanced past each row.
    m_panelBackground = new VXImageView(QStringLiteral("MixerPanelBackground.png"), m_root);
    m_panelBackground->setFit(VXImageView::Fit::Fill);
    m_panelBackground->setFrame(panel);
    const double pad = LayoutEngine::pick(16, 8);
    const double inner = panel.width() - 2 * pad;
    const double gap = LayoutEngine::pick(12, 6);
    double y = panel.top() + pad;

    m_backButton = new VXButton(m_root);
    m_backButton->setBackgroundImage(VXButton::State::Normal, QStringLiteral("ButtonSmall.png"));
    m_backButton->setBackgroundImage(VXButton::State::Highlighted,
                                     QStringLiteral("ButtonSmallOn.png"));
    m_backButton->setImage(VXButton::State::Normal, QStringLiteral("BackIcon.png"));
    m_backButton->sizeToFit();
    m_backButton->setOrigin(QPointF(panel.left() + pad, y));
    m_backButton->setHelp(tr("Back to the editor"), QStringLiteral("Esc"));
    m_helpButton = new VXButton(m_root);
    m_helpButton->setBackgroundImage(VXButton::State::Normal,
                                     QStringLiteral("ButtonVerySmall.png"));
    m_helpButton->setBackgroundImage(VXButton::State::Highlighted,
                                     QStringLiteral("ButtonVerySmallOn.png"));
    m_helpButton->setImage(VXButton::State::Normal, QStringLiteral("QuestionMarkIcon.png"));
    m_helpButton->sizeToFit();
    // Help sits against the panel's right edge, centred on the back button's height.
    m_helpButton->setCentre(QPointF(panel.right() - pad - m_helpButton->width() / 2.0,
                                    m_backButton->frame().center().y()));
    m_helpButton->setHelp(tr("Help"), QStringLiteral("F1"));
    y = m_backButton->frame().bottom() + gap;

    m_genreLabel = new VXLabel(m_root);
    m_genreLabel->setFont(VXFonts::dinCondBold(35, 20));
    m_genreLabel->setTextColor(VXStagePalette::text());
    // Both titles shrink their text to fit the panel's inner width.
    m_genreLabel->setAdjustsFontSizeToFit(true);
    m_genreLabel->setFrame(QRectF(panel.left() + pad, y, inner, LayoutEngine::pick(44, 24)));
    y = m_genreLabel->frame().bottom();
    m_subGenreLabel = new VXLabel(m_root);
    m_subGenreLabel->setFont(VXFonts::dinCondBold(24, 14));
    m_subGenreLabel->setTextColor(VXStagePalette::textSecondary());
    m_subGenreLabel->setAdjustsFontSizeToFit(true);
    m_subGenreLabel->setFrame(QRectF(panel.left() + pad, y, inner, LayoutEngine::pick(30, 17)));
    y = m_subGenreLabel->frame().bottom() + gap * 1.5;

    m_automationCaption = new VXLabel(m_root);
    m_automationCaption->setFont(VXFonts::dinCondBold(16, 10));
    m_automationCaption->setTextColor(VXStagePalette::textSecondary());
    m_automationCaption->setText(tr("AUTOMATION"));
    m_automationCaption->setFrame(QRectF(panel.left() + pad, y, inner, LayoutEngine::pick(22, 12)));
    y = m_automationCaption->frame().bottom() + LayoutEngine::pick(6, 3);
    // Two switches share a row, each half the inner width less half the gap.
    const double half = (inner - gap) / 2.0;
    const double switchHeight = LayoutEngine::pick(48, 26);
    m_automationOffButton = switchButton(QStringLiteral("Off"));
    m_automationOffButton->setFrame(QRectF(panel.left() + pad, y, half, switchHeight));
    m_automationOffButton->setHelp(tr("One set of levels for the whole track"));
    m_automationOffButton->setAccessibleName(tr("Block-by-block levels off"));
    m_automationOffButton->setToggle(true);
    m_automationReadButton = switchButton(QStringLiteral("On/Write"));
    m_automationReadButton->setFrame(
        QRectF(panel.left() + pad + half + gap, y, half, switchHeight));
    m_automationReadButton->setHelp(tr("Levels block by block: pick a block above, then mix"));
    m_automationReadButton->setAccessibleName(tr("Block-by-block levels on"));
    m_automationReadButton->setToggle(true);
    y += switchHeight + gap * 2;

    m_rewindButton = new VXButton(m_root);
    m_playButton = new VXButton(m_root);
    for (VXButton* b : {m_rewindButton, m_playButton}) {
        b->setBackgroundImage(VXButton::State::Normal, QStringLiteral("ButtonLarge.png"));
        b->setBackgroundImage(VXButton::State::Selected, QStringLiteral("ButtonLargeOn.png"));
        b->setBackgroundImage(VXButton::State::Highlighted, QStringLiteral("ButtonLargeOn.png"));
    }
    m_rewindButton->setImage(VXButton::State::Normal, QStringLiteral("RewindIcon.png"));
    m_playButton->setImage(VXButton::State::Normal, QStringLiteral("PlayIcon.png"));
    // The play button shows the pause icon while selected, that is, while playing.
    m_playButton->setImage(VXButton::State::Selected, QStringLiteral("PauseIcon.png"));
    m_rewindButton->sizeToFit();
    m_playButton->sizeToFit();
    m_rewindButton->setHelp(tr("Back to the start"));
    m_playButton->setHelp(tr("Play / pause"), QStringLiteral("Space"));
    m_playButton->setToggle(true);
    // Rewind and play sit one spread to each side of the panel's centre, on the same row.
    const double transportY = y + m_playButton->height() / 2.0;
    const double centreX = panel.center().x();
    const double spread = LayoutEngine::pick(54, 27);
    m_rewindButton->setCentre(QPointF(centreX - spread, transportY));
    m_playButton->setCentre(QPointF(centreX + spread, transportY));
    y += m_playButton->height() + gap * 2;

    // The metronome switch has no title, only its icon.
    m_metronomeButton = switchButton(QString());
    m_metronomeButton->setImage(VXButton::State::Normal, QStringLiteral("MetronomeIcon.png"));
    m_metronomeButton->setFrame(QRectF(panel.left() + pad, y, half, switchHeight));
    m_metronomeButton->setHelp(tr("Metronome"));
    m_metronomeButton->setToggle(true);
    m_cymbalButton = switchButton(QStringLiteral("CRASH CYM"));
    m_cymbalButton->setFrame(QRectF(panel.left() + pad + half + gap, y, half, switchHeight));
    m_cymbalButton->setHelp(tr("Crash cymbal after fills"));
    m_cymbalButton->setAccessibleName(tr("Crash cymbal after fills"));
    m_cymbalButton->setToggle(true);

    connect(m_backButton, &VXButton::tapped, this, &VXMixerViewController::backButtonPressed);
    connect(m_helpButton, &VXButton::tapped, this, &VXMixerViewController::helpButtonPressed);
    connect(m_automationOffButton, &VXButton::tapped, this,
            &VXMixerViewController::automationOffButtonPressed);
    connect(m_automationReadButton, &VXButton::tapped, this,
            &VXMixerViewController::automationReadButtonPressed);
    connect(m_playButton, &VXButton::tapped, this, &VXMixerViewController::playButtonPressed);
    connect(m_rewindButton, &VXButton::tapped, this, &VXMixerViewController::rewindButtonPressed);
    connect(m_metronomeButton, &VXButton::tapped, this,
            &VXMixerViewController::metronomeButtonTapped);
    connect(m_cymbalButton, &VXButton::tapped, this, &VXMixerViewController::cymbalButtonPressed);
}

}  // namespace korvane
