#include "shell/VXAppDelegate.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include "engine/KVAudioEngine.h"
#include "model/NotificationNames.h"
#include "model/VXTrack.h"
#include "platform/AnalyticsLog.h"
#include "platform/NotificationCenter.h"
#include "platform/UserSettings.h"
#include "service/VXBackingTrackService.h"
#include "shell/JackHub.h"
#include "shell/KorvaneCore.h"
#include "shell/MprisPlayer.h"
#include "shell/ScreensaverInhibitor.h"
#include "shell/StageWindow.h"
#include "shell/VXSplashViewController.h"
#include "ui/base/VXImageView.h"
#include "ui/base/VXNavigationController.h"
#include "ui/base/VXNotificationView.h"
#include "ui/base/VXProgressHud.h"
#include "ui/base/VXView.h"

namespace korvane {
namespace {

QPointer<VXAppDelegate>& current() {
    static QPointer<VXAppDelegate> delegate;
    return delegate;
}

}  // namespace

VXAppDelegate::VXAppDelegate(KorvaneCore& core, EditorFactory makeEditor, QObject* parent)
    : QObject(parent), m_core(core), m_makeEditor(std::move(makeEditor)) {
    current() = this;
}

VXAppDelegate::~VXAppDelegate() {
    m_core.notifications().removeObserver(this);
    m_hub.reset();
    m_window.reset();
    VXNotificationView::uninstall();
}

VXAppDelegate* VXAppDelegate::instance() { return current().data(); }

StageWindow* VXAppDelegate::window() const { return m_window.get(); }

bool VXAppDelegate::didFinishLaunching() {
    // 1. Usage reporting (kept locally; the key is a setting and never logged).
    m_core.analytics().start(m_core.settings().text("Korvane_AnalyticsKey"));
    // 2. The audio session is the engine's back end, configured when it starts.
    // 3. Keep the screen awake while in front.
    m_inhibitor = new ScreensaverInhibitor(this);
    // 4. The progress overlay and 6. the window with the splash screen at the bottom of the stack.
    m_window = std::make_unique<StageWindow>();
    setupHud();
    VXNotificationView::install(m_core.loop());
    m_splash = new VXSplashViewController([this] { firstLaunch(); });
    m_navigation = new VXNavigationController(m_window->stage(), m_splash);
    // The window draws the background across all of itself, margins included.
    m_navigation->backgroundView()->hide();
    m_hud->raise();
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &VXAppDelegate::applicationStateChanged);

    // Remote control follows the transport and the title.
    m_mpris = new MprisPlayer({.play = [this] { m_core.service().play(); },
                               .pause = [this] { m_core.service().pause(); },
                               .togglePlayback = [this] { m_core.service().togglePlayback(); },
                               .stop = [this] { m_core.service().stop(); },
                               .raise =
                                   [this] {
                                       m_window->showNormal();
                                       m_window->raise();
                                       m_window->activateWindow();
                                   },
                               .quit = [] { QApplication::quit(); },
                               .isPlaying = [this] { return m_core.engine().isPlaying(); },
                               .title =
                                   [this] {
                                       const auto track = m_core.engine().currentTrack();
                                       return track && track->trackName()
                                                  ? QString::fromStdString(*track->trackName())
                                                  : QStringLiteral("Untitled track");
                                   }},
                              this);
    m_mpris->registerOnSessionBus();
    for (const char* name : {kPlaybackStartedNotification, kPlaybackStoppedNotification,
                             kTrackChangedNotification, kTrackSavedNotification}) {
        m_core.notifications().addObserver(this, name,
                                           [this](const Notification&) { m_mpris->changed(); });
    }
    // The sound device went away (a JACK server stopped, a sound card unplugged): playback
    // holds its place and goes on by itself once the device is back.
    const auto device = [this] {
        const AudioBackend* backend = m_core.engine().graph().backend();
        return backend != nullptr && backend->name() == "jack" ? QStringLiteral("The JACK server")
                                                               : QStringLiteral("The sound output");
    };
    m_core.notifications().addObserver(
        this, KVAudioEngine::kOutputLostNotification, [device](const Notification&) {
            VXNotificationView::showMessage(device() +
                                            QStringLiteral(" went away: playback waits for it"));
        });
    m_core.notifications().addObserver(
        this, KVAudioEngine::kOutputBackNotification, [device](const Notification&) {
            VXNotificationView::showMessage(device() + QStringLiteral(" is back: playing on"));
        });

    m_window->show();
    // The splash screen's first appearance comes once the window is up.
    QTimer::singleShot(0, this, [this] { m_splash->viewDidAppear(); });
    return true;
}

void VXAppDelegate::setupHud() { m_hud = new VXProgressHud(m_window->stage()); }

void VXAppDelegate::firstLaunch() {
    // Rating prompts have no place here (no store); the editor comes next.
    if (m_makeEditor) {
        if (VXViewController* editor = m_makeEditor()) m_navigation->pushFadeViewController(editor);
    }
    m_core.service().initializeData();
    setupAudioBus();
}

void VXAppDelegate::setupAudioBus() {
    m_hub = std::make_unique<JackHub>(m_core.engine(), [this] { return isBackground(); });
    m_hub->connect();
}

bool VXAppDelegate::openURL(const QString& url) {
    const QUrl parsed(url);
    if (parsed.scheme().endsWith(QLatin1String(".audiobus"))) return false;
    if (url.isEmpty()) return true;
    m_core.service().setUrlToLoad(url.toStdString());
    m_core.notifications().post(kDidBecomeActiveNotification, this);
    if (m_window) {
        m_window->raise();
        m_window->activateWindow();
    }
    return true;
}

void VXAppDelegate::applicationWillResignActive() {
    if (!m_core.engine().isPlaying()) m_core.engine().stopEngine(false);
}

bool VXAppDelegate::isBackground() const {
    if (m_background) return true;
    return m_window && (m_window->isMinimized() || !m_window->isVisible());
}

void VXAppDelegate::setBackground(bool background) {
    m_background = background;
    if (m_inhibitor) m_inhibitor->setInhibited(!background);
}

bool VXAppDelegate::mailCheck() {
    if (!QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty()) return true;
    VXNotificationView::showMessage(
        QStringLiteral("Unable to send mail. Please ensure you have a mail account configured."));
    return false;
}

void VXAppDelegate::applicationStateChanged(Qt::ApplicationState state) {
    const bool active = state == Qt::ApplicationActive;
    if (m_wasActive && !active) applicationWillResignActive();
    m_wasActive = active;
    m_background = state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended;
    if (m_inhibitor) m_inhibitor->setInhibited(active);
}

}  // namespace korvane
