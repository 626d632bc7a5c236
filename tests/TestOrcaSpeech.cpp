#include "AppProcess.h"
#include "DesktopSession.h"
#include "JournalWait.h"
#include "LoopbackHttpServer.h"
#include "RealOrca.h"
#include "TestEnvironment.h"
#include "XHelperProcess.h"
#include "XTestInput.h"

#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include <sqlite3.h>

// Xlib after Qt: its macros break Qt headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>

// What the real screen reader speaks of the real binary driven by a user's
// keys: Debian's Orca in a desktop of its own (RealOrca), where the app runs
// with a window manager and a tray as a screen reader's user runs it. Each
// case asserts on Orca's own speech, and on where Orca takes the focus to be.
class TestOrcaSpeech : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void cardOverAnotherProgramToldAsANotification();
    void refusedEditToldOnceWithTheKeyboardKept();
    void addFromAWordTabToldWithTheKeyboardKept_data();
    void addFromAWordTabToldWithTheKeyboardKept();
    void sortChosenOnAColumnHeaderTold();
    void aiSwitchToldInItsNewState();

private:
    // Starts the app as a user does; false (with why in m_fault) when Orca
    // never spoke the keyboard's first place in its main window.
    bool startApp();
    void press(KeySym key);
    void type(const QByteArray& text);
    // Presses key until Orca's focus is on "role: name"; false (with why in
    // m_fault) when a press moved it nowhere or it passed by.
    bool pressUntilFocusOn(KeySym key, const QString& focus);
    bool pressUntilFocusOn(KeySym key, const RealOrca::Match& focus, const QString& what);
    // The journal file with these words saved, the newest last, and nothing
    // kept of an earlier run; its path.
    QString freshJournal(const QStringList& words);
    // Holds the journal's file as another program does, until released.
    bool holdJournal(const QString& path);
    void releaseJournal();

    RealOrca m_orca;
    Display* m_display = nullptr;
    UserDesktop m_desktop;
    LoopbackHttpServer m_server;
    QString m_fault;
    std::unique_ptr<AppProcess> m_app;
    sqlite3* m_otherProgram = nullptr;
};

namespace {
// Orca's waits leave room for the app under the sanitizers on a busy machine.
constexpr int waitMs = 120000;

// The first sense the system dictionary (WordNet) gives of each word, which
// the app looks up before any online source.
const QMap<QString, QString> firstSenses{
    {"lantern", "light in a transparent protective case"},
    {"serene", "not agitated; without losing self-possession"},
};

const QString refusedSave = QStringLiteral("Could not save to Journal");
} // namespace

void TestOrcaSpeech::initTestCase()
{
    const QString fault = m_orca.start();
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    m_display = XOpenDisplay(nullptr);
    QVERIFY(m_display);
    const QString desktop = m_desktop.start(m_display, true);
    QVERIFY2(desktop.isEmpty(), qPrintable(desktop));

    QSettings settings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           "/Quillomarch/Quillomarch.conf",
                       QSettings::IniFormat);
    settings.setValue("hasCompletedWelcome", true);
    // The gesture a key press in another program makes.
    settings.setValue("triggerMethod", "doubleOption");
    // Every service on the loopback server, which answers the start-up probe.
    for (const char* key : {"freeDictionaryBaseURL", "wiktionaryBaseURL", "wikipediaAPIBaseURL",
                            "unsplashAPIBaseURL", "videoSiteBaseURL", "updateFeedURL"}) {
        settings.setValue(key, m_server.baseUrl().toString() + '/' + key);
    }
}

void TestOrcaSpeech::cleanupTestCase()
{
    m_desktop.stop();
    if (m_display) {
        XCloseDisplay(m_display);
        m_display = nullptr;
    }
    m_orca.stop();
}

bool TestOrcaSpeech::startApp()
{
    const qsizetype mark = m_orca.mark();
    m_app = std::make_unique<AppProcess>();
    if (!m_app->start() || !m_app->waitForLine("✅ Accessibility permissions granted", waitMs)) {
        m_fault = QStringLiteral("the app did not start:\n") + QString::fromUtf8(m_app->output);
        return false;
    }
    const RealOrca::Heard window = m_orca.waitForFocus(RealOrca::saying("page tab: Explore"), mark, waitMs);
    m_fault = window.failure;
    return window.found;
}

void TestOrcaSpeech::cleanup()
{
    releaseJournal();
    if (m_app) {
        m_app->end();
    }
    m_app.reset();
}

