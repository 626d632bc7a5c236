#include "DefinitionFixtures.h"
#include "DesktopSession.h"
#include "FakeWordLookup.h"
#include "LoopbackHttpServer.h"
#include "OwnProcessEar.h"
#include "ShownCard.h"
#include "TestEnvironment.h"
#include "XHelperProcess.h"
#include "XTestInput.h"
#include "app/AppServices.h"
#include "app/AppWiring.h"
#include "app/CardLookupRoad.h"
#include "app/KeyablePanel.h"
#include "app/PlatformServices.h"
#include "services/journal/JournalStorage.h"
#include "utilities/Settings.h"
#include "views/card/DefinitionBuildingBlocks.h"
#include "views/widgets/AccessibleRoles.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

// Xlib after Qt: its macros break Qt headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>

// The lookup card as a screen reader hears it, on the test run's X server
// with a window manager: the real road and card of this process, served on
// the AT-SPI bus, and the bus's own Python client in a child process
// listening as a reader does. The user reads in another process's window
// (the helper's, a terminal by its class) or in a window of ours.
class TestCardAccessibilityBus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void filledCardToldWhileTheReaderKeepsTheFocus();
    void definitionsReachedByKeyboardInsideTheCard();
    void cardFromOurOwnWindowTakesTheFocusOnce();

private:
    // The road as the app wires it, over a dictionary the test answers.
    CardLookupRoad::Dependencies dependencies(FakeWordLookup& dictionary);
    void press(KeySym key, KeySym modifier = NoSymbol);

    Display* m_display = nullptr;
    UserDesktop m_desktop;
    std::unique_ptr<AppServices> m_services;
};

namespace {
using Heard = QJsonObject;

QString describe(const QList<Heard>& heard)
{
    QStringList lines;
    for (const Heard& line : heard) {
        lines << QStringLiteral("%1 [%2] \"%3\"")
                     .arg(line.value("type").toString(QStringLiteral("focus")), line.value("role").toString(),
                          line.value("name").toString());
    }
    return lines.join(QLatin1Char('\n'));
}

// A notification coming into sight: what a reader speaks wherever its focus is.
bool isNotice(const Heard& event)
{
    return event.value("type").toString() == "object:state-changed:showing" &&
           event.value("detail1").toInt() == 1 && event.value("role").toString() == "notification";
}

QStringList notices(const QList<Heard>& heard)
{
    QStringList found;
    for (const Heard& event : heard) {
        if (isNotice(event)) {
            found << event.value("name").toString();
        }
    }
    return found;
}

// What a reader hears of the focus: "role: name", or "(gone)" for an object
// it could no longer read.
QString said(const Heard& focus)
{
    return focus.value("there").toBool()
               ? focus.value("role").toString() + QStringLiteral(": ") + focus.value("name").toString()
               : QStringLiteral("(gone)");
}

QStringList said(const QList<Heard>& heard)
{
    QStringList found;
    for (const Heard& focus : heard) {
        found << said(focus);
    }
    return found;
}

DictionaryResult runAs(const QString& word)
{
    DictionaryResult result = DefinitionFixtures::run();
    result.word = word;
    return result;
}
} // namespace

void TestCardAccessibilityBus::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("needs the test run's X server (DISPLAY)");
    }
    QVERIFY2(AtspiReader::available(), AtspiReader::missing);
    m_display = XOpenDisplay(nullptr);
    QVERIFY(m_display);
    const QString desktop = m_desktop.start(m_display, false);
    QVERIFY2(desktop.isEmpty(), qPrintable(desktop));
    AccessibleRoles::install();
    // Qt makes its bridge to the bus at the first question about
    // accessibility, which a shown window asks; a reader would not find this
    // process before the first card otherwise.
    (void)QAccessible::isActive();
    // Nothing leaves the machine: the online sources are a closed local port.
    const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(LoopbackHttpServer::closedPort());
    Settings::shared().setValue(SettingsKeys::freeDictionaryBaseURL, closed);
    Settings::shared().setValue(SettingsKeys::wiktionaryBaseURL, closed + QStringLiteral("/wiktionary"));
    m_services = std::make_unique<AppServices>(PlatformServices::desktopParts());
    QTRY_VERIFY(m_services->journal().hasLoaded());
}

void TestCardAccessibilityBus::cleanupTestCase()
{
    m_services.reset();
    if (m_display) {
        m_desktop.stop();
        XCloseDisplay(m_display);
        m_display = nullptr;
    }
}

CardLookupRoad::Dependencies TestCardAccessibilityBus::dependencies(FakeWordLookup& dictionary)
{
    CardLookupRoad::Dependencies deps = AppWiring::lookupRoadDependencies(*m_services);
    deps.dictionary = &dictionary;
    deps.pointer = [] { return QPoint(200, 150); };
    return deps;
}

