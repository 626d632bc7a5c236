#include "AppProcess.h"
#include "AtspiReader.h"
#include "TestBuildPaths.h"
#include "TestEnvironment.h"

#include "app/PlatformServices.h"
#include "services/journal/JournalKeptFile.h"
#include "services/journal/JournalStorage.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <csignal>
#include <sys/stat.h>

namespace {
const char* const treeScript = QUILLOMARCH_SOURCE_DIR "/tests/support/atspi-tree.py";
// Room for a start, a press on the bus or an end on a machine busy with
// other work; only a change that never comes is a fault.
constexpr int waitMs = 120000;
} // namespace

// The real binary on an X server of the test's own, its journal held by
// another program: a write asked for in the journal tab (Add Word, pressed on
// the accessibility bus as a reader presses it) while it waits on the lock or
// after it failed, and then the app's end, a quit or the X server gone. The
// write is kept beside the journal and made at the next start.
class TestJournalAtAppEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void writeOutlivesTheEnd_data();
    void writeOutlivesTheEnd();
    void keptFileThatIsAFifoNeitherHoldsTheJournalNorTheEnd();

private:
    // A reader's command on the app: the first action of the showing object
    // so named and of that role; true once it was done.
    bool press(qint64 pid, const QString& name, const QString& role);
    // What the app's windows show on the bus, as lines; a read answered after
    // a press comes after the press's action has run.
    QString onBus(qint64 pid);

    QString m_python;
};

void TestJournalAtAppEnd::initTestCase()
{
    m_python = AtspiReader::python();
    QVERIFY2(AtspiReader::available(), AtspiReader::missing);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           "/Quillomarch/Quillomarch.conf";
    QSettings settings(config, QSettings::IniFormat);
    settings.setValue("hasCompletedWelcome", true);
    // No service of the app is reached from here.
    for (const char* key : {"freeDictionaryBaseURL", "wiktionaryBaseURL", "wikipediaAPIBaseURL", "unsplashAPIBaseURL",
                            "updateFeedURL"}) {
        settings.setValue(key, "http://127.0.0.1:9/");
    }
}

