#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

#include "platform/TimerHandle.h"
#include "ui/base/VXGesture.h"
#include "ui/base/VXPopoverMenuViewDelegate.h"
#include "ui/base/VXViewController.h"
#include "ui/editor/TrackBuilderViewControllerDelegate.h"
#include "ui/files/FilesContext.h"
#include "ui/files/VXFilesPanel.h"
#include "ui/files/VXFilesPanelDelegates.h"
#include "ui/info/VXLinksViewControllerDelegate.h"
#include "ui/keys/VXKeySelectorViewControllerDelegate.h"
#include "ui/library/VXGenreSelectorViewControllerDelegate.h"
#include "ui/timeline/VXTrackContentViewControllerDelegate.h"

namespace korvane {

class AnalyticsLog;
class KVAudioEngine;
class NotificationCenter;
class RunLoop;
class SetListSession;
class UserSettings;
class VXAlertView;
class VXBackingTrackService;
class VXButton;
class VXImageView;
class VXKeySelectorViewController;
class VXLabel;
class VXPopoverMenuView;
class VXTrack;
class VXTrackContentViewController;
class VXTrackItem;
class TrackSnapshot;

// The main screen: transport and tempo controls, the track and style titles, the file menu and
// the buttons to every other screen, around the block timeline (upper half) and the key
// selector (below the screen until edit mode). Its three modes live in the selected state of
// the edit, tempo and action buttons. Main thread only.
class VXTrackEditorViewController : public VXViewController,
                                    public VXTrackContentViewControllerDelegate,
                                    public VXPopoverMenuViewDelegate,
                                    public VXGenreSelectorViewControllerDelegate,
                                    public VXKeySelectorViewControllerDelegate,
                                    public VXSaveTrackViewControllerDelegate,
                                    public VXOpenTrackViewControllerDelegate,
                                    public VXShareTrackViewControllerDelegate,
                                    public VXRecordingViewControllerDelegate,
                                    public TrackBuilderViewControllerDelegate,
                                    public VXLinksViewControllerDelegate {
    Q_OBJECT
  public:
    struct Collaborators {
        VXBackingTrackService& service;
        KVAudioEngine& engine;
        RunLoop& loop;
        NotificationCenter& notifications;
        AnalyticsLog* analytics = nullptr;
        UserSettings* settings = nullptr;  // the web addresses of the join and help pages
        // Opens a web address; the desktop's browser when empty.
        std::function<void(const QUrl&)> openUrl = {};
    };

    // Settings that hold the outward addresses.
    static constexpr const char* kJoinAddressKey = "Korvane_JoinAddress";
    static constexpr const char* kPlayHelpAddressKey = "Korvane_PlayHelpAddress";
    static constexpr const char* kEditHelpAddressKey = "Korvane_EditHelpAddress";

    explicit VXTrackEditorViewController(Collaborators collaborators, QObject* parent = nullptr);
    ~VXTrackEditorViewController() override;

    // ---- the timeline's reports ----
    void selectedTrackItemDidChange(const std::shared_ptr<VXTrackItem>& item) override;
    void selectedTrackItemDidUpdate(const std::shared_ptr<VXTrackItem>& item) override;
    bool canEditTrackItem(const std::shared_ptr<VXTrackItem>& item) override;
    void jumpToTrackItem(const std::shared_ptr<VXTrackItem>& item) override;
    void hasBecomeFirstResponder() override;
    void hasResignedFirstResponder() override;

    // ---- the file menu ----
    void neoButtonPressed() override;
    void saveButtonPressed() override;
    void openButtonPressed() override;
    void shareButtonPressed() override;
    void moreButtonPressed() override;

    // ---- the genre browser's reports ----
    void genreSelectorViewController(VXGenreSelectorViewController& controller,
                                     const VXGenre* didSelectGenre) override;
    void genreSelectorViewControllerDidLoadDemo(VXGenreSelectorViewController& controller) override;
    // ---- the file panels' reports ----
    void saveTrackViewControllerWasDismissed(VXSaveTrackViewController* controller) override;
    void openTrackViewControllerDidCancel(VXOpenTrackViewController* controller) override;
    void openTrackViewControllerDidOpenTrack(VXOpenTrackViewController* controller) override;
    void shareTrackViewControllerWasDismissed(VXShareTrackViewController* controller) override;
    void recordionViewControllerWasDismissed(VXRecordingViewController* controller,
                                             bool successful) override;
    // The file panel showing now (save, open, share or recording), if any.
    VXFilesPanel* filesPanel() const { return m_filesPanel; }

    // ---- the key selector's choice ----
    void keySelectorDidSelectKey(int key, int variation, int blockType);
    void keySelectorDidSelectKey(VXKeySelectorViewController&, int key, int variation,
                                 int blockType) override {
        keySelectorDidSelectKey(key, variation, blockType);
    }
    // ---- the track builder's result ----
    void trackBuilderDidUpdateWithTrack(const std::shared_ptr<VXTrack>& track) override;
    // ---- the links panel's close button and its way to the gear settings ----
    void didDismissLinksViewController(VXLinksViewController& links) override;
    void linksViewControllerDidRequestGearSettings(VXLinksViewController& links) override;

    // ---- button actions (also the keys') ----
    void playButtonPressed();
    void rewindButtonPressed();
    void keyboardButtonPressed();
    void bpmButtonPressed();
    void resetBpmButtonPressed();
    void actionButtonPressed();
    void loadMixer();
    void genreButtonPressed();
    void bioButtonPressed();
    void joinButtonPressed();
    void helpButtonPressed();
    void editorHelpButtonPressed();
    void trackBuilderButtonTapped();
    // Playing with other gear (MIDI clock, transport, foot switch): its settings panel.
    void gearSettingsRequested();
    // F2: types the comment of the bar where the selected block starts (the first bar without
    // one); out of edit mode, where the comments show.
    void commentKeyPressed();
    // The Set List screen (L), and the set's next and previous song (N, Shift+N).
    void setListRequested();
    void nextSong();
    void previousSong();
    // Esc: closes what lies over the editor (an alert, the gear settings, a files panel, the
    // menu), else leaves tempo editing, else clears the timeline's selection.
    void escapePressed();
    void tapGestureDetected();
    void checkLoad();

    // ---- state, for the shell and tests ----
    bool isEditMode() const;
    bool isTempoEditing() const;
    bool isMenuOpen() const;
    QString titleText() const;
    QString styleText() const;
    QString bpmText() const;
    const std::shared_ptr<VXTrackItem>& selectedTrackItem() const { return m_selectTrackItem; }
    double previousBPMButtonPosition() const { return m_previousBPMButtonPosition; }
    // Where the timeline's view goes; the key selector's host lies below it.
    VXView* timelineHost() const { return m_timelineHost; }
    VXTrackContentViewController* trackContentViewController() const { return m_timeline; }
    VXView* keySelectorHost() const { return m_keySelectorHost; }
    VXKeySelectorViewController* keySelectorViewController() const { return m_keySelector; }
    // Named controls: "play", "rewind", "keyboard", "bpm", "resetBpm", "action", "mixer",
    // "genre", "bio", "join", "contentHelp", "editHelp", "trackBuilder".
    VXButton* button(const QString& name) const;
    VXImageView* barBackground() const { return m_barBackground; }
    VXPopoverMenuView* menuView() const { return m_menuView; }
    VXView* interceptView() const { return m_interceptView; }
    // Moves the tempo knob by `dx` points as one pan step would.
    void dragBpmKnob(double dx);
    // The alert waiting for an answer, if any.
    VXAlertView* visibleAlert() const;

    void viewDidAppear() override;

  protected:
    VXView* loadView() override;
    void viewDidLoad() override;

  private:
    // How long a change of mode takes to fade in.
    static constexpr double kModeSeconds = 0.3;

    // ---- building ----
    VXButton* buttonWithImageName(const QString& icon, bool isSmall);
    VXButton* buttonWithBackgroundImageName(const QString& background);
    void layoutControls();
    void installShortcuts();
    void observeNotifications();

    // ---- behaviour ----
    void updateTitleLabels();
    void updateBPM();
    // The tempo as the knob shows it, its limits (`fraction` of the style's tempo), and setting
    // it by number (keys, screen readers): the knob moves there.
    std::uint64_t currentBpm() const;
    std::uint64_t bpmLimit(double fraction) const;
    void setBpm(int bpm);
    void drawBpmButton(bool selected, bool animated);
    void placeBpmButtonBesidePlay();
    void bpmPanned(VXGestureRecognizer& recognizer, const VXGesture& gesture);
    void drawActionMenu(bool hide);
    void setInterceptActive(bool active);
    void trackChanged();
    void genreDidChange();
    void updatePlaybackMonitor();
    void handleRecording();
    void pinchDetected(const VXGesture& gesture);
    void setJoinOff();
    // 1, or dimmed when no join address is set: the button then takes no taps.
    double joinAlpha() const;
    void blockTouchesBriefly();
    // An alert or another screen has the editor: its keys do nothing.
    bool isCovered() const;
    void report(const QString& phrase);
    void report(const QString& phrase, const QString& key, const QString& value);
    void openAddress(const char* key, const QString& what);
    void notAvailable(const QString& screen);
    void showAlert(const QString& title, const QString& message, std::function<void(int)> answer);
    void refreshEditModeControls();
    FilesContext filesContext() const;
    void showFilesPanel(VXFilesPanel* panel);
    void hideFilesPanel(VXFilesPanel* panel);

    // ---- timeline hand-off ----
    // Every call the editor makes on the timeline, in one place. The timeline is wired into
    // timelineHost() separately; until then these do nothing.
    void timelineSetMustZoom(bool mustZoom);
    void timelineDeselectAllTrackItems();
    void timelineLayoutAnimated(bool animated);
    bool timelineIsAdding() const;
    void timelineAddTrackItem(const std::shared_ptr<VXTrackItem>& item);
    void timelineScaleSelectedTrack(const VXGesture& pinch);
    void timelineResignInput();
    void timelineRenderBarLabels();
    void timelineRemoveBarButtonLimits();
    // Record and count-in buttons: half alpha and untouchable in edit mode.
    void timelineSetTransportAlpha(qreal alpha, bool touchable);

    // ---- key selector hand-off (the key selector is a screen of its own) ----
    void keySelectorSetCurrentKey(int key);
    void keySelectorSetCurrentBlockType(int blockType, int variation);
    void keySelectorSetEndEnabled(bool enabled);
    void keySelectorRedrawKeys();

    Collaborators m_c;
    std::shared_ptr<VXTrackItem> m_selectTrackItem;
    double m_previousBPMButtonPosition = -1.0;

    VXView* m_root = nullptr;
    VXView* m_timelineHost = nullptr;
    VXTrackContentViewController* m_timeline = nullptr;
    VXView* m_keySelectorHost = nullptr;
    VXKeySelectorViewController* m_keySelector = nullptr;
    VXImageView* m_barBackground = nullptr;
    VXButton* m_mixerButton = nullptr;
    VXButton* m_keyboardButton = nullptr;
    VXButton* m_rewindButton = nullptr;
    VXButton* m_playButton = nullptr;
    VXButton* m_actionButton = nullptr;
    bool m_announcedPlaying = false;  // what was last said of the transport
    VXButton* m_bpmButton = nullptr;
    VXButton* m_resetBpmButton = nullptr;
    VXButton* m_genreButton = nullptr;
    VXButton* m_bioButton = nullptr;
    VXButton* m_joinButton = nullptr;
    VXButton* m_contentHelpButton = nullptr;
    VXButton* m_editHelpButton = nullptr;
    VXButton* m_trackBuilderButton = nullptr;
    VXLabel* m_genreLabel = nullptr;
    VXLabel* m_subGenreLabel = nullptr;
    VXPopoverMenuView* m_menuView = nullptr;
    VXView* m_interceptView = nullptr;
    QPointer<VXFilesPanel> m_filesPanel;

    QPointer<VXLinksViewController> m_linksViewController;
    // The track as it was when the builder opened, so its rebuild is one step to undo.
    std::unique_ptr<TrackSnapshot> m_trackBeforeBuilder;
    std::unique_ptr<SetListSession> m_setList;  // made when the Set List screen first opens

    TimerHandle m_touchTimer;
    // Touches are held back for a moment after Space or Home; keys are not.
    bool m_touchesHeldBriefly = false;
    TimerHandle m_recordingTimer;
};

}  // namespace korvane
