#include "LogCapture.h"
#include "SelectionAnswer.h"
#include "TestBuildPaths.h"
#include "TestEnvironment.h"
#include "XHelperProcess.h"
#include "XTestInput.h"
#include "platform/GlobalInputMonitor.h"
#include "platform/SelectionSource.h"
#include "platform/SimulatedCopy.h"
#include "platform/x11/X11ClipboardKeeper.h"
#include "platform/x11/X11GlobalInputMonitor.h"
#include "platform/x11/X11SelectionSource.h"
#include "platform/x11/X11SimulatedCopy.h"
#include "services/input/AccessibilityMonitor.h"
#include "services/input/TriggerManager.h"

#include <QApplication>
#include <QScopeGuard>
#include <QWidget>
#include <QtTest>

#include <csignal>

// Xlib after Qt: its macros break Qt headers.
#include "platform/x11/X11Support.h"
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {
// A person's key on the X server: through a keyboard device of its own, as a
// real keyboard types, or through the fake device that the copy's own keys
// also go through (as another program that injects keys would).
class UserKey
{
public:
    UserKey(Display* display, KeySym sym, bool onKeyboard)
        : m_display(display), m_code(XKeysymToKeycode(display, sym))
    {
        int count = 0;
        XIDeviceInfo* devices = onKeyboard ? XIQueryDevice(display, XIAllDevices, &count) : nullptr;
        for (int i = 0; i < count && !m_keyboard; ++i) {
            if (devices[i].use == XISlaveKeyboard && !QByteArray(devices[i].name).contains("XTEST")) {
                m_keyboard = XOpenDevice(display, XID(devices[i].deviceid));
            }
        }
        if (devices) {
            XIFreeDeviceInfo(devices);
        }
    }

    ~UserKey()
    {
        // Up on both devices: a key the fake device holds would turn its next
        // press there into a repeat.
        XTestFakeKeyEvent(m_display, m_code, False, CurrentTime);
        if (m_keyboard) {
            XTestFakeDeviceKeyEvent(m_display, m_keyboard, m_code, False, nullptr, 0, CurrentTime);
            XCloseDevice(m_display, m_keyboard);
        }
        XSync(m_display, False);
    }

    UserKey(const UserKey&) = delete;
    UserKey& operator=(const UserKey&) = delete;

    bool ready(bool onKeyboard) const { return m_code && (m_keyboard != nullptr) == onKeyboard; }

    // Returns once the server has taken the key.
    void set(bool press)
    {
        if (m_keyboard) {
            XTestFakeDeviceKeyEvent(m_display, m_keyboard, m_code, press, nullptr, 0, CurrentTime);
        } else {
            XTestFakeKeyEvent(m_display, m_code, press, CurrentTime);
        }
        XSync(m_display, False);
    }

    // Down on the keyboard as every client sees it.
    bool isDown() const
    {
        char keymap[32] = {};
        XQueryKeymap(m_display, keymap);
        return keymap[m_code / 8] & (1 << (m_code % 8));
    }

private:
    Display* m_display;
    KeyCode m_code;
    XDevice* m_keyboard = nullptr;
};
} // namespace

// The desktop layers on a real X server, against the helper client as "the
// other application": reading PRIMARY, the copy fallback, and the gestures
// recorded from injected input.
class TestX11Desktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void primaryIsReadOnlyFromTheFrontmostApplication();
    void silentSelectionOwnerDoesNotHang();
    void copyFallbackRestoresEveryClipboardFormat();
    void clipboardPutBackOutlivesTheAppEndingBeforeTheRestore();
    void userActsInsideTheRestoreWindow_data();
    void userActsInsideTheRestoreWindow();
    void userCopiesWhileTheChordIsHeld_data();
    void userCopiesWhileTheChordIsHeld();
    void keeperThatCannotStartIsLogged();
    void slowClipboardOwnerLeavesTheMainThreadServing();
    void terminalWindowGetsNoChord();
    void gesturesReachTheHandler_data();
    void gesturesReachTheHandler();
    void altHeldForAltClickIsLiftedAroundTheChord();
    void altLetGoDuringTheChordStaysUp_data();
    void altLetGoDuringTheChordStaysUp();
    void autoSelectCopiesOnlyAfterADragOrDoubleClick();
    void clicksOnOurOwnWindowsAreNotSeen();

