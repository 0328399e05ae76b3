#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace korvane {

// E-mail through the desktop's mail program (`xdg-email`): a subject, a plain-text body and
// file attachments, passed as separate arguments (never through a shell). The program opens
// the user's composer; what the user does there is not reported back, so a composer that opened
// counts as sent. Main thread only.
class MailComposer : public QObject {
    Q_OBJECT
  public:
    // Results as a composer reports them.
    enum Result { kCancelled = 0, kSaved = 1, kSent = 2, kFailed = 3 };

    struct Message {
        QString subject;
        QString body;
        QStringList attachments;  // full paths
    };

    // True when the mail program is installed.
    static bool canSendMail(const QString& program);
    // The program's arguments for `message`.
    static QStringList arguments(const Message& message);

    // Starts the program; `done` hears the result once it has handed the message on (or
    // failed). The composer deletes itself afterwards; `parent` only keeps it until then.
    static MailComposer* compose(const QString& program, const Message& message,
                                 std::function<void(int result)> done, QObject* parent);

  private:
    explicit MailComposer(QObject* parent) : QObject(parent) {}
};

}  // namespace korvane
