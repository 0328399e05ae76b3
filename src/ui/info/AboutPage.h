#pragma once

#include <QString>
#include <filesystem>

namespace korvane {

// The About text as the links panel shows it: the shipped page in the display face, links
// white, body text light grey, sizes of the idiom. Main thread only.
namespace AboutPage {

// The page's body wrapped in the panel's style, for a tablet or a phone.
QString styled(const QString& body, bool tablet);
// <resources>/About.html, styled; a short note when the file cannot be read.
QString load(const std::filesystem::path& resources, bool tablet);

}  // namespace AboutPage

}  // namespace korvane