private:
    // A keeper the copy left holding the clipboard (a process neither of the
    // two helpers nor this one) goes once someone copies: other copies.
    void endKeeperLeft(XHelperProcess& other, XHelperProcess& app);

    Display* m_display = nullptr;
    // The desktop's parts, as the app makes them.
    std::unique_ptr<SelectionSource> m_source;
    std::unique_ptr<SimulatedCopy> m_copy;
    std::unique_ptr<GlobalInputMonitor> m_input;
};

void TestX11Desktop::initTestCase()
{
    m_display = XOpenDisplay(nullptr);
    QVERIFY2(m_display, "these tests need the X server of the test run");
    m_source = std::make_unique<X11SelectionSource>();
    m_copy = std::make_unique<X11SimulatedCopy>();
    m_input = std::make_unique<X11GlobalInputMonitor>();
    QVERIFY(m_source->hasPermission());
}

void TestX11Desktop::cleanupTestCase()
{
    m_input.reset();
    m_copy.reset();
    m_source.reset();
    if (m_display) {
        XCloseDisplay(m_display);
    }
}

void TestX11Desktop::endKeeperLeft(XHelperProcess& other, XHelperProcess& app)
{
    const qint64 pid = X11::windowPid(m_display, XGetSelectionOwner(m_display, X11::atom(m_display, "CLIPBOARD")));
    if (pid > 0 && pid != QCoreApplication::applicationPid() && pid != other.pid() && pid != app.pid()) {
        other.command("copy done", "clipboard-owned");
        (void)QTest::qWaitFor([pid] { return ::kill(pid_t(pid), 0) != 0; }, 30000);
    }
}

void TestX11Desktop::primaryIsReadOnlyFromTheFrontmostApplication()
{
    XHelperProcess helper;
    QVERIFY(helper.start(QStringLiteral("Helper")));
    SelectionSource& source = *m_source;
    const auto front = source.frontmostApplication();
    QVERIFY(front.has_value());
    QCOMPARE(front->pid, helper.pid());
    QCOMPARE(front->windowClass, QStringLiteral("Helper"));

    QVERIFY(!helper.command("primary serendipity", "primary-owned").isEmpty());
    QCOMPARE(source.selectedText(helper.pid()), std::optional<QString>(QStringLiteral("serendipity")));
    QCOMPARE(source.selectedText(helper.pid() + 1), std::nullopt);

    QVERIFY(!helper.command(QString::fromUtf8("primary naïve café"), "primary-owned").isEmpty());
    QCOMPARE(source.selectedText(helper.pid()), std::optional<QString>(QString::fromUtf8("naïve café")));
}

void TestX11Desktop::silentSelectionOwnerDoesNotHang()
{
    XHelperProcess helper;
    QVERIFY(helper.start());
    QVERIFY(!helper.command("primary-silent whatever", "primary-owned").isEmpty());
    // The owner never answers: the read gives up on its own limit (a hang
    // would end the test at its time limit instead).
    QCOMPARE(m_source->selectedText(helper.pid()), std::nullopt);
}

void TestX11Desktop::copyFallbackRestoresEveryClipboardFormat()
{
    XHelperProcess helper;
    QVERIFY(helper.start());
    const QByteArray png("\x89PNG\r\n\x1a\n-not-really-an-image", 29);
    QVERIFY(!helper.command("clipboard UTF8_STRING " + XHelperProcess::hex("earlier text"), "clipboard-owned")
                 .isEmpty());
    QVERIFY(!helper.command("clipboard image/png " + XHelperProcess::hex(png), "clipboard-owned").isEmpty());
    QVERIFY(!helper.command("copy-answers ineffable", "copy-armed").isEmpty());

    AccessibilityMonitor reader(m_source.get(), m_copy.get());
    LogCapture log;
    const SelectionAnswer answer = SelectionAnswer::read(reader);
    QCOMPARE(answer.text, QStringLiteral("ineffable"));
    QVERIFY(helper.waitForLine("copied"));
    QVERIFY(answer.restorePending);
    QTRY_VERIFY(!reader.isClipboardRestorePending());

    const QString targets = helper.command("read-clipboard TARGETS", "clipboard TARGETS");
    const QString names = QString::fromLatin1(QByteArray::fromHex(targets.section(' ', 2).toLatin1()));
    QVERIFY2(names.contains("UTF8_STRING") && names.contains("image/png"), qPrintable(names));
    QCOMPARE(helper.command("read-clipboard image/png", "clipboard image/png").section(' ', 2),
             XHelperProcess::hex(png));
    QCOMPARE(helper.command("read-clipboard UTF8_STRING", "clipboard UTF8_STRING").section(' ', 2),
             XHelperProcess::hex("earlier text"));
}

