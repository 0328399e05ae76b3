// One Korvane per desktop session and library folder: the instance's name, and the real
// program handing a second launch's file to the first with one line on stderr.
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include "shell/SingleInstance.h"
#include "support/ScratchFolder.h"

using namespace korvane;

namespace {

// A fixed scope with an empty id; the tests compare the name it gives with the name from a copy
// that differs in one field.
InstanceScope baseScope() {
    return {.runtimeFolder = QStringLiteral("/run/user/1000"),
            .display = QStringLiteral(":0"),
            .sessionBus = QStringLiteral("unix:path=/run/user/1000/bus"),
            .libraryFolder = QStringLiteral("/home/ana/.local/share/korvane"),
            .id = QString()};
}

// The real korvane on the offscreen platform with its own folders under `root`.
class Program {
  public:
    // Every folder the program uses is placed under root, so two Programs that share root and
    // library also share a runtime folder.
    Program(const QString& root, const QString& library, const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("KORVANE_RESOURCES_DIR", KORVANE_TEST_RESOURCES_DIR);
        env.insert("KORVANE_LIBRARY_DIR", library);
        env.insert("KORVANE_DOCUMENTS_DIR", root + "/documents");
        env.insert("KORVANE_TEMP_DIR", root + "/temp");
        env.insert("KORVANE_CONFIG_DIR", root + "/config");
        env.insert("XDG_STATE_HOME", root + "/state");
        env.insert("XDG_RUNTIME_DIR", root + "/runtime");
        // All Programs share this id, so two launches can differ only in their library folder.
        env.insert("KORVANE_INSTANCE_ID", "instance-test");
        // The runtime folder is created with owner-only permissions before the process starts.
        QDir().mkpath(root + "/runtime");
        QFile::setPermissions(root + "/runtime",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_process.setProcessEnvironment(env);
        // The null backend is always passed ahead of the caller's arguments.
        m_process.start(QStringLiteral(KORVANE_BINARY), QStringList{"--backend", "null"} + args);
    }
    // Only a process that is still running is killed, with up to 5 s for it to end.
    ~Program() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Waits (without blocking the test's own loop) until stderr holds `text`.
    bool waitForOutput(const QString& text, int timeoutMs = 30000) {
        // Polls every 20 ms and appends stderr to m_err, so earlier output stays available to
        // err() and to later waits. It stops early once the process has ended.
        for (int waited = 0; waited < timeoutMs; waited += 20) {
            m_err += QString::fromLocal8Bit(m_process.readAllStandardError());
            if (m_err.contains(text)) return true;
            if (m_process.state() == QProcess::NotRunning) break;
            QTest::qWait(20);
        }
        // A last read picks up output written between the final poll and the process ending.
        m_err += QString::fromLocal8Bit(m_process.readAllStandardError());
        return m_err.contains(text);
    }
    // Returns whether the process ended within the timeout, after collecting any stderr that is
    // left.
    bool finish(int timeoutMs = 30000) {
        for (int waited = 0; waited < timeoutMs && m_process.state() != QProcess::NotRunning;
             waited += 20)
            QTest::qWait(20);
        m_err += QString::fromLocal8Bit(m_process.readAllStandardError());
        return m_process.state() == QProcess::NotRunning;
    }
    int exitCode() const { return m_process.exitCode(); }
    const QString& err() const { return m_err; }

  private:
    QProcess m_process;
    QString m_err;
};

}  // namespace

class InstanceTest : public QObject {
    Q_OBJECT
  private slots:
    void nameFollowsTheSessionAndTheLibrary_data() {
        QTest::addColumn<QString>("field");
        QTest::newRow("another display") << "display";
        QTest::newRow("another session bus") << "sessionBus";
        QTest::newRow("another library folder") << "libraryFolder";
        QTest::newRow("another test id") << "id";
    }
    void nameFollowsTheSessionAndTheLibrary() {
        QFETCH(QString, field);
        const InstanceScope base = baseScope();
        InstanceScope other = base;
        if (field == "display") other.display = QStringLiteral(":1");
        if (field == "sessionBus") other.sessionBus = QStringLiteral("unix:abstract=/tmp/dbus-x");
        if (field == "libraryFolder") other.libraryFolder = QStringLiteral("/media/gig/korvane");
        if (field == "id") other.id = QStringLiteral("two");
        // Equal scopes must always give the same name, and changing the one field must change it.
        QCOMPARE(SingleInstance::nameFor(base), SingleInstance::nameFor(baseScope()));
        QVERIFY(SingleInstance::nameFor(base) != SingleInstance::nameFor(other));
    }

    void socketLivesInTheSessionsRuntimeFolder() {
        InstanceScope scope = baseScope();
        QVERIFY(SingleInstance::nameFor(scope).startsWith("/run/user/1000/korvane-"));
        // Without a runtime folder (or one too deep for a socket path) the name goes to the
        // temporary folder and carries the user's id.
        const QString uid = QString::number(::getuid());
        scope.runtimeFolder.clear();
        QVERIFY(SingleInstance::nameFor(scope).startsWith("korvane-" + uid + "-"));
        // A 120-character folder name makes the path long enough to take the same fallback as an
        // empty one.
        scope.runtimeFolder = "/run/" + QString(120, QLatin1Char('x'));
        QVERIFY(SingleInstance::nameFor(scope).startsWith("korvane-" + uid + "-"));
    }

    void libraryFolderIsNamedByItsRealPath() {
        ScratchFolder scratch;
        const QString real = QString::fromStdString((scratch / "library").string());
        QDir().mkpath(real);
        QFile::link(real, QString::fromStdString((scratch / "link").string()));
        // A trailing slash on the real path and a symlink to it must both give the same library
        // folder.
        QCOMPARE(InstanceScope::fromEnvironment(real + "/").libraryFolder,
                 InstanceScope::fromEnvironment(QString::fromStdString((scratch / "link").string()))
                     .libraryFolder);
    }

    void aSecondLaunchHandsItsFileOverAndSaysSo() {
        ScratchFolder scratch;
        const QString root = QString::fromStdString(scratch.path().string());
        const QString library = root + "/library";
        // Started without a file, this first program is ready once it reports its editor.
        Program first(root, library, {});
        QVERIFY2(first.waitForOutput("korvane: editor shown after"), qPrintable(first.err()));
        const QString song = QDir(KORVANE_TEST_RESOURCES_DIR).filePath("Funk-7a.kvd");

        // Same root and library, so this launch finds the first and must exit with code 0 after
        // writing exactly one line.
        Program second(root, library, {song});
        QVERIFY(second.finish());
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(second.err(), "korvane: opened " + QFileInfo(song).absoluteFilePath() +
                                   " in the running Korvane\n");
        // The first program confirms the handover using the same absolute path.
        QVERIFY2(first.waitForOutput("korvane: handed over " + QFileInfo(song).absoluteFilePath()),
                 qPrintable(first.err()));

        // Another library folder is another Korvane: it starts its own window.
        Program elsewhere(root, root + "/other-library", {song});
        QVERIFY2(elsewhere.waitForOutput("korvane: editor shown after"),
                 qPrintable(elsewhere.err()));
        QVERIFY(!elsewhere.err().contains("in the running Korvane"));
    }
};

// Returns a new test object for the caller to run and own.
QObject* newInstanceTest() { return new InstanceTest; }

#include "InstanceTest.moc"
