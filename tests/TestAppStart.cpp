#include "TestEnvironment.h"

#include <QProcess>
#include <QtTest>

#include <csignal>

// Runs the real binary, as a user would, with private folders.
class TestAppStart : public QObject
{
    Q_OBJECT

private slots:
    void startsLogsAndQuitsOnSigterm();
};

void TestAppStart::startsLogsAndQuitsOnSigterm()
{
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains("DISPLAY")) {
        env.insert("QT_QPA_PLATFORM", "offscreen");
    }
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(QUILLOMARCH_APP_BINARY), {});
    QVERIFY(app.waitForStarted(5000));

    QByteArray output;
    QElapsedTimer timer;
    timer.start();
    while (!output.contains("QuillomarchApp: App initializing...\n") && timer.elapsed() < 10000) {
        app.waitForReadyRead(200);
        output += app.readAllStandardOutput();
    }
    QVERIFY2(output.contains("QuillomarchApp: App initializing...\n"), output.constData());

    ::kill(pid_t(app.processId()), SIGTERM);
    QVERIFY(app.waitForFinished(5000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
}

QUILLOMARCH_TEST_MAIN(TestAppStart)
#include "TestAppStart.moc"
