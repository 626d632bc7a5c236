#include "AppProcess.h"
#include "DesktopSession.h"
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"
#include "XHelperProcess.h"

#include <QApplication>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>

// Xlib after Qt: its macros break Qt headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// The real binary in a desktop session as users have it: a window manager
// (openbox) that moves the focus when a window goes, a tray host (trayer), and
// another application to read in.
class TestDesktopSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void gestureWorksAfterOurFocusedWindowGoes_data();
    void gestureWorksAfterOurFocusedWindowGoes();
    void secondLaunchFrontsTheMainWindowBesideATray();
    void secondLaunchFrontsAMinimisedOrCoveredMainWindow_data();
    void secondLaunchFrontsAMinimisedOrCoveredMainWindow();

private:
    static QString xdotool(const QStringList& arguments);
    static QStringList trayerArguments()
    {
        return {"--edge",  "top",      "--align", "right",         "--widthtype",
                "request", "--height", "24",      "--SetDockType", "true"};
    }
    // The app's main windows on screen (the title, at main-window size).
    static QStringList visibleMainWindows();
    // The main window once exactly one is on screen (empty if none came in
    // time). Each look reads the desktop with several xdotool calls, which can
    // catch a window mid-change (mapped, not yet at its size): a condition that
    // held is taken as held, with the window seen then, never read again.
    static QString oneMainWindow();
    static bool noMainWindow();
    void doubleTapAlt();
    void stopApp(AppProcess& app);

    // How long the desktop may take to show a change. Each check starts the
    // real binary, whose start-up is seconds of work: a loaded machine can
    // starve it and the window manager for half a minute, and only a change
    // that never comes is a fault.
    static constexpr int desktopWaitMs = 120'000;

    Display* m_display = nullptr;
    LoopbackHttpServer m_server;
    UserDesktop m_desktop;
};

void TestDesktopSession::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("needs the test run's X server (DISPLAY)");
    }
    m_display = XOpenDisplay(nullptr);
    QVERIFY(m_display);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           "/Quillomarch/Quillomarch.conf";
    QSettings settings(config, QSettings::IniFormat);
    settings.setValue("hasCompletedWelcome", true);
    settings.setValue("freeDictionaryBaseURL", m_server.baseUrl().toString());
    settings.setValue("wiktionaryBaseURL", m_server.baseUrl().toString() + "/wiktionary");
    settings.setValue("triggerMethod", "doubleOption");
    const QString desktop = m_desktop.start(m_display, false);
    QVERIFY2(desktop.isEmpty(), qPrintable(desktop));
}

void TestDesktopSession::cleanupTestCase()
{
    if (!m_display) {
        return;
    }
    m_desktop.stop();
    XCloseDisplay(m_display);
    m_display = nullptr;
}

QString TestDesktopSession::xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start("xdotool", arguments);
    process.waitForFinished(desktopWaitMs);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QStringList TestDesktopSession::visibleMainWindows()
{
    QStringList found;
    const QString ids = xdotool({"search", "--onlyvisible", "--name", "^Quillomarch$"});
    for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
        // The tray icon's window and the alerts share the title; the main window is the large one.
        const QString geometry = xdotool({"getwindowgeometry", "--shell", id});
        if (geometry.contains("WIDTH=800")) {
            found << id;
        }
    }
    return found;
}

QString TestDesktopSession::oneMainWindow()
{
    QString seen;
    const bool came = QTest::qWaitFor(
        [&seen] {
            const QStringList found = visibleMainWindows();
            seen = found.size() == 1 ? found.first() : QString();
            return !seen.isEmpty();
        },
        desktopWaitMs);
    return came ? seen : QString();
}

bool TestDesktopSession::noMainWindow()
{
    return QTest::qWaitFor([] { return visibleMainWindows().isEmpty(); }, desktopWaitMs);
}

void TestDesktopSession::doubleTapAlt()
{
    const KeyCode alt = XKeysymToKeycode(m_display, XK_Alt_L);
    for (int tap = 0; tap < 2; ++tap) {
        XTestFakeKeyEvent(m_display, alt, True, CurrentTime);
        XSync(m_display, False);
        QTest::qWait(30);
        XTestFakeKeyEvent(m_display, alt, False, CurrentTime);
        XSync(m_display, False);
        QTest::qWait(30);
    }
}

