/*
 * Builds the About page's HTML by wrapping a body in an inline style sheet whose sizes depend on
 * tablet or phone, and loads that body from About.html in the resources folder, falling back to a
 * short note when the file cannot be opened.
 */
#include "ui/info/AboutPage.h"

#include <QFile>

namespace korvane {

QString AboutPage::styled(const QString& body, bool tablet) {
    // Paragraph gaps derive from the text size: on a tablet, 20 px text gives a 10 px gap below
    // paragraphs and headings and a 5 px gap under headings.
    const int text = tablet ? 20 : 12;
    const int heading = tablet ? 30 : 18;
    // One rule per heading: the text engine does not read grouped selectors reliably.
    return QStringLiteral(
               "<html><head><style>"
               "body { font-family: 'DINCond-Bold'; font-weight: bold; color: #bebebe; }"
               "p { font-size: %1px; margin-top: 0px; margin-bottom: %3px; }"
               "h1 { font-size: %2px; color: #ffffff; margin-top: %3px; margin-bottom: %4px; }"
               "h2 { font-size: %2px; color: #ffffff; margin-top: %3px; margin-bottom: %4px; }"
               "h3 { font-size: %2px; color: #ffffff; margin-top: %3px; margin-bottom: %4px; }"
               "a { color: #FFF; }"
               "</style></head><body>%5</body></html>")
        .arg(text)
        .arg(heading)
        .arg(text / 2)
        .arg(text / 4)
        .arg(body);
}

QString AboutPage::load(const std::filesystem::path& resources, bool tablet) {
    QFile file(QString::fromStdString((resources / "About.html").string()));
    // A missing or unreadable file still yields a styled page, never an empty string.
    if (!file.open(QIODevice::ReadOnly)) {
        return styled(QStringLiteral("<p>The About page is missing from this installation.</p>"),
                      tablet);
    }
    // The file's bytes are decoded as UTF-8.
    return styled(QString::fromUtf8(file.readAll()), tablet);
}

}  // namespace korvane
