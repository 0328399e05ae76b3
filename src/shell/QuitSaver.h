#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace korvane {

// Keeps the track when the app ends short of a crash: on quitting (the window closed, Quit over
// remote control), when the desktop session ends, and on SIGTERM, SIGHUP or SIGINT, which it
// turns into an orderly quit. Each saves through `save` (the autosave, written atomically)
// before the app goes. The signal handlers are process-wide: one per process. Main thread only.
class QuitSaver : public QObject {
    Q_OBJECT
  public:
    using Save = std::function<bool()>;
    using Quit = std::function<void()>;

    QuitSaver(Save save, Quit quit, QObject* parent = nullptr);
    ~QuitSaver() override;  // puts the signals' earlier handlers back
    QuitSaver(const QuitSaver&) = delete;
    QuitSaver& operator=(const QuitSaver&) = delete;

    // Handles SIGTERM, SIGHUP and SIGINT from now on: the handler only wakes the main loop,
    // which saves and quits. False when that could not be set up.
    bool installSignalHandlers();
    // The signal that ended the app, 0 when none did.
    int endingSignal() const { return m_endingSignal; }
    // Saves now; a failure is said on standard error.
    void save();

  private:
    void signalArrived();

    Save m_save;
    Quit m_quit;
    int m_endingSignal = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_installed = false;
};

}  // namespace korvane
