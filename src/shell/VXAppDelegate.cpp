#include "shell/VXAppDelegate.h"

#include <QApplication>
#include <QDBusConnection>
#include <QEvent>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <cmath>

#include "engine/KVAudioEngine.h"
#include "model/NotificationNames.h"
#include "model/VXTrack.h"
#include "platform/AnalyticsLog.h"
#include "platform/NotificationCenter.h"
#include "platform/UserSettings.h"
#include "service/PlaybackNotices.h"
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
    m_playbackNotices.reset();
    if (m_window) m_window->removeEventFilter(this);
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
    // Minimising and hiding the window are what move the app out of the foreground.
    m_window->installEventFilter(this);
    // So does the session locking (best effort: desktops that announce it on the session bus).
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        for (const QString& path :
             {QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("/ScreenSaver")}) {
            bus.connect(QString(), path, QStringLiteral("org.freedesktop.ScreenSaver"),
                        QStringLiteral("ActiveChanged"), this, SLOT(sessionLockChanged(bool)));
        }
    }
    // Missing sound files and playback faults are told on the notice bar; playing goes on.
    m_playbackNotices = std::make_unique<PlaybackNotices>(
        m_core.engine(), m_core.loop(), m_core.notifications(), [](const std::string& text) {
            VXNotificationView::showMessage(QString::fromStdString(text));
        });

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
                                       const auto& track = m_core.service().session().track();
                                       return track && track->trackName()
                                                  ? QString::fromStdString(*track->trackName())
                                                  : QStringLiteral("Untitled track");
                                   },
                               .position = [this] { return playPositionMicroseconds(); }},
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
    m_wasInForeground = !isBackground();
    if (m_inhibitor) m_inhibitor->setInhibited(m_wasInForeground);
    // The splash screen's first appearance comes once the window is up.
    QTimer::singleShot(0, this, [this] { m_splash->viewDidAppear(); });
    return true;
}

qint64 VXAppDelegate::playPositionMicroseconds() const {
    KVAudioEngine& engine = m_core.engine();
    const double factor = m_core.service().speedFactor();
    const double speed = factor > 0.0 ? factor : 1.0;
    // As the timeline's clock counts it: beats played at the tempo the track plays at.
    const double seconds = engine.beatIndex() * engine.timeIntervalPerBeat() / speed;
    return std::isfinite(seconds) && seconds > 0.0 ? static_cast<qint64>(seconds * 1e6) : 0;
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
    const QString path = parsed.isLocalFile() ? parsed.toLocalFile() : url;
    m_core.service().handOver(std::filesystem::path(path.toStdString()));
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
    if (m_background || m_applicationHidden || m_sessionLocked) return true;
    return m_window && (m_window->isMinimized() || !m_window->isVisible());
}

void VXAppDelegate::setBackground(bool background) {
    m_background = background;
    foregroundMayHaveChanged();
}

bool VXAppDelegate::mailCheck() {
    if (!QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty()) return true;
    VXNotificationView::showMessage(
        QStringLiteral("Unable to send mail. Please ensure you have a mail account configured."));
    return false;
}

void VXAppDelegate::applicationStateChanged(Qt::ApplicationState state) {
    m_applicationHidden = state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended;
    foregroundMayHaveChanged();
}

void VXAppDelegate::sessionLockChanged(bool locked) {
    m_sessionLocked = locked;
    foregroundMayHaveChanged();
}

bool VXAppDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window.get()) {
        switch (event->type()) {
            case QEvent::WindowStateChange:
            case QEvent::Hide:
            case QEvent::Show:
                // The window's state is settled by the time the queued call runs.
                QMetaObject::invokeMethod(this, &VXAppDelegate::foregroundMayHaveChanged,
                                          Qt::QueuedConnection);
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void VXAppDelegate::foregroundMayHaveChanged() {
    const bool inForeground = !isBackground();
    if (inForeground == m_wasInForeground) return;
    m_wasInForeground = inForeground;
    if (!inForeground) applicationWillResignActive();
    if (m_inhibitor) m_inhibitor->setInhibited(inForeground);
}

}  // namespace korvane
