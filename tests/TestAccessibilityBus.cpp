#include "AccessibilityWalk.h"
#include "AppOnAccessibilityBus.h"
#include "AppProcess.h"
#include "AtspiReader.h"
#include "DesktopSession.h"
#include "LoopbackHttpServer.h"
#include "TestBuildPaths.h"
#include "TestEnvironment.h"
#include "XTestInput.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include <optional>

// Xlib after Qt: its macros break Qt headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>

// The real binary read over the AT-SPI bus, as a screen reader reads it: the
// tree comes from the accessibility bus of the test run's D-Bus session
// (through pyatspi, the bus's own Python client, in a child process), the
// keys are real key presses on the test run's X server, a window manager
// gives the focus and a tray host holds the icon.
class TestAccessibilityBus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void mainWindowReadsWhole();
    void popoverRowsByKeyboard();
    void choicesPickersAndHeadingsRead();
    void countsLinksAndPickerMovesHeard();

private:
    using Node = AppOnAccessibilityBus::Node;

    // The app's tree on the bus, or nothing while it is not there.
    std::optional<Node> application();
    // The app's tree once check holds of it; nothing when the time is up.
    std::optional<Node> waitForTree(const std::function<bool(const Node&)>& check, int timeoutMs = 60000);
    static bool isInteractive(const Node& node);
    static QStringList faults(const Node& window);
    // A reader's command: the first action of the showing object so named
    // (and of that role, when one is given).
    bool pressOnBus(const QString& name, const QString& role = QString());
    void press(KeySym key);
    void drainOutput();

    Display* m_display = nullptr;
    LoopbackHttpServer m_server;
    UserDesktop m_desktop;
    std::unique_ptr<AppProcess> m_app;
    QString m_python;
};

namespace {
const char* const eventsScript = QUILLOMARCH_SOURCE_DIR "/tests/support/atspi-events.py";

using AppOnAccessibilityBus::all;
using AppOnAccessibilityBus::focused;
using AppOnAccessibilityBus::showing;
using AppOnAccessibilityBus::windows;

bool contains(const QList<QString>& list, const QString& name)
{
    return list.contains(name);
}
} // namespace

void TestAccessibilityBus::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("needs the test run's X server (DISPLAY)");
    }
    m_python = AtspiReader::python();
    QVERIFY2(AtspiReader::available(), AtspiReader::missing);
    m_display = XOpenDisplay(nullptr);
    QVERIFY(m_display);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           "/Quillomarch/Quillomarch.conf";
    QSettings settings(config, QSettings::IniFormat);
    settings.setValue("hasCompletedWelcome", true);
    // A word only the loopback dictionary knows, with a noun and a verb.
    QFile definitions(QUILLOMARCH_SOURCE_DIR "/tests/data/definitions/run.json");
    QVERIFY(definitions.open(QIODevice::ReadOnly));
    m_server.route("/api/v2/entries/en/glimmerfen",
                   LoopbackHttpServer::Reply::json('[' + definitions.readAll() + ']'));
    settings.setValue("freeDictionaryBaseURL", m_server.baseUrl().toString());
    settings.setValue("wiktionaryBaseURL", m_server.baseUrl().toString() + "/wiktionary");
    settings.setValue("wikipediaAPIBaseURL", m_server.baseUrl().toString() + "/wikipedia");
    settings.setValue("unsplashAPIBaseURL", m_server.baseUrl().toString() + "/unsplash");
    settings.setValue("videoSiteBaseURL", m_server.baseUrl().toString() + "/video");
    settings.setValue("updateFeedURL", m_server.baseUrl().toString() + "/updates");
    // Qt serves the bus only when a reader asks for it, or always with this.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    const QString desktop = m_desktop.start(m_display, true);
    QVERIFY2(desktop.isEmpty(), qPrintable(desktop));
}

void TestAccessibilityBus::cleanupTestCase()
{
    if (!m_display) {
        return;
    }
    m_desktop.stop();
    XCloseDisplay(m_display);
    m_display = nullptr;
}

