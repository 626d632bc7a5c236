#include "AppOnAccessibilityBus.h"
#include "AppProcess.h"
#include "AtspiEventListener.h"
#include "AtspiFocusListener.h"
#include "AtspiReader.h"
#include "DesktopSession.h"
#include "LoopbackHttpServer.h"
#include "PrivateKeyring.h"
#include "TestEnvironment.h"
#include "XTestInput.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

// Xlib after Qt: its macros break Qt headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>

using AppOnAccessibilityBus::Node;
using Heard = AtspiEventListener::Heard;

// The real binary heard over the AT-SPI bus as things change under a
// keyboard user: a page tab chosen, a recent word removed, a recommended card
// looked up and closed, Tab into the preferences' sections, the AI key
// refused, saved and cleared; and the tray window's own parts. The app, the
// accessibility bus and every reader here run on a D-Bus session of the
// test's own, with a real keyring on it that a case can lock; the keys are
// real key presses on the test run's X server, a window manager gives the
// focus and a tray host holds the icon.
class TestChangesAccessibilityBus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void pageTabChosenHeardAsSelected();
    void trayWindowNamedApartItsRowsWholeWithTheirKeys();
    void recentWordRemovedInTheTrayKeepsThePlace();
    void recentWordRemovedInExploreKeepsThePlace();
    void recommendedCardClosedReturnsToItsWord();
    void tabIntoThePreferencesLandsOnTheChosenSection();
    void keyRefusedSavedAndClearedHeardOnce();
    void wordTabDefinitionsReadByTabAndArrows();

private:
    qint64 pid() const { return m_app->process.processId(); }
    void press(KeySym key);
    void shiftTab();
    void type(const QByteArray& text);
    std::optional<Node> waitFor(const std::function<bool(const Node&)>& check);
    // Opens the tray window with a click on the icon, once its field has the keyboard.
    bool openTrayWindow();
    // Puts the keyboard on the showing object so named, as a reader's command
    // does, and listens from then on.
    bool listenFrom(AtspiEventListener& reader, const QString& name, const QString& role);
    // Why the keyboard never reached what: the reader's story, then the app's
    // windows as the bus has them now and where their focus is.
    QString missedFocus(const AtspiEventListener& reader, const QString& what);
    // The same on a page tab, reached with Shift+Tab from Explore's search
    // field: a tab's one action chooses it.
    bool listenOnPageTab(AtspiEventListener& reader, const QString& tab);

    Display* m_display = nullptr;
    LoopbackHttpServer m_server;
    PrivateKeyring m_keyring;
    UserDesktop m_desktop;
    QString m_config;
    std::unique_ptr<AppProcess> m_app;
};

namespace {
// The recent lookups each case starts with, newest first.
const QStringList seededWords{"ember", "fable", "gossamer"};

// The first showing object under root that matches, in the tree's order.
std::optional<Node> findIn(const Node& root, const std::function<bool(const Node&)>& match)
{
    for (const Node& node : AppOnAccessibilityBus::showing(root)) {
        if (match(node)) {
            return node;
        }
    }
    return std::nullopt;
}

// The same in any of the app's windows.
std::optional<Node> find(const Node& app, const std::function<bool(const Node&)>& match)
{
    for (const Node& window : app.children) {
        if (std::optional<Node> found = findIn(window, match)) {
            return found;
        }
    }
    return std::nullopt;
}

std::function<bool(const Node&)> named(const QString& role, const QString& name)
{
    return [role, name](const Node& node) { return node.role == role && node.name == name; };
}

// The focus events among what was heard, as "role: name".
QStringList focusMoves(const QList<Heard>& heard)
{
    QStringList moves;
    for (const Heard& one : heard) {
        if (one.isFocus()) {
            moves << one.role + ": " + one.name;
        }
    }
    return moves;
}

QStringList notices(const QList<Heard>& heard)
{
    QStringList found;
    for (const Heard& one : heard) {
        if (one.isNotice()) {
            found << one.name;
        }
    }
    return found;
}

// A word's definition file in the dictionary's cache, as a lookup leaves it:
// the newest files are the recent lookups an app starts with.
bool seedRecentLookup(const QString& folder, const QString& word, const QDateTime& when)
{
    QFile file(folder + '/' + word + ".json");
    const QByteArray json =
        QJsonDocument::fromJson(
            QStringLiteral(R"({"key":"%1","word":"%1","meanings":[{"partOfSpeech":"noun",)"
                           R"("definitions":[{"definition":"a word kept for the test: %1"}]}]})")
                .arg(word)
                .toUtf8())
            .toJson(QJsonDocument::Compact);
    // Written out before it is dated: what QFile still buffers would be
    // written at the close and date the file then, putting the words in the
    // order they were written, or by name within one tick of the clock.
    return file.open(QIODevice::WriteOnly) && file.write(json) == json.size() && file.flush() &&
           file.setFileTime(when, QFileDevice::FileModificationTime);
}
} // namespace

