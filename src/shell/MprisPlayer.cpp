/*
 * Serves MPRIS2 on the session bus. The constructor attaches both adaptors as children, and
 * registerObject then exports their interfaces at one object path. The adaptors answer property
 * reads and method calls by forwarding to this object and its callbacks, each skipped when unset.
 * registerOnSessionBus records the status and title it starts from, and changed compares against
 * those to send a PropertiesChanged signal holding only what moved.
 */
#include "shell/MprisPlayer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <algorithm>

#include "shell/MprisPlayerAdaptor.h"
#include "shell/MprisRootAdaptor.h"

namespace korvane {

MprisPlayer::MprisPlayer(Callbacks callbacks, QObject* parent)
    : QObject(parent), m_callbacks(std::move(callbacks)) {
    // Both adaptors are owned through the QObject parent and must exist before registerObject so
    // their interfaces are exported.
    new MprisRootAdaptor(this, this);
    new MprisPlayerAdaptor(this, this);
}

MprisPlayer::~MprisPlayer() {
    if (!m_registered) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(QString::fromLatin1(kObjectPath));
    bus.unregisterService(m_serviceName);
}

bool MprisPlayer::registerOnSessionBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    if (!bus.registerObject(QString::fromLatin1(kObjectPath), this)) return false;
    // A second Korvane on this bus (another display or library folder) takes the
    // per-instance name players use for that.
    m_serviceName = QString::fromLatin1(kServiceName);
    // If the plain name is taken, it retries once with a pid suffix: process 4321 tries
    // "org.mpris.MediaPlayer2.korvane.instance4321". If both fail, the object is unregistered so
    // no half registration stays.
    if (!bus.registerService(m_serviceName)) {
        m_serviceName += QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
        if (!bus.registerService(m_serviceName)) {
            bus.unregisterObject(QString::fromLatin1(kObjectPath));
            return false;
        }
    }
    m_registered = true;
    // Baselines for changed, so its first call sends only what differs from the state at
    // registration.
    m_lastStatus = playbackStatus();
    m_lastTitle = m_callbacks.title ? m_callbacks.title() : QString();
    return true;
}

QString MprisPlayer::playbackStatus() const {
    // An unset isPlaying reads as Paused; the Stopped status is never reported.
    const bool playing = m_callbacks.isPlaying && m_callbacks.isPlaying();
    return playing ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

QVariantMap MprisPlayer::metadata() const {
    QVariantMap map;
    // The track id is one fixed path, because only the current track is described.
    map.insert(QStringLiteral("mpris:trackid"),
               QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/korvane/track/current"))));
    map.insert(QStringLiteral("xesam:title"), m_callbacks.title ? m_callbacks.title() : QString());
    return map;
}

qint64 MprisPlayer::position() const {
    // Negative positions are clamped to 0, and an unset callback gives 0.
    return m_callbacks.position ? std::max<qint64>(0, m_callbacks.position()) : 0;
}

void MprisPlayer::changed() {
    if (!m_registered) return;
    const QString status = playbackStatus();
    const QString title = m_callbacks.title ? m_callbacks.title() : QString();
    QVariantMap properties;
    if (status != m_lastStatus) properties.insert(QStringLiteral("PlaybackStatus"), status);
    if (title != m_lastTitle) properties.insert(QStringLiteral("Metadata"), metadata());
    // When nothing moved, no signal is sent and the baselines stay as they were.
    if (properties.isEmpty()) return;
    m_lastStatus = status;
    m_lastTitle = title;
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(kObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("PropertiesChanged"));
    // Arguments follow the PropertiesChanged layout: the interface name, the changed values, and
    // an empty list of invalidated names.
    signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << properties << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

MprisRootAdaptor::MprisRootAdaptor(MprisPlayer* player, QObject* object)
    : QDBusAbstractAdaptor(object), m_player(player) {}

// Each slot does nothing when its callback is unset.
void MprisRootAdaptor::Raise() {
    if (m_player->callbacks().raise) m_player->callbacks().raise();
}

void MprisRootAdaptor::Quit() {
    if (m_player->callbacks().quit) m_player->callbacks().quit();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisPlayer* player, QObject* object)
    : QDBusAbstractAdaptor(object), m_player(player) {}

QString MprisPlayerAdaptor::playbackStatus() const { return m_player->playbackStatus(); }

QVariantMap MprisPlayerAdaptor::metadata() const { return m_player->metadata(); }

qlonglong MprisPlayerAdaptor::position() const { return m_player->position(); }

void MprisPlayerAdaptor::Play() {
    if (m_player->callbacks().play) m_player->callbacks().play();
}

void MprisPlayerAdaptor::Pause() {
    if (m_player->callbacks().pause) m_player->callbacks().pause();
}

void MprisPlayerAdaptor::PlayPause() {
    if (m_player->callbacks().togglePlayback) m_player->callbacks().togglePlayback();
}

void MprisPlayerAdaptor::Stop() {
    if (m_player->callbacks().stop) m_player->callbacks().stop();
}

}  // namespace korvane
