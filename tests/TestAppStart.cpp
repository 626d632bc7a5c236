#include "AppOnAccessibilityBus.h"
#include "AppProcess.h"
#include "AtspiReader.h"
#include "LoopbackHttpServer.h"
#include "TestBuildPaths.h"
#include "TestEnvironment.h"

#include "app/AppDelegate.h"
#include "app/PlatformServices.h"
#include "services/journal/JournalKeptFile.h"
#include "services/speech/PronunciationPlayer.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <memory>
#include <vector>

#include <csignal>

// Xlib (in the X11 header) after Qt: its macros break Qt headers.
#include "platform/x11/X11Support.h"

namespace {
// Limits for what a user waits on, wide enough for a machine busy with other
// work; how fast the app starts and quits is measured in BenchAppStart.
constexpr int startLimitMs = 60000;
constexpr int quitLimitMs = 30000;
} // namespace

// Runs the real binary, as a user would, on the test run's X server with
// private folders: start-up lines, windows, a second launch, SIGTERM.
class TestAppStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startsOpensMainWindowAndQuitsOnSigterm();
    void secondLaunchHandsOverAndEnds();
    void lockFileRemovedUnderARunningCopyLeavesOneCopy();
    void xServerGoingAwayEndsTheAppCleanly();
    void startsAsTheFirstClientOfABareXServer();
    void noXServerEndsWithStatusOne_data();
    void noXServerEndsWithStatusOne();
    void manyLaunchesAtOnceLeaveOneOwner();
    void secondCopyFromAnotherSessionLeavesTheJournalAlone();
    void lockFileThatCannotBeOpenedLeavesOneOwner_data();
    void lockFileThatCannotBeOpenedLeavesOneOwner();

private:
    // The main window carries the application's icon and the class the
    // desktop entry's StartupWMClass names.
    static void checkWindowIdentity();
    // A start that may not run says why in a warning a screen reader reads,
    // and ends with status 1 once the user has pressed its OK; its standard
    // error, read to the end, lands in errors.
    static void readAndDismissRefusal(AppProcess& app, const QByteArray& words, QByteArray& errors);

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

void TestAppStart::startsOpensMainWindowAndQuitsOnSigterm()
{
    // Audio a run killed mid-word left, where this version and older ones played it.
    const QString leftover =
        PronunciationPlayer::playingDirectory() + "/quillomarch_pronunciation_a1b2c3.mp3";
    QFile left(leftover);
    QVERIFY(left.open(QIODevice::WriteOnly));
    left.close();
    QTemporaryFile older(QDir::tempPath() + "/quillomarch_pronunciation_XXXXXX.mp3");
    QVERIFY(older.open());
    QVERIFY(QFile::exists(older.fileName())); // named only once asked for its name

    AppProcess app;
    QVERIFY(app.start());
    QVERIFY2(app.waitForLine("AppDelegate: Setup complete", startLimitMs), app.output.constData());
    QVERIFY(!QFile::exists(leftover));
    QVERIFY(!QFile::exists(older.fileName()));
    QVERIFY2(app.waitForLine("✅ Accessibility permissions granted", startLimitMs), app.output.constData());

    // The start-up lines in their order, the missing tray said once.
    const QList<QByteArray> lines = app.lines();
    const qsizetype init = lines.indexOf("QuillomarchApp: App initializing...");
    const qsizetype launching = lines.indexOf("AppDelegate: applicationDidFinishLaunching - setting up services");
    const qsizetype complete = lines.indexOf("AppDelegate: Setup complete");
    const qsizetype granted = lines.indexOf("✅ Accessibility permissions granted");
    QVERIFY2(init >= 0 && init < launching && launching < complete && complete < granted, app.output.constData());
    QCOMPARE(app.output.count("No system tray available"), 1);

    QTRY_COMPARE_WITH_TIMEOUT(AppProcess::windows(), QStringList{"Quillomarch 800x600"}, startLimitMs);
    checkWindowIdentity();
    // What the user sees, from the X server itself (a picture for people to
    // look at; nothing is read from it).
    QTest::qWait(300);
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    const QRect area = screen.rect();
    screen.copy(QRect(area.center() - QPoint(400, 300), QSize(800, 600)))
        .save(TestEnvironment::artifactsDir() + "/app-main-window-x11.png");
    // The reachability probe reaches the dictionary service about a second in.
    QTRY_VERIFY_WITH_TIMEOUT(!m_server.requests().isEmpty(), startLimitMs);
    QCOMPARE(m_server.requests().first().path(), QByteArray("/api/v2/entries/en/test"));

    // SIGTERM goes through the quit routine: the app ends by itself, cleanly.
    QElapsedTimer quitTimer;
    quitTimer.start();
    ::kill(pid_t(app.process.processId()), SIGTERM);
    QVERIFY2(app.process.waitForFinished(quitLimitMs), "still running after SIGTERM");
    QCOMPARE(app.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.process.exitCode(), 0);
    // The routine gives the card its moment to close first; a busy machine
    // can only make the quit later than that, never sooner.
    QVERIFY(quitTimer.elapsed() >= AppDelegate::quitDelayMs);
}

