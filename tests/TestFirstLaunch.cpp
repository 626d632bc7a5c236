#include "TestEnvironment.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>

// The real binary on the test run's X server, with a private home that has
// never seen Quillomarch: the welcome window, finishing it, the next launch.
class TestFirstLaunch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void welcomeOnFirstLaunchThenStraightToTheMainWindow();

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
                process.waitForReadyRead(20);
                output += process.readAllStandardOutput();
            }
            return output.contains(line + '\n');
        }
        void stop()
        {
            ::kill(pid_t(process.processId()), SIGTERM);
            process.waitForFinished(5000);
        }
    };

    void start(Running& app);
    // Our top-level X windows as "title WxH", from xwininfo.
    static QStringList windows();
    // Keys typed through the X server into whatever window has the focus.
    static bool typeKeys(const QStringList& keys);

    QString m_config;
};

void TestFirstLaunch::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("needs the test run's X server (DISPLAY)");
    }
    m_config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               "/Quillomarch/Quillomarch.conf";
    QVERIFY(!QFile::exists(m_config));
    // No network during tests: the reachability probe goes to a closed local port.
    QSettings settings(m_config, QSettings::IniFormat);
    settings.setValue("freeDictionaryBaseURL", "http://127.0.0.1:9");
    settings.setValue("wiktionaryBaseURL", "http://127.0.0.1:9/wiktionary");
}

void TestFirstLaunch::start(Running& app)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("WAYLAND_DISPLAY");
    app.process.setProcessEnvironment(env);
    app.process.start(QStringLiteral(QUILLOMARCH_APP_BINARY), {});
    QVERIFY(app.process.waitForStarted(5000));
}

QStringList TestFirstLaunch::windows()
{
    QProcess xwininfo;
    xwininfo.start("xwininfo", {"-root", "-children"});
    if (!xwininfo.waitForFinished(5000)) {
        return {};
    }
    QStringList found;
    static const QRegularExpression line(R"re(0x[0-9a-f]+ "([^"]*)": \("quillomarch" [^)]*\)\s+(\d+x\d+))re");
    for (const QString& text : QString::fromUtf8(xwininfo.readAllStandardOutput()).split('\n')) {
        const auto match = line.match(text);
        if (match.hasMatch()) {
            found << match.captured(1) + " " + match.captured(2);
        }
    }
    return found;
}

bool TestFirstLaunch::typeKeys(const QStringList& keys)
{
    QProcess xdotool;
    xdotool.start("xdotool", QStringList{"key", "--delay", "150"} + keys);
    return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

void TestFirstLaunch::welcomeOnFirstLaunchThenStraightToTheMainWindow()
{
    const QString welcome = "Set up Quillomarch 520x640";
    {
        Running app;
        start(app);
        QVERIFY2(app.waitForLine("AppDelegate: applicationDidFinishLaunching - setting up services"),
                 app.output.constData());
        QElapsedTimer sinceLaunch;
        sinceLaunch.start();
        QVERIFY2(app.waitForLine("AppDelegate: Setup complete"), app.output.constData());
        QVERIFY(!windows().join(',').contains("Set up Quillomarch")); // not before the first-run check

        while (!windows().contains(welcome) && sinceLaunch.elapsed() < 8000) {
            QTest::qWait(25);
        }
        const qint64 shownAfter = sinceLaunch.elapsed();
        QVERIFY2(windows().contains(welcome), qPrintable(windows().join(", ")));
        // 0.8 s after launching finished; the clock here started a little after the log line.
        QVERIFY2(shownAfter >= 650, qPrintable(QString("shown after %1 ms").arg(shownAfter)));
        QVERIFY(!windows().contains("Quillomarch 800x600")); // neither the main window...
        QVERIFY(!app.output.contains("Accessibility permissions")); // ...nor the alert

        // Return twice reaches the last step; there Space presses the focused "Open Journal".
        QTest::qWait(300);
        QVERIFY(typeKeys({"Return", "Return", "space"}));
        QTRY_VERIFY_WITH_TIMEOUT(windows().contains("Quillomarch 800x600"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!windows().contains(welcome), 5000);
        QVERIFY(QSettings(m_config, QSettings::IniFormat).value("hasCompletedWelcome").toBool());
        app.stop();
        QCOMPARE(app.process.exitCode(), 0);
    }
    {
        Running app;
        start(app);
        QVERIFY2(app.waitForLine("✅ Accessibility permissions granted"), app.output.constData());
        QTRY_VERIFY_WITH_TIMEOUT(windows().contains("Quillomarch 800x600"), 5000);
        QVERIFY(!windows().join(',').contains("Set up Quillomarch"));
        app.stop();
    }
}

QUILLOMARCH_TEST_MAIN(TestFirstLaunch)
#include "TestFirstLaunch.moc"