void TestChangesAccessibilityBus::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("needs the test run's X server (DISPLAY)");
    }
    QVERIFY2(AtspiReader::available(), AtspiReader::missing);
    // This process and all it starts from here on (the app, the readers, the
    // desktop) speak to the session of the test's own: its keyring, and the
    // accessibility bus it starts when first asked.
    const QString fault = m_keyring.start();
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_keyring.address());
    QVERIFY2(m_keyring.call({"--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"}),
             "the session's accessibility bus did not start");

    m_display = XOpenDisplay(nullptr);
    QVERIFY(m_display);
    m_config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               "/Quillomarch/Quillomarch.conf";
    QSettings settings(m_config, QSettings::IniFormat);
    settings.setValue("hasCompletedWelcome", true);
    // Every service on the loopback server; the dictionary knows any word.
    for (const char* key : {"wiktionaryBaseURL", "wikipediaAPIBaseURL", "unsplashAPIBaseURL",
                            "videoSiteBaseURL", "updateFeedURL"}) {
        settings.setValue(key, m_server.baseUrl().toString() + '/' + key);
    }
    m_server.route("/dictionary/api/v2/entries/en/*", [](const LoopbackHttpServer::Request& request) {
        const QByteArray word = request.path().mid(request.path().lastIndexOf('/') + 1);
        return LoopbackHttpServer::Reply::json(
            R"([{"word":")" + word +
            R"(","meanings":[{"partOfSpeech":"noun","definitions":[)"
            R"({"definition":"a word the loopback dictionary knows"}]}]}])");
    });
    settings.setValue("freeDictionaryBaseURL", m_server.baseUrl().toString() + "/dictionary");
    // Qt serves the bus only when a reader asks for it, or always with this.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    const QString desktop = m_desktop.start(m_display, true);
    QVERIFY2(desktop.isEmpty(), qPrintable(desktop));
}

void TestChangesAccessibilityBus::cleanupTestCase()
{
    if (!m_display) {
        return;
    }
    m_desktop.stop();
    XCloseDisplay(m_display);
    m_display = nullptr;
}

void TestChangesAccessibilityBus::init()
{
    // Each case starts with the same three recent words, none of them taken out.
    QSettings(m_config, QSettings::IniFormat).remove("recentLookupsRemoved");
    QDir cache(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
               "/Quillomarch/dictionary");
    QVERIFY(cache.removeRecursively());
    QVERIFY(cache.mkpath("."));
    const QDateTime now = QDateTime::currentDateTime();
    for (qsizetype i = 0; i < seededWords.size(); ++i) {
        QVERIFY(seedRecentLookup(cache.path(), seededWords.at(i), now.addSecs(-60 * (i + 1))));
    }
    m_app = std::make_unique<AppProcess>();
    QVERIFY(m_app->start());
    QVERIFY2(AppOnAccessibilityBus::waitForMainWindow(pid()),
             "the app never showed its main window on the bus");
    QVERIFY2(waitFor([](const Node& app) { return find(app, named("push button", "gossamer")).has_value(); }),
             "Explore never showed the recent words");
}

