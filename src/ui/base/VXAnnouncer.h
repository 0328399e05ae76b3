#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include "ui/base/VXView.h"

namespace korvane {

// Tells a screen reader what changed on its own (playing started, a section began, a notice):
// a notification object on the stage whose name is the latest announcement, renamed and shown
// anew for each one. What is announced in one turn of the event loop, or within a second of
// the last, is said with it ("Playing. Section Intro"): a reader reads the name after it
// changed, and a second change at once would hide the first. Invisible on screen and to touches.
// Main thread only.
class VXAnnouncer : public VXView {
    Q_OBJECT
  public:
    // Makes the shared announcer on `host` (the stage); replaces the previous one.
    static VXAnnouncer* install(VXView* host);
    static void uninstall();
    // Announces on the shared announcer, if any; remembered either way.
    static void announce(const QString& text);
    // The latest announcement, also when no announcer was installed (tests).
    static const QString& lastAnnouncement();

    explicit VXAnnouncer(VXView* host);
    ~VXAnnouncer() override;

  private:
    void say(const QString& text);
    void flush();

    static constexpr qint64 kTogetherMs = 1000;

    QStringList m_pending;
    QStringList m_said;  // what the name says now, part by part
    QElapsedTimer m_lastSaid;
};

}  // namespace korvane
