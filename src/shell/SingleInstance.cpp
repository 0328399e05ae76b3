#include "shell/SingleInstance.h"

#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>

namespace korvane {
namespace {

const QByteArray kHeader = QByteArrayLiteral("korvane-open\n");

}  // namespace

QString SingleInstance::defaultName() {
    const QString id = qEnvironmentVariable("KORVANE_INSTANCE_ID");
    return QStringLiteral("korvane-%1%2")
        .arg(::getuid())
        .arg(id.isEmpty() ? QString() : QLatin1Char('-') + id);
}

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), m_name(std::move(name)) {}

bool SingleInstance::listen(bool* failed) {
    if (failed) *failed = false;
    {
        QLocalSocket probe;
        probe.connectToServer(m_name);
        if (probe.waitForConnected(500)) return false;  // someone answers: not the first
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // A socket left by a crashed instance: nobody answered the probe, so take it over.
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name)) {
            if (failed) *failed = true;
            return true;  // run alone rather than not at all
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QLocalSocket::readyRead, socket,
                    [socket, buffer] { buffer->append(socket->readAll()); });
            connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
                buffer->append(socket->readAll());
                socket->deleteLater();
                // A probe (a launch checking whether we run) sends nothing; a hand-over starts
                // with the header line.
                if (!buffer->startsWith(kHeader)) return;
                QStringList files;
                for (const QByteArray& line : buffer->mid(kHeader.size()).split('\n')) {
                    if (!line.isEmpty()) files << QString::fromUtf8(line);
                }
                emit filesReceived(files);
            });
        }
    });
    return true;
}

bool SingleInstance::forward(const QStringList& files, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(timeoutMs)) return false;
    QByteArray payload = kHeader;
    for (const QString& file : files) payload += file.toUtf8() + '\n';
    socket.write(payload);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return true;
}

}  // namespace korvane