void TestChangesAccessibilityBus::cleanup()
{
    if (m_app) {
        m_app->end();
    }
    m_app.reset();
}

void TestChangesAccessibilityBus::press(KeySym key)
{
    XTestInput::key(m_display, key, true);
    XTestInput::key(m_display, key, false);
}

void TestChangesAccessibilityBus::shiftTab()
{
    XTestInput::key(m_display, XK_Shift_L, true);
    press(XK_Tab);
    XTestInput::key(m_display, XK_Shift_L, false);
}

void TestChangesAccessibilityBus::type(const QByteArray& text)
{
    for (const char letter : text) {
        press(KeySym(letter)); // Latin-1 letters, digits and '-' are their own key symbols
    }
}

std::optional<Node> TestChangesAccessibilityBus::waitFor(const std::function<bool(const Node&)>& check)
{
    m_app->output += m_app->process.readAllStandardOutput();
    return AppOnAccessibilityBus::waitFor(pid(), check);
}

bool TestChangesAccessibilityBus::openTrayWindow()
{
    unsigned long icon = 0;
    if (!QTest::qWaitFor([&] { return (icon = DesktopSession::trayIcon(m_display, "quillomarch")) != 0; },
                         60000) ||
        !DesktopSession::clickOn(m_display, icon)) {
        return false;
    }
    return waitFor([](const Node& app) {
               const auto now = AppOnAccessibilityBus::focused(app);
               return now && now->name == "Look up a word";
           })
        .has_value();
}

bool TestChangesAccessibilityBus::listenFrom(AtspiEventListener& reader, const QString& name,
                                             const QString& role)
{
    return reader.start(pid(), name, role) &&
           reader.until([&](const Heard& heard) { return heard.isFocus(role, name); }).has_value();
}

QString TestChangesAccessibilityBus::missedFocus(const AtspiEventListener& reader, const QString& what)
{
    QStringList windows;
    QString focus = QStringLiteral("nothing");
    if (const std::optional<Node> app = AppOnAccessibilityBus::read(pid())) {
        for (const Node& window : app->children) {
            windows << window.describe();
        }
        if (const auto now = AppOnAccessibilityBus::focused(*app)) {
            focus = now->describe();
        }
    }
    return QStringLiteral("the keyboard never reached %1: %2\nthe app's windows: %3\nfocused: %4\n"
                          "the window manager's active window: 0x%5")
        .arg(what, reader.story(), windows.join(QStringLiteral("; ")), focus,
             QString::number(DesktopSession::activeWindow(m_display), 16));
}

bool TestChangesAccessibilityBus::listenOnPageTab(AtspiEventListener& reader, const QString& tab)
{
    if (!listenFrom(reader, "Look up a word or phrase", "text")) {
        return false;
    }
    for (int stop = 0; stop < 6; ++stop) {
        shiftTab();
        const auto moved = reader.until([](const Heard& one) { return one.isFocus(); });
        if (!moved) {
            return false;
        }
        if (moved->last().isFocus("page tab", tab)) {
            return true;
        }
    }
    return false;
}

