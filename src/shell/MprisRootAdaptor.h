/*
 * Exposes the root MPRIS2 interface for an MprisPlayer. Its properties are constants that D-Bus
 * clients read, and the Raise and Quit slots forward to the player's callbacks.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

namespace korvane {

class MprisPlayer;

// org.mpris.MediaPlayer2: identity and window control.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
  public:
    // object is the QObject the interface is attached to and becomes the adaptor's parent; player
    // is where the callbacks come from.
    MprisRootAdaptor(MprisPlayer* player, QObject* object);
    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Korvane"); }
    QString desktopEntry() const { return QStringLiteral("korvane"); }
    QStringList supportedUriSchemes() const { return {QStringLiteral("file")}; }
    QStringList supportedMimeTypes() const {
        return {QStringLiteral("application/x-korvane-track")};
    }

  public slots:
    void Raise();
    void Quit();

  private:
    // Not owned. MprisPlayer passes itself as both arguments, so the player outlives its adaptor.
    MprisPlayer* m_player;
};

}  // namespace korvane