void TestDesktopSession::stopApp(AppProcess& app)
{
    ::kill(pid_t(app.process.processId()), SIGTERM);
    QVERIFY(app.process.waitForFinished(desktopWaitMs));
    QCOMPARE(app.process.exitCode(), 0);
}

void TestDesktopSession::gestureWorksAfterOurFocusedWindowGoes_data()
{
    QTest::addColumn<QString>("goes");
    QTest::newRow("main window closed by the window manager") << "main window";
    QTest::newRow("No Text Selected dismissed") << "alert";
    QTest::newRow("menu-bar window closed with Escape") << "menu-bar window";
}

// Keys typed in the other application while no window of ours has the focus
// are gestures, also just after the window of ours that had it went away.
void TestDesktopSession::gestureWorksAfterOurFocusedWindowGoes()
{
    QFETCH(QString, goes);
    SessionProgram tray;
    if (goes == "menu-bar window") {
        QVERIFY2(tray.start(m_display, "trayer", trayerArguments(), "_NET_SYSTEM_TRAY_S0"),
                 "trayer did not start");
    }
    XHelperProcess helper;
    QVERIFY(helper.start(QStringLiteral("XTerm")));
    const QString helperId = QString::number(helper.window());

    AppProcess app;
    QVERIFY(app.start());
    QVERIFY2(app.waitForLine("✅ Accessibility permissions granted"), app.output.constData());
    const QString mainId = oneMainWindow();
    QVERIFY2(!mainId.isEmpty(), "one main window on screen");
    QTRY_COMPARE_WITH_TIMEOUT(xdotool({"getactivewindow"}), mainId, desktopWaitMs); // opens focused
    auto ourWindowsOnScreen = [] {
        return xdotool({"search", "--onlyvisible", "--class", "quillomarch"})
            .split('\n', Qt::SkipEmptyParts)
            .size();
    };

    if (goes == "main window") {
        xdotool({"key", "alt+F4"}); // the window manager closes it and focuses the helper
        QVERIFY2(noMainWindow(), "the main window left the screen");
    } else if (goes == "alert") {
        xdotool({"windowactivate", "--sync", helperId});
        QTRY_COMPARE_WITH_TIMEOUT(xdotool({"getactivewindow"}), helperId, desktopWaitMs);
        const int shown = ourWindowsOnScreen();
        doubleTapAlt(); // nothing selected anywhere
        QVERIFY2(app.waitForLine("AppDelegate: No text selected, showing alert"), app.output.constData());
        QTRY_VERIFY_WITH_TIMEOUT(xdotool({"getactivewindow"}) != helperId,
                                 desktopWaitMs); // the alert took the focus
        xdotool({"key", "Escape"});
        QTRY_COMPARE_WITH_TIMEOUT(ourWindowsOnScreen(), shown, desktopWaitMs);
    } else {
        xdotool({"windowactivate", "--sync", helperId});
        QTRY_COMPARE_WITH_TIMEOUT(xdotool({"getactivewindow"}), helperId, desktopWaitMs);
        unsigned long icon = 0;
        QTRY_VERIFY_WITH_TIMEOUT((icon = DesktopSession::trayIcon(m_display, "quillomarch")) != 0,
                                 desktopWaitMs);
        // The menu-bar window: a window of ours the window manager manages,
        // besides the main window. A count of our windows would also count
        // the icon's tooltip, which a pointer resting on the icon brings up.
        const auto menuBarWindows = [&] {
            QStringList found;
            for (const QString& id : xdotool({"search", "--onlyvisible", "--class", "quillomarch"})
                                         .split('\n', Qt::SkipEmptyParts)) {
                if (id != mainId && DesktopSession::wmState(m_display, id.toULong()) == 1) { // NormalState
                    found << id;
                }
            }
            return found;
        };
        QVERIFY2(menuBarWindows().isEmpty(), qPrintable(menuBarWindows().join(' ')));
        QVERIFY2(DesktopSession::clickOn(m_display, icon), "the pointer never came over the tray icon");
        QTRY_COMPARE_WITH_TIMEOUT(menuBarWindows().size(), 1, desktopWaitMs);
        xdotool({"key", "Escape"});
        QTRY_VERIFY_WITH_TIMEOUT(menuBarWindows().isEmpty(), desktopWaitMs);
    }
    xdotool({"windowactivate", "--sync", helperId});
    QTRY_COMPARE_WITH_TIMEOUT(xdotool({"getactivewindow"}), helperId, desktopWaitMs);

    QVERIFY(!helper.command("primary serendipity", "primary-owned").isEmpty());
    app.output += app.process.readAllStandardOutput();
    const qsizetype before = app.output.size();
    doubleTapAlt();
    QVERIFY2(app.waitForLine("AppDelegate: showDefinitionPopup() for 'serendipity' (loading: false)"),
             app.output.mid(before).constData());
    stopApp(app);
}