void TestCardAccessibilityBus::press(KeySym key, KeySym modifier)
{
    if (modifier != NoSymbol) {
        XTestInput::key(m_display, modifier, true);
    }
    XTestInput::key(m_display, key, true);
    XTestInput::key(m_display, key, false);
    if (modifier != NoSymbol) {
        XTestInput::key(m_display, modifier, false);
    }
}

// A card that comes up over the terminal the user reads in leaves it the
// focus, and a reader hears the card's word and first definition once, as
// it is filled; the loading card before it says nothing.
void TestCardAccessibilityBus::filledCardToldWhileTheReaderKeepsTheFocus()
{
    XHelperProcess terminal;
    QVERIFY(terminal.start(QStringLiteral("XTerm")));
    QTRY_COMPARE_WITH_TIMEOUT(DesktopSession::activeWindow(m_display), terminal.window(), 30000);
    OwnProcessEar reader;
    QVERIFY2(reader.start(QStringLiteral("atspi-events.py"), {}, QStringLiteral("ready")),
             "the reader never listened to this process");

    FakeWordLookup dictionary;
    CardLookupRoad road(dependencies(dictionary));
    QList<Heard> heard;
    for (const QString& word : {QStringLiteral("run"), QStringLiteral("sprint")}) {
        road.lookupWordAndShowPopup(word);
        // The loading card on screen while the dictionary has not answered.
        QTRY_COMPARE_WITH_TIMEOUT(dictionary.calls.size(), 1, 30000);
        KeyablePanel* loading = road.popupWindow();
        QVERIFY(loading && loading->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(loading));
        dictionary.calls.takeFirst().completion(runAs(word));
        QTRY_VERIFY_WITH_TIMEOUT(shownResultCard(road), 30000);
        const QString told = firstDefinitionNotice(word, runAs(word));
        QCOMPARE(told, word + QStringLiteral(
                                  ": a score in baseball made by a runner touching all four bases safely"));
        heard << reader.until([&told](const Heard& event) {
            return isNotice(event) && event.value("name").toString() == told;
        });
        QVERIFY2(notices(heard).contains(told), qPrintable(describe(heard)));
        // The terminal keeps the keyboard all along.
        QVERIFY(QTest::qWaitForWindowExposed(road.popupWindow()));
        QCOMPARE(DesktopSession::activeWindow(m_display), terminal.window());
        QVERIFY(!QGuiApplication::focusWindow());
    }
    // One word after the other, each once; nothing of either loading card.
    QCOMPARE(notices(heard), (QStringList{firstDefinitionNotice("run", runAs("run")),
                                          firstDefinitionNotice("sprint", runAs("sprint"))}));
    road.closeCard(false);
}

// Moved into (a click, or the window manager's switching keys), the card
// starts at its first definition, which a reader hears whole with its
// number and part of speech. Tab then goes through the definitions and their add buttons in
// reading order and round to the card's header; Up and Down go from
// definition to definition, past the buttons and across parts of speech,
// and stay put at either end.
void TestCardAccessibilityBus::definitionsReachedByKeyboardInsideTheCard()
{
    XHelperProcess terminal;
    QVERIFY(terminal.start(QStringLiteral("XTerm")));
    QTRY_COMPARE_WITH_TIMEOUT(DesktopSession::activeWindow(m_display), terminal.window(), 30000);
    FakeWordLookup dictionary(
        [](const QString&) -> Decoded<DictionaryResult> { return DefinitionFixtures::run(); });
    CardLookupRoad road(dependencies(dictionary));
    road.lookupWordAndShowPopup(QStringLiteral("run"));
    QTRY_VERIFY_WITH_TIMEOUT(shownResultCard(road), 30000);
    KeyablePanel* panel = road.popupWindow();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    QTRY_VERIFY_WITH_TIMEOUT(DesktopSession::wmState(m_display, panel->winId()) == 1, 30000);
    QVERIFY(!QGuiApplication::focusWindow());

    OwnProcessEar focus;
    QVERIFY2(focus.start(QStringLiteral("atspi-focus.py"), {}, QStringLiteral("listening")),
             "the reader never listened to this process");
    const DictionaryResult run = DefinitionFixtures::run();
    const auto definition = [&run](int meaning, int index) {
        const Meaning& m = run.meanings[size_t(meaning)];
        return QStringLiteral("label: ") +
               spokenDefinition(m.partOfSpeech, index, m.definitions[size_t(index)]);
    };
    const auto add = [&run](int meaning, int index) {
        return QStringLiteral("push button: Add definition %1 of run (%2) to Journal")
            .arg(index + 1)
            .arg(run.meanings[size_t(meaning)].partOfSpeech);
    };
    QCOMPARE(definition(0, 0),
             QStringLiteral("label: noun 1: a score in baseball made by a runner touching all "
                            "four bases safely. Example: the Yankees scored 3 runs in the bottom "
                            "of the 9th"));

    // Into the card: a click on it hands it the keyboard, as the window
    // manager's switching keys do (a heading, away from every button and text).
    auto* heading = shownResultCard(road)->findChild<QWidget*>(QStringLiteral("partOfSpeech"));
    QVERIFY(heading);
    XTestInput::click(m_display, heading->mapToGlobal(QPoint(4, heading->height() / 2)));
    QList<Heard> heard = focus.until([](const Heard&) { return true; });
    QVERIFY2(said(heard) == QStringList{definition(0, 0)}, qPrintable(said(heard).join(" > ")));
    QCOMPARE(QGuiApplication::focusWindow(), panel->windowHandle());

    struct Step
    {
        KeySym key;
        KeySym modifier;
        QString heard; // empty: the key leaves the keyboard where it is, and nothing is heard
    };
    const QList<Step> steps{
        {XK_Down, NoSymbol, definition(0, 1)},
        {XK_Up, NoSymbol, definition(0, 0)},
        {XK_Up, NoSymbol, {}},
        {XK_Tab, NoSymbol, add(0, 0)},
        {XK_Tab, NoSymbol, definition(0, 1)},
        {XK_Tab, NoSymbol, add(0, 1)},
        {XK_Tab, NoSymbol, definition(0, 2)},
        {XK_Down, NoSymbol, definition(1, 0)},
        {XK_Tab, XK_Shift_L, add(0, 2)},
        {XK_Tab, NoSymbol, definition(1, 0)},
        {XK_Down, NoSymbol, definition(1, 1)},
        {XK_Down, NoSymbol, definition(1, 2)},
        {XK_Down, NoSymbol, {}},
        {XK_Tab, NoSymbol, add(1, 2)},
        {XK_Tab, NoSymbol, QStringLiteral("push button: Pronounce word")},
        {XK_Tab, NoSymbol, QStringLiteral("push button: Close")},
        {XK_Tab, NoSymbol, definition(0, 0)},
    };
    for (const Step& step : steps) {
        press(step.key, step.modifier);
        if (step.heard.isEmpty()) {
            // Whatever it might have said comes before the next step's answer.
            continue;
        }
        heard = focus.until([](const Heard&) { return true; });
        QVERIFY2(said(heard) == QStringList{step.heard},
                 qPrintable(QStringLiteral("wanted %1, heard %2").arg(step.heard, said(heard).join(" > "))));
    }
    road.closeCard(false);
}