// Choosing a page tab is heard as a selection, as a reader expects of a
// page tab list: the tab chosen selected, the one left not, and no check box
// state on either. Space on a tab, a reader's action on one, and a lookup
// that opens a word tab.
void TestChangesAccessibilityBus::pageTabChosenHeardAsSelected()
{
    AtspiEventListener reader;
    QVERIFY2(listenOnPageTab(reader, "Journal"),
             qPrintable("never on the Journal tab; heard:\n" + reader.heard()));
    QList<Heard> heard;
    const auto selection = [&](const QString& chosen, const QString& left) {
        bool on = false;
        bool off = false;
        const auto found = reader.until([&](const Heard& one) {
            if (one.type == "object:state-changed:selected" && one.role == "page tab") {
                on = on || (one.name == chosen && one.detail == 1);
                off = off || (one.name == left && one.detail == 0);
            }
            return on && off;
        });
        heard << found.value_or(QList<Heard>());
        return found ? QString()
                     : QStringLiteral("%1 not heard chosen over %2; heard:\n%3")
                           .arg(chosen, left, reader.heard());
    };

    press(XK_space);
    QString fault = selection("Journal", "Explore");
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(AppOnAccessibilityBus::press(pid(), "Explore", "page tab"));
    fault = selection("Explore", "Journal");
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // A recent word's chip looks the word up in a tab of its own.
    QVERIFY(AppOnAccessibilityBus::press(pid(), "fable", "push button"));
    fault = selection("Look up - fable", "Explore");
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    for (const Heard& one : std::as_const(heard)) {
        QVERIFY2(!(one.type == "object:state-changed:checked" && one.role == "page tab"),
                 qPrintable(one.describe()));
    }
}

// The tray window is named apart from the main window. Its rows are one
// button each, named by their title: the keys that press them are their key
// binding, not a label inside; a recent word's button holds no label saying
// its word again, nor does Explore's chip of it.
void TestChangesAccessibilityBus::trayWindowNamedApartItsRowsWholeWithTheirKeys()
{
    QVERIFY2(openTrayWindow(), "the tray window never came with the keyboard in its field");
    const std::optional<Node> app = waitFor(
        [](const Node& tree) { return find(tree, named("push button", "Quit Quillomarch")).has_value(); });
    QVERIFY(app);
    QStringList names;
    std::optional<Node> tray;
    for (const Node& window : app->children) {
        if (window.has("showing")) {
            names << window.role + ": " + window.name;
        }
        if (findIn(window, named("push button", "Quit Quillomarch"))) {
            tray = window;
        }
    }
    QVERIFY(tray);
    QCOMPARE(tray->role, QStringLiteral("frame"));
    QCOMPARE(tray->name, QStringLiteral("Quillomarch tray"));
    QVERIFY2(AppOnAccessibilityBus::windows(*app, "Quillomarch").size() == 1, qPrintable(names.join(", ")));

    const QList<QPair<QString, QString>> rows{
        {"Open Journal", "Ctrl+J"}, {"Preferences", "Ctrl+,"}, {"Quit Quillomarch", "Ctrl+Q"}};
    for (const auto& [title, keys] : rows) {
        const std::optional<Node> row = findIn(*tray, named("push button", title));
        QVERIFY2(row, qPrintable(title));
        QCOMPARE(row->keys, QStringList{keys});
        QVERIFY2(row->children.isEmpty(), qPrintable(title + " holds " + row->children.value(0).describe()));
    }
    for (const QString& word : seededWords) {
        const std::optional<Node> row = findIn(*tray, named("push button", word));
        QVERIFY2(row, qPrintable(word));
        QVERIFY2(row->children.isEmpty(), qPrintable(word + " holds " + row->children.value(0).describe()));
    }
    // Explore's chip: its word once, its remove button inside it.
    for (const QString& word : seededWords) {
        std::optional<Node> chip;
        for (const Node& window : AppOnAccessibilityBus::windows(*app, "Quillomarch")) {
            chip = chip ? chip : findIn(window, named("push button", word));
        }
        QVERIFY2(chip, qPrintable(word));
        QStringList inside;
        for (const Node& part : chip->children) {
            inside << part.describe();
        }
        QVERIFY2(chip->children.size() == 1 &&
                     chip->children.first().name == "Remove " + word + " from recent lookups",
                 qPrintable(inside.join(", ")));
    }
}

