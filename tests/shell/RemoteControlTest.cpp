/*
 * Tests the shell's two remote-control paths. In the first, an MprisPlayer is registered on the
 * D-Bus session bus and driven by the external playerctl tool. In the second, two SingleInstance
 * objects share one name, and the second forwards file paths to the first. The player's behaviour
 * comes from callbacks the test supplies: each records its transport call and updates a shared
 * playing flag, which isPlaying reports back. playerctl runs as a child process, and the test
 * keeps processing events while it runs, because the player in this same process must answer
 * playerctl's bus queries.
 */
#include <QDBusConnection>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include "shell/MprisPlayer.h"
#include "shell/SingleInstance.h"

using namespace korvane;

namespace {

// Runs playerctl against our player without blocking the event loop that must answer it.
QString playerctl(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral("playerctl"), QStringList{"-p", "korvane"} + args);
    // If playerctl cannot start within 5 s, a marker string is returned so the following QCOMPARE
    // fails with a readable value.
    if (!process.waitForStarted(5000)) return QStringLiteral("<no playerctl>");
    // Polls in 10 ms steps for at most 15 s. The process is not killed when the limit runs out;
    // whatever it printed so far is read.
    for (int waited = 0; process.state() != QProcess::NotRunning && waited < 15000; waited += 10)
        QTest::qWait(10);
    // trimmed drops playerctl's trailing newline so results compare with plain strings.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

}  // namespace

class RemoteControlTest : public QObject {
    Q_OBJECT
  private slots:
    void playerctlDrivesTransportAndReadsTitle() {
        // Both checks skip the slot rather than fail it when the environment cannot run playerctl
        // against a bus.
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus: run under dbus-run-session");
        if (QStandardPaths::findExecutable(QStringLiteral("playerctl")).isEmpty())
            QSKIP("playerctl is not installed (scripts/packages.txt lists it)");
        // Starts false, so the first status query must read Paused.
        bool playing = false;
        QStringList calls;
        // The callbacks capture locals by reference, which is only valid because the player is
        // destroyed at the end of this same scope.
        MprisPlayer player({.play =
                                [&] {
                                    calls << "play";
                                    playing = true;
                                },
                            .pause =
                                [&] {
                                    calls << "pause";
                                    playing = false;
                                },
                            .togglePlayback =
                                [&] {
                                    calls << "toggle";
                                    playing = !playing;
                                },
                            .stop =
                                [&] {
                                    calls << "stop";
                                    playing = false;
                                },
                            .raise = {},
                            .quit = {},
                            .isPlaying = [&] { return playing; },
                            .title = [] { return QStringLiteral("Garage Anthem"); },
                            .position = [] { return qint64{12'345'678}; }});
        // Must succeed before any playerctl call; without it playerctl finds no player named
        // korvane.
        QVERIFY(player.registerOnSessionBus());
        QCOMPARE(playerctl({"status"}), QStringLiteral("Paused"));
        // play-pause reaches the toggle callback, not play or pause, and toggle flips the flag so
        // the next status reads Playing.
        playerctl({"play-pause"});
        QCOMPARE(calls, QStringList{"toggle"});
        QCOMPARE(playerctl({"status"}), QStringLiteral("Playing"));
        playerctl({"pause"});
        playerctl({"play"});
        playerctl({"stop"});
        // calls grows in order, so this checks that each command reached exactly one callback, in
        // the order sent.
        QCOMPARE(calls, (QStringList{"toggle", "pause", "play", "stop"}));
        QCOMPARE(playerctl({"metadata", "xesam:title"}), QStringLiteral("Garage Anthem"));
        // Seconds, from the microseconds the player reports.
        QCOMPARE(playerctl({"position"}), QStringLiteral("12.345678"));
    }

    void aSecondLaunchHandsItsFilesToTheFirst() {
        const QString name =
            QStringLiteral("korvane-test-%1").arg(QCoreApplication::applicationPid());
        SingleInstance first(name);
        QVERIFY(first.listen());
        QSignalSpy received(&first, &SingleInstance::filesReceived);
        SingleInstance second(name);
        bool failed = true;
        QVERIFY(!second.listen(&failed));  // someone answers: this one is not the first
        // failed starts true, so this proves listen wrote false: another instance answered, rather
        // than listening failing.
        QVERIFY(!failed);
        QVERIFY(second.forward({"/music/One.kvd", "/music/Two words.kvd"}));
        // Delivery is asynchronous, so the count is polled until the single emission arrives.
        QTRY_COMPARE(received.size(), 1);
        // The signal's first argument holds the paths in order, the one with a space intact.
        QCOMPARE(received.at(0).at(0).toStringList(),
                 (QStringList{"/music/One.kvd", "/music/Two words.kvd"}));
    }
};

// Factory called by the shared test main.
QObject* newRemoteControlTest() { return new RemoteControlTest; }

#include "RemoteControlTest.moc"