void TestOrcaSpeech::press(KeySym key)
{
    XTestInput::key(m_display, key, true);
    XTestInput::key(m_display, key, false);
}

void TestOrcaSpeech::type(const QByteArray& text)
{
    for (const char letter : text) {
        press(KeySym(letter)); // Latin-1 letters, digits and space are their own key symbols
    }
}

bool TestOrcaSpeech::pressUntilFocusOn(KeySym key, const QString& focus)
{
    return pressUntilFocusOn(key, RealOrca::saying(focus), focus);
}

bool TestOrcaSpeech::pressUntilFocusOn(KeySym key, const RealOrca::Match& focus, const QString& what)
{
    QStringList passed;
    // Far more stops than the way has: it ends there or goes round.
    for (int presses = 0; presses < 30; ++presses) {
        const qsizetype mark = m_orca.mark();
        press(key);
        const RealOrca::Heard moved = m_orca.waitForFocus(RealOrca::anything(), mark, waitMs);
        if (!moved) {
            m_fault = QStringLiteral("on the way to %1: %2").arg(what, moved.failure);
            return false;
        }
        if (focus(moved.matched)) {
            return true;
        }
        passed << moved.matched;
    }
    m_fault = QStringLiteral("%1 never took the keyboard to %2; it went: %3")
                  .arg(XKeysymToString(key), what, passed.join(QStringLiteral(" > ")));
    return false;
}