// The app ends while the restore still waits (its reader, then its copy and
// the X connection go, as at quit): the user's clipboard is what other
// applications find afterwards, though X drops what a client owned once it
// ends; the app's keeper holds it until someone copies something new.
void TestX11Desktop::clipboardPutBackOutlivesTheAppEndingBeforeTheRestore()
{
    XHelperProcess helper;
    QVERIFY(helper.start());
    QVERIFY(!helper.command("clipboard UTF8_STRING " + XHelperProcess::hex("earlier text"), "clipboard-owned")
                 .isEmpty());
    QVERIFY(!helper.command("copy-answers ineffable", "copy-armed").isEmpty());

    auto copy = std::make_unique<X11SimulatedCopy>(
        nullptr, X11SimulatedCopy::ChordHold{},
        QStringList{QStringLiteral(QUILLOMARCH_APP_BINARY), QString::fromLatin1(X11ClipboardKeeper::argument)});
    auto reader = std::make_unique<AccessibilityMonitor>(m_source.get(), copy.get());
    const SelectionAnswer answer = SelectionAnswer::read(*reader);
    QCOMPARE(answer.text, QStringLiteral("ineffable"));
    QVERIFY(helper.waitForLine("copied"));
    QVERIFY(answer.restorePending);
    reader.reset();
    copy.reset();

    QCOMPARE(helper.command("read-clipboard UTF8_STRING", "clipboard UTF8_STRING").section(' ', 2),
             XHelperProcess::hex("earlier text"));
    // The keeper goes once another application copies.
    const Window keeper = XGetSelectionOwner(m_display, X11::atom(m_display, "CLIPBOARD"));
    const qint64 keeperPid = X11::windowPid(m_display, keeper);
    QVERIFY(keeperPid > 0 && keeperPid != QCoreApplication::applicationPid());
    QVERIFY(!helper.command("clipboard UTF8_STRING " + XHelperProcess::hex("newer text"), "clipboard-owned")
                 .isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(keeperPid), 0) != 0, 30000);
}

void TestX11Desktop::userActsInsideTheRestoreWindow_data()
{
    QTest::addColumn<bool>("inTheSameApplication"); // else in another one
    QTest::addColumn<QString>("act");               // a helper command, or "quit"
    QTest::addColumn<bool>("appEnds");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray text("UTF8_STRING");
    const QByteArray png("\x89PNG\r\n\x1a\n-a-picture", 19);
    for (const bool appEnds : {false, true}) {
        const char* ends = appEnds ? ", then the app ends" : "";
        QTest::addRow("copies in another application%s", ends)
            << false << "copy newer text" << appEnds << text << QByteArray("newer text");
        QTest::addRow("copies a picture in another application%s", ends)
            << false << "clipboard image/png " + XHelperProcess::hex(png) << appEnds << QByteArray("image/png") << png;
        QTest::addRow("copies again in the same application%s", ends)
            << true << "copy newer text" << appEnds << text << QByteArray("newer text");
        QTest::addRow("copies again in the same application, which only changes what it serves%s", ends)
            << true << "copy-in-place newer text" << appEnds << text << QByteArray("newer text");
        // Nobody copied anything newer: the user's own clipboard still comes back.
        QTest::addRow("ends the application copied from%s", ends)
            << true << "quit" << appEnds << text << QByteArray("earlier text");
    }
}

