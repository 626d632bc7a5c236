#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>

// Runs the real binary, as a user would, on the test run's X server with
// private folders: start-up lines, windows, a second launch, SIGTERM.
class TestAppStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startsOpensMainWindowAndQuitsOnSigterm();
    void secondLaunchHandsOverAndEnds();

private:
    struct Running
    {
        QProcess process;
        QByteArray output;

        bool waitForLine(const QByteArray& line, int timeoutMs = 10000)
        {
            QElapsedTimer timer;
            timer.start();
            while (!output.contains(line + '\n') && timer.elapsed() < timeoutMs) {
                process.waitForReadyRead(100);
                output += process.readAllStandardOutput();
            }
            return output.contains(line + '\n');
        }
        QList<QByteArray> lines() const { return output.split('\n'); }
    };

    void start(Running& app);
    // Top-level X windows named "Quillomarch" with their sizes, from xwininfo.
    static QStringList quillomarchWindows();

    LoopbackHttpServer m_server;
};

void TestAppStart::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("needs the test run's X server (DISPLAY)");
    }
    m_server.route("/api/v2/entries/en/test", LoopbackHttpServer::Reply::json("[]"));
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           "/Quillomarch/Quillomarch.conf";
    QSettings settings(config, QSettings::IniFormat);
    settings.setValue("hasCompletedWelcome", true);
    settings.setValue("freeDictionaryBaseURL", m_server.baseUrl().toString());
    settings.setValue("wiktionaryBaseURL", m_server.baseUrl().toString() + "/wiktionary");
}

void TestAppStart::start(Running& app)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("WAYLAND_DISPLAY");
    app.process.setProcessEnvironment(env);
    app.process.setProcessChannelMode(QProcess::SeparateChannels);
    app.process.start(QStringLiteral(QUILLOMARCH_APP_BINARY), {});
    QVERIFY(app.process.waitForStarted(5000));
}

QStringList TestAppStart::quillomarchWindows()
{
    QProcess xwininfo;
    xwininfo.start("xwininfo", {"-root", "-children"});
    if (!xwininfo.waitForFinished(5000)) {
        return {};
    }
    QStringList windows;
    static const QRegularExpression line(R"re(0x[0-9a-f]+ "([^"]*)": \("quillomarch" [^)]*\)\s+(\d+x\d+))re");
    for (const QString& text : QString::fromUtf8(xwininfo.readAllStandardOutput()).split('\n')) {
        const auto match = line.match(text);
        if (match.hasMatch()) {
            windows << match.captured(1) + " " + match.captured(2);
        }
    }
    return windows;
}

void TestAppStart::startsOpensMainWindowAndQuitsOnSigterm()
{
    Running app;
    start(app);
    QVERIFY2(app.waitForLine("AppDelegate: Setup complete"), app.output.constData());
    QVERIFY2(app.waitForLine("✅ Accessibility permissions granted"), app.output.constData());

    // The start-up lines in their order, the missing tray said once.
    const QList<QByteArray> lines = app.lines();
    const qsizetype init = lines.indexOf("QuillomarchApp: App initializing...");
    const qsizetype launching = lines.indexOf("AppDelegate: applicationDidFinishLaunching - setting up services");
    const qsizetype complete = lines.indexOf("AppDelegate: Setup complete");
    const qsizetype granted = lines.indexOf("✅ Accessibility permissions granted");
    QVERIFY2(init >= 0 && init < launching && launching < complete && complete < granted, app.output.constData());
    QCOMPARE(app.output.count("No system tray available"), 1);

    QTRY_COMPARE_WITH_TIMEOUT(quillomarchWindows(), QStringList{"Quillomarch 800x600"}, 5000);
    // The reachability probe reaches the dictionary service about a second in.
    QTRY_VERIFY_WITH_TIMEOUT(!m_server.requests().isEmpty(), 5000);
    QCOMPARE(m_server.requests().first().path(), QByteArray("/api/v2/entries/en/test"));

    QElapsedTimer quitTimer;
    quitTimer.start();
    ::kill(pid_t(app.process.processId()), SIGTERM);
    QVERIFY(app.process.waitForFinished(5000));
    const qint64 quitMs = quitTimer.elapsed();
    QCOMPARE(app.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.process.exitCode(), 0);
    QVERIFY2(quitMs < 600, qPrintable(QString("quit took %1 ms").arg(quitMs)));
    QVERIFY(quitMs >= 200);
}

void TestAppStart::secondLaunchHandsOverAndEnds()
{
    Running first;
    start(first);
    QVERIFY2(first.waitForLine("✅ Accessibility permissions granted"), first.output.constData());
    QTRY_COMPARE_WITH_TIMEOUT(quillomarchWindows().size(), 1, 5000);

    Running second;
    start(second);
    QVERIFY(second.process.waitForFinished(5000));
    second.output += second.process.readAllStandardOutput();
    QCOMPARE(second.process.exitCode(), 0);
    QVERIFY2(second.output.contains("SingleInstance: Quillomarch is already running - asked it to come forward\n"),
             second.output.constData());
    QVERIFY(!second.output.contains("AppDelegate:"));

    // The first keeps running with its one main window (already visible: nothing new opens).
    QTest::qWait(300);
    QCOMPARE(first.process.state(), QProcess::Running);
    QCOMPARE(quillomarchWindows().size(), 1);

    ::kill(pid_t(first.process.processId()), SIGINT);
    QVERIFY(first.process.waitForFinished(5000));
    QCOMPARE(first.process.exitCode(), 0);
}

QUILLOMARCH_TEST_MAIN(TestAppStart)
#include "TestAppStart.moc"
