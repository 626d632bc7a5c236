#include "AtspiReader.h"
#include "DesktopSession.h"
#include "FakeLookupRoad.h"
#include "FakeSoftwareUpdater.h"
#include "FakeWindows.h"
#include "HeardSoFar.h"
#include "JournalViewFixture.h"
#include "OwnProcessEar.h"
#include "TestBuildPaths.h"
#include "TestEnvironment.h"
#include "TestKeychain.h"

#include "app/AppDelegate.h"
#include "app/MainWindow.h"
#include "app/OfflineBannerWindow.h"
#include "platform/x11/X11WindowActivation.h"
#include "services/ai/AIConfigStore.h"
#include "services/ai/AISwitch.h"
#include "services/network/OfflineBannerCoordinator.h"
#include "shell/MenuBarPopoverCoordinator.h"
#include "views/journal/JournalHeaderView.h"
#include "views/mainwindow/AICapsuleButton.h"
#include "views/mainwindow/MainWindowView.h"
#include "views/mainwindow/TabBarButton.h"

#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <sqlite3.h>

#include <functional>
#include <optional>

// Xlib after Qt: its macros break Qt headers.
#include <X11/Xlib.h>

// What a screen reader hears of changes a sighted user sees happen, over the
// AT-SPI bus: this process serves the bus on the test run's X server, and
// the bus's own Python client (in a child process) listens as a reader does.
// A change told only by a new name or description reaches a reader without
// its words: each change here is told in a way a reader speaks (a
// notification, a state of its own, the keyboard's move), and told once.
class TestToldChangesAccessibilityBus : public QObject, public JournalViewFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void sortChosenFromTheKeyboardIsTold();
    void playAllStartAndStopAreTold();
    void waitingFailureToldOnceAcrossVisits();
    void aiSwitchHeardTurningAsItsState();
    void pageTabListHoldsTheTabsShown();
    void offlineBannerToldAsItShows();
    void keptChangesNoticeReadOnce();

private:
    // The journal tab active, its search field (the first stop) holding the
    // keyboard: the count of the rows just added, which the field tells once
    // the typing rests, is told before a test listens.
    void frontWithTheSearchSettled();

    HeardSoFar m_heard;
};

namespace {
using Event = QJsonObject;
// The words of each notification heard, in order; every event, for a failure's message.
QStringList notices(const QList<QJsonObject>& heard)
{
    return HeardSoFar::notices(heard);
}

QString describe(const QList<QJsonObject>& heard)
{
    return HeardSoFar::describe(heard);
}

constexpr int slowWaitMs = 60000;

// The words said by the first notification heard so, else none.
std::function<bool(const Event&)> told(const QString& words)
{
    return [words](const Event& event) {
        return HeardSoFar::isNotice(event) && event.value("name").toString() == words;
    };
}

// The process's tree as the bus's reader gives it, or its command's answer,
// read while this process answers.
QJsonObject onBus(const QStringList& arguments)
{
    QProcess reader;
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start(AtspiReader::python(),
                 QStringList{QStringLiteral(QUILLOMARCH_SOURCE_DIR "/tests/support/atspi-tree.py"),
                             QString::number(QCoreApplication::applicationPid())} +
                     arguments);
    if (!QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 180000)) {
        reader.kill();
        reader.waitForFinished(10000);
        return {};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

// The first node of the tree of that role, depth first.
std::optional<QJsonObject> firstOfRole(const QJsonObject& node, const QString& role)
{
    if (node.value("role").toString() == role) {
        return node;
    }
    for (const QJsonValue& child : node.value("children").toArray()) {
        if (std::optional<QJsonObject> found = firstOfRole(child.toObject(), role)) {
            return found;
        }
    }
    return std::nullopt;
}

// "role: name" of each child, and of each of theirs indented.
QStringList childrenOf(const QJsonObject& node, const QString& indent = QString())
{
    QStringList found;
    for (const QJsonValue& value : node.value("children").toArray()) {
        const QJsonObject child = value.toObject();
        found << indent + child.value("role").toString() + ": " + child.value("name").toString();
        found << childrenOf(child, indent + "  ");
    }
    return found;
}

// What a reader hears of the focus.
QString said(const Event& focus)
{
    return HeardSoFar::said(focus);
}

QStringList said(const QList<Event>& heard)
{
    return HeardSoFar::said(heard);
}

// The AI switch answered here.
struct FakeAISwitch : AISwitch
{
    bool enabled = false;
    bool isEnabled() const override { return enabled; }
    void setEnabled(bool on) override { enabled = on; }
    bool hasValidConfig() const override { return enabled; }
};

// A main window of its own on screen, its AI switch answered here.
struct ShownMainWindow
{
    MainWindowState state;
    FakeAISwitch ai;
    MainWindow window{state, {}, {}, ai};

    ShownMainWindow()
    {
        window.resize(900, 500);
        window.show();
    }
};
} // namespace

void TestToldChangesAccessibilityBus::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("needs the test run's X server (DISPLAY)");
    }
    QVERIFY2(AtspiReader::available(), AtspiReader::missing);
    AccessibleRoles::install();
    // Qt makes its bridge to the bus at the first question about
    // accessibility; a reader would not find this process before it.
    (void)QAccessible::isActive();
}