void TestAccessibilityBus::init()
{
    m_app = std::make_unique<AppProcess>();
    QVERIFY(m_app->start());
    // On the bus with its main window, Explore's cards in it.
    drainOutput();
    const auto tree = AppOnAccessibilityBus::waitForMainWindow(m_app->process.processId());
    QVERIFY2(tree, "the app never showed its main window on the accessibility bus");
}

void TestAccessibilityBus::cleanup()
{
    if (m_app) {
        m_app->end();
    }
    m_app.reset();
}

void TestAccessibilityBus::drainOutput()
{
    if (m_app) {
        m_app->output += m_app->process.readAllStandardOutput();
    }
}

std::optional<TestAccessibilityBus::Node> TestAccessibilityBus::application()
{
    drainOutput();
    return AppOnAccessibilityBus::read(m_app->process.processId());
}

std::optional<TestAccessibilityBus::Node>
TestAccessibilityBus::waitForTree(const std::function<bool(const Node&)>& check, int timeoutMs)
{
    drainOutput();
    return AppOnAccessibilityBus::waitFor(m_app->process.processId(), check, timeoutMs);
}

bool TestAccessibilityBus::isInteractive(const Node& node)
{
    static const QStringList roles{"push button", "toggle button", "check box", "radio button",
                                   "combo box",   "text",          "entry",     "password text",
                                   "page tab",    "link",          "menu item", "slider",
                                   "spin button", "list",          "table"};
    return roles.contains(node.role) || node.has("focusable");
}

// What shuts a listener out of a window: a control without a name, a name
// three controls share, a window that is not a frame or a dialog, a frame
// inside it without a name. And what wastes a listener's time: a
// description that says the name again, a picture or a layered pane
// without a name, told before what it holds.
QStringList TestAccessibilityBus::faults(const Node& window)
{
    QStringList found;
    if (window.role != "frame" && window.role != "dialog") {
        found << "the window is a " + window.describe();
    }
    QMap<QString, int> uses;
    for (const Node& node : showing(window)) {
        if (AccessibilityWalk::repeatsName(node.description, node.name)) {
            found << QStringLiteral("%1 is described by its name again: \"%2\"")
                         .arg(node.describe(), node.description);
        }
        if ((node.role == "image" || node.role == "icon" || node.role == "layered pane") &&
            node.name.trimmed().isEmpty()) {
            found << "a reader finds " + node.describe() + " and nothing to call it";
        }
        if (isInteractive(node)) {
            if (node.name.trimmed().isEmpty()) {
                found << "no name: " + node.describe();
            } else {
                ++uses[node.name];
            }
        } else if (node.role == "frame" && node.name.trimmed().isEmpty()) {
            found << "a frame without a name: " + node.describe();
        }
    }
    for (auto it = uses.cbegin(); it != uses.cend(); ++it) {
        if (it.value() >= 3) {
            found << QStringLiteral("\"%1\" names %2 controls").arg(it.key()).arg(it.value());
        }
    }
    return found;
}

bool TestAccessibilityBus::pressOnBus(const QString& name, const QString& role)
{
    drainOutput();
    return AppOnAccessibilityBus::press(m_app->process.processId(), name, role);
}

void TestAccessibilityBus::press(KeySym key)
{
    XTestInput::key(m_display, key, true);
    XTestInput::key(m_display, key, false);
}

