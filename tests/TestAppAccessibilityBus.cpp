#include "AppOnAccessibilityBus.h"
#include "AppProcess.h"
#include "AtspiReader.h"
#include "DesktopSession.h"
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"
#include "XHelperProcess.h"
#include "XTestInput.h"

#include <QApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

// Xlib after Qt: its macros break Qt headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>

using AppOnAccessibilityBus::Node;

// What a screen reader is told by the real binary, read over the AT-SPI bus
// of the test run's D-Bus session: the counts it shows as the journal grows,
// and the alert a gesture with nothing selected brings up. Real keys on the
// test run's X server, a window manager for the focus, a tray host for the icon.
class TestAppAccessibilityBus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void countsReadOnceInTheirNumber();
    void noTextSelectedAlertNamedByItsMessage();

private:
    qint64 pid() const { return m_app->process.processId(); }
    void press(KeySym key);
    // Every showing object of the app that says a count of the journal's
    // words, or only the words after one ("entries"), as "role: name".
    static QSet<QString> counts(const Node& app);

    Display* m_display = nullptr;
    LoopbackHttpServer m_server;
    QString m_config;
    UserDesktop m_desktop;
    std::unique_ptr<AppProcess> m_app;
};

void TestAppAccessibilityBus::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("needs the test run's X server (DISPLAY)");
    }
    QVERIFY2(AtspiReader::available(), AtspiReader::missing);
    m_display = XOpenDisplay(nullptr);
    QVERIFY(m_display);
    m_config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               "/Quillomarch/Quillomarch.conf";
    QSettings settings(m_config, QSettings::IniFormat);
    settings.setValue("hasCompletedWelcome", true);
    // Every service on the loopback server, which answers the start-up probe.
    for (const char* key : {"freeDictionaryBaseURL", "wiktionaryBaseURL", "wikipediaAPIBaseURL",
                            "unsplashAPIBaseURL", "videoSiteBaseURL", "updateFeedURL"}) {
        settings.setValue(key, m_server.baseUrl().toString() + '/' + key);
    }
    // Qt serves the bus only when a reader asks for it, or always with this.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    const QString desktop = m_desktop.start(m_display, true);
    QVERIFY2(desktop.isEmpty(), qPrintable(desktop));
}

void TestAppAccessibilityBus::cleanupTestCase()
{
    if (!m_display) {
        return;
    }
    m_desktop.stop();
    XCloseDisplay(m_display);
    m_display = nullptr;
}

void TestAppAccessibilityBus::init()
{
    m_app = std::make_unique<AppProcess>();
    QVERIFY(m_app->start());
    // On the bus with its main window, Explore's cards in it.
    const auto tree = AppOnAccessibilityBus::waitForMainWindow(pid());
    QVERIFY2(tree, "the app never showed its main window on the accessibility bus");
}

void TestAppAccessibilityBus::cleanup()
{
    if (m_app) {
        m_app->end();
    }
    m_app.reset();
}

void TestAppAccessibilityBus::press(KeySym key)
{
    XTestInput::key(m_display, key, true);
    XTestInput::key(m_display, key, false);
}

QSet<QString> TestAppAccessibilityBus::counts(const Node& app)
{
    static const QRegularExpression count(
        QStringLiteral("^(\\d+ )?(entry|entries|words? saved|in journal)$"));
    QSet<QString> found;
    for (const Node& window : app.children) {
        for (const Node& node : AppOnAccessibilityBus::showing(window)) {
            if (count.match(node.name).hasMatch()) {
                found << node.role + ": " + node.name;
            }
        }
    }
    return found;
}