// The X server going away (a logout, a crashed server) while the app records
// input and reads selections on threads of its own: the app ends once, from
// its main thread, with its own status; never with a signal. Several rounds,
// as the threads that notice first differ from one to the next.
void TestAppStart::xServerGoingAwayEndsTheAppCleanly()
{
    for (int round = 0; round < 6; ++round) {
        QProcess xvfb;
        const QString display = AppProcess::startXServer(xvfb);
        QVERIFY(!display.isEmpty());
        AppProcess app;
        QVERIFY(app.start(display));
        QVERIFY2(app.waitForLine("✅ Accessibility permissions granted", startLimitMs),
                 app.output.constData());
        QTRY_VERIFY_WITH_TIMEOUT(app.output.contains("Setup complete"), startLimitMs);

        xvfb.kill();
        QVERIFY(xvfb.waitForFinished(30000));
        QVERIFY2(app.process.waitForFinished(quitLimitMs), "still running without its X server");
        app.output += app.process.readAllStandardOutput();
        const QByteArray errors = app.process.readAllStandardError();
        QVERIFY2(app.process.exitStatus() == QProcess::NormalExit,
                 qPrintable("ended by a signal: " + errors.right(2000)));
        QCOMPARE(app.process.exitCode(), PlatformServices::displayLostExitCode);
    }
}

// The app alone on a bare X server (xinit's, a virtual display started for
// it): nothing of its start leaves the server without a client before the
// toolkit has connected. This server ends there, where a bare one starts
// afresh and the toolkit, connecting meanwhile, can meet it mid-reset.
void TestAppStart::startsAsTheFirstClientOfABareXServer()
{
    QProcess xvfb;
    const QString display = AppProcess::startXServer(xvfb, AppProcess::LastClientGone::ends);
    QVERIFY(!display.isEmpty());
    AppProcess app;
    QVERIFY(app.start(display));
    QVERIFY2(app.waitForLine("AppDelegate: Setup complete", startLimitMs), app.output.constData());
    QCOMPARE(xvfb.state(), QProcess::Running);
    app.end();
    QCOMPARE(app.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.process.exitCode(), 0);
    // The app was its only client.
    QVERIFY(xvfb.waitForFinished(quitLimitMs));
}

void TestAppStart::noXServerEndsWithStatusOne_data()
{
    QTest::addColumn<bool>("displaySet");
    QTest::addColumn<QByteArray>("variable"); // also set, to "wayland"
    QTest::newRow("X display") << true << QByteArray();
    QTest::newRow("Wayland session, X display") << true << QByteArray("WAYLAND_DISPLAY");
    QTest::newRow("Wayland platform, X display") << true << QByteArray("QT_QPA_PLATFORM");
    QTest::newRow("Wayland session, no X display") << false << QByteArray("WAYLAND_DISPLAY");
    QTest::newRow("Wayland platform, no X display") << false << QByteArray("QT_QPA_PLATFORM");
}

