/*
 * Decides whether this launch is the first Korvane for its session and library folder, and passes
 * file arguments between launches over a local socket. A launch first derives a socket name from
 * its environment with nameFor or defaultName, then calls listen. If listen returns false, another
 * instance answered, so the launch calls forward to send its files and can exit. The first
 * instance's server collects each incoming connection in a buffer. When that client disconnects,
 * it checks the buffer for the header line and emits filesReceived with the paths that follow.
 */
#include "shell/SingleInstance.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace korvane {
namespace {

// Every hand-over begins with this line, which tells it apart from a bare probe that sends
// nothing.
const QByteArray kHeader = QByteArrayLiteral("korvane-open\n");
// A socket path must fit sockaddr_un (108 bytes with its terminator).
constexpr int kLongestSocketPath = 100;

// Two spellings of the same existing folder give one name: symlinks are resolved. A folder that
// does not exist yet has an empty canonical path, so its absolute path is cleaned and used
// instead.
QString canonicalFolder(const QString& folder) {
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}

}  // namespace

InstanceScope InstanceScope::fromEnvironment(const QString& libraryFolder) {
    // WAYLAND_DISPLAY wins when both are set, so a Wayland session is not split by an XWayland
    // DISPLAY value.
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty()) display = qEnvironmentVariable("DISPLAY");
    return {.runtimeFolder = qEnvironmentVariable("XDG_RUNTIME_DIR"),
            .display = display,
            .sessionBus = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
            .libraryFolder = canonicalFolder(libraryFolder),
            .id = qEnvironmentVariable("KORVANE_INSTANCE_ID")};
}

QString SingleInstance::nameFor(const InstanceScope& scope) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Each part ends with a newline, so ("ab", "c") and ("a", "bc") hash differently. The runtime
    // folder is left out because it only decides where the socket lives.
    for (const QString& part : {scope.display, scope.sessionBus, scope.libraryFolder, scope.id}) {
        hash.addData(part.toUtf8());
        hash.addData(QByteArrayView("\n", 1));
    }
    // The first 16 hex characters, that is, 8 bytes of the digest.
    const QString digest = QString::fromLatin1(hash.result().toHex().left(16));
    const QString file = QStringLiteral("korvane-") + digest;
    // The runtime folder belongs to the session's user alone and is emptied at logout.
    if (!scope.runtimeFolder.isEmpty() && QDir::isAbsolutePath(scope.runtimeFolder)) {
        const QString path = QDir::cleanPath(scope.runtimeFolder) + QLatin1Char('/') + file;
        // For example, "/run/user/1000/korvane-" plus 16 hex characters is 39 bytes, well under
        // the limit.
        if (path.toLocal8Bit().size() <= kLongestSocketPath) return path;
    }
    // Without a slash, Qt places the socket in the temporary folder. The user id keeps different
    // users' sockets apart there.
    return QStringLiteral("korvane-%1-%2").arg(::getuid()).arg(digest);
}

QString SingleInstance::defaultName(const QString& libraryFolder) {
    return nameFor(InstanceScope::fromEnvironment(libraryFolder));
}

QString SingleInstance::handedOverLine(const QString& file) {
    return QStringLiteral("korvane: opened %1 in the running Korvane").arg(file);
}

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), m_name(std::move(name)) {}

bool SingleInstance::listen(bool* failed) {
    if (failed) *failed = false;
    {
        QLocalSocket probe;
        probe.connectToServer(m_name);
        // The probe socket closes when this block ends, having sent nothing, so a running instance
        // ignores it.
        if (probe.waitForConnected(500)) return false;  // someone answers: not the first
    }
    m_server = new QLocalServer(this);
    // Only this user may connect.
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
                // Empty lines are skipped, so a hand-over with no files emits an empty list.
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
    // False on a timeout lets the caller decide to start on its own.
    if (!socket.waitForConnected(timeoutMs)) return false;
    QByteArray payload = kHeader;
    for (const QString& file : files) payload += file.toUtf8() + '\n';
    socket.write(payload);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    socket.disconnectFromServer();
    // Waiting here keeps the process from exiting before the server has seen the disconnect, which
    // is what triggers parsing on its side.
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return true;
}

}  // namespace korvane
