/*
 * Builds a three-line message (the file's name, the cause followed by a full stop, and what was
 * kept) and shows it in a one-button OK alert over the host.
 */
#include "ui/files/FileWriteAlert.h"

#include "ui/base/VXAlertView.h"

namespace korvane {

void showFileWriteAlert(VXView* host, const QString& title, const std::filesystem::path& file,
                        const std::string& cause, const QString& kept) {
    QString why = QString::fromStdString(cause);
    // An empty cause falls back to a generic phrase, so the second line never reads as a bare full
    // stop.
    if (why.isEmpty()) why = QStringLiteral("the file could not be written");
    const QString message = QStringLiteral("%1\n%2.\n%3")
                                .arg(QString::fromStdString(file.filename().string()), why, kept);
    auto* alert = new VXAlertView(title, message, QStringLiteral("OK"), {}, host);
    alert->show({});
}

}  // namespace korvane
