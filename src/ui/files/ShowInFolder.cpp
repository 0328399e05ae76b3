/*
 * Reveals a file in the desktop file manager through the freedesktop FileManager1 D-Bus interface.
 * When there is no session bus, or the call does not get a normal reply, it opens the file's
 * folder instead.
 */
#include "ui/files/ShowInFolder.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>

namespace korvane {

void showInFolder(const QString& file, const std::function<void(const QUrl&)>& openUrl) {
    // The file manager's own interface selects the file; without one, the folder opens.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // Blocks the main thread for at most three seconds; an error reply or a timeout falls
        // through to opening the folder.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage) return;
    }
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(file).absolutePath());
    if (openUrl) {
        openUrl(folder);
    } else {
        QDesktopServices::openUrl(folder);
    }
}

}  // namespace korvane