// A recent word removed in the tray window: the keyboard stays in the list,
// on the same part of the row now in the removed row's place (the row above
// after the last), or in the field once none is left, heard once each time.
void TestChangesAccessibilityBus::recentWordRemovedInTheTrayKeepsThePlace()
{
    QVERIFY2(openTrayWindow(), "the tray window never came with the keyboard in its field");
    AtspiEventListener reader;
    QVERIFY2(listenFrom(reader, "Remove fable from recent", "push button"),
             qPrintable(missedFocus(reader, "fable's remove button")));
    // Space, then a key whose one move is known, so nothing heard in between is missed.
    const auto removal = [&](const QString& landing, KeySym next, const QString& nextStop) {
        press(XK_space);
        const auto landed = reader.until([&](const Heard& one) { return one.isFocus(); });
        press(next);
        const auto moved =
            reader.until([&](const Heard& one) { return one.isFocus() && one.name == nextStop; });
        if (!landed || !moved) {
            return "heard:\n" + reader.heard();
        }
        const QStringList moves = focusMoves(*landed + *moved);
        const QStringList wanted{landing, nextStop};
        QStringList names;
        for (const QString& move : moves) {
            names << move.section(": ", 1);
        }
        return names == wanted
                   ? QString()
                   : QStringLiteral("heard %1, wanted %2").arg(moves.join(" > "), wanted.join(" > "));
    };

    QString fault = removal("Remove gossamer from recent", XK_Up, "gossamer");
    QVERIFY2(fault.isEmpty(), qPrintable("the middle row: " + fault));
    press(XK_Down); // back on gossamer's remove button, the last row's
    QVERIFY(reader.until(
        [](const Heard& one) { return one.isFocus("push button", "Remove gossamer from recent"); }));
    fault = removal("Remove ember from recent", XK_Up, "ember");
    QVERIFY2(fault.isEmpty(), qPrintable("the last row: " + fault));
    press(XK_Down);
    QVERIFY(reader.until(
        [](const Heard& one) { return one.isFocus("push button", "Remove ember from recent"); }));
    fault = removal("Look up a word", XK_Down, "Open Journal");
    QVERIFY2(fault.isEmpty(), qPrintable("the only row: " + fault));
}

// The same in Explore's row of recent words, whose chips hold their remove
// buttons: the keyboard stays in the row, and leaves it for the search field
// before it only when no word is left.
void TestChangesAccessibilityBus::recentWordRemovedInExploreKeepsThePlace()
{
    AtspiEventListener reader;
    QVERIFY2(listenFrom(reader, "Remove fable from recent lookups", "push button"),
             qPrintable(missedFocus(reader, "fable's remove button")));
    const auto removal = [&](const QString& landing, const QString& previousStop) {
        press(XK_space);
        const auto landed = reader.until([&](const Heard& one) { return one.isFocus(); });
        shiftTab();
        const auto moved =
            reader.until([&](const Heard& one) { return one.isFocus() && one.name == previousStop; });
        if (!landed || !moved) {
            return "heard:\n" + reader.heard();
        }
        const QStringList moves = focusMoves(*landed + *moved);
        const QStringList wanted{"push button: " + landing, previousStop};
        return moves.size() == 2 && moves.first() == wanted.first() &&
                       moves.last().endsWith(": " + previousStop)
                   ? QString()
                   : QStringLiteral("heard %1, wanted %2").arg(moves.join(" > "), wanted.join(" > "));
    };

    QString fault = removal("Remove gossamer from recent lookups", "gossamer");
    QVERIFY2(fault.isEmpty(), qPrintable("the middle chip: " + fault));
    press(XK_Tab);
    QVERIFY(reader.until(
        [](const Heard& one) { return one.isFocus("push button", "Remove gossamer from recent lookups"); }));
    fault = removal("Remove ember from recent lookups", "ember");
    QVERIFY2(fault.isEmpty(), qPrintable("the last chip: " + fault));
    press(XK_Tab);
    QVERIFY(reader.until(
        [](const Heard& one) { return one.isFocus("push button", "Remove ember from recent lookups"); }));
    // The only one left: back to the search field, the stop before the row.
    press(XK_space);
    const auto landed = reader.until([](const Heard& one) { return one.isFocus(); });
    shiftTab();
    const auto moved =
        reader.until([](const Heard& one) { return one.isFocus("check box", "AI features off"); });
    QVERIFY2(landed && moved, qPrintable("heard:\n" + reader.heard()));
    QCOMPARE(focusMoves(*landed + *moved),
             (QStringList{"text: Look up a word or phrase", "check box: AI features off"}));
}

