// Runs every QtTest class of the shell in one offscreen application.
#include <QApplication>
#include <QTest>
#include <memory>

#include "ShellTests.h"
#include "ui/base/VXAnimator.h"

int main(int argc, char** argv) {
    // Uses the offscreen platform unless the caller already chose one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A zero scale makes animations end at once.
    korvane::VXAnimator::setDurationScale(0.0);
    int failures = 0;
    for (auto* make : {newNoticeBarTest, newStartupTest, newRemoteControlTest, newStageWindowTest,
                       newInstanceTest, newQuitSaverTest}) {
        std::unique_ptr<QObject> test(make());
        // qExec returns the number of failed checks; these are summed over all classes.
        failures += QTest::qExec(test.get(), argc, argv);
    }
    // Any failure gives exit code 1.
    return failures == 0 ? 0 : 1;
}
