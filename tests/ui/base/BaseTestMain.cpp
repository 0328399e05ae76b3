// Runs every QtTest class of the widget base in one offscreen application.
#include <QApplication>
#include <QTest>
#include <memory>

#include "BaseTests.h"
#include "ui/base/VXAnimator.h"

// Forcing the offscreen platform only when QT_QPA_PLATFORM is unset lets a caller still choose a
// real display.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    korvane::VXAnimator::setDurationScale(0.0);
    int failures = 0;
    for (auto* make : {newAlertAndNoticeTest, newFaceCacheTest, newGestureTest, newImageAndFontTest,
                       newLayoutEngineTest, newQtRunLoopTest}) {
        std::unique_ptr<QObject> test(make());
        // Every test class gets the same arguments, and qExec's per-class failure count is summed
        // so that main returns 1 if any class failed.
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