QString TestOrcaSpeech::freshJournal(const QStringList& words)
{
    QDir data(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Quillomarch");
    data.mkpath(".");
    for (const QString& file : data.entryList({"journal.db*"}, QDir::Files)) {
        if (!data.remove(file)) {
            return {};
        }
    }
    const QString path = data.filePath("journal.db");
    JournalStorage storage(path);
    if (!QTest::qWaitFor([&storage] { return storage.hasLoaded(); }, waitMs)) {
        return {};
    }
    for (const QString& word : words) {
        if (JournalWait::add(storage, WordEntry::make(word, firstSenses.value(word), "noun", {}, {}, {})) !=
            JournalAddResult::stored) {
            return {};
        }
    }
    return path;
}

bool TestOrcaSpeech::holdJournal(const QString& path)
{
    if (sqlite3_open(QFile::encodeName(path).constData(), &m_otherProgram) != SQLITE_OK) {
        return false;
    }
    return QTest::qWaitFor(
        [this] {
            return sqlite3_exec(m_otherProgram, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
        },
        waitMs);
}

void TestOrcaSpeech::releaseJournal()
{
    if (m_otherProgram) {
        sqlite3_exec(m_otherProgram, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_otherProgram);
        m_otherProgram = nullptr;
    }
}

// The result card that comes up over the terminal the user reads in is told
// as a notification, its word and first sense, once; the terminal keeps the
// keyboard all along and Orca's focus stays where it was, and nothing of the
// card's window nor of its loading card is spoken. Two words one after the
// other: whatever the first card brought is heard before the second's notice.
void TestOrcaSpeech::cardOverAnotherProgramToldAsANotification()
{
    QVERIFY2(startApp(), qPrintable(m_fault));
    XHelperProcess terminal;
    QVERIFY(terminal.start(QStringLiteral("XTerm")));
    QVERIFY(!terminal.command("focus", "focused").isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(DesktopSession::activeWindow(m_display), terminal.window(), waitMs);

    const qsizetype mark = m_orca.mark();
    QStringList notices;
    for (const QString& word : {QStringLiteral("lantern"), QStringLiteral("serene")}) {
        QVERIFY(!terminal.command("primary " + word, "primary-owned").isEmpty());
        press(XK_Alt_L);
        press(XK_Alt_L);
        // Orca ends the notice as a sentence.
        notices << QStringLiteral("notification %1: %2.").arg(word, firstSenses.value(word));
        const RealOrca::Heard heard = m_orca.waitFor(RealOrca::containing(word + ':'), mark, waitMs);
        QVERIFY2(heard, qPrintable(heard.failure));
    }
    QCOMPARE(m_orca.said(mark), notices);
    QCOMPARE(m_orca.focused(mark), QStringList());
    QCOMPARE(DesktopSession::activeWindow(m_display), terminal.window());
}

// Another program holds the journal: an edit made from the keyboard in the
// Journal tab is refused once the wait for the file is over, and Orca tells
// the failure once, as a notification, while the keyboard stays on the cell
// the edit was made in: Orca's focus does not move until the next key, which
// goes from that cell to the word beside it.
void TestOrcaSpeech::refusedEditToldOnceWithTheKeyboardKept()
{
    // Two words saved, the newest first.
    const QString path = freshJournal({"lantern", "serene"});
    QVERIFY(!path.isEmpty());
    QVERIFY2(startApp(), qPrintable(m_fault));

    // To the Journal tab, into its table and over to serene's definition.
    QVERIFY2(pressUntilFocusOn(XK_Right, "page tab: Journal"), qPrintable(m_fault));
    press(XK_space);
    QVERIFY2(pressUntilFocusOn(XK_Tab, "table cell: serene"), qPrintable(m_fault));
    const QString definition = "table cell: " + firstSenses.value("serene");
    QVERIFY2(pressUntilFocusOn(XK_Right, definition), qPrintable(m_fault));

    QVERIFY(holdJournal(path));

    // Each step once Orca has followed the keyboard: an editor that came
    // and went before Orca looked would leave it on the cell all along,
    // with nothing to tell of the keyboard's return.
    qsizetype mark = m_orca.mark();
    press(XK_F2);
    const RealOrca::Heard editor = m_orca.waitForFocus(RealOrca::anything(), mark, waitMs);
    QVERIFY2(editor && editor.matched.startsWith("text: "), qPrintable(editor.failure + editor.matched));
    press(XK_End);
    type(" calm");
    mark = m_orca.mark();
    press(XK_Return);
    const RealOrca::Heard edited = m_orca.waitForFocus(RealOrca::saying(definition + " calm"), mark, waitMs);
    QVERIFY2(edited, qPrintable(edited.failure));

    mark = m_orca.mark();
    const RealOrca::Heard refused = m_orca.waitFor(RealOrca::containing(refusedSave), mark, waitMs);
    QVERIFY2(refused, qPrintable(refused.failure));
    QVERIFY2(refused.matched.startsWith("notification "), qPrintable(refused.matched));
    // The next key goes from the edited cell, and what came before it is heard.
    press(XK_Left);
    const RealOrca::Heard next = m_orca.waitForFocus(RealOrca::anything(), mark, waitMs);
    QVERIFY2(next, qPrintable(next.failure));
    QCOMPARE(m_orca.focused(mark), QStringList{"table cell: serene"});
    const QStringList said = m_orca.said(mark);
    QVERIFY2(said.filter(refusedSave).size() == 1, qPrintable(said.join(" | ")));
}

// An add from a word tab's definition, pressed from the keyboard, is told
// once as a notification in its outcome's words, whether it lands or another
// program holds the journal until the wait for the file is over; the
// keyboard stays on the add button all along: Orca's focus does not move
// until the next key, which goes back from the button to its definition.
void TestOrcaSpeech::addFromAWordTabToldWithTheKeyboardKept_data()
{
    QTest::addColumn<bool>("held");
    QTest::addColumn<QString>("told");
    QTest::newRow("lands") << false << QStringLiteral("lantern added to Journal");
    QTest::newRow("journal held by another program")
        << true << QStringLiteral("Could not add lantern to Journal: database is locked");
}

void TestOrcaSpeech::addFromAWordTabToldWithTheKeyboardKept()
{
    QFETCH(bool, held);
    QFETCH(QString, told);
    const QString path = freshJournal({});
    QVERIFY(!path.isEmpty());
    QVERIFY2(startApp(), qPrintable(m_fault));

    // A lookup from Explore's search field opens the word's tab with the keyboard on it.
    QVERIFY2(pressUntilFocusOn(XK_Tab, "text: Look up a word or phrase"), qPrintable(m_fault));
    type("lantern");
    qsizetype mark = m_orca.mark();
    press(XK_Return);
    const RealOrca::Heard tab =
        m_orca.waitForFocus(RealOrca::saying("page tab: Look up - lantern"), mark, waitMs);
    QVERIFY2(tab, qPrintable(tab.failure));
    const QString button = QStringLiteral("push button: Add definition 1 of lantern (noun)");
    const auto onButton = [&button](const QString& focus) {
        return focus.startsWith(button) && focus.endsWith(QStringLiteral(" to Journal"));
    };
    QVERIFY2(pressUntilFocusOn(XK_Tab, onButton, button), qPrintable(m_fault));
    if (held) {
        QVERIFY(holdJournal(path));
    }

    mark = m_orca.mark();
    press(XK_space);
    const RealOrca::Heard outcome = m_orca.waitFor(RealOrca::containing(told), mark, waitMs);
    QVERIFY2(outcome, qPrintable(outcome.failure));
    QVERIFY2(outcome.matched.startsWith("notification "), qPrintable(outcome.matched));
    // The next key goes from the button, and what came before it is heard.
    XTestInput::key(m_display, XK_Shift_L, true);
    press(XK_Tab);
    XTestInput::key(m_display, XK_Shift_L, false);
    const RealOrca::Heard next = m_orca.waitForFocus(RealOrca::anything(), mark, waitMs);
    QVERIFY2(next, qPrintable(next.failure));
    const QString definition = "label: noun 1: " + firstSenses.value("lantern") + '.';
    QVERIFY2(m_orca.focused(mark) == QStringList{definition}, qPrintable(m_orca.focused(mark).join(" | ")));
    const QStringList said = m_orca.said(mark);
    QVERIFY2(said.filter(told).size() == 1, qPrintable(said.join(" | ")));
}

// A sort chosen from the keyboard on a journal column header is told in
// words, Space and Return alike, each once, while the keyboard stays on the
// header: Orca's focus does not move until the next key, which goes from
// that header to the one beside it.
void TestOrcaSpeech::sortChosenOnAColumnHeaderTold()
{
    QVERIFY(!freshJournal({"lantern", "serene"}).isEmpty());
    QVERIFY2(startApp(), qPrintable(m_fault));
    QVERIFY2(pressUntilFocusOn(XK_Right, "page tab: Journal"), qPrintable(m_fault));
    press(XK_space);
    const auto onHeader = [](const QString& focus) { return focus.startsWith("table column header: "); };
    QVERIFY2(pressUntilFocusOn(XK_Tab, onHeader, "a column header"), qPrintable(m_fault));
    QVERIFY2(pressUntilFocusOn(XK_Left, "table column header: Word"), qPrintable(m_fault));

    const qsizetype mark = m_orca.mark();
    QStringList sorts;
    for (const auto& [key, told] :
         {std::pair<KeySym, QString>{XK_space, QStringLiteral("Sorted by Word, ascending")},
          std::pair<KeySym, QString>{XK_Return, QStringLiteral("Sorted by Word, descending")}}) {
        press(key);
        sorts << told;
        const RealOrca::Heard sorted = m_orca.waitFor(RealOrca::containing(told), mark, waitMs);
        QVERIFY2(sorted, qPrintable(sorted.failure));
        QVERIFY2(sorted.matched.startsWith("notification "), qPrintable(sorted.matched));
    }
    press(XK_Right);
    const RealOrca::Heard next = m_orca.waitForFocus(RealOrca::anything(), mark, waitMs);
    QVERIFY2(next, qPrintable(next.failure));
    QCOMPARE(m_orca.focused(mark), QStringList{"table column header: Definition"});
    const QStringList said = m_orca.said(mark).filter("Sorted by");
    QVERIFY2(said.size() == 2 && said.at(0).contains(sorts.at(0)) && said.at(1).contains(sorts.at(1)),
             qPrintable(m_orca.said(mark).join(" | ")));
}

// The AI switch beside the tabs, turned from the keyboard, is told in its
// new state, on and then off again, with the keyboard kept on it.
void TestOrcaSpeech::aiSwitchToldInItsNewState()
{
    {
        QSettings settings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                               "/Quillomarch/Quillomarch.conf",
                           QSettings::IniFormat);
        settings.setValue("aiInsightsEnabled", false);
    }
    QVERIFY2(startApp(), qPrintable(m_fault));
    QVERIFY2(pressUntilFocusOn(XK_Tab, "check box: AI features off"), qPrintable(m_fault));

    const qsizetype mark = m_orca.mark();
    for (const QString& state : {QStringLiteral("checked"), QStringLiteral("not checked")}) {
        const qsizetype pressed = m_orca.mark();
        press(XK_space);
        const RealOrca::Heard turned = m_orca.waitFor(RealOrca::saying(state), pressed, waitMs);
        QVERIFY2(turned, qPrintable(turned.failure));
    }
    QCOMPARE(m_orca.focused(mark), QStringList());
}

QUILLOMARCH_TEST_MAIN(TestOrcaSpeech)
#include "TestOrcaSpeech.moc"
