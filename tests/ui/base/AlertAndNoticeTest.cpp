#include <QFontMetricsF>
#include <QTest>

#include "ui/base/LayoutEngine.h"
#include "ui/base/Screenshot.h"
#include "ui/base/VXAlertView.h"
#include "ui/base/VXButton.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXNotificationView.h"
#include "ui/base/VXStagePalette.h"
#include "ui/base/VXView.h"

Q_DECLARE_METATYPE(korvane::DeviceIdiom)

using namespace korvane;

namespace {

QRectF frameIn(const QWidget* widget, const QWidget* host) {
    return QRectF(widget->mapTo(host, QPointF()), QSizeF(widget->size()));
}

}  // namespace

class AlertAndNoticeTest : public QObject {
    Q_OBJECT
  private slots:
    void cleanup() { LayoutEngine::setIdiom(DeviceIdiom::Tablet); }

    // However many buttons, each lies on the panel, apart from the others, wide enough for its
    // title, and the panel on the screen.
    void alertButtonsStayOnThePanel_data() {
        QTest::addColumn<DeviceIdiom>("idiom");
        QTest::addColumn<QStringList>("titles");  // cancel first
        const QList<QPair<const char*, QStringList>> sets = {
            {"one", {"OK"}},
            {"two", {"No", "Yes"}},
            {"three", {"Cancel", "Yes", "No"}},
            {"four", {"Cancel", "Audio Only", "Track Only", "Both"}},
            {"long titles", {"Keep Everything As It Was", "Replace The Whole Track Now"}},
            {"stacked",
             {"Cancel The Whole Thing", "Keep The Old Mixer Levels", "Take The New Mixer Levels"}},
        };
        for (const auto& [name, titles] : sets) {
            QTest::newRow(qPrintable(QStringLiteral("tablet, %1").arg(QLatin1String(name))))
                << DeviceIdiom::Tablet << titles;
            QTest::newRow(qPrintable(QStringLiteral("phone, %1").arg(QLatin1String(name))))
                << DeviceIdiom::Phone << titles;
        }
    }
    void alertButtonsStayOnThePanel() {
        QFETCH(DeviceIdiom, idiom);
        QFETCH(QStringList, titles);
        LayoutEngine::setIdiom(idiom);
        VXView host;
        host.setFrame(QRectF(QPointF(), LayoutEngine::screenSize()));
        auto* alert = new VXAlertView(QStringLiteral("Automation"),
                                      QStringLiteral("Would you like to include mixer automation?"),
                                      titles.front(), titles.mid(1), &host);
        const QRectF panel = alert->panelRect();
        QVERIFY(QRectF(host.rect()).contains(panel));
        QCOMPARE(alert->buttonCount(), static_cast<int>(titles.size()));
        const QFontMetricsF metrics(VXFonts::dinCondBold(28, 16));
        for (int i = 0; i < alert->buttonCount(); ++i) {
            const QRectF button = alert->button(i)->frame();
            QVERIFY2(panel.contains(button), qPrintable(titles[i]));
            QVERIFY2(button.width() >= metrics.horizontalAdvance(titles[i]), qPrintable(titles[i]));
            for (int j = 0; j < i; ++j)
                QVERIFY2(!button.intersects(alert->button(j)->frame()), qPrintable(titles[i]));
        }
        host.setBackgroundColor(VXStagePalette::background());
        alert->setAlpha(1.0);
        saveScreenshot(
            host, QStringLiteral("alert-") + QString::fromLatin1(QTest::currentDataTag())
                                                 .replace(QLatin1String(", "), QLatin1String("-"))
                                                 .replace(QLatin1Char(' '), QLatin1Char('-')));
    }

    // The bar goes as low and as central as it can without covering a shown control; hidden
    // and faded controls do not count, and views marked as controls do.
    void theNoticeKeepsClearOfControls_data() {
        QTest::addColumn<DeviceIdiom>("idiom");
        QTest::newRow("tablet") << DeviceIdiom::Tablet;
        QTest::newRow("phone") << DeviceIdiom::Phone;
    }
    void theNoticeKeepsClearOfControls() {
        QFETCH(DeviceIdiom, idiom);
        LayoutEngine::setIdiom(idiom);
        const QSizeF screen = LayoutEngine::screenSize();
        const double u = LayoutEngine::deviceScale();
        VXView host;
        host.setFrame(QRectF(QPointF(), screen));
        const QSizeF bar(screen.width() / 2, LayoutEngine::pick(70, 30));
        const auto place = [&] { return VXNotificationView::placeOn(host, bar); };
        const auto bottomCentre =
            QRectF(screen.width() / 2 - bar.width() / 2, screen.height() - 8 - bar.height(),
                   bar.width(), bar.height());
        // Nothing there: the bottom centre.
        QCOMPARE(place(), bottomCentre);
        // A transport row across the middle of the bottom: above it, still centred.
        std::vector<VXButton*> row;
        for (int i = 0; i < 5; ++i) {
            auto* button = new VXButton(&host);
            button->setFrame(QRectF(screen.width() / 2 - 110 * u + i * 45 * u,
                                    screen.height() - 50 * u, 40 * u, 40 * u));
            row.push_back(button);
        }
        const QRectF aboveRow = place();
        for (VXButton* button : row) QVERIFY(!aboveRow.intersects(button->frame()));
        QVERIFY(aboveRow.bottom() <= screen.height() - 50 * u);
        QVERIFY(aboveRow.bottom() > screen.height() - 60 * u - 1);
        QCOMPARE(aboveRow.center().x(), screen.width() / 2);
        // A view that answers touches itself, marked, from the row up to the middle: above it.
        auto* wheels = new VXView(&host);
        wheels->setFrame(
            QRectF(0, screen.height() / 2, screen.width(), screen.height() / 2 - 50 * u));
        VXNotificationView::keepClearOf(wheels);
        const QRectF aboveWheels = place();
        QVERIFY(aboveWheels.bottom() <= screen.height() / 2);
        QVERIFY(aboveWheels.top() >= 8);
        QCOMPARE(aboveWheels.center().x(), screen.width() / 2);
        // Hidden or faded out, they do not count.
        wheels->hide();
        for (VXButton* button : row) button->setAlpha(0.0);
        QCOMPARE(place(), bottomCentre);
        // A button inside a faded parent does not count either; one inside a shown parent does.
        for (VXButton* button : row) button->setAlpha(1.0);
        auto* group = new VXView(&host);
        group->setFrame(QRectF(QPointF(), screen));
        auto* inside = new VXButton(group);
        inside->setFrame(QRectF(8, 8, screen.width() - 16, screen.height() - 16));
        group->setAlpha(0.0);
        QCOMPARE(place(), aboveRow);
        // With no free place at all: the bottom centre.
        group->setAlpha(1.0);
        QCOMPARE(place(), bottomCentre);
        QVERIFY(frameIn(inside, &host).contains(bottomCentre));
    }
};

QObject* newAlertAndNoticeTest() { return new AlertAndNoticeTest; }

#include "AlertAndNoticeTest.moc"