void TestToldChangesAccessibilityBus::cleanup()
{
    closeView();
}

void TestToldChangesAccessibilityBus::frontWithTheSearchSettled()
{
    m_view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    auto* settle = m_view->findChild<QTimer*>("journalSearchSettle");
    QVERIFY(settle);
    QTRY_VERIFY(!settle->isActive());
}

// Space on a column header sorts by it, and a reader on the header hears
// the sort in words once it has settled ("Sorted by Word, ascending"), as a
// description change alone reaches it without them. A column that does not
// sort tells nothing, nor does a sort a pointer chose, which its user sees.
void TestToldChangesAccessibilityBus::sortChosenFromTheKeyboardIsTold()
{
    openView();
    addFiveFruits();
    frontWithTheSearchSettled();
    auto* header = qobject_cast<JournalHeaderView*>(m_view->table()->horizontalHeader());
    const int middle = header->QWidget::height() / 2;
    QVERIFY(header);
    OwnProcessEar reader;
    QVERIFY2(reader.start("atspi-events.py", {}, "ready"), "the reader never listened to this process");
    header->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(header->hasFocus());
    header->setCurrentSection(JournalTableModel::WordColumn);

    QTest::keyClick(header, Qt::Key_Space);
    QList<Event> heard = reader.until(told("Sorted by Word, ascending"));
    QVERIFY2(notices(heard) == QStringList{"Sorted by Word, ascending"}, qPrintable(describe(heard)));
    QCOMPARE(wordsInOrder(), (QStringList{"Apple", "banana", "cherry", "mango", "pear"}));
    QTest::keyClick(header, Qt::Key_Space);
    heard = reader.until(told("Sorted by Word, descending"));
    QVERIFY2(notices(heard) == QStringList{"Sorted by Word, descending"}, qPrintable(describe(heard)));

    header->setCurrentSection(JournalTableModel::SourceColumn);
    QTest::keyClick(header, Qt::Key_Space);
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(JournalTableModel::DefinitionColumn) + 5, middle));
    QTRY_COMPARE(header->sortIndicatorSection(), int(JournalTableModel::DefinitionColumn));
    heard = m_heard.upToNow(reader);
    QVERIFY2(notices(heard).isEmpty(), qPrintable(describe(heard)));
}

// Space on Play All starts the run, and the button says Stop with the
// place in the list: a reader hears that once, and again when Stop ends
// the run; the place moving on from word to word is not told over the words
// the run plays.
void TestToldChangesAccessibilityBus::playAllStartAndStopAreTold()
{
    openView();
    addFiveFruits();
    frontWithTheSearchSettled();
    m_speaker->holdWords = true;
    const auto letTheRunEnd = qScopeGuard([this] {
        m_speaker->holdWords = false;
        m_speaker->release.release(5);
    });
    auto* playAll = m_view->findChild<QAbstractButton*>("playAll");
    playAll->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(playAll->hasFocus());
    OwnProcessEar reader;
    QVERIFY2(reader.start("atspi-events.py", {}, "ready"), "the reader never listened to this process");

    QTest::keyClick(playAll, Qt::Key_Space);
    QList<Event> heard = reader.until(told("Stop (1/5)"));
    QVERIFY2(notices(heard) == QStringList{"Stop (1/5)"}, qPrintable(describe(heard)));
    QTRY_COMPARE(m_speaker->playedWords().size(), 1);
    m_speaker->release.release();
    QTRY_COMPARE(buttonText("playAll"), QStringLiteral("Stop (2/5)"));
    heard = m_heard.upToNow(reader);
    QVERIFY2(notices(heard).isEmpty(), qPrintable(describe(heard)));

    QTest::keyClick(playAll, Qt::Key_Space);
    heard = reader.until(told("Play All"));
    QVERIFY2(notices(heard) == QStringList{"Play All"}, qPrintable(describe(heard)));
    QVERIFY(!m_view->isPlayingAll());
}