// Space on a recommended card looks its word up in the card, which makes
// the word a recent one and takes its card out of the recommendations.
// Escape closes the card: the keyboard comes back once, to the word where
// it now is, its chip among the recent words; Tab goes on from there.
void TestChangesAccessibilityBus::recommendedCardClosedReturnsToItsWord()
{
    const std::optional<Node> app = AppOnAccessibilityBus::read(pid());
    QVERIFY(app);
    const std::optional<Node> card =
        find(*app, [](const Node& node) { return node.name.endsWith(", recommended for you"); });
    QVERIFY2(card, "no recommended card on the bus");
    const QString word = card->name.section(',', 0, 0);
    {
        AtspiEventListener reader;
        QVERIFY2(listenFrom(reader, card->name, "push button"), qPrintable(missedFocus(reader, card->name)));
        press(XK_space);
    }
    // The word's card up and holding the keyboard, the word among the recent ones.
    QVERIFY2(waitFor([&word](const Node& tree) {
                 bool cardUp = false;
                 for (const Node& window : tree.children) {
                     cardUp = cardUp || (window.name == word && window.has("active"));
                 }
                 return cardUp && AppOnAccessibilityBus::focused(tree) &&
                        find(tree, named("push button", word)).has_value();
             }),
             qPrintable("the card of " + word + " never came up, its word among the recent ones"));

    AtspiFocusListener listener;
    QVERIFY(listener.start(pid()));
    press(XK_Escape);
    const auto back =
        listener.until([&word](const AtspiFocusListener::Heard& one) { return one.is("push button", word); });
    QVERIFY2(back, qPrintable("heard " + listener.heard()));
    press(XK_Tab);
    const QString remove = "Remove " + word + " from recent lookups";
    const auto next = listener.until(
        [&remove](const AtspiFocusListener::Heard& one) { return one.is("push button", remove); });
    QVERIFY2(next, qPrintable("heard " + listener.heard()));
    QStringList heard;
    for (const auto& one : *back + *next) {
        QVERIFY2(one.there, qPrintable("a focus event on an object gone; heard " + listener.heard()));
        heard << one.describe();
    }
    QCOMPARE(heard, (QStringList{"push button: " + word, "push button: " + remove}));
}

// Tab into the preferences' sections lands on the section chosen, heard
// once as that section, never as the list holding them; and the page coming
// up moves nothing while the keyboard stays on its tab.
void TestChangesAccessibilityBus::tabIntoThePreferencesLandsOnTheChosenSection()
{
    AtspiEventListener reader;
    QVERIFY2(listenOnPageTab(reader, "Preferences"),
             qPrintable("never on the Preferences tab; heard:\n" + reader.heard()));
    press(XK_space);
    QVERIFY2(waitFor([](const Node& tree) {
                 const auto general = find(tree, named("list item", "General"));
                 return general && general->has("selected");
             }),
             "the preferences never came up on General");
    press(XK_Tab);
    const auto capsule =
        reader.until([](const Heard& one) { return one.isFocus("check box", "AI features off"); });
    QVERIFY2(capsule, qPrintable("Tab from the tab did not reach the AI switch; heard:\n" + reader.heard()));
    QCOMPARE(focusMoves(*capsule), QStringList{"check box: AI features off"});
    press(XK_Tab);
    const auto landed = reader.until([](const Heard& one) { return one.isFocus(); });
    press(XK_Down);
    const auto moved =
        reader.until([](const Heard& one) { return one.isFocus("list item", "Watch (YouTube)"); });
    QVERIFY2(landed && moved, qPrintable("heard:\n" + reader.heard()));
    QCOMPARE(focusMoves(*landed + *moved), (QStringList{"list item: General", "list item: Watch (YouTube)"}));
}

