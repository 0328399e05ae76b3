// Takes the user guide's screenshots: each guide scene on the real editor, tablet size, saved
// as <folder>/<scene>.png. Run by the build, so the guide always shows the screens as they are.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <iostream>

#include "GuideScenes.h"
#include "ui/base/VXAnimator.h"
#include "ui/base/VXFonts.h"
#include "ui/base/VXImageCache.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: korvane_guide_shots <folder>\n";
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::cerr << "korvane_guide_shots: cannot make " << argv[1] << "\n";
        return 1;
    }
    korvane::VXFonts::registerFonts();
    korvane::VXAnimator::setDurationScale(0.0);
    korvane::VXImageCache::instance().setDevicePixelRatio(1.0);
    int failures = 0;
    for (const korvane::test::GuideScene& scene : korvane::test::guideScenes()) {
        korvane::test::EditorRig rig(korvane::DeviceIdiom::Tablet);
        scene.prepare(rig);
        korvane::test::settle(rig);
        const QString path =
            folder + QLatin1Char('/') + QString::fromLatin1(scene.name) + QStringLiteral(".png");
        if (!rig.stage->grab().save(path)) {
            std::cerr << "korvane_guide_shots: cannot write " << path.toStdString() << "\n";
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