// The main window on Explore and on the Journal: every control named, no
// name three times, the tabs and the word cards as a reader needs them.
void TestAccessibilityBus::mainWindowReadsWhole()
{
    const std::optional<Node> app = application();
    QVERIFY(app);
    const QList<Node> main = windows(*app, "Quillomarch");
    QCOMPARE(main.size(), 1);
    const QStringList found = faults(main.first());
    QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));

    QList<Node> tabs;
    QStringList cards;
    for (const Node& node : showing(main.first())) {
        if (node.role == "page tab") {
            tabs << node;
        }
        if (node.name.endsWith(", word of the day")) {
            QCOMPARE(node.role, QStringLiteral("push button"));
            QVERIFY2(node.has("focusable"), qPrintable(node.describe()));
            cards << node.name;
        }
    }
    QVERIFY2(!cards.isEmpty(), "no word of the day card on the bus");
    QStringList tabNames;
    QStringList selected;
    for (const Node& tab : tabs) {
        tabNames << tab.name;
        QVERIFY2(tab.has("selectable") && tab.has("focusable"), qPrintable(tab.describe()));
        if (tab.has("selected")) {
            selected << tab.name;
        }
    }
    QVERIFY2(contains(tabNames, "Explore") && contains(tabNames, "Journal"), qPrintable(tabNames.join(", ")));
    QCOMPARE(selected, QStringList{"Explore"});

    // The Journal tab's action, as a reader's command gives it, shows the
    // journal; the tab is then the selected one, and the page reads whole.
    QVERIFY(pressOnBus("Journal"));
    const auto journalShown = [](const Node& tree) {
        for (const Node& window : windows(tree, "Quillomarch")) {
            for (const Node& node : showing(window)) {
                if (node.role == "page tab" && node.name == "Journal" && node.has("selected")) {
                    return true;
                }
            }
        }
        return false;
    };
    const std::optional<Node> journal = waitForTree(journalShown);
    QVERIFY2(journal, "the Journal tab's action did not show the journal");
    const QStringList journalFaults = faults(windows(*journal, "Quillomarch").first());
    QVERIFY2(journalFaults.isEmpty(), qPrintable(journalFaults.join('\n')));
}

// The tray window: its rows on the bus, reached with Tab in reading order,
// Return acts on the focused one, Escape closes the window. The Preferences
// row opens the preferences, whose gesture rows say which one is chosen.
void TestAccessibilityBus::popoverRowsByKeyboard()
{
    unsigned long icon = 0;
    QVERIFY(QTest::qWaitFor([&] { return (icon = DesktopSession::trayIcon(m_display, "quillomarch")) != 0; },
                            60000));
    const auto popoverShown = [](const Node& app) {
        for (const Node& window : app.children) {
            for (const Node& node : showing(window)) {
                if (node.name == "Quit Quillomarch") { // the main window has no such row
                    return true;
                }
            }
        }
        return false;
    };
    const auto popover = [](const Node& app) -> std::optional<Node> {
        for (const Node& window : app.children) {
            for (const Node& node : showing(window)) {
                if (node.name == "Quit Quillomarch") {
                    return window;
                }
            }
        }
        return std::nullopt;
    };
    QVERIFY2(DesktopSession::clickOn(m_display, icon), "the pointer never came over the tray icon");
    std::optional<Node> app = waitForTree(popoverShown);
    QVERIFY2(app, "the tray window never showed on the accessibility bus");
    const Node window = *popover(*app);
    const QStringList found = faults(window);
    QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));

    // From the search field, Tab goes down the rows as they are read.
    app = waitForTree([](const Node& tree) {
        const auto now = focused(tree);
        return now && now->name == "Look up a word";
    });
    QVERIFY2(app, "the search field never had the focus");
    QStringList order;
    for (int stop = 0; stop < 12 && !order.contains("Preferences"); ++stop) {
        const QString before = focused(*app)->name;
        press(XK_Tab);
        app = waitForTree([&before](const Node& tree) {
            const auto now = focused(tree);
            return now && now->name != before;
        });
        QVERIFY2(app, qPrintable("Tab did not leave " + before));
        order << focused(*app)->name;
    }
    QVERIFY2(order.size() >= 2 && order.mid(order.size() - 2) == QStringList({"Open Journal", "Preferences"}),
             qPrintable(order.join(" > ")));

    // Return on Preferences opens them; the gesture rows carry their state.
    press(XK_Return);
    static const QStringList gestures{"Auto on select", "Shift + Click", "Alt + Click", "Double-tap Alt"};
    const auto preferences = [](const Node& tree) -> std::optional<Node> {
        for (const Node& candidate : tree.children) {
            for (const Node& node : showing(candidate)) {
                if (gestures.contains(node.name) && node.has("focusable")) {
                    return candidate;
                }
            }
        }
        return std::nullopt;
    };
    app = waitForTree([&preferences](const Node& tree) { return preferences(tree).has_value(); });
    QVERIFY2(app, "Return on Preferences opened no preferences on the bus");
    const Node settings = *preferences(*app);
    QStringList chosen;
    QStringList rows;
    for (const Node& node : showing(settings)) {
        if (gestures.contains(node.name) && node.has("focusable")) {
            rows << node.name;
            QVERIFY2(node.has("checkable") || node.role == "check box" || node.role == "radio button",
                     qPrintable(node.describe()));
            if (node.has("checked")) {
                chosen << node.name;
            }
        }
    }
    QCOMPARE(rows, gestures);
    QCOMPARE(chosen, QStringList{"Auto on select"}); // the gesture a new user starts with
    const QStringList settingsFaults = faults(settings);
    QVERIFY2(settingsFaults.isEmpty(), qPrintable(settingsFaults.join('\n')));

    // Open again: Escape closes it, off the bus.
    QVERIFY2(DesktopSession::clickOn(m_display, icon), "the pointer never came over the tray icon");
    app = waitForTree([](const Node& tree) {
        const auto now = focused(tree);
        return now && now->name == "Look up a word";
    });
    QVERIFY2(app, "the tray window came back without the focus in its field");
    press(XK_Escape);
    app = waitForTree([&popoverShown](const Node& tree) { return !popoverShown(tree); });
    QVERIFY2(app, "Escape left the tray window showing");
}

