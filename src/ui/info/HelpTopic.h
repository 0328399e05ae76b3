#pragma once

#include <QString>
#include <QStringList>

namespace korvane {

// The screens with a help button, each with its page of the user guide.
enum class HelpTopic { Contents, Play, Edit, Mixer, Browser, Builder };

// Where the guide and its pages live, and which setting may send a topic to a web page
// instead. Main thread only.
namespace HelpGuide {

// The guide's folder in the resources: "qrc:/guide/".
QString root();
// The page of a topic, e.g. "qrc:/guide/play.html".
QString pageFor(HelpTopic topic);
// The setting that, when it holds an address, sends the topic's help button there.
const char* addressKeyFor(HelpTopic topic);
// Every page of the guide, file names only ("index.html", …).
QStringList pages();
// Whether the guide is built into this program.
bool isAvailable();

}  // namespace HelpGuide

}  // namespace korvane