// Each count the app shows (Explore's, the journal's, the tray window's) is
// read once, as one label: the number and its words, in the number's
// grammatical number, whatever words the screen shows beside the badge.
void TestAppAccessibilityBus::countsReadOnceInTheirNumber()
{
    const auto waitForCounts = [this](const QSet<QString>& wanted) {
        QSet<QString> last;
        const auto app = AppOnAccessibilityBus::waitFor(pid(), [&](const Node& tree) {
            last = counts(tree);
            return last == wanted;
        });
        return app ? QString()
                   : QStringLiteral("heard [%1], wanted [%2]")
                         .arg(last.values().join(" | "), wanted.values().join(" | "));
    };
    unsigned long icon = 0;
    QVERIFY(QTest::qWaitFor([&] { return (icon = DesktopSession::trayIcon(m_display, "quillomarch")) != 0; },
                            60000));
    // The tray window, closed with Escape once it has the keyboard.
    const auto trayCounts = [&](const QSet<QString>& wanted) {
        if (!DesktopSession::clickOn(m_display, icon)) {
            return QStringLiteral("the pointer never came over the tray icon");
        }
        QString fault = waitForCounts(wanted);
        const bool keyboard = AppOnAccessibilityBus::waitFor(pid(), [](const Node& tree) {
                                  const auto now = AppOnAccessibilityBus::focused(tree);
                                  return now && now->name == "Look up a word";
                              }).has_value();
        press(XK_Escape);
        return !fault.isEmpty() || keyboard ? fault
                                            : QStringLiteral("the tray window never had the keyboard");
    };

    QString fault = waitForCounts({"label: 0 in journal"});
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    fault = trayCounts({"label: 0 in journal", "label: 0 words saved"});
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    QVERIFY(AppOnAccessibilityBus::press(pid(), "Journal", "page tab"));
    fault = waitForCounts({"label: 0 entries"});
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(AppOnAccessibilityBus::press(pid(), "Add Word", "push button"));
    fault = waitForCounts({"label: 1 entry"});
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    fault = trayCounts({"label: 1 entry", "label: 1 word saved"});
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    QVERIFY(AppOnAccessibilityBus::press(pid(), "Add Word", "push button"));
    fault = waitForCounts({"label: 2 entries"});
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(AppOnAccessibilityBus::press(pid(), "Explore", "page tab"));
    fault = waitForCounts({"label: 2 in journal"});
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// The alert a gesture with nothing selected brings up is named by its
// message, as a reader announces a window by its name: the title it has
// from the app says nothing of what happened.
void TestAppAccessibilityBus::noTextSelectedAlertNamedByItsMessage()
{
    // The app again, with the gesture a key press in another program makes.
    cleanup();
    QSettings(m_config, QSettings::IniFormat).setValue("triggerMethod", "doubleOption");
    const auto restore = qScopeGuard(
        [this] { QSettings(m_config, QSettings::IniFormat).setValue("triggerMethod", "autoSelect"); });
    init();
    if (QTest::currentTestFailed()) {
        return;
    }
    QVERIFY2(m_app->waitForLine("✅ Accessibility permissions granted"), m_app->output.constData());

    // A terminal of the helper's, focused, whose selection is empty (the app
    // never copies from a terminal).
    XHelperProcess helper;
    QVERIFY(helper.start(QStringLiteral("XTerm")));
    QVERIFY(!helper.command("primary ", "primary-owned").isEmpty());
    QVERIFY(!helper.command("focus", "focused").isEmpty());
    press(XK_Alt_L);
    press(XK_Alt_L);
    QVERIFY2(m_app->waitForLine("AppDelegate: No text selected, showing alert"), m_app->output.constData());

    const auto alertWindow = [](const Node& tree) -> std::optional<Node> {
        for (const Node& window : tree.children) {
            for (const Node& node : AppOnAccessibilityBus::showing(window)) {
                if (node.role == "label" && node.name == "No Text Selected") {
                    return window;
                }
            }
        }
        return std::nullopt;
    };
    const auto app = AppOnAccessibilityBus::waitFor(
        pid(), [&alertWindow](const Node& tree) { return alertWindow(tree).has_value(); });
    QVERIFY2(app, "the alert never showed on the accessibility bus");
    const Node alert = *alertWindow(*app);
    QVERIFY2(alert.role == "alert" && alert.name == "No Text Selected", qPrintable(alert.describe()));
    press(XK_Escape);
    QVERIFY2(AppOnAccessibilityBus::waitFor(
                 pid(), [&alertWindow](const Node& tree) { return !alertWindow(tree).has_value(); }),
             "Escape left the alert showing");
}

QUILLOMARCH_GUITEST_MAIN(TestAppAccessibilityBus)
#include "TestAppAccessibilityBus.moc"
