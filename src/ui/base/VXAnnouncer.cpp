#include "ui/base/VXAnnouncer.h"

#include <QAccessible>
#include <QPointer>
#include <QTimer>

namespace korvane {
namespace {

QPointer<VXAnnouncer>& shared() {
    static QPointer<VXAnnouncer> announcer;
    return announcer;
}

QString& latest() {
    static QString text;
    return text;
}

}  // namespace

VXAnnouncer* VXAnnouncer::install(VXView* host) {
    uninstall();
    shared() = new VXAnnouncer(host);  // the host owns it
    return shared();
}

void VXAnnouncer::uninstall() {
    if (shared()) shared()->deleteLater();
    shared() = nullptr;
}

void VXAnnouncer::announce(const QString& text) {
    latest() = text;
    if (shared()) shared()->say(text);
}

const QString& VXAnnouncer::lastAnnouncement() { return latest(); }

VXAnnouncer::VXAnnouncer(VXView* host) : VXView(host) {
    setObjectName(QStringLiteral("announcer"));
    setUserInteractionEnabled(false);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFrame(QRectF(0, 0, 1, 1));
    show();
}

VXAnnouncer::~VXAnnouncer() = default;

void VXAnnouncer::say(const QString& text) {
    if (m_pending.isEmpty()) QTimer::singleShot(0, this, &VXAnnouncer::flush);
    m_pending << text;
}

void VXAnnouncer::flush() {
    // A reader reads the name when it gets to it: news close on the heels of the last is said
    // with it, so that neither is lost ("Playing. Section Intro").
    if (m_lastSaid.isValid() && m_lastSaid.elapsed() < kTogetherMs && !m_said.isEmpty())
        m_pending.prepend(m_said.constLast());
    while (m_pending.size() > 3) m_pending.removeFirst();
    const QString text = m_pending.join(QStringLiteral(". "));
    m_said = m_pending;
    m_pending.clear();
    m_lastSaid.start();
    // The same words twice are still news: clear first so the name changes.
    if (accessibleName() == text) setAccessibleName(QString());
    setAccessibleName(text);  // sends the name change
    if (QAccessible::isActive()) {
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

}  // namespace korvane