// Another program holds the journal past the time-out and an edit fails: a
// reader hears the failure bar once. The tab visited again (each visit
// builds it anew) shows the bar and tells nothing; a change that fails
// after that is told again.
void TestToldChangesAccessibilityBus::waitingFailureToldOnceAcrossVisits()
{
    JournalStorage::setBusyTimeoutMs(50);
    openView();
    addFiveFruits();
    sqlite3* other = nullptr;
    const auto closeOther = qScopeGuard([&other] {
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    });
    QCOMPARE(sqlite3_open(QFile::encodeName(m_storage->databasePath()).constData(), &other), SQLITE_OK);
    OwnProcessEar reader;
    QVERIFY2(reader.start("atspi-events.py", {}, "ready"), "the reader never listened to this process");
    const QString failure = QStringLiteral("Could not save to Journal. Try again?");
    const auto failAnEdit = [this](const QString& word) {
        // An edit changes the list it would be read from: a copy is walked.
        const QList<WordEntry> rows = m_storage->entries();
        for (const WordEntry& row : rows) {
            if (row.word == word) {
                WordEntry values = row;
                values.definition += QStringLiteral(", edited");
                m_storage->editEntry(row.id, WordEntry::Field::definition, values);
            }
        }
    };

    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    failAnEdit("banana");
    QList<Event> heard = reader.until(told(failure));
    heard << m_heard.upToNow(reader);
    QVERIFY2(notices(heard) == QStringList{failure}, qPrintable(describe(heard)));
    QCOMPARE(m_storage->failedChangeCount(), 1);

    // Another visit of the tab: a new view over the same journal.
    m_view = std::make_unique<JournalView>(*m_storage, testSpeakers(), nullptr);
    m_view->resize(1400, 520);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QVERIFY(m_view->findChild<QWidget*>("journalSaveFailure")->isVisible());
    heard = m_heard.upToNow(reader);
    QVERIFY2(notices(heard).isEmpty(), qPrintable(describe(heard)));

    failAnEdit("mango");
    QTRY_COMPARE_WITH_TIMEOUT(m_storage->failedChangeCount(), 2, slowWaitMs);
    JournalWait::settled(*m_storage);
    heard = m_heard.upToNow(reader);
    QVERIFY2(notices(heard) == QStringList{failure}, qPrintable(describe(heard)));
}

// The AI capsule is a check box to a reader: Space on it turns AI on or
// off, and the reader on it hears the turn as its checked state changing;
// the reader's own toggle turns the switch too.
void TestToldChangesAccessibilityBus::aiSwitchHeardTurningAsItsState()
{
    ShownMainWindow shown;
    shown.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&shown.window));
    const FakeAISwitch& ai = shown.ai;
    AICapsuleButton* capsule = shown.window.view()->aiCapsule();
    OwnProcessEar reader;
    QVERIFY2(reader.start("atspi-events.py", {"AI features off", "check box"}, "ready"),
             "the reader found no AI switch that is a check box");
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(capsule));

    const auto turned = [](bool on) {
        return [on](const Event& event) {
            return event.value("type").toString() == "object:state-changed:checked" &&
                   event.value("detail1").toInt() == (on ? 1 : 0);
        };
    };
    QTest::keyClick(capsule, Qt::Key_Space);
    QList<Event> heard = reader.until(turned(true));
    QVERIFY2(!heard.isEmpty() && turned(true)(heard.last()), qPrintable(describe(heard)));
    QCOMPARE(heard.last().value("role").toString(), QStringLiteral("check box"));
    QVERIFY(ai.enabled);
    QTest::keyClick(capsule, Qt::Key_Space);
    heard = reader.until(turned(false));
    QVERIFY2(!heard.isEmpty() && turned(false)(heard.last()), qPrintable(describe(heard)));
    QVERIFY(!ai.enabled);

    const QJsonObject pressed = onBus({"--press", "AI features off", "--role", "check box"});
    QVERIFY2(pressed.value("pressed").toBool(), QJsonDocument(pressed).toJson().constData());
    QTRY_VERIFY(ai.enabled);
    heard = reader.until(turned(true));
    QVERIFY2(!heard.isEmpty() && turned(true)(heard.last()), qPrintable(describe(heard)));
}

