/*
 * Launches the mail program as a child process with the message passed as an argument list. It
 * reports one result when the program fails to start or when it exits. The composer then deletes
 * itself, and the QProcess, parented to it, goes with it.
 */
#include "ui/files/MailComposer.h"

#include <QProcess>
#include <QStandardPaths>

namespace korvane {

bool MailComposer::canSendMail(const QString& program) {
    // findExecutable searches PATH, so both an absent program and an empty name give false.
    return !program.isEmpty() && !QStandardPaths::findExecutable(program).isEmpty();
}

QStringList MailComposer::arguments(const Message& message) {
    QStringList args{QStringLiteral("--utf8"), QStringLiteral("--subject"), message.subject,
                     QStringLiteral("--body"), message.body};
    // Each attachment adds its own pair, so two files give --attach a --attach b.
    for (const QString& file : message.attachments) args << QStringLiteral("--attach") << file;
    return args;
}

MailComposer* MailComposer::compose(const QString& program, const Message& message,
                                    std::function<void(int)> done, QObject* parent) {
    auto* composer = new MailComposer(parent);
    auto* process = new QProcess(composer);
    const QString path = QStandardPaths::findExecutable(program);
    auto finish = [composer, done = std::move(done)](int result) {
        if (done) done(result);
        composer->deleteLater();
    };
    connect(process, &QProcess::errorOccurred, composer, [finish](QProcess::ProcessError error) {
        // Only a start failure reports here. A crash also ends in finished, which reports it, so a
        // run reports once.
        if (error == QProcess::FailedToStart) finish(kFailed);
    });
    connect(process, &QProcess::finished, composer,
            [finish](int code, QProcess::ExitStatus status) {
                // Only a normal exit with code 0 counts as sent. A crash or any non-zero code
                // counts as failed.
                finish(status == QProcess::NormalExit && code == 0 ? kSent : kFailed);
            });
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // When the PATH search finds nothing, the bare program name is passed as it stands.
    process->start(path.isEmpty() ? program : path, arguments(message));
    return composer;
}

}  // namespace korvane