bool TestJournalAtAppEnd::press(qint64 pid, const QString& name, const QString& role)
{
    QProcess reader;
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start(m_python, {QString::fromUtf8(treeScript), QString::number(pid), "--press", name, "--role", role});
    if (!reader.waitForFinished(waitMs)) {
        reader.kill();
        reader.waitForFinished(10000);
        return false;
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object().value("pressed").toBool();
}

QString TestJournalAtAppEnd::onBus(qint64 pid)
{
    QProcess reader;
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start(m_python, {QString::fromUtf8(treeScript), QString::number(pid), "--text"});
    if (!reader.waitForFinished(waitMs)) {
        reader.kill();
        reader.waitForFinished(10000);
        return {};
    }
    return QString::fromUtf8(reader.readAllStandardOutput());
}

void TestJournalAtAppEnd::writeOutlivesTheEnd_data()
{
    // How the app ends: a signal (or two, the second while the first's quit
    // keeps the changes), or the X server gone.
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("failedFirst"); // else it still waits on the lock
    QTest::addColumn<QString>("loggingRules"); // the user's QT_LOGGING_RULES, if any
    QTest::newRow("quit after the write failed") << "SIGTERM" << true << QString();
    QTest::newRow("X server gone after the write failed") << "X server gone" << true << QString();
    QTest::newRow("X server gone while the write waits") << "X server gone" << false << QString();
    // Qt then drops its own word of the broken connection before anything of
    // the app's could read it.
    for (const char* rules : {"*.warning=false", "default.warning=false"}) {
        QTest::addRow("X server gone while the write waits, Qt's warnings silenced (%s)", rules)
            << "X server gone" << false << QString::fromLatin1(rules);
        QTest::addRow("X server gone after the write failed, Qt's warnings silenced (%s)", rules)
            << "X server gone" << true << QString::fromLatin1(rules);
    }
    // A terminal that closes, or logind ending the session's scope (SIGTERM, then SIGHUP).
    QTest::newRow("SIGHUP after the write failed") << "SIGHUP" << true << QString();
    QTest::newRow("SIGQUIT after the write failed") << "SIGQUIT" << true << QString();
    QTest::newRow("SIGHUP while the quit SIGTERM began keeps the write")
        << "SIGTERM, then SIGHUP" << true << QString();
}

void TestJournalAtAppEnd::writeOutlivesTheEnd()
{
    QFETCH(QString, end);
    QFETCH(bool, failedFirst);
    QFETCH(QString, loggingRules);
    const bool xServerGone = end == "X server gone";
    QProcess xvfb;
    const QString display = AppProcess::startXServer(xvfb);
    QVERIFY(!display.isEmpty());
    QTemporaryDir data;
    QVERIFY(data.isValid());
    const QString path = data.filePath("Quillomarch/journal.db");

    AppProcess app;
    app.environment.insert("XDG_DATA_HOME", data.path());
    // Qt serves the bus only when a reader asks for it, or always with this.
    app.environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    if (!loggingRules.isEmpty()) {
        app.environment.insert("QT_LOGGING_RULES", loggingRules);
    }
    QVERIFY(app.start(display));
    QVERIFY2(app.waitForLine("✅ Accessibility permissions granted", waitMs), app.output.constData());
    const qint64 pid = app.process.processId();
    QVERIFY(QTest::qWaitFor([&] { return press(pid, "Journal", "page tab"); }, waitMs));
    // The journal opened and loaded: the tab says it is empty (not that it is
    // loading, nor that it could not be opened).
    QVERIFY(QTest::qWaitFor([&] { return onBus(pid).contains("'No words yet'"); }, waitMs));

    // Another program takes the journal.
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    QVERIFY(QTest::qWaitFor(
        [&] { return sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK; }, waitMs));

    QVERIFY(QTest::qWaitFor([&] { return press(pid, "Add Word", "push button"); }, waitMs));
    if (failedFirst) {
        QVERIFY2(app.waitForLine("JournalStorage: ❌ Failed to add a blank entry. Result: 5", waitMs),
                 app.output.constData());
    } else {
        QVERIFY(!onBus(pid).isEmpty());
    }

    if (xServerGone) {
        xvfb.kill();
        QVERIFY(xvfb.waitForFinished(waitMs));
    } else if (end == "SIGTERM, then SIGHUP") {
        ::kill(pid_t(pid), SIGTERM);
        // The quit tries the write once more, and waits on the lock.
        QVERIFY2(
            app.waitForLine("JournalStorage: Closing; the journal's changes are made or kept first", waitMs),
            app.output.constData());
        ::kill(pid_t(pid), SIGHUP);
    } else {
        ::kill(pid_t(pid), end == "SIGHUP" ? SIGHUP : end == "SIGQUIT" ? SIGQUIT : SIGTERM);
    }
    QVERIFY2(app.process.waitForFinished(waitMs), "still running after its end");
    app.output += app.process.readAllStandardOutput();
    const QByteArray errors = app.process.readAllStandardError();
    QVERIFY2(app.process.exitStatus() == QProcess::NormalExit, qPrintable("ended by a signal: " + errors.right(2000)));
    QCOMPARE(app.process.exitCode(), xServerGone ? PlatformServices::displayLostExitCode : 0);
    if (!loggingRules.isEmpty()) {
        QVERIFY2(!errors.contains("The X11 connection broke"), errors.constData());
    }

    // Kept beside the journal while the other program still holds it.
    const JournalKeptFile::Read kept = JournalKeptFile::read(JournalKeptFile::pathFor(path));
    QVERIFY2(!kept.problem, qPrintable(kept.problem.value_or(QString())));
    QVERIFY2(kept.writes.size() == 1, app.output.constData());
    QCOMPARE(kept.writes.first().kind, JournalKeptFile::Write::Kind::blank);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // The next start makes it and says so.
    JournalStorage next(path);
    QSignalSpy notice(&next, &JournalStorage::notice);
    QTRY_VERIFY(next.hasLoaded());
    QCOMPARE(next.entries().size(), 1);
    QCOMPARE(next.entries().first().word, QString());
    QCOMPARE(notice.count(), 1);
}

// A FIFO where the kept file goes, which nothing writes to: the journal
// opens beside it (the FIFO is set aside), and a SIGTERM ends the app by
// itself as a quit does, never held by a read that waits.
void TestJournalAtAppEnd::keptFileThatIsAFifoNeitherHoldsTheJournalNorTheEnd()
{
    QProcess xvfb;
    const QString display = AppProcess::startXServer(xvfb);
    QVERIFY(!display.isEmpty());
    QTemporaryDir data;
    QVERIFY(data.isValid());
    QVERIFY(QDir(data.path()).mkpath("Quillomarch"));
    const QString kept = JournalKeptFile::pathFor(data.filePath("Quillomarch/journal.db"));
    QCOMPARE(::mkfifo(QFile::encodeName(kept).constData(), 0600), 0);

    AppProcess app;
    app.environment.insert("XDG_DATA_HOME", data.path());
    QVERIFY(app.start(display));
    QVERIFY2(
        app.waitForLine(
            "JournalStorage: ❌ Could not read the journal's waiting changes: it is not a plain file", waitMs),
        app.output.constData());
    QVERIFY2(app.waitForLine("✅ Accessibility permissions granted", waitMs), app.output.constData());
    ::kill(pid_t(app.process.processId()), SIGTERM);
    // As long as a quit takes on a busy machine; one held by the read never ends.
    QVERIFY2(app.process.waitForFinished(waitMs), "still running after SIGTERM");
    QCOMPARE(app.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.process.exitCode(), 0);
    struct stat left = {};
    QVERIFY(::lstat(QFile::encodeName(kept).constData(), &left) != 0);
    QCOMPARE(QDir(data.filePath("Quillomarch"))
                 .entryList({"journal.db.pending.unreadable-*"}, QDir::System)
                 .size(),
             1);
}

QUILLOMARCH_TEST_MAIN(TestJournalAtAppEnd)
#include "TestJournalAtAppEnd.moc"