// The user acts the moment the copy fallback has answered, well inside the
// restore delay; then the delay passes, or the app ends (its reader, then its
// copy and the X connection go, as at quit, with its keeper at hand). What the
// user copied stays on the clipboard, and no keeper serves the older content.
void TestX11Desktop::userActsInsideTheRestoreWindow()
{
    QFETCH(bool, inTheSameApplication);
    QFETCH(QString, act);
    QFETCH(bool, appEnds);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, expected);
    XHelperProcess other;
    QVERIFY(other.start(QStringLiteral("Other")));
    XHelperProcess app; // started last, so it has the focus
    QVERIFY(app.start());
    QCOMPARE(m_source->frontmostApplication().value_or(FrontmostApplication{}).pid, app.pid());
    QVERIFY(!other.command("clipboard UTF8_STRING " + XHelperProcess::hex("earlier text"), "clipboard-owned")
                 .isEmpty());
    QVERIFY(!app.command("copy-answers ineffable", "copy-armed").isEmpty());
    XHelperProcess& user = inTheSameApplication ? app : other;
    XHelperProcess& looker = inTheSameApplication ? other : app;

    const Atom clipboard = X11::atom(m_display, "CLIPBOARD");
    const auto noKeeperLeft = qScopeGuard([this, &other, &app] { endKeeperLeft(other, app); });
    auto copy = std::make_unique<X11SimulatedCopy>(
        nullptr, X11SimulatedCopy::ChordHold{},
        QStringList{QStringLiteral(QUILLOMARCH_APP_BINARY), QString::fromLatin1(X11ClipboardKeeper::argument)});
    auto reader = std::make_unique<AccessibilityMonitor>(m_source.get(), copy.get());
    LogCapture log;
    struct Seen
    {
        std::optional<QString> text;
        bool restorePending = false;
        bool acted = false;
    };
    auto seen = std::make_shared<Seen>();
    QObject context;
    reader->getCurrentSelectedText(&context, [&, seen, r = reader.get()](const QString& text) {
        seen->text = text;
        seen->restorePending = r->isClipboardRestorePending();
        // Until the user's act is done, nothing runs on this thread: the
        // restore neither.
        seen->acted = act == "quit" ? user.quitHoldingEvents()
                                    : !user.commandHoldingEvents(act, "clipboard-owned").isEmpty();
    });
    QVERIFY(QTest::qWaitFor([seen] { return seen->text.has_value(); }, 30000));
    QCOMPARE(*seen->text, QStringLiteral("ineffable"));
    QVERIFY(seen->restorePending);
    QVERIFY(seen->acted);
    if (appEnds) {
        reader.reset();
        copy.reset();
    } else {
        QTRY_VERIFY(!reader->isClipboardRestorePending());
    }

    const QString read = looker.command("read-clipboard " + target, "clipboard " + target).section(' ', 2);
    QCOMPARE(QByteArray::fromHex(read.toLatin1()), expected);
    const bool copied = act != "quit";
    if (copied) {
        QCOMPARE(XGetSelectionOwner(m_display, clipboard), Window(user.window()));
    }
    QCOMPARE(log.contains("AccessibilityMonitor: Something new was copied since; the clipboard is not put back"),
             copied);
}

void TestX11Desktop::userCopiesWhileTheChordIsHeld_data()
{
    QTest::addColumn<bool>("applicationCopies");    // it answers the chord before the user copies
    QTest::addColumn<bool>("inTheSameApplication"); // the user copies there, else in another one
    QTest::addColumn<bool>("appEnds");
    for (const bool appEnds : {false, true}) {
        const char* ends = appEnds ? ", then the app ends" : "";
        QTest::addRow("copies in another application after the application's copy%s", ends)
            << true << false << appEnds;
        QTest::addRow("copies in another application, the application copying nothing%s", ends)
            << false << false << appEnds;
        QTest::addRow("copies again in the same application%s", ends) << true << true << appEnds;
    }
}

