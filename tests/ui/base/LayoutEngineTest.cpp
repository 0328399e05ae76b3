/*
 * These cases check LayoutEngine's static conversion of design dimensions into screen dimensions,
 * which depends on the idiom and the safe-area insets. They also check the large-tablet check,
 * which depends on the native screen height, and the design screen size. All of these are global
 * setters, so cleanup clears the insets and height to nullopt and restores the Tablet idiom after
 * each case.
 */
#include <QTest>

#include "ui/base/LayoutEngine.h"

using korvane::DeviceIdiom;
using korvane::LayoutBorder;
using korvane::LayoutEngine;

class LayoutEngineTest : public QObject {
    Q_OBJECT
  private slots:
    void cleanup() {
        LayoutEngine::setIdiom(DeviceIdiom::Tablet);
        LayoutEngine::setSafeAreaInsets(std::nullopt);
        LayoutEngine::setNativeScreenHeight(std::nullopt);
    }

    // The border is an int cast to LayoutBorder: per the rows, 0 is top, 3 is right and 4 ignores
    // insets. Tablet doubles the dimension and then adds that side's inset: (85 × 2) + 20 = 190.
    // Phone keeps it: 10 + 30 = 40.
    void convertsByIdiomAndBorder_data() {
        QTest::addColumn<bool>("tablet");
        QTest::addColumn<QMarginsF>("insets");  // left, top, right, bottom
        QTest::addColumn<int>("border");
        QTest::addColumn<double>("dimension");
        QTest::addColumn<double>("expected");
        QTest::newRow("phone, no insets") << false << QMarginsF() << 4 << 65.0 << 65.0;
        QTest::newRow("tablet, no insets") << true << QMarginsF() << 4 << 65.0 << 130.0;
        QTest::newRow("tablet, top border") << true << QMarginsF(0, 20, 0, 0) << 0 << 85.0 << 190.0;
        QTest::newRow("phone, border none ignores insets")
            << false << QMarginsF(44, 20, 44, 21) << 4 << 10.0 << 10.0;
        QTest::newRow("phone, right border")
            << false << QMarginsF(44, 0, 30, 0) << 3 << 10.0 << 40.0;
    }
    void convertsByIdiomAndBorder() {
        QFETCH(bool, tablet);
        QFETCH(QMarginsF, insets);
        QFETCH(int, border);
        QFETCH(double, dimension);
        QFETCH(double, expected);
        LayoutEngine::setIdiom(tablet ? DeviceIdiom::Tablet : DeviceIdiom::Phone);
        LayoutEngine::setSafeAreaInsets(insets);
        QCOMPARE(LayoutEngine::convertWithDimension(dimension, static_cast<LayoutBorder>(border)),
                 expected);
    }

    void verticalAndHorizontalAddBothInsets() {
        LayoutEngine::setIdiom(DeviceIdiom::Phone);
        LayoutEngine::setSafeAreaInsets(QMarginsF(44, 20, 30, 21));
        // Vertical adds both top and bottom insets (10 + 20 + 21 = 41) and horizontal adds left
        // and right (10 + 44 + 30 = 84). The shifts are the inset sums alone: 41 and 74.
        QCOMPARE(LayoutEngine::convertVerticalWithDimension(10), 10.0 + 20 + 21);
        QCOMPARE(LayoutEngine::convertHorizontalWithDimension(10), 10.0 + 44 + 30);
        QCOMPARE(LayoutEngine::verticalShift(), 41.0);
        QCOMPARE(LayoutEngine::horizontalShift(), 74.0);
    }

    void largeTabletByNativeHeight_data() {
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("large");
        // The rows put the threshold between 2048 and 2700 native pixels.
        QTest::newRow("2732 pixels") << 2732.0 << true;
        QTest::newRow("2700 pixels") << 2700.0 << true;
        QTest::newRow("2048 pixels") << 2048.0 << false;
    }
    void largeTabletByNativeHeight() {
        QFETCH(double, height);
        QFETCH(bool, large);
        LayoutEngine::setNativeScreenHeight(height);
        QCOMPARE(LayoutEngine::isIpadXL(), large);
    }

    void designScreenFollowsIdiom() {
        // Under the default Tablet idiom the design screen is 1024×768; on phone it is 667×375,
        // and pick returns its second argument, 12.
        QCOMPARE(LayoutEngine::screenSize(), QSizeF(1024, 768));
        LayoutEngine::setIdiom(DeviceIdiom::Phone);
        QCOMPARE(LayoutEngine::screenSize(), QSizeF(667, 375));
        QCOMPARE(LayoutEngine::pick(20, 12), 12.0);
    }
};

QObject* newLayoutEngineTest() { return new LayoutEngineTest; }

#include "LayoutEngineTest.moc"
