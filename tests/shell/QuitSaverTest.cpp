/*
 * Tests the quit saver, which takes a save callback that returns a bool and a quit callback. Once
 * its signal handlers are installed, a terminating signal runs save and then quit, records the
 * signal, and restores the earlier handlers when the saver is destroyed. The second test launches
 * the whole shell, edits the open track and checks that the autosave written on SIGTERM holds that
 * edit.
 */
#include <QTest>
#include <csignal>

#include "ShellLaunch.h"
#include "engine/KVAudioEngine.h"
#include "model/TrackDocument.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"
#include "service/VXBackingTrackService.h"
#include "shell/QuitSaver.h"

using namespace korvane;

namespace {

using Handler = void (*)(int);

// Passing null as the new action only reads the installed handler and leaves it unchanged.
Handler currentHandler(int signal) {
    struct sigaction action {};
    ::sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

}  // namespace

class QuitSaverTest : public QObject {
    Q_OBJECT
  private slots:
    void aTerminatingSignalSavesThenQuits_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void aTerminatingSignalSavesThenQuits() {
        QFETCH(int, signal);
        // Saved so it can be compared once the saver has gone out of scope.
        const Handler before = currentHandler(signal);
        QStringList calls;
        {
            QuitSaver saver(
                [&] {
                    calls << "save";
                    return true;
                },
                [&] { calls << "quit"; });
            QVERIFY(saver.installSignalHandlers());
            ::raise(signal);
            // The callbacks may run after raise returns, so the check retries until both have been
            // recorded in this order.
            QTRY_COMPARE(calls, (QStringList{"save", "quit"}));
            QCOMPARE(saver.endingSignal(), signal);
        }
        // Gone, the saver leaves the signal as it found it.
        QVERIFY(currentHandler(signal) == before);
    }

    // The edit made a moment ago, long before the next 30-second autosave, is what the
    // autosave holds once the app was told to end.
    void theLastEditSurvivesASignal() {
        ShellLaunch launch("Rock-1a.kvd");
        launch.delegate->didFinishLaunching();
        QTRY_VERIFY(launch.editor != nullptr);
        VXBackingTrackService& service = launch.core->service();
        const auto track = service.currentTrack();
        QVERIFY(track && track->trackItemCount() > 1);
        const std::shared_ptr<VXTrackItem> second = track->trackItemAtIndex(1);
        // The value cycles through 0, 1 and 2 (for example 2 becomes 0), so it always differs from
        // the current one.
        const int variation = (second->keyVariation() + 1) % 3;
        second->setKeyVariation(variation);

        bool quit = false;
        QuitSaver saver([&service] { return service.autosave(); }, [&] { quit = true; });
        QVERIFY(saver.installSignalHandlers());
        ::raise(SIGTERM);
        QTRY_VERIFY(quit);

        // Reads the file back from disk, so the check covers what was actually saved and not the
        // in-memory track.
        const auto saved = TrackDocument::read(service.documents().autosavePath());
        QVERIFY(saved);
        QCOMPARE(saved->track()->trackItemAtIndex(1)->keyVariation(), variation);
    }
};

// Returns a new test object for the caller to run and own.
QObject* newQuitSaverTest() { return new QuitSaverTest; }

#include "QuitSaverTest.moc"