// The user copies between the copy's chord and its read: while the chord is
// held, where the copy lets the test act, so the user's copy lands there every
// time. Then the app reads, and the restore delay passes or the app ends (with
// its keeper at hand). What the user copied stays on the clipboard, no keeper
// serves the older content, and the user's text is not taken for the
// selection.
void TestX11Desktop::userCopiesWhileTheChordIsHeld()
{
    QFETCH(bool, applicationCopies);
    QFETCH(bool, inTheSameApplication);
    QFETCH(bool, appEnds);
    XHelperProcess other;
    QVERIFY(other.start(QStringLiteral("Other")));
    XHelperProcess app; // started last, so it has the focus
    QVERIFY(app.start());
    QCOMPARE(m_source->frontmostApplication().value_or(FrontmostApplication{}).pid, app.pid());
    QVERIFY(!other.command("clipboard UTF8_STRING " + XHelperProcess::hex("earlier text"), "clipboard-owned")
                 .isEmpty());
    if (applicationCopies) {
        QVERIFY(!app.command("copy-answers ineffable", "copy-armed").isEmpty());
    }
    XHelperProcess& user = inTheSameApplication ? app : other;
    XHelperProcess& looker = inTheSameApplication ? other : app;

    const Atom clipboard = X11::atom(m_display, "CLIPBOARD");
    const auto noKeeperLeft = qScopeGuard([this, &other, &app] { endKeeperLeft(other, app); });
    // The chord stays down while the user copies: a key held that long would
    // repeat, and the application copy again.
    XAutoRepeatOff(m_display);
    XSync(m_display, False);
    const auto repeatAgain = qScopeGuard([this] {
        XAutoRepeatOn(m_display);
        XSync(m_display, False);
    });
    QObject testThread;
    bool acted = false;
    // Runs on the reading thread; the helpers are driven from the test's.
    auto userCopies = [&] {
        QMetaObject::invokeMethod(
            &testThread,
            [&] {
                acted = (!applicationCopies || app.waitForLine("copied")) &&
                        !user.command("copy newer text", "clipboard-owned").isEmpty();
            },
            Qt::BlockingQueuedConnection);
    };
    auto copy = std::make_unique<X11SimulatedCopy>(
        nullptr, userCopies,
        QStringList{QStringLiteral(QUILLOMARCH_APP_BINARY), QString::fromLatin1(X11ClipboardKeeper::argument)});
    auto reader = std::make_unique<AccessibilityMonitor>(m_source.get(), copy.get());
    LogCapture log;
    const SelectionAnswer answer = SelectionAnswer::read(*reader);
    QVERIFY(acted);
    QVERIFY(answer.answered);
    QCOMPARE(answer.text, QString());
    QVERIFY(!answer.restorePending);
    if (appEnds) {
        reader.reset();
        copy.reset();
    } else {
        QVERIFY(!reader->isClipboardRestorePending());
    }

    const QString read = looker.command("read-clipboard UTF8_STRING", "clipboard UTF8_STRING").section(' ', 2);
    QCOMPARE(QByteArray::fromHex(read.toLatin1()), QByteArray("newer text"));
    QCOMPARE(XGetSelectionOwner(m_display, clipboard), Window(user.window()));
    QVERIFY(log.contains("AccessibilityMonitor: Something new was copied since; the clipboard is not put back"));
}

// The app ends holding the user's clipboard and its keeper cannot start: the
// log line names the part that could not keep it.
void TestX11Desktop::keeperThatCannotStartIsLogged()
{
    auto copy = std::make_unique<X11SimulatedCopy>(
        nullptr, X11SimulatedCopy::ChordHold{},
        QStringList{QStringLiteral(QUILLOMARCH_TEST_BINARY_DIR "/no-such-keeper")});
    ClipboardSnapshot snapshot;
    snapshot.hadOwner = true;
    snapshot.items.append({"UTF8_STRING", "UTF8_STRING", 8, "earlier text", 12});
    copy->restoreClipboard(snapshot, copy->clipboardMark());
    QVERIFY(XGetSelectionOwner(m_display, X11::atom(m_display, "CLIPBOARD")) != None);
    LogCapture log;
    copy.reset();
    QCOMPARE(log.linesStartingWith(QStringLiteral("X11SimulatedCopy: ")),
             QStringList{QStringLiteral("X11SimulatedCopy: ⚠️ Could not keep the clipboard after quitting")});
    QVERIFY(log.linesStartingWith(QStringLiteral("AccessibilityMonitor: ")).isEmpty());
}

