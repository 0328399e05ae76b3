#pragma once

#include <QUrl>
#include <array>
#include <cstdint>
#include <functional>

#include "ui/base/VXViewController.h"
#include "ui/mixer/VXMixSliderDelegate.h"
#include "ui/timeline/VXTrackContentPreviewViewControllerDelegate.h"

namespace korvane {

class VXNavigationController;

class AnalyticsLog;
class KVAudioEngine;
class KVMixerState;
class NotificationCenter;
class RunLoop;
class UserSettings;
class VXBackingTrackService;
class VXButton;
class VXGenre;
class VXImageView;
class VXLabel;
class VXMixSlider;
class VXTrackContentPreviewViewController;

// The mixer screen: one strip per instrument channel of the current genre (fader, meter, mute,
// solo), the block strip for choosing the block whose levels the faders write with automation
// on, the automation switch, transport, metronome and crash-cymbal switches, and the track's
// titles. Meters follow the engine's channel power while the screen is visible. Tab moves
// between strips, Space plays or pauses, Esc goes back. Main thread only.
class VXMixerViewController : public VXViewController,
                              private VXMixSliderDelegate,
                              private VXTrackContentPreviewViewControllerDelegate {
    Q_OBJECT
  public:
    static constexpr int kStripCount = 5;

    struct Collaborators {
        VXBackingTrackService& service;
        KVAudioEngine& engine;
        RunLoop& loop;
        NotificationCenter& notifications;
        AnalyticsLog* analytics = nullptr;
        UserSettings* settings = nullptr;
        // Opens a web address; the desktop's browser when empty.
        std::function<void(const QUrl&)> openUrl = {};
    };

    explicit VXMixerViewController(Collaborators collaborators, QObject* parent = nullptr);
    ~VXMixerViewController() override;

    // Shows `mixer` with a cross-fade: on `navigation`, the screen stack, when there is one,
    // otherwise over `over` (which then owns it). Back closes it the same way.
    static void present(VXMixerViewController* mixer, VXView* over,
                        VXNavigationController* navigation);
    // How the screen closes itself (set by whoever shows it).
    void setDismissHandler(std::function<void()> dismiss) { m_dismiss = std::move(dismiss); }

    // Loop markers in bars, given before the screen is shown.
    void setLoopStartIndex(std::uint64_t index) { m_loopStartIndex = index; }
    void setLoopEndIndex(std::uint64_t index) { m_loopEndIndex = index; }
    std::uint64_t loopStartIndex() const { return m_loopStartIndex; }
    std::uint64_t loopEndIndex() const { return m_loopEndIndex; }

    // ---- refreshing ----
    void updateMixer();
    void updateLevels();
    void updateSliderData();
    void updateSlidersForGenre(const VXGenre* genre, const KVMixerState* mixerState,
                               bool updateTitles);
    void updateTitleLabels();

    // ---- button actions ----
    void automationOffButtonPressed();
    void automationReadButtonPressed();
    void playButtonPressed();
    void rewindButtonPressed();
    void metronomeButtonTapped();
    void cymbalButtonPressed();
    void backButtonPressed();
    void helpButtonPressed();

    // ---- parts, for tests and screenshots ----
    VXMixSlider* slider(int index) const { return m_sliders.at(std::size_t(index)); }
    VXButton* automationOffButton() const { return m_automationOffButton; }
    VXButton* automationReadButton() const { return m_automationReadButton; }
    VXButton* playButton() const { return m_playButton; }
    VXButton* rewindButton() const { return m_rewindButton; }
    VXButton* metronomeButton() const { return m_metronomeButton; }
    VXButton* cymbalButton() const { return m_cymbalButton; }
    VXButton* backButton() const { return m_backButton; }
    VXButton* helpButton() const { return m_helpButton; }
    VXLabel* genreLabel() const { return m_genreLabel; }
    VXLabel* subGenreLabel() const { return m_subGenreLabel; }
    VXTrackContentPreviewViewController* previewViewController() const { return m_preview; }
    // The scale the strips were drawn at (1 to 1.3 on tablets, 1 on phones).
    double stripScale() const { return m_stripScale; }
    bool isObservingEngine() const { return m_observingEngine; }

    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewDidDisappear() override;

    // ---- the strips' and the block strip's reports ----
    void trackContentPreviewViewDidTapTrackItemAtIndex(VXTrackContentPreviewViewController& preview,
                                                       int index) override;

  protected:
    VXView* loadView() override;

  private:
    void mixSliderDidChangeValue(VXMixSlider& slider, double level) override;
    void mixSliderDidMute(VXMixSlider& slider, bool mute) override;
    void mixSliderDidSolo(VXMixSlider& slider, bool solo) override;
    void mixSliderWantsReset(VXMixSlider& slider) override;

    int indexOf(const VXMixSlider& slider) const;
    void layoutPanel(const QRectF& panel);
    void observe();
    void observeEngine(bool observe);
    void playbackStopped();
    void close();
    void report(const char* phrase);
    VXButton* switchButton(const QString& title);

    Collaborators m_c;
    std::function<void()> m_dismiss;
    std::uint64_t m_loopStartIndex = 0;
    std::uint64_t m_loopEndIndex = 0;
    double m_stripScale = 1.0;
    bool m_observingEngine = false;
    bool m_closing = false;

    VXView* m_root = nullptr;
    std::array<VXMixSlider*, kStripCount> m_sliders{};
    VXTrackContentPreviewViewController* m_preview = nullptr;
    VXImageView* m_panelBackground = nullptr;
    VXButton* m_automationOffButton = nullptr;
    VXButton* m_automationReadButton = nullptr;
    VXButton* m_playButton = nullptr;
    VXButton* m_rewindButton = nullptr;
    VXButton* m_metronomeButton = nullptr;
    VXButton* m_cymbalButton = nullptr;
    VXButton* m_backButton = nullptr;
    VXButton* m_helpButton = nullptr;
    VXLabel* m_genreLabel = nullptr;
    VXLabel* m_subGenreLabel = nullptr;
    VXLabel* m_automationCaption = nullptr;
};

}  // namespace korvane
