// Runs the screen-reader and keyboard test classes in one offscreen application.
#include <QApplication>
#include <QTest>
#include <memory>

QObject* newScreenReaderTest();
QObject* newKeyboardWalkTest();

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int failures = 0;
    for (auto* make : {newScreenReaderTest, newKeyboardWalkTest}) {
        std::unique_ptr<QObject> test(make());
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