// No X server where the app needs one (it reads gestures and selections
// through X, in a Wayland session through XWayland): one line that says so,
// and status 1 as when the X server goes away later; never an abort.
void TestAppStart::noXServerEndsWithStatusOne()
{
    QFETCH(bool, displaySet);
    QFETCH(QByteArray, variable);
    QString display;
    for (int number = 4242; number < 4342 && display.isEmpty(); ++number) {
        const QString candidate = ":" + QString::number(number);
        if (!X11::displayAnswers(candidate.toLatin1())) {
            display = candidate;
        }
    }
    QVERIFY(!display.isEmpty());
    AppProcess app;
    if (!variable.isEmpty()) {
        // No Wayland server answers there either.
        app.environment.insert(QString::fromLatin1(variable), "wayland");
    }
    if (!displaySet) {
        app.environment.remove("DISPLAY");
        display.clear();
    }
    QVERIFY(app.start(display));
    QVERIFY(app.process.waitForFinished(startLimitMs));
    const QByteArray errors = app.process.readAllStandardError();
    QVERIFY2(app.process.exitStatus() == QProcess::NormalExit, qPrintable("ended by a signal: " + errors));
    QCOMPARE(app.process.exitCode(), 1);
    QCOMPARE(errors, displaySet ? "Quillomarch cannot start: no X server answers at display \"" +
                                      display.toLatin1() + "\".\n"
                                : QByteArray("Quillomarch cannot start: no X server answers, as no DISPLAY is "
                                             "set (it needs X11 or XWayland).\n"));
}

void TestAppStart::checkWindowIdentity()
{
    QProcess xwininfo;
    xwininfo.start("xwininfo", {"-root", "-children"});
    QVERIFY(xwininfo.waitForFinished(5000));
    static const QRegularExpression line(R"re((0x[0-9a-f]+) "Quillomarch": \("quillomarch")re");
    const auto match = line.match(QString::fromUtf8(xwininfo.readAllStandardOutput()));
    QVERIFY(match.hasMatch());

    QProcess xprop;
    xprop.start("xprop", {"-id", match.captured(1), "WM_CLASS", "_NET_WM_ICON"});
    QVERIFY(xprop.waitForFinished(5000));
    const QString properties = QString::fromUtf8(xprop.readAllStandardOutput());
    QFile entry(QStringLiteral(QUILLOMARCH_SOURCE_DIR) + "/resources/desktop/quillomarch.desktop.in");
    QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    static const QRegularExpression wmClass("^StartupWMClass=(.*)$", QRegularExpression::MultilineOption);
    const QString startupClass = wmClass.match(QString::fromUtf8(entry.readAll())).captured(1);
    QVERIFY(!startupClass.isEmpty());
    QVERIFY2(properties.contains(QString("WM_CLASS(STRING) = \"quillomarch\", \"%1\"").arg(startupClass)),
             qPrintable(properties.left(400)));
    // The icon's pixels: width, height, then ARGB values.
    QVERIFY2(properties.contains("_NET_WM_ICON(CARDINAL) = "), qPrintable(properties.left(400)));
}

void TestAppStart::readAndDismissRefusal(AppProcess& app, const QByteArray& words, QByteArray& errors)
{
    using AppOnAccessibilityBus::Node;
    QVERIFY2(AtspiReader::available(), AtspiReader::missing);
    const QString said = QString::fromLocal8Bit(words);
    const auto refusal = [&said](const Node& tree) -> std::optional<Node> {
        for (const Node& window : tree.children) {
            for (const Node& node : AppOnAccessibilityBus::showing(window)) {
                if (node.role == "label" && node.name.contains(said)) {
                    return window;
                }
            }
        }
        return std::nullopt;
    };
    // Whatever fails below, the copy does not outlive the test.
    auto ended = qScopeGuard([&app, &errors] {
        if (app.process.state() != QProcess::NotRunning) {
            app.process.kill();
            app.process.waitForFinished(quitLimitMs);
        }
        app.output += app.process.readAllStandardOutput();
        errors += app.process.readAllStandardError();
    });
    const auto tree = AppOnAccessibilityBus::waitFor(
        app.process.processId(), [&refusal](const Node& found) { return refusal(found).has_value(); },
        startLimitMs);
    QVERIFY2(tree, "the refusal never showed on the screen");
    const Node window = *refusal(*tree);
    QVERIFY2(window.role == "alert", qPrintable(window.describe()));
    // Nothing ends the copy but the user's answer.
    QCOMPARE(app.process.state(), QProcess::Running);
    QVERIFY2(AppOnAccessibilityBus::press(app.process.processId(), "OK", "push button"),
             "the refusal's OK could not be pressed");
    QVERIFY2(app.process.waitForFinished(quitLimitMs), "the refusal's OK left the copy running");
    ended.dismiss();
    app.output += app.process.readAllStandardOutput();
    errors += app.process.readAllStandardError();
    QCOMPARE(app.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.process.exitCode(), 1);
    QVERIFY2(errors.contains(words), errors.constData());
}

