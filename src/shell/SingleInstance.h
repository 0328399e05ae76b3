#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace korvane {

// What one running Korvane stands for: a launch in the same desktop session (the same display
// and session bus) with the same library folder hands its files over; one on another display
// or with other storage starts its own.
struct InstanceScope {
    QString runtimeFolder;  // the session's runtime folder ($XDG_RUNTIME_DIR); empty: none
    QString display;        // WAYLAND_DISPLAY, else DISPLAY
    QString sessionBus;     // DBUS_SESSION_BUS_ADDRESS
    QString libraryFolder;  // absolute
    QString id;             // KORVANE_INSTANCE_ID: keeps tests apart

    static InstanceScope fromEnvironment(const QString& libraryFolder);
};

// One running Korvane per session and library folder: the first instance listens on a local
// socket only its user can open; a later launch hands its file arguments over and exits.
// Main thread only.
class SingleInstance : public QObject {
    Q_OBJECT
  public:
    // The socket for `scope`: a path in the runtime folder, or a name in the temporary folder
    // carrying the user's id when there is no runtime folder.
    static QString nameFor(const InstanceScope& scope);
    // The socket for this session and `libraryFolder`.
    static QString defaultName(const QString& libraryFolder);
    // The line a launch prints after handing `file` over.
    static QString handedOverLine(const QString& file);

    explicit SingleInstance(QString name, QObject* parent = nullptr);

    // True when this process is now the listening first instance; false when another one
    // answers (or nothing could listen at all, when `failed` is set).
    bool listen(bool* failed = nullptr);
    // Sends the files (absolute paths) to the running instance. thread: main
    bool forward(const QStringList& files, int timeoutMs = 3000);

  signals:
    // The files a later launch handed over (possibly none: it wants the window raised).
    void filesReceived(const QStringList& files);

  private:
    QString m_name;
    QLocalServer* m_server = nullptr;
};

}  // namespace korvane