// The AI key as a reader hears it: a keyring that refuses the key is heard
// once, in the words shown, the keyboard staying on Save; a key saved is
// heard once, the keyboard on Clear, which took Save's place; cleared, it is
// heard once, the keyboard back in the key field. Nothing else moves it.
void TestChangesAccessibilityBus::keyRefusedSavedAndClearedHeardOnce()
{
    QVERIFY(m_keyring.lock());
    QVERIFY(AppOnAccessibilityBus::press(pid(), "Preferences", "page tab"));
    QVERIFY(waitFor([](const Node& tree) { return find(tree, named("list item", "AI")).has_value(); }));
    QVERIFY(AppOnAccessibilityBus::press(pid(), "AI", "list item"));
    QVERIFY2(
        waitFor([](const Node& tree) { return find(tree, named("password text", "API key")).has_value(); }),
        "the AI pane never showed its key field");
    AtspiEventListener reader;
    QVERIFY2(listenFrom(reader, "API key", "password text"),
             qPrintable(missedFocus(reader, "the key field")));
    type("sk-quillomarch-test");
    press(XK_Tab);
    QVERIFY(reader.until([](const Heard& one) { return one.isFocus("push button", "Save"); }));

    // What Space brings, up to the notice looked for (and the move, when one
    // is looked for), then what Tab brings up to its known stop, so nothing
    // heard in between is missed.
    struct Outcome
    {
        QStringList notices;
        QStringList moves;
    };
    const auto space = [&](const QString& notice, bool moves,
                           const QString& nextStop) -> std::optional<Outcome> {
        press(XK_space);
        bool noticed = false;
        bool moved = !moves;
        const auto heard = reader.until([&](const Heard& one) {
            noticed = noticed || (one.isNotice() && one.name == notice);
            moved = moved || one.isFocus();
            return noticed && moved;
        });
        press(XK_Tab);
        const auto next =
            reader.until([&](const Heard& one) { return one.isFocus() && one.name.startsWith(nextStop); });
        if (!heard || !next) {
            return std::nullopt;
        }
        return Outcome{notices(*heard + *next), focusMoves(*heard + *next)};
    };

    const QString refused =
        QStringLiteral("Could not save the key in the keyring. It may be locked or not running; try again.");
    std::optional<Outcome> outcome = space(refused, false, "Get API key: ");
    QVERIFY2(outcome, qPrintable("heard:\n" + reader.heard()));
    QCOMPARE(outcome->notices, QStringList{refused});
    QVERIFY2(outcome->moves.size() == 1 && outcome->moves.first().startsWith("link: Get API key: "),
             qPrintable(outcome->moves.join(" > ")));

    // The keyring unlocked again: Save once more.
    m_keyring.stopKeyring();
    QVERIFY(m_keyring.startKeyring());
    shiftTab();
    QVERIFY(reader.until([](const Heard& one) { return one.isFocus("push button", "Save"); }));
    outcome = space("API key saved", true, "Get API key: ");
    QVERIFY2(outcome, qPrintable("heard:\n" + reader.heard()));
    QCOMPARE(outcome->notices, QStringList{"API key saved"});
    QVERIFY2(outcome->moves.size() == 2 && outcome->moves.first() == "push button: Clear",
             qPrintable(outcome->moves.join(" > ")));

    shiftTab();
    QVERIFY(reader.until([](const Heard& one) { return one.isFocus("push button", "Clear"); }));
    outcome = space("API key cleared", true, "Save");
    QVERIFY2(outcome, qPrintable("heard:\n" + reader.heard()));
    QCOMPARE(outcome->notices, QStringList{"API key cleared"});
    QCOMPARE(outcome->moves, (QStringList{"password text: API key", "push button: Save"}));
}