// A second launch brings the main window back while the tray icon, a
// top-level widget of its own, is on screen.
void TestDesktopSession::secondLaunchFrontsTheMainWindowBesideATray()
{
    SessionProgram tray;
    QVERIFY2(tray.start(m_display, "trayer", trayerArguments(), "_NET_SYSTEM_TRAY_S0"),
             "trayer did not start");

    AppProcess app;
    QVERIFY(app.start());
    QVERIFY2(app.waitForLine("AppDelegate: Setup complete"), app.output.constData());
    QVERIFY2(!app.output.contains("No system tray available"), app.output.constData());
    const QString mainId = oneMainWindow();
    QVERIFY2(!mainId.isEmpty(), "one main window on screen");
    xdotool({"windowactivate", "--sync", mainId});
    xdotool({"key", "alt+F4"});
    QVERIFY2(noMainWindow(), "the main window left the screen");

    AppProcess second;
    QVERIFY(second.start());
    QVERIFY(second.process.waitForFinished(desktopWaitMs));
    second.output += second.process.readAllStandardOutput();
    QVERIFY2(second.output.contains("asked it to come forward"), second.output.constData());
    QVERIFY2(!oneMainWindow().isEmpty(), "the main window came back");
    stopApp(app);
}

void TestDesktopSession::secondLaunchFrontsAMinimisedOrCoveredMainWindow_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("minimised") << "minimised";
    QTest::newRow("covered by another application") << "covered";
}

// Launching again is how a user asks for the window back: it comes forward
// un-minimised and with the keyboard focus, wherever the user worked last.
void TestDesktopSession::secondLaunchFrontsAMinimisedOrCoveredMainWindow()
{
    QFETCH(QString, how);
    XHelperProcess helper;
    QVERIFY(helper.start(QStringLiteral("XTerm")));
    const QString helperId = QString::number(helper.window());

    AppProcess app;
    QVERIFY(app.start());
    QVERIFY2(app.waitForLine("AppDelegate: Setup complete"), app.output.constData());
    const QString mainId = oneMainWindow();
    QVERIFY2(!mainId.isEmpty(), "one main window on screen");
    QTRY_COMPARE_WITH_TIMEOUT(xdotool({"getactivewindow"}), mainId, desktopWaitMs);

    if (how == "minimised") {
        xdotool({"windowminimize", "--sync", mainId});
        QTRY_COMPARE_WITH_TIMEOUT(DesktopSession::wmState(m_display, mainId.toULong()), 3L,
                                  desktopWaitMs); // IconicState
    }
    // The user works in the other application, with keys and the pointer.
    xdotool({"windowactivate", "--sync", helperId});
    QTRY_COMPARE_WITH_TIMEOUT(xdotool({"getactivewindow"}), helperId, desktopWaitMs);
    xdotool({"mousemove", "--window", helperId, "5", "5", "click", "1"});
    xdotool({"key", "--window", helperId, "a"});

    AppProcess second;
    QVERIFY(second.start());
    QVERIFY(second.process.waitForFinished(desktopWaitMs));
    second.output += second.process.readAllStandardOutput();
    QVERIFY2(second.output.contains("asked it to come forward"), second.output.constData());
    QTRY_COMPARE_WITH_TIMEOUT(DesktopSession::wmState(m_display, mainId.toULong()), 1L,
                              desktopWaitMs); // NormalState
    QTRY_COMPARE_WITH_TIMEOUT(xdotool({"getactivewindow"}), mainId, desktopWaitMs);
    stopApp(app);
}

QUILLOMARCH_GUITEST_MAIN(TestDesktopSession)
#include "TestDesktopSession.moc"
