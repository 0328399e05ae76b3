/*
 * Builds the subject, bodies and usage-log phrases of the sharing e-mails from the application
 * title and the store page address read from user settings.
 */
#include "ui/files/MailTexts.h"

#include "platform/UserSettings.h"
#include "ui/files/FilesContext.h"
#include "ui/files/MailComposer.h"

namespace korvane::mailtexts {
namespace {

QString storePage(const UserSettings* settings) {
    // Without settings the address is empty, so the body ends with two line breaks.
    return settings ? QString::fromStdString(settings->text(kStorePageAddressKey)) : QString();
}

QString title() { return QString::fromUtf8(kApplicationTitle); }

}  // namespace

QString subject() { return QStringLiteral("I created a track in %1!").arg(title()); }

QString trackBody(const UserSettings* settings) {
    // %1 takes the title and %2 the address. The multi-argument arg fills both in one pass, so a %
    // inside the title is never taken as a placeholder.
    return QStringLiteral("Check out the track I made in %1!\n\n%2")
        .arg(title(), storePage(settings));
}

QString recordingBody(const UserSettings* settings) {
    return QStringLiteral("Check out the recording I made in %1!!\n\n%2")
        .arg(title(), storePage(settings));
}

QString unavailable() {
    return QStringLiteral("Unable to send mail. Please ensure you have a mail account configured.");
}

QString resultPhrase(int result, const char* what) {
    const QString tail = QString::fromLatin1(what);
    // For example, kSent with "share email" gives "Sent share email", and kFailed gives "Failed to
    // share email".
    switch (result) {
        case MailComposer::kCancelled:
            return QStringLiteral("Cancelled ") + tail;
        case MailComposer::kSaved:
            return QStringLiteral("Saved ") + tail;
        case MailComposer::kSent:
            return QStringLiteral("Sent ") + tail;
        case MailComposer::kFailed:
            return QStringLiteral("Failed to ") + tail;
        // Any value outside the four results is logged as Not Sent.
        default:
            return QStringLiteral("Not Sent ") + tail;
    }
}

}  // namespace korvane::mailtexts
