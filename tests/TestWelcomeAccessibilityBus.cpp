#include "AppProcess.h"
#include "AtspiFocusListener.h"
#include "AtspiReader.h"
#include "DesktopSession.h"
#include "LoopbackHttpServer.h"
#include "TestBuildPaths.h"
#include "TestEnvironment.h"
#include "XTestInput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include <memory>
#include <optional>

// Xlib after Qt: its macros break Qt headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>

// The welcome flow of the real binary, started as a new user starts it, heard
// as a screen reader hears it: what takes the keyboard focus is read from
// the AT-SPI bus of the test run's D-Bus session (by the bus's Python client,
// in child processes), the keys are real key presses on the test run's X
// server, and a window manager gives the focus.
class TestWelcomeAccessibilityBus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void eachStepHeardOnceThenOpenJournalLandsInTheJournal();

private:
    // The app's windows as the bus describes them (each object its role,
    // name, states and children), or nothing while it is not on the bus.
    std::optional<QJsonArray> windows();
    // The windows once check holds of them; nothing when the time is up.
    std::optional<QJsonArray> waitForWindows(const std::function<bool(const QJsonArray&)>& check);
    void press(KeySym key);

    Display* m_display = nullptr;
    UserDesktop m_desktop;
    std::unique_ptr<AppProcess> m_app;
};

namespace {
bool has(const QJsonObject& node, const char* state)
{
    return node.value("states").toArray().contains(QLatin1String(state));
}

QString describe(const QJsonObject& node)
{
    return QStringLiteral("[%1] \"%2\"").arg(node.value("role").toString(), node.value("name").toString());
}

QList<QJsonObject> children(const QJsonObject& node)
{
    QList<QJsonObject> found;
    for (const QJsonValue& child : node.value("children").toArray()) {
        found << child.toObject();
    }
    return found;
}

// The showing window of that name, if there is one.
std::optional<QJsonObject> window(const QJsonArray& windows, const QString& name)
{
    for (const QJsonValue& value : windows) {
        const QJsonObject candidate = value.toObject();
        if (candidate.value("name").toString() == name && has(candidate, "showing")) {
            return candidate;
        }
    }
    return std::nullopt;
}

// The path from node down to the focused object that shows, if one does.
std::optional<QList<QJsonObject>> pathToFocus(const QJsonObject& node)
{
    if (!has(node, "showing")) {
        return std::nullopt;
    }
    if (has(node, "focused")) {
        return QList<QJsonObject>{node};
    }
    for (const QJsonObject& child : children(node)) {
        if (auto below = pathToFocus(child)) {
            below->prepend(node);
            return below;
        }
    }
    return std::nullopt;
}

bool holds(const QJsonObject& node, const std::function<bool(const QJsonObject&)>& match)
{
    if (match(node)) {
        return true;
    }
    const QList<QJsonObject> below = children(node);
    return std::any_of(below.cbegin(), below.cend(),
                       [&match](const QJsonObject& child) { return holds(child, match); });
}
} // namespace

void TestWelcomeAccessibilityBus::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("needs the test run's X server (DISPLAY)");
    }
    QVERIFY2(AtspiReader::available(), AtspiReader::missing);
    m_display = XOpenDisplay(nullptr);
    QVERIFY(m_display);
    // Nothing leaves the machine: every service is a closed local port.
    const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(LoopbackHttpServer::closedPort());
    QSettings settings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           "/Quillomarch/Quillomarch.conf",
                       QSettings::IniFormat);
    for (const char* key : {"freeDictionaryBaseURL", "wiktionaryBaseURL", "wikipediaAPIBaseURL",
                            "unsplashAPIBaseURL", "videoSiteBaseURL", "updateFeedURL"}) {
        settings.setValue(key, closed);
    }
    // Qt serves the bus only when a reader asks for it, or always with this.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    const QString desktop = m_desktop.start(m_display, false);
    QVERIFY2(desktop.isEmpty(), qPrintable(desktop));
}

void TestWelcomeAccessibilityBus::cleanupTestCase()
{
    if (!m_display) {
        return;
    }
    m_desktop.stop();
    XCloseDisplay(m_display);
    m_display = nullptr;
}

void TestWelcomeAccessibilityBus::init()
{
    QSettings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                  "/Quillomarch/Quillomarch.conf",
              QSettings::IniFormat)
        .remove("hasCompletedWelcome");
    m_app = std::make_unique<AppProcess>();
    QVERIFY(m_app->start());
}

void TestWelcomeAccessibilityBus::cleanup()
{
    if (m_app) {
        m_app->end();
    }
    m_app.reset();
}

std::optional<QJsonArray> TestWelcomeAccessibilityBus::windows()
{
    m_app->output += m_app->process.readAllStandardOutput();
    QProcess reader;
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start(AtspiReader::python(),
                 {QStringLiteral(QUILLOMARCH_SOURCE_DIR "/tests/support/atspi-tree.py"),
                  QString::number(m_app->process.processId())});
    // A walk of the whole tree over the bus: many round trips, slow on a busy machine.
    if (!reader.waitForFinished(120000)) {
        reader.kill();
        reader.waitForFinished(10000);
        return std::nullopt;
    }
    const QJsonObject answer = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    if (!answer.value("found").toBool()) {
        return std::nullopt;
    }
    return answer.value("application").toObject().value("children").toArray();
}

