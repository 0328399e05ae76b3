/*
 * These cases check the image cache, font registration and the animator, all of which keep
 * process-wide state: the layout idiom, the cache's pixel ratio and the animator's duration scale.
 * Each case sets what it needs, and cleanup puts those three settings back after every case so
 * that one case's values never reach the next. Images are checked by pixel size, point size,
 * opacity and cache identity; fonts by the face actually matched; fades by when their completion
 * callbacks run.
 */
#include <QFontInfo>
#include <QTest>

#include "ui/base/LayoutEngine.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXImageCache.h"
#include "ui/base/VXView.h"

using namespace korvane;

class ImageAndFontTest : public QObject {
    Q_OBJECT
  private slots:
    // Runs after every case: Tablet idiom, ratio 0.0 and duration scale 0.0 are the settings the
    // other cases start from.
    void cleanup() {
        LayoutEngine::setIdiom(DeviceIdiom::Tablet);
        VXImageCache::instance().setDevicePixelRatio(0.0);
        VXAnimator::setDurationScale(0.0);
    }

    // The idiom picks the point size (44 on tablet, 22 on phone), and pixels are points times the
    // ratio: phone at 1.5 gives 22 × 1.5 = 33.
    void imagesRenderAtDeviceScaleTimesPixelRatio_data() {
        QTest::addColumn<bool>("tablet");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QSizeF>("points");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("tablet 1x") << true << 1.0 << QSizeF(44, 44) << QSize(44, 44);
        QTest::newRow("tablet 2x") << true << 2.0 << QSizeF(44, 44) << QSize(88, 88);
        QTest::newRow("phone 1.5x") << false << 1.5 << QSizeF(22, 22) << QSize(33, 33);
        // The window's scale times the screen's ratio.
        QTest::newRow("tablet, window at 0.75") << true << 0.75 << QSizeF(44, 44) << QSize(33, 33);
        // 44 points × 1.25 = 55 pixels.
        QTest::newRow("tablet, window at 1.25") << true << 1.25 << QSizeF(44, 44) << QSize(55, 55);
    }
    void imagesRenderAtDeviceScaleTimesPixelRatio() {
        QFETCH(bool, tablet);
        QFETCH(double, ratio);
        QFETCH(QSizeF, points);
        QFETCH(QSize, pixels);
        LayoutEngine::setIdiom(tablet ? DeviceIdiom::Tablet : DeviceIdiom::Phone);
        VXImageCache& cache = VXImageCache::instance();
        cache.setDevicePixelRatio(ratio);
        const QPixmap play = cache.imageNamed("PlayIcon.png");
        QVERIFY(!play.isNull());
        QCOMPARE(play.size(), pixels);
        QCOMPARE(play.deviceIndependentSize(), points);
        // Drawn, not empty: the centre of the triangle is opaque.
        QVERIFY(qAlpha(play.toImage().pixel(pixels.width() / 2, pixels.height() / 2)) > 200);
        // The name with and without ".png" must come back as the same cached pixmap, not a second
        // render.
        QCOMPARE(cache.imageNamed("PlayIcon").cacheKey(), play.cacheKey());
    }

    // A ratio change must drop the cached pixmap: under the Tablet idiom left by cleanup, 44
    // pixels at 1.0 become 44 × 3 / 2 = 66 at 1.5, while the point size stays 44.
    void aNewRatioRendersTheArtworkAgain() {
        VXImageCache& cache = VXImageCache::instance();
        cache.setDevicePixelRatio(1.0);
        const QPixmap before = cache.imageNamed("PlayIcon.png");
        cache.setDevicePixelRatio(1.5);
        const QPixmap after = cache.imageNamed("PlayIcon.png");
        QVERIFY(after.cacheKey() != before.cacheKey());
        QCOMPARE(after.size(), before.size() * 3 / 2);
        QCOMPARE(after.deviceIndependentSize(), before.deviceIndependentSize());
    }

    void backdropIsRenderedToTheWindowsPixels() {
        // renderedImage scales the artwork to an exact pixel size rather than a point size, and
        // gives a null image for an unknown name.
        const QImage backdrop =
            VXImageCache::instance().renderedImage("Background.png", {1600, 900});
        QCOMPARE(backdrop.size(), QSize(1600, 900));
        // Filled edge to edge, corners included.
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(1599, 0), QPoint(0, 899), QPoint(1599, 899)})
            QCOMPARE(qAlpha(backdrop.pixel(corner)), 255);
        QVERIFY(VXImageCache::instance().renderedImage("NoSuchImage", {10, 10}).isNull());
    }

    void everyNamedImageExists() {
        for (const char* name : {"PlayIcon.png",
                                 "PauseIcon.png",
                                 "RewindIcon.png",
                                 "MixerIcon.png",
                                 "PianoIcon.png",
                                 "ActionIcon.png",
                                 "GenreIcon.png",
                                 "Biography-Icon.png",
                                 "QuestionMarkIcon.png",
                                 "JoinOn.png",
                                 "JoinOff",
                                 "CloseIcon.png",
                                 "ButtonSmall.png",
                                 "ButtonSmallOn.png",
                                 "ButtonLarge.png",
                                 "ButtonLargeOn.png",
                                 "ButtonVerySmall.png",
                                 "ButtonVerySmallOn.png",
                                 "BpmBackground.png",
                                 "PopOverBackground.png",
                                 "PopoverContentBackground.png",
                                 "ButtonOff",
                                 "ButtonOn",
                                 "Background.png",
                                 "2048x2732"}) {
            // The name is passed as the failure message, so a failing run reports which image is
            // missing.
            QVERIFY2(!VXImageCache::instance().imageNamed(name).isNull(), name);
        }
        QVERIFY(VXImageCache::instance().imageNamed("NoSuchImage.png").isNull());
    }

    void displayFontIsTheCondensedFace() {
        // Registration has to succeed first; QFontInfo reports the face that was actually matched,
        // so this proves the condensed face is installed, not merely asked for.
        QVERIFY(VXFonts::registerFonts());
        const QFontInfo info(VXFonts::dinCondBold(30));
        QCOMPARE(info.family(), QStringLiteral("Roboto Condensed"));
        QVERIFY(info.bold());
        // Under the Tablet idiom the first of the two sizes is used: 20 pixels.
        QCOMPARE(VXFonts::dinCondBold(20, 12).pixelSize(), 20);
    }

    void instantAnimationsFinishAtOnce() {
        VXView view;
        bool done = false;
        // With the duration scale at 0.0 the fade finishes inside the call: the callback has
        // already run and the alpha is already at the target 0.0.
        VXAnimator::fade(&view, 0.0, 1.0, [&] { done = true; });
        QVERIFY(done);
        QCOMPARE(view.alpha(), 0.0);
    }

    void timedFadeReachesItsEndAndReplacesTheRunningOne() {
        // A scale of 1.0 makes durations real. The second fade on the same view, to 0.5 over 0.02
        // s, replaces the running 0.2 s fade, so only the second callback is seen.
        VXAnimator::setDurationScale(1.0);
        VXView view;
        bool firstDone = false;
        bool secondDone = false;
        VXAnimator::fade(&view, 0.0, 0.2, [&] { firstDone = true; });
        VXAnimator::fade(&view, 0.5, 0.02, [&] { secondDone = true; });
        QTRY_VERIFY(secondDone);
        QCOMPARE(view.alpha(), 0.5);
        QTest::qWait(50);
        QVERIFY(!firstDone);
    }
};

QObject* newImageAndFontTest() { return new ImageAndFontTest; }

#include "ImageAndFontTest.moc"
