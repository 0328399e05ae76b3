/*
 * Saves the track at every orderly ending. The constructor hooks aboutToQuit and, with a session
 * manager, commitDataRequest to save. installSignalHandlers uses a self-pipe: the signal handler
 * writes the signal number into one end of a file-scope socket pair, and a QSocketNotifier on the
 * other end runs signalArrived on the main loop to save and quit. The destructor restores the
 * earlier actions and closes the pair.
 */
#include "shell/QuitSaver.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <iostream>

namespace korvane {
namespace {

constexpr std::array<int, 3> kEndingSignals{SIGTERM, SIGHUP, SIGINT};

// The write end is all the handler touches: write() is async-signal-safe.
int gSignalPipe[2] = {-1, -1};
// Entry i holds the action that was in place for kEndingSignals[i] before install, so the
// destructor can restore it.
std::array<struct sigaction, kEndingSignals.size()> gEarlierActions{};

void onEndingSignal(int signal) {
    const auto byte = static_cast<unsigned char>(signal);
    // write may change errno, and restoring it keeps the interrupted code's errno intact.
    const int savedErrno = errno;
    [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[0], &byte, 1);
    errno = savedErrno;
}

}  // namespace

QuitSaver::QuitSaver(Save saveTrack, Quit quitApp, QObject* parent)
    : QObject(parent), m_save(std::move(saveTrack)), m_quit(std::move(quitApp)) {
    if (auto* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, &QuitSaver::save);
#ifndef QT_NO_SESSIONMANAGER
        // The desktop session is ending: it may end the process without a quit.
        if (auto* gui = qobject_cast<QGuiApplication*>(app)) {
            connect(gui, &QGuiApplication::commitDataRequest, this,
                    [this](QSessionManager&) { save(); });
        }
#endif
    }
}

QuitSaver::~QuitSaver() {
    // Restores the old handlers before closing the pair, so no later signal writes into a closed
    // descriptor.
    if (!m_installed) return;
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
        ::sigaction(kEndingSignals[i], &gEarlierActions[i], nullptr);
    m_notifier.reset();
    ::close(gSignalPipe[0]);
    ::close(gSignalPipe[1]);
    gSignalPipe[0] = gSignalPipe[1] = -1;
}

bool QuitSaver::installSignalHandlers() {
    if (m_installed) return true;
    // The pair is process-wide, so an open pair means another instance installed first; only one
    // saver per process handles the signals.
    if (gSignalPipe[0] >= 0) return false;  // another saver has them
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) != 0) return false;
    m_notifier = std::make_unique<QSocketNotifier>(gSignalPipe[1], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &QuitSaver::signalArrived);
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by these signals resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
        ::sigaction(kEndingSignals[i], &action, &gEarlierActions[i]);
    m_installed = true;
    return true;
}

void QuitSaver::signalArrived() {
    unsigned char byte = 0;
    if (::read(gSignalPipe[1], &byte, 1) != 1) return;
    // Keeps the first signal; any later one still saves and calls quit again.
    if (m_endingSignal == 0) m_endingSignal = byte;
    save();
    if (m_quit) m_quit();
}

void QuitSaver::save() {
    if (m_save && !m_save()) std::cerr << "korvane: could not save the track before quitting\n";
}

}  // namespace korvane