void TestX11Desktop::slowClipboardOwnerLeavesTheMainThreadServing()
{
    XHelperProcess helper;
    QVERIFY(helper.start());
    // The clipboard's owner lets each request of the save run into its time
    // limit; the copy then answers at once.
    QVERIFY(!helper.command("clipboard-silent", "clipboard-owned").isEmpty());
    QVERIFY(!helper.command("copy-answers ineffable", "copy-armed").isEmpty());

    AccessibilityMonitor reader(m_source.get(), m_copy.get());
    auto ticks = std::make_shared<int>(0);
    QTimer timer;
    connect(&timer, &QTimer::timeout, &timer, [ticks] { ++*ticks; });
    timer.start(1);
    struct Answer
    {
        std::optional<QString> text;
        int ticksDuringRead = 0;
    };
    auto answer = std::make_shared<Answer>();
    QObject context;
    const int ticksAtStart = *ticks;
    reader.getCurrentSelectedText(&context, [answer, ticks, ticksAtStart](const QString& text) {
        answer->text = text;
        answer->ticksDuringRead = *ticks - ticksAtStart;
    });
    QVERIFY(helper.waitForLine("unanswered TARGETS"));
    QTRY_VERIFY_WITH_TIMEOUT(answer->text.has_value(), 30000);
    QCOMPARE(*answer->text, QStringLiteral("ineffable"));
    // The timer kept firing while the owner stalled the read.
    QVERIFY2(answer->ticksDuringRead > 0, qPrintable(QString::number(answer->ticksDuringRead)));
    QVERIFY(helper.waitForLine("copied"));
}

void TestX11Desktop::terminalWindowGetsNoChord()
{
    XHelperProcess helper;
    QVERIFY(helper.start(QStringLiteral("XTerm")));
    QVERIFY(!helper.command("copy-answers should-not-happen", "copy-armed").isEmpty());
    AccessibilityMonitor reader(m_source.get(), m_copy.get());
    QCOMPARE(SelectionAnswer::read(reader).text, QString());
    // A key of ours after the read: everything before it has arrived.
    XTestInput::key(m_display, XK_x, true);
    XTestInput::key(m_display, XK_x, false);
    QVERIFY(helper.waitForLine("key release x"));
    for (const QString& line : helper.keyLines()) {
        QVERIFY2(!line.contains(" c ") && !line.contains("Control"), qPrintable(line));
    }
}

void TestX11Desktop::gesturesReachTheHandler_data()
{
    QTest::addColumn<int>("method");
    QTest::newRow("auto on select") << int(TriggerMethod::autoSelect);
    QTest::newRow("Shift+click") << int(TriggerMethod::shiftClick);
    QTest::newRow("Alt+click") << int(TriggerMethod::optionClick);
    QTest::newRow("double-tap Alt") << int(TriggerMethod::doubleOption);
}

void TestX11Desktop::gesturesReachTheHandler()
{
    QFETCH(int, method);
    XHelperProcess helper;
    QVERIFY(helper.start());
    QVERIFY(!helper.command("primary serendipity", "primary-owned").isEmpty());

    AccessibilityMonitor reader(m_source.get(), m_copy.get());
    TriggerManager manager(m_input.get(), &reader, m_source.get());
    manager.setTriggerMethod(TriggerMethod(method));
    QStringList selections;
    manager.setActivationHandler([&](const std::optional<QString>& selection) {
        if (selection) {
            selections.append(*selection);
            return;
        }
        reader.getCurrentSelectedText(&manager, [&selections](const QString& text) { selections.append(text); });
    });
    QVERIFY(manager.monitorActive());

    switch (TriggerMethod(method)) {
    case TriggerMethod::autoSelect:
        XTestInput::click(m_display, QPoint(150, 150));
        break;
    case TriggerMethod::shiftClick:
        XTestInput::key(m_display, XK_Shift_L, true);
        XTestInput::click(m_display, QPoint(150, 150));
        XTestInput::key(m_display, XK_Shift_L, false);
        break;
    case TriggerMethod::optionClick:
        XTestInput::key(m_display, XK_Alt_L, true);
        XTestInput::click(m_display, QPoint(150, 150));
        XTestInput::key(m_display, XK_Alt_L, false);
        break;
    case TriggerMethod::doubleOption:
        XTestInput::key(m_display, XK_Alt_L, true);
        XTestInput::key(m_display, XK_Alt_L, false);
        XTestInput::key(m_display, XK_Alt_L, true);
        XTestInput::key(m_display, XK_Alt_L, false);
        break;
    }
    QTRY_COMPARE(selections, QStringList{"serendipity"});
    manager.unregisterTriggers();
    QCOMPARE(m_input->monitorCount(), 0);
}