// A card opened from one of our own windows takes the keyboard once, as
// the result: a reader hears one focus, on the card's first definition,
// never on the loading card that the result replaces. Escape gives the
// keyboard back.
void TestCardAccessibilityBus::cardFromOurOwnWindowTakesTheFocusOnce()
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Quillomarch"));
    auto* field = new QLineEdit(&window);
    field->setAccessibleName(QStringLiteral("Look up a word"));
    (new QVBoxLayout(&window))->addWidget(field);
    window.resize(500, 300);
    window.show();
    window.activateWindow();
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(field), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(DesktopSession::activeWindow(m_display), static_cast<unsigned long>(window.winId()), 30000);

    OwnProcessEar focus;
    QVERIFY2(focus.start(QStringLiteral("atspi-focus.py"), {}, QStringLiteral("listening")),
             "the reader never listened to this process");
    FakeWordLookup dictionary;
    CardLookupRoad road(dependencies(dictionary));
    road.lookupWordAndShowPopup(QStringLiteral("run"));
    QTRY_COMPARE_WITH_TIMEOUT(dictionary.calls.size(), 1, 30000);
    KeyablePanel* loading = road.popupWindow();
    QVERIFY(loading && loading->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(loading));
    QTRY_VERIFY_WITH_TIMEOUT(DesktopSession::wmState(m_display, loading->winId()) == 1, 30000);
    dictionary.calls.takeFirst().completion(DefinitionFixtures::run());
    QTRY_VERIFY_WITH_TIMEOUT(shownResultCard(road), 30000);
    KeyablePanel* panel = road.popupWindow();

    const DictionaryResult run = DefinitionFixtures::run();
    const QString first =
        QStringLiteral("label: ") + spokenDefinition("noun", 0, run.meanings.front().definitions.front());
    QList<Heard> heard = focus.until([&first](const Heard& line) { return said(line) == first; });
    QVERIFY2(said(heard) == QStringList{first}, qPrintable(said(heard).join(" > ")));
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), panel->windowHandle(), 30000);

    // Back to the window it came from: nothing heard in between.
    press(XK_Escape);
    heard = focus.until([](const Heard& line) { return line.value("name").toString() == "Look up a word"; });
    QVERIFY2(said(heard) == QStringList{"text: Look up a word"}, qPrintable(said(heard).join(" > ")));
    QTRY_VERIFY(!panel->isVisible());
    road.closeCard(false);
}

int main(int argc, char** argv)
{
    // Qt serves the bus only when a reader asks for it, or always with this.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    TestEnvironment::setUp();
    QApplication app(argc, argv);
    TestCardAccessibilityBus tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "TestCardAccessibilityBus.moc"
