/*
 * Reads outward addresses from user settings, keeping only those that parse as absolute URLs,
 * builds a mailto address only from a value that matches a single-mailbox pattern, and opens
 * addresses through a caller-supplied function or the desktop's default handler.
 */
#include "ui/info/InfoSettings.h"

#include <QDesktopServices>
#include <QRegularExpression>

#include "platform/UserSettings.h"

namespace korvane {

QUrl InfoSettings::address(const UserSettings* settings, const char* key) {
    if (!settings) return {};
    const QString text = QString::fromStdString(settings->text(key)).trimmed();
    if (text.isEmpty()) return {};
    // Strict parsing plus the scheme check means a value without a scheme, such as a bare host
    // name, reads as empty.
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty() ? url : QUrl();
}

QUrl InfoSettings::supportMail(const UserSettings* settings) {
    if (!settings) return {};
    const QString text = QString::fromStdString(settings->text(kSupportEmailKey))
                             .trimmed()
                             .remove(QRegularExpression(QStringLiteral("^mailto:")));
    // One plain mailbox: no spaces, no option-like start, exactly one @ with text on both sides.
    static const QRegularExpression mailbox(
        QStringLiteral("^[^\\s@,;<>\"'-][^\\s@,;<>\"']*@[^\\s@,;<>\"']+$"));
    if (!mailbox.match(text).hasMatch()) return {};
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // The checked mailbox becomes the path of the mailto URL.
    url.setPath(text);
    return url;
}

void InfoSettings::openAddress(const std::function<void(const QUrl&)>& open, const QUrl& url) {
    // An empty address opens nothing.
    if (url.isEmpty()) return;
    if (open) {
        open(url);
    } else {
        QDesktopServices::openUrl(url);
    }
}

}  // namespace korvane