// A reader's command on a gesture row chooses that gesture and stores it, as
// a click does; the rows read as one choice (radio buttons in a group, one
// checked). The pickers are named by their labels and give their value and
// their entries, also while open. A looked-up word's definitions come under
// headings that say their part of speech, each read whole with its example.
void TestAccessibilityBus::choicesPickersAndHeadingsRead()
{
    // The main window's Preferences page, through its tab's action.
    QVERIFY(pressOnBus("Preferences", "page tab"));
    std::optional<Node> app;

    static const QStringList gestures{"Auto on select", "Shift + Click", "Alt + Click", "Double-tap Alt"};
    struct Choice
    {
        QString group;
        QStringList rows;
        QStringList checked;
    };
    const auto choice = [](const Node& tree) {
        Choice found;
        for (const Node& window : tree.children) {
            for (const Node& node : showing(window)) {
                QStringList rows;
                QStringList checked;
                for (const Node& row : node.children) {
                    if (gestures.contains(row.name) && row.role == "radio button") {
                        rows << row.name;
                        if (row.has("checked")) {
                            checked << row.name;
                        }
                    }
                }
                if (!rows.isEmpty()) {
                    found = {node.role + ": " + node.name, rows, checked};
                }
            }
        }
        return found;
    };
    app = waitForTree([&choice](const Node& tree) { return choice(tree).rows.size() == gestures.size(); });
    QVERIFY2(app, "the preferences never showed their gestures as radio buttons");
    Choice gesture = choice(*app);
    QCOMPARE(gesture.group, QStringLiteral("panel: Activation Method"));
    QCOMPARE(gesture.checked, QStringList{"Auto on select"});

    // The row's action, as a reader's command gives it: stored, and the check moves.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           "/Quillomarch/Quillomarch.conf";
    QVERIFY(pressOnBus("Shift + Click"));
    app = waitForTree(
        [&choice](const Node& tree) { return choice(tree).checked == QStringList{"Shift + Click"}; });
    QVERIFY2(app, qPrintable("checked after the action: " + gesture.checked.join(", ")));
    QVERIFY2(QTest::qWaitFor(
                 [&config] {
                     return QSettings(config, QSettings::IniFormat).value("triggerMethod").toString() ==
                            "shiftClick";
                 },
                 60000),
             "the gesture chosen through its action was not stored");

    // The pickers, on their panes or not: the label as the name, the current
    // entry as the text, the entries as a list under the picker.
    struct Picker
    {
        const char* name;
        QString text;
        QStringList entries;
    };
    for (const char* name : {"Provider", "My level (CEFR)"}) {
        Picker picker{name, {}, {}};
        for (const Node& node : all(*app)) {
            if (node.role != "combo box" || node.name != QLatin1String(name)) {
                continue;
            }
            picker.text = node.text.value_or(QString());
            for (const Node& list : node.children) {
                if (list.role == "list") {
                    for (const Node& item : list.children) {
                        picker.entries << item.name;
                    }
                }
            }
        }
        QVERIFY2(!picker.text.isEmpty(), qPrintable(QStringLiteral("%1 gives no value").arg(name)));
        QVERIFY2(picker.entries.size() >= 2 && picker.entries.contains(picker.text),
                 qPrintable(
                     QStringLiteral("%1 = %2 among [%3]").arg(name, picker.text, picker.entries.join(", "))));
    }

    // Open on its pane, the entries show. The pane through its sidebar row's action.
    QVERIFY(pressOnBus("Watch (YouTube)", "list item"));
    QVERIFY2(waitForTree([](const Node& tree) {
                 for (const Node& window : tree.children) {
                     for (const Node& node : showing(window)) {
                         if (node.role == "combo box" && node.name == "My level (CEFR)") {
                             return true;
                         }
                     }
                 }
                 return false;
             }),
             "the Watch row's action did not show the Watch pane");
    const auto levelEntriesShowing = [](const Node& tree) {
        for (const Node& window : tree.children) {
            for (const Node& node : showing(window)) {
                if (node.role == "combo box" && node.name == "My level (CEFR)" && node.has("expanded")) {
                    for (const Node& list : node.children) {
                        if (list.role == "list" && list.children.size() >= 2 &&
                            list.children.first().has("showing")) {
                            return true;
                        }
                    }
                }
            }
        }
        return false;
    };
    QVERIFY(pressOnBus("My level (CEFR)"));
    QVERIFY2(waitForTree(levelEntriesShowing), "the open level picker shows no entries on the bus");
    press(XK_Escape);
    QVERIFY(waitForTree([&levelEntriesShowing](const Node& tree) { return !levelEntriesShowing(tree); }));

    // A word looked up from the tray window: its definitions under headings.
    unsigned long icon = 0;
    QVERIFY(QTest::qWaitFor([&] { return (icon = DesktopSession::trayIcon(m_display, "quillomarch")) != 0; },
                            60000));
    QVERIFY2(DesktopSession::clickOn(m_display, icon), "the pointer never came over the tray icon");
    app = waitForTree([](const Node& tree) {
        const auto field = focused(tree);
        return field && field->name == "Look up a word";
    });
    QVERIFY2(app, "the tray window came back without the focus in its field");
    for (const char letter : QByteArray("glimmerfen")) {
        press(KeySym(letter));
    }
    press(XK_Return);
    const auto headings = [](const Node& tree) {
        QStringList found;
        for (const Node& window : tree.children) {
            for (const Node& node : showing(window)) {
                if (node.role == "heading") {
                    found << node.name;
                }
            }
        }
        return found;
    };
    app = waitForTree([&headings](const Node& tree) { return headings(tree).contains("VERB"); });
    QVERIFY2(app, "no part-of-speech heading on the bus for a looked-up word");
    QVERIFY2(headings(*app).contains("NOUN"), qPrintable(headings(*app).join(", ")));
    QStringList labels;
    for (const Node& window : app->children) {
        for (const Node& node : showing(window)) {
            if (node.role == "label") {
                labels << node.name;
            }
        }
    }
    // Each definition is one label, its example named as such within it.
    static const QRegularExpression withExample(QStringLiteral("^noun 1: .+\\. Example: .+"));
    QVERIFY2(labels.indexOf(withExample) >= 0, qPrintable(labels.join(", ")));
}