// A reader says where a page tab stands ("Watch, 2 of 4") by its place
// among the page tab list's children: on the bus they are the tabs the bar
// shows, each word tab with its close button as its own child, and not the
// hidden row the word tabs stand in.
void TestToldChangesAccessibilityBus::pageTabListHoldsTheTabsShown()
{
    ShownMainWindow shown;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
    const auto tabList = [] {
        const std::optional<QJsonObject> list =
            firstOfRole(onBus({}).value("application").toObject(), QStringLiteral("page tab list"));
        return list ? childrenOf(*list) : QStringList{"no page tab list on the bus"};
    };
    QStringList found = tabList();
    QCOMPARE(found, (QStringList{"page tab: Explore", "page tab: Watch", "page tab: Journal",
                                 "page tab: Preferences"}));

    shown.state.addOrSelectDefinitionTab("lucid");
    const QStringList withWord{"page tab: Explore", "page tab: Look up - lucid", "  push button: Close lucid",
                               "page tab: Watch",   "page tab: Journal",         "page tab: Preferences"};
    QVERIFY(QTest::qWaitFor([&] { return (found = tabList()) == withWord; }, slowWaitMs));
}

// The offline banner is a tool tip's window, which readers present only
// when asked to speak tool tips: a reader hears its message once as it
// comes, wherever the keyboard is.
void TestToldChangesAccessibilityBus::offlineBannerToldAsItShows()
{
    OfflineBannerCoordinator coordinator;
    OfflineBannerWindow banner(coordinator);
    OwnProcessEar reader;
    QVERIFY2(reader.start("atspi-events.py", {}, "ready"), "the reader never listened to this process");
    const QString message = QStringLiteral("No internet — dictionary lookups may not work.");

    coordinator.show(message);
    QList<Event> heard = reader.until(told(message));
    QVERIFY2(notices(heard) == QStringList{message}, qPrintable(describe(heard)));
    QVERIFY(banner.window());
    coordinator.dismiss();
    QTRY_VERIFY(!banner.window()->isVisible());
    heard << m_heard.upToNow(reader);
    QVERIFY2(notices(heard) == QStringList{message}, qPrintable(describe(heard)));
}

// The journal's changes kept at the last quit are told in a notice as the
// app starts; a main window that opens after it opens behind it, and a
// reader hears the notice once, not again after the main window's first
// stop. Closed, the notice hands the keyboard to the main window.
void TestToldChangesAccessibilityBus::keptChangesNoticeReadOnce()
{
    Display* display = XOpenDisplay(nullptr);
    QVERIFY(display);
    const auto closeDisplay = qScopeGuard([display] { XCloseDisplay(display); });
    UserDesktop desktop;
    const QString fault = desktop.start(display, false);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    MenuBarPopoverCoordinator menuBarPopover;
    AIConfigStore aiConfig(testKeychain());
    X11WindowActivation activation;
    FakeWindowFrame frame;
    AppDelegate delegate(menuBarPopover, aiConfig, std::make_unique<FakeSoftwareUpdater>(),
                         AppDelegate::Windows{activation, frame});
    QStringList calls;
    delegate.setLookupRoad(std::make_unique<FakeLookupRoad>(&calls));
    OwnProcessEar focus;
    QVERIFY2(focus.start("atspi-focus.py", {}, "listening"), "the reader never listened to this process");

    delegate.showJournalNotice(QStringLiteral("A journal change was saved now."));
    QList<Event> heard = focus.until([](const Event& line) { return said(line) == "push button: OK"; });
    QVERIFY2(said(heard) == QStringList{"push button: OK"}, qPrintable(said(heard).join(" > ")));
    auto* notice = qobject_cast<QMessageBox*>(QApplication::activeWindow());
    QVERIFY(notice);

    delegate.showMainWindow();
    MainWindow* window = delegate.mainWindow();

    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY_WITH_TIMEOUT(DesktopSession::wmState(display, window->winId()) == 1, slowWaitMs);
    QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(notice));
    notice->buttons().first()->click();
    QTRY_VERIFY_WITH_TIMEOUT(window->isActiveWindow(), slowWaitMs);
    // The keyboard moved on to another tab: what came before it is all.
    for (TabBarButton* tab : window->view()->tabButtons()) {
        if (tab->title() == "Journal") {
            tab->setFocus(Qt::TabFocusReason);
        }
    }
    heard = focus.until([](const Event& line) { return said(line) == "page tab: Journal"; });
    QVERIFY2(said(heard) == (QStringList{"page tab: Explore", "page tab: Journal"}),
             qPrintable(said(heard).join(" > ")));
    window->close();
}

int main(int argc, char** argv)
{
    // Qt serves the bus only when a reader asks for it, or always with this.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    TestEnvironment::setUp();
    QApplication app(argc, argv);
    TestToldChangesAccessibilityBus tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "TestToldChangesAccessibilityBus.moc"