void TestAppStart::secondLaunchHandsOverAndEnds()
{
    AppProcess first;
    QVERIFY(first.start());
    QVERIFY2(first.waitForLine("✅ Accessibility permissions granted", startLimitMs), first.output.constData());
    QTRY_COMPARE_WITH_TIMEOUT(AppProcess::windows().size(), 1, startLimitMs);

    AppProcess second;
    QVERIFY(second.start());
    QVERIFY(second.process.waitForFinished(startLimitMs));
    second.output += second.process.readAllStandardOutput();
    QCOMPARE(second.process.exitCode(), 0);
    QVERIFY2(second.output.contains("SingleInstance: Quillomarch is already running - asked it to come forward\n"),
             second.output.constData());
    QVERIFY(!second.output.contains("AppDelegate:"));

    // The first keeps running with its one main window (already visible: nothing new opens).
    QTest::qWait(300);
    QCOMPARE(first.process.state(), QProcess::Running);
    QCOMPARE(AppProcess::windows().size(), 1);

    ::kill(pid_t(first.process.processId()), SIGINT);
    QVERIFY(first.process.waitForFinished(quitLimitMs));
    QCOMPARE(first.process.exitCode(), 0);
}

// The lock file removed while a copy runs (that copy keeps its lock on the
// file it opened): a later launch, which can take a new lock file, still
// reaches the running copy, hands over and ends, and leaves its socket alone
// for the launches after it. On an X server of the test's own.
void TestAppStart::lockFileRemovedUnderARunningCopyLeavesOneCopy()
{
    QProcess xvfb;
    const QString display = AppProcess::startXServer(xvfb);
    QVERIFY(!display.isEmpty());
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    auto launch = [&runtime, &display](AppProcess& app) {
        app.environment.insert("XDG_RUNTIME_DIR", runtime.path());
        return app.start(display);
    };
    AppProcess first;
    QVERIFY(launch(first));
    QVERIFY2(first.waitForLine("AppDelegate: Setup complete", startLimitMs), first.output.constData());
    const QStringList locks = QDir(runtime.path()).entryList({"*.lock"}, QDir::Files);
    QCOMPARE(locks.size(), 1);
    const QString lockPath = runtime.filePath(locks.first());
    const QString socketPath = lockPath.chopped(int(qstrlen(".lock")));
    QVERIFY(QFileInfo(socketPath).exists());
    QVERIFY(QFile::remove(lockPath));

    // The first of these used to take a new lock, remove the running copy's
    // socket and run beside it; the second shows the socket still answers.
    for (int round = 0; round < 2; ++round) {
        AppProcess again;
        QVERIFY(launch(again));
        QVERIFY2(again.process.waitForFinished(startLimitMs), "a second copy runs beside the first");
        again.output += again.process.readAllStandardOutput();
        QCOMPARE(again.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(again.process.exitCode(), 0);
        QVERIFY2(again.output.contains("SingleInstance: Quillomarch is already running - asked it to come forward\n"),
                 again.output.constData());
        QVERIFY(!again.output.contains("AppDelegate:"));
    }
    QCOMPARE(first.process.state(), QProcess::Running);

    ::kill(pid_t(first.process.processId()), SIGTERM);
    QVERIFY(first.process.waitForFinished(quitLimitMs));
    QCOMPARE(first.process.exitCode(), 0);
}

// Launches that come at the same moment: one takes the journal, every other
// one hands over to it (its request to come forward arrives) and ends. Several
// rounds, since a race shows only now and then.
void TestAppStart::manyLaunchesAtOnceLeaveOneOwner()
{
    // Enough that the old race (a launch removing the first one's socket)
    // shows in nearly every run: it hit about one round in five.
    constexpr int rounds = 20;
    constexpr int launches = 16;
    for (int round = 0; round < rounds; ++round) {
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        std::vector<std::unique_ptr<QProcess>> children;
        for (int i = 0; i < launches; ++i) {
            auto child = std::make_unique<QProcess>();
            child->setProcessEnvironment(env);
            child->start(QStringLiteral(SINGLE_INSTANCE_CHILD_BINARY), {});
            children.push_back(std::move(child));
        }
        QList<QByteArray> outputs(launches);
        auto settled = [&](int i) {
            outputs[i] += children[i]->readAllStandardError();
            return children[i]->state() == QProcess::NotRunning || outputs[i].contains("owner\n");
        };
        for (int i = 0; i < launches; ++i) {
            // One that handed over may have ended already: it started if it did not fail to.
            children[i]->waitForStarted(startLimitMs);
            QTRY_VERIFY_WITH_TIMEOUT(settled(i), startLimitMs);
            QVERIFY(children[i]->error() != QProcess::FailedToStart);
        }
        QList<int> owners;
        for (int i = 0; i < launches; ++i) {
            if (outputs[i].contains("owner\n")) {
                owners << i;
            } else {
                QTRY_COMPARE_WITH_TIMEOUT(children[i]->state(), QProcess::NotRunning, startLimitMs);
                outputs[i] += children[i]->readAllStandardError();
                QVERIFY2(outputs[i].contains("handed over\n"), outputs[i].constData());
                QCOMPARE(children[i]->exitCode(), 0);
            }
        }
        QVERIFY2(owners.size() == 1, qPrintable(QString("round %1: %2 owners").arg(round).arg(owners.size())));
        QProcess& owner = *children[owners.first()];
        QByteArray& ownerOutput = outputs[owners.first()];
        // Every other launch reached the owner.
        QTRY_COMPARE_WITH_TIMEOUT((ownerOutput += owner.readAllStandardError()).count("reopen\n"), launches - 1,
                                  startLimitMs);
        owner.closeWriteChannel();
        QVERIFY(owner.waitForFinished(quitLimitMs));
    }
}

// A copy runs on the journal; a second start with the same data folder but
// another runtime folder (from ssh, cron or another seat) cannot reach it
// there. It says so, on the screen as well, and ends once the user has read
// it, leaving the journal and its kept changes as they were: it neither
// opens the one nor writes the other.
void TestAppStart::secondCopyFromAnotherSessionLeavesTheJournalAlone()
{
    QTemporaryDir data;
    QTemporaryDir firstRuntime;
    QTemporaryDir secondRuntime;
    QVERIFY(data.isValid() && firstRuntime.isValid() && secondRuntime.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", data.path());
    env.insert("XDG_RUNTIME_DIR", firstRuntime.path());
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(SINGLE_INSTANCE_CHILD_BINARY), {});
    QByteArray firstOutput;
    QTRY_VERIFY_WITH_TIMEOUT((firstOutput += first.readAllStandardError()).contains("owner\n"), startLimitMs);

    const QString folder = data.filePath("Quillomarch");
    const QString kept = JournalKeptFile::pathFor(folder + "/journal.db");
    QVERIFY(JournalKeptFile::save(kept, {{JournalKeptFile::Write::Kind::add,
                                          WordEntry::make("ocean", "The sea.", "noun", {}, {}, {})}}));
    const QStringList before =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QFile keptFile(kept);
    QVERIFY(keptFile.open(QIODevice::ReadOnly));
    const QByteArray keptBytes = keptFile.readAll();
    keptFile.close();

    AppProcess second;
    second.environment.insert("XDG_DATA_HOME", data.path());
    second.environment.insert("XDG_RUNTIME_DIR", secondRuntime.path());
    second.environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QVERIFY(second.start());
    QByteArray errors;
    readAndDismissRefusal(
        second,
        "Quillomarch is already running on the journal in " + QFile::encodeName(folder) +
            ", started from another session (another XDG_RUNTIME_DIR) that this one cannot "
            "reach. This copy ends and leaves the journal alone; use the running one, or quit "
            "it first.",
        errors);
    if (QTest::currentTestFailed()) {
        return;
    }
    QVERIFY2(!second.output.contains("AppDelegate:") && !second.output.contains("JournalStorage") &&
                 !second.output.contains("Table created"),
             second.output.constData());
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             before);
    QVERIFY(keptFile.open(QIODevice::ReadOnly));
    QCOMPARE(keptFile.readAll(), keptBytes);

    first.closeWriteChannel();
    QVERIFY(first.waitForFinished(quitLimitMs));
}