// What a reader hears beyond the tree's shape: Explore's count as one
// label saying what it counts, the AI pane's key page as a link, and a
// closed picker moved with the arrow keys telling its new choice as text.
void TestAccessibilityBus::countsLinksAndPickerMovesHeard()
{
    const auto showingNode = [](const Node& tree, const std::function<bool(const Node&)>& match) {
        for (const Node& window : tree.children) {
            for (const Node& node : showing(window)) {
                if (match(node)) {
                    return std::optional<Node>(node);
                }
            }
        }
        return std::optional<Node>();
    };
    std::optional<Node> app = waitForTree([&showingNode](const Node& tree) {
        return bool(showingNode(tree, [](const Node& node) { return node.name.endsWith(" in journal"); }));
    });
    QVERIFY2(app, "Explore's count says nothing of what it counts");
    const Node count = *showingNode(*app, [](const Node& node) { return node.name.endsWith(" in journal"); });
    QCOMPARE(count.role, QStringLiteral("label"));
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+ in journal$")).match(count.name).hasMatch(),
             qPrintable(count.describe()));

    QVERIFY(pressOnBus("Preferences", "page tab"));
    QVERIFY2(waitForTree([&showingNode](const Node& tree) {
                 return bool(showingNode(
                     tree, [](const Node& node) { return node.role == "list item" && node.name == "AI"; }));
             }),
             "the preferences never showed their AI row");
    QVERIFY(pressOnBus("AI", "list item"));
    app = waitForTree([&showingNode](const Node& tree) {
        return bool(
            showingNode(tree, [](const Node& node) { return node.name.startsWith("Get API key: "); }));
    });
    QVERIFY2(app, "the AI pane never showed its key page");
    const Node link =
        *showingNode(*app, [](const Node& node) { return node.name.startsWith("Get API key: "); });
    QVERIFY2(link.role == "link" && !link.actions.isEmpty(), qPrintable(link.describe()));

    // The provider picker, closed, with the keyboard on it; a listener as a reader has one.
    const Node picker = *showingNode(
        *app, [](const Node& node) { return node.role == "combo box" && node.name == "Provider"; });
    const QString before = picker.text.value_or(QString());
    QProcess listener;
    const auto stopListener = qScopeGuard([&listener] {
        listener.kill();
        listener.waitForFinished(10000);
    });
    listener.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    listener.start(m_python, {QString::fromUtf8(eventsScript), QString::number(m_app->process.processId()),
                              "Provider", "combo box"});
    QVERIFY(listener.waitForReadyRead(120000));
    const QJsonObject ready = QJsonDocument::fromJson(listener.readLine()).object();
    QVERIFY2(ready.value("ready").toBool() && ready.value("focused").toBool(),
             "the listener found no provider picker to focus");
    // The picker's own state: a list's current item also says "focused".
    QVERIFY2(waitForTree([&showingNode](const Node& tree) {
                 return bool(showingNode(tree, [](const Node& node) {
                     return node.role == "combo box" && node.name == "Provider" && node.has("focused");
                 }));
             }),
             "the provider picker never had the keyboard");

    press(XK_Down);
    std::optional<Node> moved = waitForTree([&showingNode, &before](const Node& tree) {
        const auto node =
            showingNode(tree, [](const Node& n) { return n.role == "combo box" && n.name == "Provider"; });
        return node && node->text && *node->text != before && !node->has("expanded");
    });
    QVERIFY2(moved, "Down on the closed picker chose nothing");
    const QString after = showingNode(*moved, [](const Node& n) {
                              return n.role == "combo box" && n.name == "Provider";
                          })->text.value();
    QStringList heard;
    const bool told = QTest::qWaitFor(
        [&] {
            while (listener.canReadLine()) {
                const QJsonObject event = QJsonDocument::fromJson(listener.readLine()).object();
                heard << QStringLiteral("%1 [%2] \"%3\": %4")
                             .arg(event.value("type").toString(), event.value("role").toString(),
                                  event.value("name").toString(), event.value("data").toString());
                if (event.value("type").toString().startsWith("object:text-changed:insert") &&
                    event.value("role").toString() == "combo box" &&
                    event.value("name").toString() == "Provider" && event.value("data").toString() == after) {
                    return true;
                }
            }
            listener.waitForReadyRead(200);
            return false;
        },
        60000);
    QVERIFY2(told, qPrintable(QStringLiteral("no text change to \"%1\" heard; heard: %2")
                                  .arg(after, heard.join(QStringLiteral("; ")))));
    // The provider as it was, for the cases after this one.
    press(XK_Up);
    QVERIFY(waitForTree([&showingNode, &before](const Node& tree) {
        const auto node =
            showingNode(tree, [](const Node& n) { return n.role == "combo box" && n.name == "Provider"; });
        return node && node->text == before;
    }));
}

QTEST_MAIN(TestAccessibilityBus)
#include "TestAccessibilityBus.moc"
