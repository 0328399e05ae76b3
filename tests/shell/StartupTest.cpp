/*
 * Startup and lifecycle tests for the shell, each on a fresh ShellLaunch so no state carries over
 * between slots. They cover the splash-then-editor sequence, autosave restore and new-track
 * creation. They also check how handed-over documents and hub links are opened or rejected, and
 * how hub, focus, minimise and session-lock changes stop or keep the engine. The remaining slots
 * cover the crash log's framing with its analytics event and the MPRIS position. init zeroes
 * animation durations before every slot so transitions finish while QTRY waits.
 */
#include <QTest>
#include <fstream>
#include <iterator>

#include "ShellLaunch.h"
#include "engine/KVAudioEngine.h"
#include "model/NotificationNames.h"
#include "model/VXTrack.h"
#include "platform/AnalyticsLog.h"
#include "platform/NotificationCenter.h"
#include "service/VXBackingTrackService.h"
#include "shell/CrashHandler.h"
#include "shell/JackHub.h"
#include "shell/MprisPlayer.h"
#include "shell/StageWindow.h"
#include "shell/VXAppDelegate.h"
#include "shell/VXSplashViewController.h"
#include "ui/base/Screenshot.h"
#include "ui/base/VXAlertView.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXNavigationController.h"
#include "ui/base/VXProgressHud.h"
#include "ui/editor/VXTrackEditorViewController.h"

using namespace korvane;

using Launch = ShellLaunch;

class StartupTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { VXAnimator::setDurationScale(0.0); }

    void editorComesUpOnTheRestoredTrack() {
        Launch launch("Rock-1a.kvd");
        QVERIFY(launch.delegate->didFinishLaunching());
        saveScreenshot(*launch.delegate->window(), QStringLiteral("startup-splash"));
        VXNavigationController* navigation = launch.delegate->navigationController();
        // Right after launch only the splash is on the stack; the editor is pushed later, which
        // the QTRY below waits for.
        QCOMPARE(navigation->viewControllers().size(), std::size_t{1});  // the splash, first
        // Autosave is scheduled only once the editor is up.
        QVERIFY(!launch.core->service().isAutosaveScheduled());
        QTRY_VERIFY(launch.editor != nullptr);
        QCOMPARE(navigation->viewControllers().size(), std::size_t{2});
        QCOMPARE(navigation->viewControllers().front(), launch.delegate->splash());
        QCOMPARE(navigation->topViewController(), launch.editor);
        QVERIFY(!launch.delegate->splash()->isFirstLaunch());
        QVERIFY(launch.core->service().isAutosaveScheduled());
        const auto track = launch.core->engine().currentTrack();
        QVERIFY(track);
        // value_or("") makes a missing name compare as an empty string.
        QCOMPARE(QString::fromStdString(track->trackName().value_or("")),
                 QStringLiteral("Garage Anthem"));
        // A restored autosave counts as unsaved.
        QCOMPARE(launch.editor->titleText(), QStringLiteral("Garage Anthem*"));
        saveScreenshot(*launch.delegate->window(), QStringLiteral("startup-window"));
        // Checks the HUD keeps the fraction it was given, 0.4 here.
        launch.delegate->hud()->showWithStatus(QStringLiteral("Rendering track"), 0.4);
        QCOMPARE(launch.delegate->hud()->progress(), 0.4);
        saveScreenshot(*launch.delegate->window(), QStringLiteral("progress-ring"));
        launch.delegate->hud()->dismiss();
        QVERIFY(launch.delegate->hud()->isHidden());
    }

    void withoutAutosaveANewTrackIsMade() {
        Launch launch(nullptr);
        launch.delegate->didFinishLaunching();
        QTRY_VERIFY(launch.editor != nullptr);
        const auto track = launch.core->engine().currentTrack();
        QVERIFY(track);
        // A new track starts with one item.
        QCOMPARE(track->trackItemCount(), std::size_t{1});
        QVERIFY(launch.core->engine().currentStyle());
        // Untouched, it has nothing unsaved to show.
        QVERIFY2(!launch.editor->titleText().endsWith(QLatin1Char('*')),
                 qPrintable(launch.editor->titleText()));
    }

    // A handed-over document that cannot be opened is explained, and the track, unsaved mark
    // and all, stays as it was.
    void aHandedOverDocumentThatCannotBeOpenedIsExplained_data() {
        // QByteArray("") is not null, so the "empty" row writes a zero-byte file while "missing"
        // writes none.
        QTest::addColumn<QByteArray>("bytes");  // null: no file at all
        QTest::addColumn<QString>("why");
        QTest::newRow("missing") << QByteArray() << QStringLiteral("cannot be read");
        QTest::newRow("garbage") << QByteArray("not a track at all")
                                 << QStringLiteral("not a track");
        QTest::newRow("empty") << QByteArray("") << QStringLiteral("empty");
    }
    void aHandedOverDocumentThatCannotBeOpenedIsExplained() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        Launch launch("Rock-1a.kvd");
        launch.delegate->didFinishLaunching();
        QTRY_VERIFY(launch.editor != nullptr);
        const auto track = launch.core->engine().currentTrack();
        QCOMPARE(launch.editor->titleText(), QStringLiteral("Garage Anthem*"));
        const std::filesystem::path path = launch.scratch / "Handed.kvd";
        if (!bytes.isNull()) std::ofstream(path, std::ios::binary) << bytes.toStdString();

        launch.delegate->openURL(QString::fromStdString(path.string()));
        // An "Open Track" alert comes first; dismissing it with button 1 leads on to the failed
        // open.
        QTRY_VERIFY(launch.editor->visibleAlert() != nullptr);
        QCOMPARE(launch.editor->visibleAlert()->title(), QStringLiteral("Open Track"));
        launch.editor->visibleAlert()->dismiss(1);

        // Both conditions are polled together so the wait does not end while the first alert is
        // still showing.
        QTRY_VERIFY(launch.editor->visibleAlert() != nullptr &&
                    launch.editor->visibleAlert()->title() == QStringLiteral("Can't Open Track"));
        VXAlertView* alert = launch.editor->visibleAlert();
        QCOMPARE(alert->buttonCount(), 1);
        QVERIFY2(alert->message().contains(QStringLiteral("Handed.kvd")),
                 qPrintable(alert->message()));
        QVERIFY2(alert->message().contains(why), qPrintable(alert->message()));
        // The same track pointer: the failed open replaced nothing.
        QCOMPARE(launch.core->engine().currentTrack(), track);
        QCOMPARE(launch.editor->titleText(), QStringLiteral("Garage Anthem*"));
        saveScreenshot(*launch.delegate->window(), QStringLiteral("open-failed-alert-") +
                                                       QLatin1String(QTest::currentDataTag()));
        alert->dismiss(0);
        // Dismissing the failure alert clears the handed-over path.
        QVERIFY(!launch.core->service().handedOverDocument());
    }

    void handedOverDocumentsAndHubLinks() {
        Launch launch(nullptr);
        launch.delegate->didFinishLaunching();
        int announced = 0;
        // The lambda references a local counter, so the observer is removed before the slot
        // returns.
        launch.core->notifications().addObserver(this, kDidBecomeActiveNotification,
                                                 [&](const Notification&) { ++announced; });
        // A hub link is refused, stores no document and announces nothing.
        QVERIFY(!launch.delegate->openURL(QStringLiteral("korvane.audiobus://launch")));
        QVERIFY(!launch.core->service().handedOverDocument());
        QCOMPARE(announced, 0);
        // A file path is stored as the handed-over document and announced once.
        QVERIFY(launch.delegate->openURL(QStringLiteral("/tmp/Song.kvd")));
        QCOMPARE(launch.core->service().handedOverDocument().value_or("").string(),
                 std::string("/tmp/Song.kvd"));
        QCOMPARE(announced, 1);
        launch.core->notifications().removeObserver(this);
    }

    void hubStateStopsTheEngineOnlyInTheBackground_data() {
        QTest::addColumn<bool>("background");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("member");
        // In every row hubFlag equals connected or member.
        QTest::addColumn<bool>("hubFlag");
        QTest::newRow("foreground, nothing") << false << false << false << false;
        QTest::newRow("background, connected") << true << true << false << true;
        QTest::newRow("background, session") << true << false << true << true;
        QTest::newRow("background, nothing") << true << false << false << false;
    }
    void hubStateStopsTheEngineOnlyInTheBackground() {
        QFETCH(bool, background);
        QFETCH(bool, connected);
        QFETCH(bool, member);
        QFETCH(bool, hubFlag);
        Launch launch(nullptr);
        // Loads data without launching the delegate, so the engine has something to play.
        launch.core->service().initializeData();
        KVAudioEngine& engine = launch.core->engine();
        engine.play();
        QTRY_VERIFY(engine.isPlaying());
        JackHub hub(engine, [background] { return background; });
        hub.stateChanged(connected, member);
        QCOMPARE(engine.isAudiobusConnected(), hubFlag);
        // Only background with neither connection nor session stops playback; for example,
        // "background, session" keeps playing.
        QCOMPARE(engine.isPlaying(), !(background && !connected && !member));
    }

    void crashReportIsFramedInTheLog() {
        ScratchFolder scratch;
        const std::filesystem::path log = scratch / "state" / "crash.log";
        AnalyticsLog analytics(scratch / "analytics.jsonl");
        CrashHandler::install(log, &analytics);
        CrashHandler::record("bad block index");
        std::ifstream in(log);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        // rfind at position 0 is a starts-with check.
        QVERIFY(
            text.rfind(
                "**********************************************\n\nEXCEPTION::bad block index\n",
                0) == 0);
        QVERIFY(text.find("\n\n THREADINFO::") != std::string::npos);
        QVERIFY(text.find("\n\nbad block index\n\n") != std::string::npos);
        std::ifstream events(scratch / "analytics.jsonl");
        const std::string reported((std::istreambuf_iterator<char>(events)), {});
        QVERIFY(reported.find("Uncaught exception") != std::string::npos);
        // Restores the default terminate handler for the slots that follow.
        std::set_terminate(nullptr);
    }

    // Another window taking the focus leaves a paused track where it was; minimising the
    // window is leaving the foreground.
    void onlyLeavingTheForegroundStopsAPausedEngine() {
        Launch launch(nullptr);
        launch.delegate->didFinishLaunching();
        QTRY_VERIFY(launch.editor != nullptr);
        KVAudioEngine& engine = launch.core->engine();
        engine.play();
        QTRY_VERIFY(engine.isPlaying());
        engine.pause();
        QTRY_COMPARE(engine.status(), KVAudioEngine::kStatusPaused);
        launch.delegate->applicationStateChanged(Qt::ApplicationActive);
        // Active then Inactive is focus moving to another window; the delegate stays in the
        // foreground and the pause is kept.
        launch.delegate->applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(!launch.delegate->isBackground());
        QCOMPARE(engine.status(), KVAudioEngine::kStatusPaused);

        // Minimising counts as the background, so the paused engine is stopped.
        launch.delegate->window()->showMinimized();
        QTRY_COMPARE(engine.status(), KVAudioEngine::kStatusStopped);
        QVERIFY(launch.delegate->isBackground());
    }

    void theSessionLockingIsLeavingTheForeground() {
        Launch launch(nullptr);
        launch.delegate->didFinishLaunching();
        QTRY_VERIFY(launch.editor != nullptr);
        KVAudioEngine& engine = launch.core->engine();
        engine.play();
        QTRY_VERIFY(engine.isPlaying());
        engine.pause();
        QTRY_COMPARE(engine.status(), KVAudioEngine::kStatusPaused);
        launch.delegate->sessionLockChanged(true);
        QCOMPARE(engine.status(), KVAudioEngine::kStatusStopped);
        // Unlocking returns the delegate to the foreground.
        launch.delegate->sessionLockChanged(false);
        QVERIFY(!launch.delegate->isBackground());
    }

    // Remote control reports where playing is, as the timeline's clock counts it.
    void remoteControlFollowsThePlayPosition() {
        Launch launch(nullptr);
        launch.delegate->didFinishLaunching();
        QTRY_VERIFY(launch.editor != nullptr);
        KVAudioEngine& engine = launch.core->engine();
        // Zero before anything has played.
        QCOMPARE(launch.delegate->mpris()->position(), 0);
        engine.play();
        // Waits past half a beat so the position is clearly above zero.
        QTRY_VERIFY(engine.beatIndex() > 0.5);
        engine.pause();
        QTRY_COMPARE(engine.status(), KVAudioEngine::kStatusPaused);
        // Microseconds. For example, beat 2 at 0.5 s per beat and speed 1 gives 1 s, so 1,000,000.
        // The cast below truncates as the player is expected to.
        const double expected =
            engine.beatIndex() * engine.timeIntervalPerBeat() / engine.speedFactor() * 1e6;
        QVERIFY(expected > 0.0);
        QCOMPARE(launch.delegate->mpris()->position(), static_cast<qint64>(expected));
    }

    void resigningActiveStopsOnlyAStoppedEngine() {
        Launch launch(nullptr);
        launch.core->service().initializeData();
        KVAudioEngine& engine = launch.core->engine();
        engine.play();
        QTRY_VERIFY(engine.isPlaying());
        launch.delegate->applicationWillResignActive();
        // A second call after pausing shows that only a non-playing engine is stopped.
        QVERIFY(engine.isPlaying());  // playback carries on in the background
        engine.pause();
        QTRY_VERIFY(!engine.isPlaying());
        launch.delegate->applicationWillResignActive();
        QCOMPARE(engine.status(), KVAudioEngine::kStatusStopped);
    }
};

QObject* newStartupTest() { return new StartupTest; }

#include "StartupTest.moc"
