/*
 * Finds the condensed display face once and registers it. It then builds fonts under the family
 * name the screens use, which a Qt substitution maps to whichever face was found, or to the
 * fallback.
 */
#include "ui/base/VXFonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QStringList>

#include "ui/base/LayoutEngine.h"

namespace korvane {
namespace {

// Tried in order; the first file that exists and yields a family wins.
constexpr const char* kFontFiles[] = {
    "/usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Bold.ttf",
    "/usr/share/fonts/truetype/roboto/hinted/RobotoCondensed-Bold.ttf",
    "/usr/share/fonts/truetype/roboto/RobotoCondensed-Bold.ttf",
};

QString& loadedFamily() {
    static QString family;
    return family;
}

}  // namespace

bool VXFonts::registerFonts() {
    QString& family = loadedFamily();
    // Once a family is remembered, later calls return at once. While none has been found, each
    // call probes the files again and reinserts the substitution.
    if (!family.isEmpty()) return true;
    for (const char* file : kFontFiles) {
        if (!QFile::exists(QString::fromLatin1(file))) continue;
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty()) {
            family = families.first();
            break;
        }
    }
    // If no file yields a family, a face already installed under that family name is used instead.
    if (family.isEmpty() && QFontDatabase::families().contains(QStringLiteral("Roboto Condensed")))
        family = QStringLiteral("Roboto Condensed");
    // Anyone asking for the design's family by name gets the condensed face (or the fallback).
    QFont::insertSubstitutions(QString::fromLatin1(kDisplayFamily),
                               {family.isEmpty() ? QStringLiteral("DejaVu Sans Condensed") : family,
                                QStringLiteral("DejaVu Sans Condensed")});
    return !family.isEmpty();
}

QFont VXFonts::dinCondBold(qreal points) {
    registerFonts();
    QFont font(QString::fromLatin1(kDisplayFamily));
    font.setWeight(QFont::Bold);
    // Sets a pixel size, not a point size, rounded with a floor of 1: 17.6 gives 18 and 0.3 gives
    // 1.
    font.setPixelSize(std::max(1, qRound(points)));
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont VXFonts::dinCondBold(qreal tabletPoints, qreal phonePoints) {
    return dinCondBold(LayoutEngine::pick(tabletPoints, phonePoints));
}

}  // namespace korvane
