/*
 * Sends a message through MailComposer and logs the result as a usage phrase. On failure it either
 * shows an alert offering the file in its folder or, when the host view is gone, deletes the
 * temporary files made for the message. Everything the callback needs is captured by value, and
 * the host through a QPointer, because the callback runs after send has returned.
 */
#include "ui/files/MailHandOff.h"

#include <QFile>
#include <QPointer>

#include "platform/AnalyticsLog.h"
#include "ui/base/VXAlertView.h"
#include "ui/base/VXView.h"
#include "ui/files/MailTexts.h"
#include "ui/files/ShowInFolder.h"

namespace korvane::mailhandoff {
namespace {

void offerTheFile(VXView* host, const QStringList& attachments, const QStringList& made,
                  const std::function<void(const QUrl&)>& openUrl) {
    // Only with an attachment does the alert get a Show in Folder button. Without one it offers OK
    // alone.
    const bool hasFile = !attachments.isEmpty();
    auto* alert = new VXAlertView(
        QStringLiteral("No E-mail Program"), noMailProgramMessage(), QStringLiteral("OK"),
        hasFile ? QStringList{QStringLiteral("Show in Folder")} : QStringList{}, host);
    // Audio made for the message lies in the temporary folder, where the user would not look.
    const QString shown = made.isEmpty() ? attachments.value(0) : made.first();
    alert->show([shown, made, openUrl](int index) {
        // Showing the folder keeps the made files so the user can attach them. Any other answer
        // removes them.
        if (index == 1) {
            showInFolder(shown, openUrl);
            return;
        }
        for (const QString& file : made) QFile::remove(file);
    });
}

}  // namespace

QString noMailProgramMessage() {
    return QStringLiteral(
        "No e-mail program is set up on this computer, so the message could not be written. "
        "You can attach the file to an e-mail yourself.");
}

void send(const FilesContext& context, const MailComposer::Message& message, const char* usage,
          const QStringList& madeForMessage) {
    AnalyticsLog* analytics = context.analytics;
    // The QPointer turns null if the host view is destroyed before the mail program ends, and the
    // callback checks for that.
    QPointer<VXView> host = context.host;
    const QStringList attachments = message.attachments;
    const std::function<void(const QUrl&)> openUrl = context.openUrl;
    MailComposer::compose(
        context.mailProgram, message,
        [analytics, host, usage, attachments, madeForMessage, openUrl](int result) {
            // usage is a raw pointer read after send has returned, so it must point at storage
            // that lives that long, such as a literal.
            if (analytics) analytics->event(mailtexts::resultPhrase(result, usage).toStdString());
            if (result != MailComposer::kFailed) return;
            if (host) {
                offerTheFile(host, attachments, madeForMessage, openUrl);
            } else {
                // There is no view to hold the alert, so the files made only for this message are
                // removed at once.
                for (const QString& file : madeForMessage) QFile::remove(file);
            }
        },
        context.host);
}

}  // namespace korvane::mailhandoff
