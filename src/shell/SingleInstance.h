#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace korvane {

// One running Korvane per user: the first instance listens on a local socket only its user can
// open; a later launch hands its file arguments over and exits. Main thread only.
class SingleInstance : public QObject {
    Q_OBJECT
  public:
    // The socket name for this user (KORVANE_INSTANCE_ID, when set, keeps tests apart).
    static QString defaultName();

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