void TestX11Desktop::altHeldForAltClickIsLiftedAroundTheChord()
{
    XHelperProcess helper;
    QVERIFY(helper.start());
    QVERIFY(!helper.command("copy-answers ephemeral", "copy-armed").isEmpty());
    AccessibilityMonitor reader(m_source.get(), m_copy.get());
    TriggerManager manager(m_input.get(), &reader, m_source.get());
    manager.setTriggerMethod(TriggerMethod::optionClick);
    QStringList captured;
    manager.setActivationHandler(
        [&](const std::optional<QString>&) { captured.append(manager.consumeOptionPreTriggerTextForFrontmostApp()); });

    XTestInput::key(m_display, XK_Alt_L, true); // Alt alone: the selection is captured, by copying
    QVERIFY(helper.waitForLine("copied"));
    // The click comes once the capture is in, so it cannot fall between the
    // chord and the Alt that is pressed again after it.
    QTRY_VERIFY(!reader.isReadingSelection());
    XTestInput::click(m_display, QPoint(150, 150));
    XTestInput::key(m_display, XK_Alt_L, false);
    QTRY_COMPARE(captured, QStringList{"ephemeral"});

    const QStringList keys = helper.keyLines();
    int chord = -1;
    for (int i = 0; i < keys.size() && chord < 0; ++i) {
        if (keys.at(i).startsWith("key press c ")) {
            chord = i;
        }
    }
    QVERIFY2(chord > 0, qPrintable(keys.join('\n')));
    const uint state = keys.at(chord).section("state=", 1).toUInt(nullptr, 16);
    QCOMPARE(state & ControlMask, uint(ControlMask));
    QCOMPARE(state & (Mod1Mask | ShiftMask | Mod4Mask), 0u);
    // Alt is held again after the chord, as the user still holds it.
    QVERIFY2(keys.mid(chord).filter("key press Alt_L").size() == 1, qPrintable(keys.join('\n')));
    manager.unregisterTriggers();
}

void TestX11Desktop::altLetGoDuringTheChordStaysUp_data()
{
    QTest::addColumn<bool>("onKeyboard");
    QTest::addColumn<bool>("letGo");
    QTest::newRow("let go, on a keyboard") << true << true;
    QTest::newRow("let go, through the fake device") << false << true;
    QTest::newRow("still held, on a keyboard") << true << false;
    QTest::newRow("still held, through the fake device") << false << false;
}

// The user holds Alt as the copy lifts it, and lets go while the chord is
// down: Alt is not pressed again, or it would stay down for the whole desktop
// (the next click an Alt+click). One still held goes down again.
void TestX11Desktop::altLetGoDuringTheChordStaysUp()
{
    QFETCH(bool, onKeyboard);
    QFETCH(bool, letGo);
    XHelperProcess helper;
    QVERIFY(helper.start());
    const auto front = m_source->frontmostApplication();
    QVERIFY(front.has_value());
    UserKey alt(m_display, XK_Alt_L, onKeyboard);
    QVERIFY(alt.ready(onKeyboard));
    // The recording runs, as in the app: it drops the keys the copy injects.
    QList<quint32> keysUp;
    const int monitor = m_input->addGlobalMonitor(
        InputEventMask::keyUp, [&keysUp](const InputEvent& event) { keysUp.append(event.keysym); });
    QVERIFY(monitor != 0);
    const auto removeMonitor = qScopeGuard([this, monitor] { m_input->removeMonitor(monitor); });

    alt.set(true);
    QVERIFY(alt.isDown());
    bool heldDuringChord = true;
    X11SimulatedCopy copy(nullptr, [&] {
        heldDuringChord = alt.isDown();
        if (letGo) {
            alt.set(false);
        }
    });
    QVERIFY(copy.sendCopyCommand(*front));
    QVERIFY(!heldDuringChord); // lifted around the chord
    QCOMPARE(alt.isDown(), !letGo);
    QVERIFY(helper.waitForLine("key press c "));
    // A key of ours after the copy: once it is recorded, so is all before it.
    XTestInput::key(m_display, XK_x, true);
    XTestInput::key(m_display, XK_x, false);
    QTRY_VERIFY(keysUp.contains(quint32(XK_x)));
}