// A word tab's definitions are read as the card's are. From the word's page
// tab, Tab reaches the first definition right after the speaker button, and
// a reader hears it whole: part of speech, number, text and example. Down
// and Up walk the definitions, over the add buttons between them and from
// one part of speech to the next; Tab goes on to the definition's own add
// button.
void TestChangesAccessibilityBus::wordTabDefinitionsReadByTabAndArrows()
{
    // A word only the loopback dictionary knows, answered as the free
    // dictionary's own (so it is not asked again for an extra section).
    m_server.route(
        "/dictionary/api/v2/entries/en/quillowisp",
        LoopbackHttpServer::Reply::json(
            R"([{"word":"quillowisp","sourceUrls":["https://dictionaryapi.dev/quillowisp"],"meanings":[)"
            R"({"partOfSpeech":"noun","definitions":[)"
            R"({"definition":"a small light that drifts over marshes","example":"A quillowisp led them on."},)"
            R"({"definition":"a hope that cannot be reached"}]},)"
            R"({"partOfSpeech":"verb","definitions":[{"definition":"to drift like a small light"}]}]}])"));
    AtspiEventListener reader;
    QVERIFY2(listenFrom(reader, "Look up a word or phrase", "text"),
             qPrintable(missedFocus(reader, "the search field")));
    type("quillowisp");
    press(XK_Return);
    // The word's tab opens with the keyboard on it.
    const QString tab = QStringLiteral("Look up - quillowisp");
    QVERIFY2(reader.until([&tab](const Heard& one) { return one.isFocus("page tab", tab); }),
             qPrintable("the keyboard never came to " + tab + "; heard:\n" + reader.heard()));
    QVERIFY2(
        waitFor([](const Node& app) {
            return find(app,
                        [](const Node& node) { return node.name.contains("to drift like a small light"); })
                .has_value();
        }),
        "the word tab never showed the word's definitions");

    const QString first =
        QStringLiteral("noun 1: a small light that drifts over marshes. Example: A quillowisp led them on.");
    QStringList moves;
    for (int stop = 0; stop < 15 && !moves.contains("label: " + first); ++stop) {
        press(XK_Tab);
        const auto moved = reader.until([](const Heard& one) { return one.isFocus(); });
        QVERIFY2(moved, qPrintable("Tab went nowhere; heard:\n" + reader.heard()));
        moves << focusMoves(*moved);
    }
    QVERIFY2(moves.size() >= 2 && moves.last() == "label: " + first &&
                 moves.at(moves.size() - 2) == "push button: Pronounce",
             qPrintable(moves.join(" > ")));

    const auto key = [&](KeySym pressed, const QString& to) {
        press(pressed);
        const auto moved = reader.until([](const Heard& one) { return one.isFocus(); });
        return moved ? focusMoves(*moved).join(" > ") == to : false;
    };
    QVERIFY2(key(XK_Down, "label: noun 2: a hope that cannot be reached"), qPrintable(reader.heard()));
    QVERIFY2(key(XK_Down, "label: verb 1: to drift like a small light"), qPrintable(reader.heard()));
    QVERIFY2(key(XK_Up, "label: noun 2: a hope that cannot be reached"), qPrintable(reader.heard()));
    QVERIFY2(key(XK_Tab, "push button: Add definition 2 of quillowisp (noun) to Journal"),
             qPrintable(reader.heard()));
}

QUILLOMARCH_GUITEST_MAIN(TestChangesAccessibilityBus)
#include "TestChangesAccessibilityBus.moc"
