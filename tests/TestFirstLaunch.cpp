#include "AppProcess.h"
#include "TestEnvironment.h"

#include <QProcess>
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
    // How long the real binary and the desktop may take to show a change: a
    // loaded machine can starve the app's start-up for many seconds, and only
    // a change that never comes is a fault.
    static constexpr int appWaitMs = 120'000;

    // Keys typed through the X server into whatever window has the focus.
    static bool typeKeys(const QStringList& keys);
    static void stop(AppProcess& app);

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

bool TestFirstLaunch::typeKeys(const QStringList& keys)
{
    QProcess xdotool;
    xdotool.start("xdotool", QStringList{"key", "--delay", "150"} + keys);
    return xdotool.waitForFinished(appWaitMs) && xdotool.exitCode() == 0;
}

void TestFirstLaunch::stop(AppProcess& app)
{
    ::kill(pid_t(app.process.processId()), SIGTERM);
    app.process.waitForFinished(appWaitMs);
}

void TestFirstLaunch::welcomeOnFirstLaunchThenStraightToTheMainWindow()
{
    const QString welcome = "Set up Quillomarch 520x640";
    {
        AppProcess app;
        QVERIFY(app.start());
        QVERIFY2(app.waitForLine("AppDelegate: applicationDidFinishLaunching - setting up services"),
                 app.output.constData());
        QElapsedTimer sinceLaunch;
        sinceLaunch.start();
        QVERIFY2(app.waitForLine("AppDelegate: Setup complete"), app.output.constData());
        QVERIFY(!AppProcess::windows().join(',').contains("Set up Quillomarch")); // not before the first-run check

        while (!AppProcess::windows().contains(welcome) && sinceLaunch.elapsed() < appWaitMs) {
            QTest::qWait(25);
        }
        const qint64 shownAfter = sinceLaunch.elapsed();
        QVERIFY2(AppProcess::windows().contains(welcome), qPrintable(AppProcess::windows().join(", ")));
        // 0.8 s after launching finished; the clock here started a little after the log line.
        QVERIFY2(shownAfter >= 650, qPrintable(QString("shown after %1 ms").arg(shownAfter)));
        QVERIFY(!AppProcess::windows().contains("Quillomarch 800x600")); // neither the main window...
        QVERIFY(!app.output.contains("Accessibility permissions")); // ...nor the alert

        // Return twice reaches the last step, with the keyboard on its title;
        // Shift+Tab twice goes round to "Open Journal" (past "Done"), and Space presses it.
        QTest::qWait(300);
        QVERIFY(typeKeys({"Return", "Return", "shift+Tab", "shift+Tab", "space"}));
        QTRY_VERIFY_WITH_TIMEOUT(AppProcess::windows().contains("Quillomarch 800x600"), appWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!AppProcess::windows().contains(welcome), appWaitMs);
        QVERIFY(QSettings(m_config, QSettings::IniFormat).value("hasCompletedWelcome").toBool());
        stop(app);
        QCOMPARE(app.process.exitCode(), 0);
    }
    {
        AppProcess app;
        QVERIFY(app.start());
        QVERIFY2(app.waitForLine("✅ Accessibility permissions granted"), app.output.constData());
        QTRY_VERIFY_WITH_TIMEOUT(AppProcess::windows().contains("Quillomarch 800x600"), appWaitMs);
        QVERIFY(!AppProcess::windows().join(',').contains("Set up Quillomarch"));
        stop(app);
    }
}

QUILLOMARCH_TEST_MAIN(TestFirstLaunch)
#include "TestFirstLaunch.moc"