void TestAppStart::lockFileThatCannotBeOpenedLeavesOneOwner_data()
{
    QTest::addColumn<bool>("asFolder");
    QTest::addColumn<bool>("copyRunning");
    QTest::newRow("folder, no copy running") << true << false;
    QTest::newRow("dangling link, no copy running") << false << false;
    QTest::newRow("folder, a copy running") << true << true;
    QTest::newRow("dangling link, a copy running") << false << true;
}

// Something at the lock file's path that cannot be opened as one: no launch
// can hold the lock, so none may take the socket over. With a copy running,
// each launch reaches it; with none, each says why and ends with status 1
// (the app once the user has read why on the screen).
void TestAppStart::lockFileThatCannotBeOpenedLeavesOneOwner()
{
    QFETCH(bool, asFolder);
    QFETCH(bool, copyRunning);
    constexpr int launches = 6;
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    auto launch = [&env](const QStringList& arguments = {}) {
        auto child = std::make_unique<QProcess>();
        child->setProcessEnvironment(env);
        child->start(QStringLiteral(SINGLE_INSTANCE_CHILD_BINARY), arguments);
        return child;
    };
    const auto paths = launch({"--lock-path"});
    QVERIFY(paths->waitForFinished(startLimitMs));
    const QString lockPath = QString::fromLocal8Bit(paths->readAllStandardOutput().trimmed());
    QVERIFY2(lockPath.startsWith(runtime.path()), qPrintable(lockPath));

    std::unique_ptr<QProcess> owner;
    QByteArray ownerOutput;
    if (copyRunning) {
        owner = launch();
        QTRY_VERIFY_WITH_TIMEOUT((ownerOutput += owner->readAllStandardError()).contains("owner\n"),
                                 startLimitMs);
        // The running copy keeps its lock on the file it opened.
        QVERIFY(QFile::remove(lockPath));
    }
    if (asFolder) {
        QVERIFY(QDir().mkdir(lockPath));
    } else {
        QVERIFY(QFile::link(runtime.filePath("nowhere"), lockPath));
    }

    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < launches; ++i) {
        children.push_back(launch());
    }
    for (auto& child : children) {
        QVERIFY(child->waitForFinished(startLimitMs));
        const QByteArray output = child->readAllStandardError();
        QCOMPARE(child->exitStatus(), QProcess::NormalExit);
        if (copyRunning) {
            QVERIFY2(output.endsWith("handed over\n"), output.constData());
            QCOMPARE(child->exitCode(), 0);
        } else {
            QVERIFY2(output.contains("Quillomarch cannot start: its lock file " +
                                     QFile::encodeName(lockPath) + " cannot be opened (") &&
                         output.endsWith("refused\n"),
                     output.constData());
            QCOMPARE(child->exitCode(), 1);
        }
    }
    if (owner) {
        QTRY_COMPARE_WITH_TIMEOUT((ownerOutput += owner->readAllStandardError()).count("reopen\n"), launches,
                                  startLimitMs);
        owner->closeWriteChannel();
        QVERIFY(owner->waitForFinished(quitLimitMs));
        return;
    }
    // The app itself, started from a menu, says it on the screen too.
    AppProcess app;
    app.environment.insert("XDG_RUNTIME_DIR", runtime.path());
    app.environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QVERIFY(app.start());
    QByteArray errors;
    readAndDismissRefusal(
        app, "Quillomarch cannot start: its lock file " + QFile::encodeName(lockPath) + " cannot be opened (",
        errors);
    QVERIFY2(!app.output.contains("AppDelegate:") && !app.output.contains("JournalStorage"),
             app.output.constData());
}

QUILLOMARCH_GUITEST_MAIN(TestAppStart)
#include "TestAppStart.moc"
