/*
 * Checks that labels and the clock label, whose drawn looks are kept in VXImageCache, always
 * render as their current state. A view drawn and then changed must render exactly like a fresh
 * view built with that change, and the clock, drawn character by character, must land within a
 * pixel of where a plain label puts the same text. drawAligned must put a picture rendered at the
 * painter's scale onto whole device pixels. init sets the cache's device pixel ratio to kScale
 * before each test, and cleanup puts it back to 0.0.
 */
#include <QPainter>
#include <QTest>
#include <functional>
#include <memory>

#include "BaseTests.h"
#include "ui/base/VXClockLabel.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXImageCache.h"
#include "ui/base/VXLabel.h"
#include "ui/support/ScaledRender.h"

using namespace korvane;
using korvane::test::renderScaled;

namespace {

// init gives the cache this same ratio, so it works at the scale that renderScaled paints with.
constexpr qreal kScale = korvane::test::kWindowScale;

// A view shown once and then changed must look exactly like a new one made that way: a face
// kept from before the change would show the old look.
template <typename View>
void expectChangedLooksLikeNew(const std::function<std::unique_ptr<View>()>& make,
                               const std::function<void(View&)>& change) {
    // Rendering once before the change makes the view build whatever look it keeps from its
    // starting state.
    auto shown = make();
    const QImage before = renderScaled(*shown);
    change(*shown);
    const QImage after = renderScaled(*shown);
    auto fresh = make();
    change(*fresh);
    // If the change left the picture as it was, the final comparison would pass without proving
    // anything, so the picture must differ.
    QVERIFY(after != before);
    QCOMPARE(after, renderScaled(*fresh));
}

// The bounding box of the pixels that differ from the background.
QRect inkBounds(const QImage& image) {
    // A default QRect is empty, and each qualifying pixel is added by union, so an image with no
    // ink gives an empty rect.
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Only pixels with a grey level above 96 count as ink, so the dark background and
            // faint edge pixels are left out.
            if (qGray(image.pixel(x, y)) > 96) ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

}  // namespace

class FaceCacheTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { VXImageCache::instance().setDevicePixelRatio(kScale); }
    // Putting the ratio back after each test keeps kScale from reaching the other test classes run
    // by the same main.
    void cleanup() { VXImageCache::instance().setDevicePixelRatio(0.0); }

    // A label shown once and then changed looks exactly like a new label made that way.
    void aChangedLabelLooksLikeANewOne_data() {
        // Each row changes one property of the label built at 374: 120x40, font 30/18, text
        // "00:00:01". For example, the size row takes it to 90x40.
        QTest::addColumn<std::function<void(VXLabel&)>>("change");
        QTest::newRow("text") << std::function<void(VXLabel&)>(
            [](VXLabel& l) { l.setText(QStringLiteral("00:00:02")); });
        QTest::newRow("colour") << std::function<void(VXLabel&)>(
            [](VXLabel& l) { l.setTextColor(Qt::yellow); });
        QTest::newRow("alignment") << std::function<void(VXLabel&)>(
            [](VXLabel& l) { l.setAlignment(Qt::AlignRight | Qt::AlignVCenter); });
        QTest::newRow("background") << std::function<void(VXLabel&)>(
            [](VXLabel& l) { l.setBackgroundColor(Qt::darkBlue); });
        QTest::newRow("size") << std::function<void(VXLabel&)>(
            [](VXLabel& l) { l.resize(90, 40); });
        QTest::newRow("font") << std::function<void(VXLabel&)>(
            [](VXLabel& l) { l.setFont(VXFonts::dinCondBold(20, 12)); });
    }
    void aChangedLabelLooksLikeANewOne() {
        QFETCH(std::function<void(VXLabel&)>, change);
        // Both the shown label and the fresh label come from this factory, so the change is the
        // only difference between them.
        expectChangedLooksLikeNew<VXLabel>(
            [] {
                auto label = std::make_unique<VXLabel>();
                label->resize(120, 40);
                label->setFont(VXFonts::dinCondBold(30, 18));
                label->setText(QStringLiteral("00:00:01"));
                return label;
            },
            change);
    }