std::optional<QJsonArray>
TestWelcomeAccessibilityBus::waitForWindows(const std::function<bool(const QJsonArray&)>& check)
{
    QDeadlineTimer deadline(60000);
    do {
        if (const std::optional<QJsonArray> found = windows(); found && check(*found)) {
            return found;
        }
        QTest::qWait(200);
    } while (!deadline.hasExpired());
    return std::nullopt;
}

void TestWelcomeAccessibilityBus::press(KeySym key)
{
    XTestInput::key(m_display, key, true);
    XTestInput::key(m_display, key, false);
}

// Through the welcome with the keyboard, as a reader's user goes. The window
// opens on step 1's title, as each step that comes is heard once, at its
// title (a heading on the bus), on the window, before anything the next key
// does; Tab then goes on into the step. "Open Journal" at the end leaves the
// keyboard on the main window's Journal tab or in its page, not on Explore.
void TestWelcomeAccessibilityBus::eachStepHeardOnceThenOpenJournalLandsInTheJournal()
{
    const auto opened = waitForWindows([](const QJsonArray& shown) {
        const auto welcome = window(shown, "Set up Quillomarch");
        const auto focus = welcome ? pathToFocus(*welcome) : std::nullopt;
        return has(welcome.value_or(QJsonObject()), "active") && focus &&
               focus->last().value("role").toString() == "heading";
    });
    QVERIFY2(opened, "the welcome window never showed on the bus with a heading focused");
    const QJsonObject firstStop = pathToFocus(*window(*opened, "Set up Quillomarch"))->last();
    QVERIFY2(firstStop.value("name").toString() == "Accessibility" && has(firstStop, "showing"),
             qPrintable("the welcome opened on " + describe(firstStop)));
    AtspiFocusListener listener;
    QVERIFY2(listener.start(m_app->process.processId()), "the focus listener never listened");

    // Each stop of the Tab key, one at a time, up to the one looked for.
    const auto tabTo = [&](const QString& role, const QString& name) {
        for (int stop = 0; stop < 12; ++stop) {
            press(XK_Tab);
            const auto heard = listener.until([](const AtspiFocusListener::Heard&) { return true; });
            if (!heard) {
                return false;
            }
            if (heard->last().is(role, name)) {
                return true;
            }
        }
        return false;
    };
    // What was heard up to the next stop: the step's title alone, on the window, then that stop.
    const auto stepHeard = [&](const QString& title, const QString& role, const QString& next) {
        const auto heard =
            listener.until([&](const AtspiFocusListener::Heard& one) { return one.is(role, next); });
        const QString wanted = QStringLiteral("; wanted heading: %1 > %2: %3").arg(title, role, next);
        if (!heard || heard->size() != 2 || !heard->first().is("heading", title)) {
            return "heard " + listener.heard() + wanted;
        }
        const QStringList states = heard->first().states;
        if (!heard->first().there || !states.contains("showing") || states.contains("defunct")) {
            return "the title was not on the window: " + states.join(',');
        }
        return QString();
    };

    // Step 1 to 2: from the title to "Continue" with Tab, Return on it, then Tab.
    QVERIFY2(tabTo("push button", "Continue"), qPrintable("Tab never reached Continue: " + listener.heard()));
    press(XK_Return);
    press(XK_Tab);
    QString fault = stepHeard("Lookup shortcut", "radio button", "Auto on select");
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    // Step 2 to 3: to "Continue" with Tab, Return on it, then Tab.
    QVERIFY2(tabTo("push button", "Continue"), qPrintable("Tab never reached Continue: " + listener.heard()));
    press(XK_Return);
    press(XK_Tab);
    fault = stepHeard("Watch", "label", "Small word card popup automatically based on your English level");
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    // "Open Journal": the main window comes with its Journal tab selected.
    QVERIFY2(tabTo("push button", "Open Journal"),
             qPrintable("Tab never reached Open Journal: " + listener.heard()));
    press(XK_Return);
    const auto landed = waitForWindows([](const QJsonArray& shown) {
        const auto main = window(shown, "Quillomarch");
        return main && has(*main, "active") && pathToFocus(*main) && !window(shown, "Set up Quillomarch");
    });
    QVERIFY2(landed, "the main window never came with the keyboard in it");
    const QList<QJsonObject> path = *pathToFocus(*window(*landed, "Quillomarch"));
    const QJsonObject focus = path.last();
    const bool onTab = focus.value("role").toString() == "page tab" &&
                       focus.value("name").toString() == "Journal" && has(focus, "selected");
    // In the page: under a part of the window that holds the journal's
    // table and not the tabs.
    const bool inPage = std::any_of(path.cbegin(), path.cend(), [](const QJsonObject& node) {
        return holds(node,
                     [](const QJsonObject& n) {
                         return n.value("role").toString() == "table" &&
                                n.value("name").toString() == "Saved words";
                     }) &&
               !holds(node,
                      [](const QJsonObject& n) { return n.value("role").toString() == "page tab list"; });
    });
    QVERIFY2(onTab || inPage,
             qPrintable("the keyboard is on " + describe(focus) + "; heard " + listener.heard()));
    QVERIFY2(listener.until([&focus](const AtspiFocusListener::Heard& one) {
        return one.is(focus.value("role").toString(), focus.value("name").toString());
    }),
             qPrintable("no focus event told of " + describe(focus) + "; heard " + listener.heard()));
}

QTEST_MAIN(TestWelcomeAccessibilityBus)
#include "TestWelcomeAccessibilityBus.moc"
