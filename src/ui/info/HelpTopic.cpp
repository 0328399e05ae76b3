/*
 * Maps each help topic to a page file inside the embedded guide resources and to the name of the
 * setting that can redirect that topic to a web address. root and pageFor give "qrc:" URLs for a
 * browser view, while pages and isAvailable read the same folder through the ":/" resource path
 * form.
 */
#include "ui/info/HelpTopic.h"

#include <QDir>
#include <QFile>

namespace korvane {
namespace {

// The return after the switch covers values outside the enumerators and falls back to the contents
// page.
const char* fileFor(HelpTopic topic) {
    switch (topic) {
        case HelpTopic::Contents:
            return "index.html";
        case HelpTopic::Play:
            return "play.html";
        case HelpTopic::Edit:
            return "edit.html";
        case HelpTopic::Mixer:
            return "mixer.html";
        case HelpTopic::Browser:
            return "browser.html";
        case HelpTopic::Builder:
            return "builder.html";
    }
    return "index.html";
}

}  // namespace

QString HelpGuide::root() { return QStringLiteral("qrc:/guide/"); }

// Joins the folder and file name: Mixer gives "qrc:/guide/mixer.html".
QString HelpGuide::pageFor(HelpTopic topic) { return root() + QString::fromLatin1(fileFor(topic)); }

const char* HelpGuide::addressKeyFor(HelpTopic topic) {
    switch (topic) {
        case HelpTopic::Contents:
            return "Korvane_HelpAddress";
        case HelpTopic::Play:
            return "Korvane_PlayHelpAddress";
        case HelpTopic::Edit:
            return "Korvane_EditHelpAddress";
        case HelpTopic::Mixer:
            return "Korvane_MixerHelpAddress";
        case HelpTopic::Browser:
            return "Korvane_BrowserHelpAddress";
        case HelpTopic::Builder:
            return "Korvane_BuilderHelpAddress";
    }
    // Values outside the enumerators fall back to the general help setting.
    return "Korvane_HelpAddress";
}

QStringList HelpGuide::pages() {
    // Lists only files ending in .html in the guide's resource folder, sorted by name.
    return QDir(QStringLiteral(":/guide"))
        .entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
}

// The guide counts as present whenever its index page is built in; other pages are not checked.
bool HelpGuide::isAvailable() { return QFile::exists(QStringLiteral(":/guide/index.html")); }

}  // namespace korvane