    // The running clock keeps one picture per character; changed, it too looks like a new one.
    void aChangedClockLooksLikeANewOne_data() {
        // These rows are applied to the clock built at 399, which is 192x50 with font 35/20 and
        // text "00:00:01".
        QTest::addColumn<std::function<void(VXClockLabel&)>>("change");
        QTest::newRow("text") << std::function<void(VXClockLabel&)>(
            [](VXClockLabel& l) { l.setText(QStringLiteral("01:23:45")); });
        QTest::newRow("colour") << std::function<void(VXClockLabel&)>(
            [](VXClockLabel& l) { l.setTextColor(Qt::yellow); });
        QTest::newRow("font") << std::function<void(VXClockLabel&)>(
            [](VXClockLabel& l) { l.setFont(VXFonts::dinCondBold(20, 12)); });
        QTest::newRow("alignment") << std::function<void(VXClockLabel&)>(
            [](VXClockLabel& l) { l.setAlignment(Qt::AlignLeft); });
    }
    void aChangedClockLooksLikeANewOne() {
        QFETCH(std::function<void(VXClockLabel&)>, change);
        expectChangedLooksLikeNew<VXClockLabel>(
            [] {
                auto label = std::make_unique<VXClockLabel>();
                label->resize(192, 50);
                label->setFont(VXFonts::dinCondBold(35, 20));
                label->setText(QStringLiteral("00:00:01"));
                return label;
            },
            change);
    }

    // Drawn character by character, the clock's text sits where a label lays it out.
    void theClockSitsWhereALabelWouldDrawIt_data() {
        QTest::addColumn<int>("alignment");
        QTest::newRow("centre") << static_cast<int>(Qt::AlignCenter);
        QTest::newRow("left") << static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
        QTest::newRow("right") << static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
    }
    // The label and the clock get the same size, font, alignment and text, in the same order, so
    // only their drawing paths differ.
    void theClockSitsWhereALabelWouldDrawIt() {
        QFETCH(int, alignment);
        const QString text = QStringLiteral("00:03:75");
        VXLabel label;
        VXClockLabel clock;
        label.resize(192, 50);
        clock.resize(192, 50);
        label.setFont(VXFonts::dinCondBold(35, 20));
        clock.setFont(VXFonts::dinCondBold(35, 20));
        label.setAlignment(Qt::Alignment(alignment));
        clock.setAlignment(Qt::Alignment(alignment));
        label.setText(text);
        clock.setText(text);
        const QRect expected = inkBounds(renderScaled(label));
        const QRect ink = inkBounds(renderScaled(clock));
        // An empty reference box would make the edge comparison meaningless, so the label must
        // have drawn something.
        QVERIFY(!expected.isEmpty());
        // Each edge of the clock's ink may differ from the label's by at most one device pixel.
        const auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
        QVERIFY2(near(ink.left(), expected.left()) && near(ink.right(), expected.right()) &&
                     near(ink.top(), expected.top()) && near(ink.bottom(), expected.bottom()),
                 qPrintable(QStringLiteral("clock %1,%2 %3x%4, label %5,%6 %7x%8")
                                .arg(ink.x())
                                .arg(ink.y())
                                .arg(ink.width())
                                .arg(ink.height())
                                .arg(expected.x())
                                .arg(expected.y())
                                .arg(expected.width())
                                .arg(expected.height())));
    }

    // A picture rendered at the painter's scale is copied onto whole pixels, wherever it is
    // placed: a one-pixel line stays one sharp pixel, never smeared over two.
    void aFaceLandsOnWholePixels_data() {
        QTest::addColumn<double>("x");
        // Fractional offsets such as 3.3 and 10.5 fall between device pixels once scaled, which is
        // where a smeared copy would show.
        for (double x : {0.0, 3.3, 10.5, 17.9}) QTest::newRow(qPrintable(QString::number(x))) << x;
    }
    void aFaceLandsOnWholePixels() {
        QFETCH(double, x);
        // A 1-pixel pixmap with ratio kScale is 1/kScale points wide, so after
        // painter.scale(kScale) it covers exactly one device pixel.
        QPixmap line(1, 8);
        line.setDevicePixelRatio(kScale);
        line.fill(Qt::white);
        QImage image(40, 8, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            // With smooth transforms on, a placement that is not on a whole pixel would blend the
            // line into two partly lit pixels.
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.scale(kScale, kScale);
            VXImageCache::drawAligned(painter, QPointF(x, 0), line);
        }
        int lit = 0;
        // Row 4 is inside the 8-row line. Every pixel in it must be fully clear or fully lit, and
        // exactly one must be lit.
        for (int px = 0; px < image.width(); ++px) {
            const int alpha = qAlpha(image.pixel(px, 4));
            QVERIFY2(alpha == 0 || alpha == 255, qPrintable(QString::number(alpha)));
            lit += alpha == 255 ? 1 : 0;
        }
        QCOMPARE(lit, 1);
        // The lit column is the rounded device position, so x = 0.0 must light column 0.
        QCOMPARE(qAlpha(image.pixel(qRound(x * kScale), 4)), 255);
    }
};

// main takes ownership of the returned object and deletes it after qExec.
QObject* newFaceCacheTest() { return new FaceCacheTest; }

#include "FaceCacheTest.moc"
