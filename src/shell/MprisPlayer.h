#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace korvane {

// Remote control as Linux desktops and `playerctl` speak it: MPRIS2 on the session bus as
// org.mpris.MediaPlayer2.korvane. Commands arrive on the main thread through the callbacks;
// `changed` tells listeners that the status or the title moved. Main thread only.
class MprisPlayer : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kServiceName = "org.mpris.MediaPlayer2.korvane";
    static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";

    struct Callbacks {
        std::function<void()> play, pause, togglePlayback, stop, raise, quit;
        std::function<bool()> isPlaying;
        std::function<QString()> title;
        // Time played into the track, in microseconds of real time.
        std::function<qint64()> position;
    };

    explicit MprisPlayer(Callbacks callbacks, QObject* parent = nullptr);
    ~MprisPlayer() override;

    // Registers the service name (org.mpris.MediaPlayer2.korvane.instance<pid> when another
    // Korvane holds the plain one) and object; false when there is no session bus (best
    // effort: the app runs on without remote control).
    bool registerOnSessionBus();
    bool isRegistered() const { return m_registered; }
    // Emits PropertiesChanged when the status or the title differs from the last one sent.
    void changed();

    // What the adaptors ask for.
    const Callbacks& callbacks() const { return m_callbacks; }
    QString playbackStatus() const;
    QVariantMap metadata() const;
    qint64 position() const;

  private:
    Callbacks m_callbacks;
    bool m_registered = false;
    QString m_serviceName;
    QString m_lastStatus;
    QString m_lastTitle;
};

}  // namespace korvane
