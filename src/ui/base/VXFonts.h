#pragma once

#include <QFont>
#include <QString>

namespace korvane {

// The display font the screens call "DINCond-Bold": Roboto Condensed Bold from Debian's
// fonts-roboto-unhinted, registered once under that family name. Main thread only.
class VXFonts {
  public:
    static constexpr const char* kDisplayFamily = "DINCond-Bold";

    VXFonts() = delete;

    // Loads the font file (when found) and maps the family name to it; true when the
    // condensed face is available. Safe to call more than once.
    static bool registerFonts();
    // "DINCond-Bold" at `points` (design points, one point per logical pixel).
    static QFont dinCondBold(qreal points);
    // One of a tablet / phone pair of sizes for the current idiom.
    static QFont dinCondBold(qreal tabletPoints, qreal phonePoints);
};

}  // namespace korvane
