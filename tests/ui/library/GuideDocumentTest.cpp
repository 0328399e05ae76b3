// The groove guides of the generated pack, read back through QtPdf: every sub-genre's guide opens,
// has two pages per style in catalogue order, and its text names each style's number, time
// signature and tempo as the catalogue has them.
#include <QGuiApplication>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>
#include <QTest>
#include <iostream>

#include "model/ContentLayout.h"
#include "model/GenreCatalogue.h"
#include "model/TimeSignature.h"
#include "model/VXGenre.h"
#include "model/VXStyle.h"

using namespace korvane;

class GuideDocumentTest : public QObject {
    Q_OBJECT
  private slots:
    void everySubGenreHasAGuideThatMatchesTheCatalogue() {
        StorageRoots roots;
        roots.resources = KORVANE_TEST_RESOURCES_DIR;
        roots.library = KORVANE_TEST_LIBRARY_DIR;
        // The catalogue is read from the test resource and library roots, and any warnings go to
        // std::cerr.
        const GenreCatalogue catalogue(roots, std::cerr);
        int guides = 0;
        for (const auto& top : catalogue.genres()) {
            for (const auto& genre : top->subGenres()) {
                const auto path = catalogue.layout().genrePdfPath(*genre);
                // A sub-genre with no guide path fails here, with its name as the message.
                QVERIFY2(path, genre->name().c_str());
                QPdfDocument document;
                QCOMPARE(document.load(QString::fromStdString(path->string())),
                         QPdfDocument::Error::None);
                const auto& styles = genre->styles();
                // The page count must be exactly twice the style count, so five styles must give
                // ten pages.
                QCOMPARE(document.pageCount(), static_cast<int>(styles.size()) * 2);
                for (std::size_t s = 0; s < styles.size(); ++s) {
                    const VXStyle& style = *styles[s];
                    for (int half = 0; half < 2; ++half) {
                        // Style s owns pages 2s and 2s+1, so the third style (s = 2) is checked on
                        // pages 4 and 5.
                        const int page = static_cast<int>(s) * 2 + half;
                        // Words without their spacing: the reader may break lines anywhere.
                        QString text = document.getAllText(page).text();
                        // With all whitespace gone, every expected string below is written without
                        // spaces, as in "Style%1", "%1BPM" and "GrooveA".
                        text.remove(QRegularExpression(QStringLiteral("\\s")));
                        // The failure message gives the sub-genre name, the 1-based page number
                        // and the first 160 characters of the stripped text.
                        const QString where = QStringLiteral("%1, page %2: %3")
                                                  .arg(QString::fromStdString(genre->name()))
                                                  .arg(page + 1)
                                                  .arg(text.left(160));
                        QVERIFY2(text.contains(QStringLiteral("Style%1").arg(style.number())),
                                 qPrintable(where));
                        QVERIFY2(text.contains(QStringLiteral("%1BPM").arg(style.bpm())),
                                 qPrintable(where));
                        QVERIFY2(text.contains(QString::fromStdString(
                                     timesignature::displayName(style.timeSignature()))),
                                 qPrintable(where));
                        // The first page of a style must name GrooveA and GrooveC, and the second
                        // must name FillA and Ending.
                        QVERIFY2(text.contains(half == 0 ? QStringLiteral("GrooveA")
                                                         : QStringLiteral("FillA")),
                                 qPrintable(where));
                        QVERIFY2(text.contains(half == 0 ? QStringLiteral("GrooveC")
                                                         : QStringLiteral("Ending")),
                                 qPrintable(where));
                    }
                }
                ++guides;
            }
        }
        // This keeps an empty catalogue from passing with no guide checked at all.
        QVERIFY(guides > 0);
    }
};

QTEST_MAIN(GuideDocumentTest)
#include "GuideDocumentTest.moc"