// An application that fills only the clipboard on Ctrl+C: plain clicks in it
// send it no key at all, while a drag and a double click still read it.
void TestX11Desktop::autoSelectCopiesOnlyAfterADragOrDoubleClick()
{
    XHelperProcess helper;
    QVERIFY(helper.start());
    QVERIFY(!helper.command("copy-answers lucid", "copy-armed").isEmpty());
    AccessibilityMonitor reader(m_source.get(), m_copy.get());
    TriggerManager manager(m_input.get(), &reader, m_source.get());
    manager.setTriggerMethod(TriggerMethod::autoSelect);
    QStringList selections;
    // The handler is handed what the gesture's check read.
    manager.setActivationHandler([&](const std::optional<QString>& selection) {
        if (selection) {
            selections.append(*selection);
        }
    });
    LogCapture log;

    // Three plain clicks, each at its own spot so they make no series.
    for (int n = 0; n < 3; ++n) {
        XTestInput::click(m_display, QPoint(150 + 50 * n, 150));
        QTRY_COMPARE_WITH_TIMEOUT(
            log.lines().filter("AccessibilityMonitor: Not sending Ctrl+C after a plain click").size(), n + 1, 10000);
    }
    QTRY_VERIFY(!reader.isReadingSelection());
    // A key of ours after the reads: everything before it has arrived.
    XTestInput::key(m_display, XK_x, true);
    XTestInput::key(m_display, XK_x, false);
    QVERIFY(helper.waitForLine("key release x"));
    for (const QString& line : helper.keyLines()) {
        QVERIFY2(!line.contains(" c ") && !line.contains("Control"), qPrintable(line));
    }
    QVERIFY(!log.contains("AccessibilityMonitor: Simulating Ctrl+C to copy selection..."));
    QVERIFY(selections.isEmpty());

    // A drag across the window.
    XTestFakeMotionEvent(m_display, -1, 300, 200, CurrentTime);
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    XTestInput::settle(m_display, 10);
    XTestFakeMotionEvent(m_display, -1, 330, 200, CurrentTime);
    XTestInput::settle(m_display, 10);
    XTestFakeMotionEvent(m_display, -1, 370, 202, CurrentTime);
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    XTestInput::settle(m_display);
    QVERIFY(helper.waitForLine("copied"));
    QTRY_COMPARE_WITH_TIMEOUT(selections, QStringList{"lucid"}, 10000);

    // A double click on a word.
    QVERIFY(!helper.command("copy-answers quixotic", "copy-armed").isEmpty());
    XTestFakeMotionEvent(m_display, -1, 200, 280, CurrentTime);
    for (int press = 0; press < 2; ++press) {
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestInput::settle(m_display, 10);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XTestInput::settle(m_display, 10);
    }
    QTRY_COMPARE_WITH_TIMEOUT(selections, (QStringList{"lucid", "quixotic"}), 10000);
    QTRY_VERIFY(!reader.isReadingSelection());
    manager.unregisterTriggers();
}

void TestX11Desktop::clicksOnOurOwnWindowsAreNotSeen()
{
    XHelperProcess helper;
    QVERIFY(helper.start());
    QVERIFY(!helper.command("primary word", "primary-owned").isEmpty());
    QWidget ours;
    ours.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    ours.setAttribute(Qt::WA_ShowWithoutActivating);
    ours.setGeometry(700, 100, 200, 200);
    ours.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ours));

    AccessibilityMonitor reader(m_source.get(), m_copy.get());
    TriggerManager manager(m_input.get(), &reader, m_source.get());
    manager.setTriggerMethod(TriggerMethod::shiftClick);
    int calls = 0;
    manager.setActivationHandler([&](const std::optional<QString>&) { ++calls; });

    XTestInput::key(m_display, XK_Shift_L, true);
    XTestInput::click(m_display, QPoint(750, 150));
    XTestInput::click(m_display, QPoint(150, 150));
    XTestInput::key(m_display, XK_Shift_L, false);
    QTRY_COMPARE(calls, 1);
    QTest::qWait(100);
    QCOMPARE(calls, 1);
    manager.unregisterTriggers();
}

QUILLOMARCH_GUITEST_MAIN(TestX11Desktop)
#include "TestX11Desktop.moc"
