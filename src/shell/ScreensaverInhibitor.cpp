/*
 * Asks the desktop's org.freedesktop.ScreenSaver service to hold off the screensaver. setInhibited
 * records the wish, then sends Inhibit asynchronously when no cookie is held and none is pending,
 * or UnInhibit with the held cookie. The reply handler stores the cookie and applies a release
 * that came in while the call was pending. A cookie of 0 means none is held.
 */
#include "shell/ScreensaverInhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace korvane {
namespace {

QDBusMessage call(const QString& method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                          QStringLiteral("/org/freedesktop/ScreenSaver"),
                                          QStringLiteral("org.freedesktop.ScreenSaver"), method);
}

}  // namespace

ScreensaverInhibitor::ScreensaverInhibitor(QObject* parent) : QObject(parent) {}

ScreensaverInhibitor::~ScreensaverInhibitor() { setInhibited(false); }

void ScreensaverInhibitor::setInhibited(bool inhibited) {
    m_wanted = inhibited;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus, only the wish is kept.
    if (!bus.isConnected()) return;
    if (inhibited && m_cookie == 0 && !m_pending) {
        QDBusMessage message = call(QStringLiteral("Inhibit"));
        message << QStringLiteral("Korvane") << QStringLiteral("Playing backing tracks");
        m_pending = true;
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 2000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher* w) {
                    QDBusPendingReply<uint> reply = *w;
                    m_pending = false;
                    // On an error the cookie stays 0, so a later setInhibited(true) tries again.
                    if (!reply.isError()) m_cookie = reply.value();
                    w->deleteLater();
                    // The cookie is now set, so this call sends UnInhibit.
                    if (!m_wanted) setInhibited(false);  // the app left the front meanwhile
                });
    } else if (!inhibited && m_cookie != 0) {
        QDBusMessage message = call(QStringLiteral("UnInhibit"));
        message << m_cookie;
        // Cleared before sending. The UnInhibit reply is not awaited, so a failed release is not
        // retried.
        m_cookie = 0;
        bus.asyncCall(message, 2000);
    }
}

}  // namespace korvane
