#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <Qt>
#include <functional>
#include <memory>

namespace korvane {

class JackHub;
class KorvaneCore;
class MprisPlayer;
class PlaybackNotices;
class ScreensaverInhibitor;
class StageWindow;
class VXNavigationController;
class VXProgressHud;
class VXSplashViewController;
class VXViewController;

// The application delegate: starts the shell in order (analytics, screensaver inhibit, progress
// overlay, window with the splash screen, which then pushes the editor, initialises the data
// and connects the hub), and afterwards follows the foreground and background, documents
// handed over and remote control. One per process. Main thread only.
class VXAppDelegate : public QObject {
    Q_OBJECT
  public:
    using EditorFactory = std::function<VXViewController*()>;

    VXAppDelegate(KorvaneCore& core, EditorFactory makeEditor, QObject* parent = nullptr);
    ~VXAppDelegate() override;

    // The delegate of this process, while it lives.
    static VXAppDelegate* instance();

    // Start-up; shows the window and, once it is up, runs the splash screen's first launch.
    bool didFinishLaunching();
    // A document handed over: refused (false) for ".audiobus" schemes; otherwise handed to the
    // service, which keeps it for the editor to confirm. Returns true.
    bool openURL(const QString& url);
    // The app left the foreground: the engine stops unless it is playing.
    void applicationWillResignActive();
    // What the platform says of the application; also what tests call. Another window taking
    // the focus is no leaving: a drummer who pauses to turn a page in a score viewer comes back
    // to the same place. Only a hidden or suspended application leaves.
    void applicationStateChanged(Qt::ApplicationState state);
    // Out of the foreground: minimised, hidden, the session locked, or set so (tests).
    bool isBackground() const;
    void setBackground(bool background);
    // Whether e-mail can be composed (xdg-email is installed); says so on the notice bar
    // when not.
    bool mailCheck();
    // Connects the JACK hub observation (setupAudioBus).
    void setupAudioBus();

    StageWindow* window() const;
    VXNavigationController* navigationController() const { return m_navigation; }
    VXSplashViewController* splash() const { return m_splash; }
    VXProgressHud* hud() const { return m_hud; }
    MprisPlayer* mpris() const { return m_mpris; }
    JackHub* hub() const { return m_hub.get(); }
    // Where playing is in the track, as remote control reports it: microseconds of real time.
    qint64 playPositionMicroseconds() const;

  public slots:
    // The session locked or unlocked (the desktop's screen saver came on or went off).
    void sessionLockChanged(bool locked);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void firstLaunch();
    void setupHud();
    // Acts on a move between the foreground and the background, whatever caused it.
    void foregroundMayHaveChanged();

    KorvaneCore& m_core;
    EditorFactory m_makeEditor;
    std::unique_ptr<StageWindow> m_window;
    VXNavigationController* m_navigation = nullptr;
    VXSplashViewController* m_splash = nullptr;
    VXProgressHud* m_hud = nullptr;
    MprisPlayer* m_mpris = nullptr;
    ScreensaverInhibitor* m_inhibitor = nullptr;
    std::unique_ptr<JackHub> m_hub;
    std::unique_ptr<PlaybackNotices> m_playbackNotices;
    bool m_background = false;
    bool m_applicationHidden = false;
    bool m_sessionLocked = false;
    bool m_wasInForeground = false;
};

}  // namespace korvane
