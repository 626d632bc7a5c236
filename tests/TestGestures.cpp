/*
 * Tests the gesture recognizers and the trigger manager. It covers Alt double-taps, X11 raw-event
 * translation, the auto-select delay, telling plain clicks from selecting ones, and the manager
 * wired to fakes through FakeInputRig. Short scripts encode the events and are parsed into
 * InputEvent lists; describe turns translated events back into text to compare. Manager tests
 * advance a ManualClock by hand, run the auto-select check explicitly, and use LogCapture to
 * assert on log lines. They use processEvents or the QTRY_ macros to let queued or asynchronous
 * reads finish.
 */
#include "FakeInputRig.h"
#include "LogCapture.h"
#include "ManualClock.h"
#include "TestEnvironment.h"
#include "platform/x11/X11InputTranslator.h"
#include "services/input/AccessibilityMonitor.h"
#include "utilities/Settings.h"
#include "utilities/AutoSelectDebouncer.h"
#include "services/input/DoubleTapRecognizer.h"
#include "services/input/SelectingClickRecognizer.h"
#include "services/input/TriggerManager.h"

#include <QtTest>

#include <X11/keysym.h>

// The gesture rules and the trigger manager, fed with events as the global
// input monitor would deliver them.
class TestGestures : public QObject
{
    Q_OBJECT

private slots:
    void doubleTap_data();
    void doubleTap();
    void translator_data();
    void translator();
    void autoSelectDebouncer_data();
    void autoSelectDebouncer();
    void selectingClick_data();
    void selectingClick();
    void autoSelectCopiesOnlyAfterASelectingClick();
    void clickGestures_data();
    void clickGestures();
    void handlerIsQueuedNotCalledInsideTheMonitor();
    void refusedMonitorLeavesManagerInactive();
    void gestureChangeWithoutHandlerOnlySaves();
    void storedMethodIsReadBack_data();
    void storedMethodIsReadBack();
    void autoSelectLooksUpEachNewSelectionOnce();
    void autoSelectIgnoresModifiedAndOwnMouseUps();
    void gestureChangeCancelsPendingAutoSelect();
    void altCaptureBelongsToItsApplication();
};

namespace {
// Events as "<flags>@<ms>" for a modifier change (a = Alt, s = Shift,
// c = Control, w = Super, - = none) or "k<flags>@<ms>" for a key press.
QList<InputEvent> parseEvents(const QString& script)
{
    // Each token is a modifier change by default and a key press when it starts with 'k'; '-' or
    // any other unlisted character adds no flag.
    QList<InputEvent> events;
    for (const QString& token : script.split(' ', Qt::SkipEmptyParts)) {
        InputEvent event;
        QString flags = token.section('@', 0, 0);
        // Parsing as 64-bit then narrowing keeps times near the 32-bit limit, such as 4294967290,
        // intact for the wrap-around rows.
        event.serverTimeMs = quint32(token.section('@', 1).toULongLong());
        event.type = InputEventType::flagsChanged;
        if (flags.startsWith('k')) {
            event.type = InputEventType::keyDown;
            flags.remove(0, 1);
        }
        for (QChar c : flags) {
            if (c == 'a')
                event.modifiers |= ModifierFlag::alt;
            if (c == 's')
                event.modifiers |= ModifierFlag::shift;
            if (c == 'c')
                event.modifiers |= ModifierFlag::control;
            if (c == 'w')
                event.modifiers |= ModifierFlag::super;
        }
        events.append(event);
    }
    return events;
}

// Renders an event as "type(mods)", for example "flags(sa)" for Shift and Alt.
QString describe(const InputEvent& e)
{
    QString type;
    switch (e.type) {
    case InputEventType::flagsChanged:
        type = "flags";
        break;
    case InputEventType::keyDown:
        type = "down";
        break;
    case InputEventType::keyUp:
        type = "up";
        break;
    case InputEventType::leftMouseDown:
        type = "ldown";
        break;
    case InputEventType::leftMouseUp:
        type = "lup";
        break;
    case InputEventType::rightMouseDown:
        type = "rdown";
        break;
    case InputEventType::rightMouseUp:
        type = "rup";
        break;
    default:
        type = "other";
        break;
    }
    // Modifiers are always written in the order s, c, a, w, so expected strings must use that
    // order whatever the key order was.
    QString mods;
    if (e.modifiers & ModifierFlag::shift)
        mods += 's';
    if (e.modifiers & ModifierFlag::control)
        mods += 'c';
    if (e.modifiers & ModifierFlag::alt)
        mods += 'a';
    if (e.modifiers & ModifierFlag::super)
        mods += 'w';
    return type + '(' + mods + ')';
}

// A FakeInputRig built with 4242, the same number the tests pass as the first argument to
// setSelection.
struct Rig : FakeInputRig
{
    // Counts activation-handler calls; the handler's selection argument is ignored.
    int calls = 0;

    Rig() : FakeInputRig(4242, QStringLiteral("Reader")) {}
    // Setting the method alone creates no monitor, as gestureChangeWithoutHandlerOnlySaves checks;
    // after install, clickGestures expects monitorActive.
    void install(TriggerMethod method)
    {
        manager.setTriggerMethod(method);
        manager.setActivationHandler([this](const std::optional<QString>&) { ++calls; });
    }
};
} // namespace

void TestGestures::doubleTap_data()
{
    QTest::addColumn<QString>("events");
    QTest::addColumn<QList<int>>("intervals");

    // Intervals are measured between the two releases: 400 - 10 = 390.
    QTest::newRow("two taps 390 ms apart") << "a@0 -@10 a@300 -@400" << QList<int>{390};
    // Releases at 0 and 400 are 400 ms apart, which is no tap, while 390 in the row above is one.
    QTest::newRow("two taps 400 ms apart") << "a@0 -@0 a@350 -@400" << QList<int>{};
    // The pair released at 0 and 400 fails, and the release at 400 then pairs with the one at 600,
    // giving 200.
    QTest::newRow("a late second tap starts the next pair") << "a@0 -@0 a@380 -@400 a@500 -@600" << QList<int>{200};
    // The first two taps make a pair with 100; the third starts over and has no partner.
    QTest::newRow("three quick taps give one") << "a@0 -@0 a@90 -@100 a@190 -@200" << QList<int>{100};
    QTest::newRow("four quick taps give two") << "a@0 -@0 a@90 -@100 a@190 -@200 a@290 -@300" << QList<int>{100, 100};
    QTest::newRow("Alt plus a key is no tap") << "a@0 ka@50 -@100 a@150 -@200" << QList<int>{};
    QTest::newRow("Alt with Shift is no tap") << "a@0 sa@50 s@80 -@100 a@150 -@200" << QList<int>{};
    QTest::newRow("Shift alone twice") << "s@0 -@50 s@100 -@150" << QList<int>{};
    QTest::newRow("Control alone twice") << "c@0 -@50 c@100 -@150" << QList<int>{};
    QTest::newRow("Super alone twice") << "w@0 -@50 w@100 -@150" << QList<int>{};
    // The key at 100 carries no Alt, so the pair survives and the interval is 250 - 10 = 240.
    QTest::newRow("keys without Alt keep the pair") << "a@0 -@10 k@100 a@200 -@250" << QList<int>{240};
    // The server time wraps at 2^32: 4294967296 - 4294967290 = 6, plus 100 gives 106.
    QTest::newRow("server clock wrapping") << "a@4294967200 -@4294967290 a@50 -@100" << QList<int>{106};
}

void TestGestures::doubleTap()
{
    QFETCH(QString, events);
    QFETCH(QList<int>, intervals);
    DoubleTapRecognizer recognizer;
    QList<int> seen;
    for (const InputEvent& event : parseEvents(events)) {
        if (auto interval = recognizer.handle(event)) {
            seen.append(int(*interval));
        }
    }
    QCOMPARE(seen, intervals);
}

void TestGestures::translator_data()
{
    // Raw events: "kp<code>" key press, "kr<code>" key release, "bp<n>" and
    // "br<n>" button press and release. Codes: 50 Shift_L, 37 Control_L,
    // 64 Alt_L, 108 Alt_R, 133 Super_L, 38 'a', 66 Caps_Lock, 77 Num_Lock.
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("expected");

    QTest::newRow("Alt tap") << "kp64 kr64" << "flags(a) flags()";
    QTest::newRow("held Alt repeats once") << "kp64 kp64 kp64 kr64" << "flags(a) flags()";
    QTest::newRow("both Alt keys") << "kp64 kp108 kr108 kr64" << "flags(a) flags()";
    QTest::newRow("key with Alt") << "kp64 kp38 kr38 kr64" << "flags(a) down(a) up(a) flags()";
    QTest::newRow("Shift then Alt") << "kp50 kp64 kr50 kr64" << "flags(s) flags(sa) flags(a) flags()";
    QTest::newRow("Super and Control") << "kp133 kp37 kr37 kr133" << "flags(w) flags(cw) flags(w) flags()";
    QTest::newRow("lock keys are ignored") << "kp66 kr66 kp77 kr77" << "";
    QTest::newRow("Shift+click") << "kp50 bp1 br1 kr50" << "flags(s) ldown(s) lup(s) flags()";
    QTest::newRow("right and middle buttons") << "bp3 br3 bp2 br2" << "rdown() rup() other() other()";
    QTest::newRow("wheel is never a click") << "bp4 br4 bp5 br5 bp6 bp7" << "";
    QTest::newRow("extra buttons") << "bp8 br8" << "other() other()";
}

void TestGestures::translator()
{
    QFETCH(QString, raw);
    QFETCH(QString, expected);
    // Indexed by keycode; codes left at zero have no keysym.
    std::array<quint32, 256> keysyms{};
    keysyms[50] = XK_Shift_L;
    keysyms[37] = XK_Control_L;
    keysyms[64] = XK_Alt_L;
    keysyms[108] = XK_Alt_R;
    keysyms[133] = XK_Super_L;
    keysyms[38] = XK_a;
    keysyms[66] = XK_Caps_Lock;
    keysyms[77] = XK_Num_Lock;
    X11InputTranslator translator(keysyms);
    QStringList out;
    // Every raw event is stamped 10 ms after the previous one.
    quint32 time = 0;
    for (const QString& token : raw.split(' ', Qt::SkipEmptyParts)) {
        using Raw = X11InputTranslator::RawType;
        const Raw type = token.startsWith("kp")   ? Raw::keyPress
                         : token.startsWith("kr") ? Raw::keyRelease
                         : token.startsWith("bp") ? Raw::buttonPress
                                                  : Raw::buttonRelease;
        // The two-letter prefix is stripped to leave the keycode or button number; {5, 5} is the
        // same position for every event.
        if (auto event = translator.translate(type, token.mid(2).toInt(), time += 10, {5, 5})) {
            out.append(describe(*event));
        }
    }
    QCOMPARE(out.join(' '), expected);
}

void TestGestures::autoSelectDebouncer_data()
{
    // "u<ms>" a mouse-up, "c<ms>" a check; the result lists the checks that fired.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("fired");

    // The check is due 250 ms after the mouse-up: c249 is early, c250 fires, and c400 finds
    // nothing left.
    QTest::newRow("one mouse-up") << "u0 c249 c250 c400" << "c250";
    // Each mouse-up restarts the delay, so the last one at 200 makes the check due at 450.
    QTest::newRow("a burst checks once after the last") << "u0 u100 u200 c300 c449 c450" << "c450";
    // A late check still fires, but only once.
    QTest::newRow("overdue check fires once") << "u0 c1000 c1001" << "c1000";
    QTest::newRow("nothing pending") << "c0 c500" << "";
}

void TestGestures::autoSelectDebouncer()
{
    QFETCH(QString, script);
    QFETCH(QString, fired);
    AutoSelectDebouncer debouncer;
    QStringList seen;
    for (const QString& step : script.split(' ')) {
        // The text after the one-letter prefix is the time for both kinds of step.
        const qint64 at = step.mid(1).toLongLong();
        if (step.startsWith('u')) {
            debouncer.mouseUp(at);
        } else if (debouncer.takeDue(at)) {
            seen.append(step);
        }
    }
    QCOMPARE(seen.join(' '), fired);
}

namespace {
// Left presses and releases: "d<ms>@<x>,<y>" a press, "u<ms>@<x>,<y>" a
// release, "su..." a release with Shift held.
QList<InputEvent> parseClicks(const QString& script)
{
    // An 's' prefix sets Shift and is stripped; what remains is 'd' or 'u', the time up to '@',
    // and then "x,y".
    QList<InputEvent> events;
    for (QString token : script.split(' ', Qt::SkipEmptyParts)) {
        InputEvent event;
        if (token.startsWith('s')) {
            event.modifiers = ModifierFlag::shift;
            token.remove(0, 1);
        }
        event.type = token.startsWith('d') ? InputEventType::leftMouseDown : InputEventType::leftMouseUp;
        // Button 1 is recorded for every event whether it is a press or a release.
        event.button = 1;
        event.serverTimeMs = quint32(token.mid(1).section('@', 0, 0).toULongLong());
        const QString at = token.section('@', 1);
        event.rootPosition = QPoint(at.section(',', 0, 0).toInt(), at.section(',', 1).toInt());
        events.append(event);
    }
    return events;
}
} // namespace

void TestGestures::selectingClick_data()
{
    // For each release: "plain" (it cannot have selected anything) or "selecting".
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QString>("releases");

    QTest::newRow("a plain click") << "d0@100,100 u80@100,100" << "plain";
    // A move of 2 px and 1 px between press and release still counts as plain.
    QTest::newRow("a hand that shakes a pixel") << "d0@100,100 u80@102,99" << "plain";
    QTest::newRow("a drag to the right") << "d0@100,100 u300@160,100" << "selecting";
    QTest::newRow("a drag down a line") << "d0@100,100 u300@100,118" << "selecting";
    // The second press comes 90 ms after the first release and 1 px away, so its release counts as
    // a double click and as selecting.
    QTest::newRow("a double click") << "d0@100,100 u60@100,100 d150@101,100 u210@101,100" << "plain selecting";
    QTest::newRow("a triple click") << "d0@100,100 u60@100,100 d150@100,100 u210@100,100 d300@100,100 u360@100,100"
                                    << "plain selecting selecting";
    QTest::newRow("two clicks too slow for a double")
        << "d0@100,100 u60@100,100 d600@100,100 u660@100,100" << "plain plain";
    // Quick enough for a double click, but 40 px apart, so each release is plain.
    QTest::newRow("two quick clicks at two places")
        << "d0@100,100 u60@100,100 d150@140,100 u210@140,100" << "plain plain";
    QTest::newRow("Shift+click extends a selection") << "d0@100,100 su80@100,100" << "selecting";
    QTest::newRow("a release whose press was not seen") << "u80@100,100" << "plain";
    // The press at 300 follows a drag, not a plain click, so it starts a new click sequence rather
    // than a double.
    QTest::newRow("a click soon after a drag is a first click")
        << "d0@100,100 u200@160,100 d300@160,100 u360@160,100" << "selecting plain";
    // The second press comes 146 ms after the first across the 32-bit wrap (4294967296 -
    // 4294967200 + 50), so it makes a double click.
    QTest::newRow("server clock wrapping")
        << "d4294967200@100,100 u4294967250@100,100 d50@100,100 u100@100,100" << "plain selecting";
}

void TestGestures::selectingClick()
{
    QFETCH(QString, clicks);
    QFETCH(QString, releases);
    SelectingClickRecognizer recognizer;
    QStringList seen;
    for (const InputEvent& event : parseClicks(clicks)) {
        const bool selecting = recognizer.handle(event);
        if (event.type == InputEventType::leftMouseUp) {
            seen.append(selecting ? "selecting" : "plain");
        } else {
            // Presses alone must never be reported as selecting.
            QVERIFY(!selecting);
        }
    }
    QCOMPARE(seen.join(' '), releases);
}

// With the automatic gesture the copy chord goes to the application only
// when the mouse-up can have selected something its selection did not report
// (an application that fills only the clipboard): never after a plain click.
// The handler is handed the text the check read, so it reads nothing itself.
void TestGestures::autoSelectCopiesOnlyAfterASelectingClick()
{
    ManualClock clock;
    Rig rig;
    QList<std::optional<QString>> handed;
    rig.manager.setTriggerMethod(TriggerMethod::autoSelect);
    rig.manager.setActivationHandler([&](const std::optional<QString>& selection) {
        ++rig.calls;
        handed.append(selection);
    });
    LogCapture log;
    // Sends the clicks and moves the clock 300 ms, past the 250 ms delay; it then runs the check
    // and waits until the asynchronous selection read ends.
    auto gesture = [&](const QString& clicks) {
        for (const InputEvent& event : parseClicks(clicks)) {
            rig.input.send(event);
        }
        clock.advance(300);
        rig.manager.runAutoSelectCheckIfDue();
        QTRY_VERIFY(!rig.reader.isReadingSelection());
    };

    // A selection seen earlier by the poll, gone now: a plain click finds it
    // in the cache, and the handler is handed it.
    rig.source.setSelection(4242, QStringLiteral("serene"));
    // The poll caches "serene" before the selection is cleared, so the later plain click can only
    // get it from that cache.
    rig.reader.pollSelectedText();
    rig.source.setSelection(4242, std::nullopt);
    // A copy after a plain click would pick this text up; the checks below expect no copy at all.
    rig.copy.textToCopy = QStringLiteral("the whole current line");
    gesture("d1000@100,100 u1080@100,100");
    QCOMPARE(rig.calls, 1);
    QCOMPARE(handed.last(), std::optional<QString>(QStringLiteral("serene")));
    for (int click = 0; click < 3; ++click) {
        // Clicks at 3000, 4000 and 5000 are 1000 ms apart, too slow to pair, so each one is plain.
        gesture(QStringLiteral("d%1@300,200 u%2@300,200").arg(3000 + click * 1000).arg(3080 + click * 1000));
    }
    QCOMPARE(rig.copy.sentTo.size(), 0);
    QVERIFY(!log.contains("AccessibilityMonitor: Simulating Ctrl+C to copy selection..."));
    // Four plain clicks in all: the first gesture and the three in the loop.
    QCOMPARE(log.lines().filter("AccessibilityMonitor: Not sending Ctrl+C after a plain click").size(), 4);

    // A drag, then a double click: the application copies what they selected.
    rig.copy.textToCopy = QStringLiteral("lucid");
    gesture("d10000@100,100 u10400@220,100");
    QCOMPARE(rig.copy.sentTo.size(), 1);
    QCOMPARE(rig.calls, 2);
    // The text the application copied becomes the looked-up text and is handed to the handler.
    QCOMPARE(rig.manager.lastAutoLookupText(), QStringLiteral("lucid"));
    QCOMPARE(handed.last(), std::optional<QString>(QStringLiteral("lucid")));

    rig.copy.textToCopy = QStringLiteral("quixotic");
    gesture("d20000@400,300 u20060@400,300 d20150@400,300 u20210@400,300");
    QCOMPARE(rig.copy.sentTo.size(), 2);
    QCOMPARE(rig.calls, 3);
    QCOMPARE(rig.manager.lastAutoLookupText(), QStringLiteral("quixotic"));
    // Two chords in total, one for the drag and one for the double click.
    QCOMPARE(log.lines().filter("AccessibilityMonitor: Simulating Ctrl+C to copy selection...").size(), 2);
}

void TestGestures::clickGestures_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("calls");

    // Flags and methods are stored as ints so they can sit in the test table.
    const int s = int(ModifierFlag::shift), a = int(ModifierFlag::alt), c = int(ModifierFlag::control),
              w = int(ModifierFlag::super);
    const int shift = int(TriggerMethod::shiftClick), alt = int(TriggerMethod::optionClick);
    QTest::newRow("Shift+click") << shift << s << 1;
    QTest::newRow("Shift+Super+click") << shift << (s | w) << 0;
    QTest::newRow("Shift+Alt+click") << shift << (s | a) << 0;
    QTest::newRow("Shift+Control+click") << shift << (s | c) << 0;
    QTest::newRow("plain click, Shift chosen") << shift << 0 << 0;
    QTest::newRow("Alt+click") << alt << a << 1;
    QTest::newRow("Alt+Shift+click") << alt << (a | s) << 0;
    QTest::newRow("Alt+Control+click") << alt << (a | c) << 0;
    QTest::newRow("Shift+click, Alt chosen") << alt << s << 0;
}

void TestGestures::clickGestures()
{
    QFETCH(int, method);
    QFETCH(int, modifiers);
    QFETCH(int, calls);
    Rig rig;
    rig.install(TriggerMethod(method));
    QVERIFY(rig.manager.monitorActive());
    // Both a left and a right press go out with the same modifiers; rows expecting one call allow
    // only one activation from the pair.
    rig.input.sendClick(InputEventType::leftMouseDown, ModifierFlags(modifiers));
    rig.input.sendClick(InputEventType::rightMouseDown, ModifierFlags(modifiers));
    QCoreApplication::processEvents();
    QCOMPARE(rig.calls, calls);
}

void TestGestures::handlerIsQueuedNotCalledInsideTheMonitor()
{
    Rig rig;
    LogCapture log;
    rig.install(TriggerMethod::doubleOption);
    // The log line confirms that install created the double-tap monitor.
    QVERIFY(log.contains("TriggerManager: ✅ Double-tap Alt monitor active"));
    // The releases at 1010 and 1250 give the 240 ms interval logged below.
    for (const InputEvent& event : parseEvents("a@1000 -@1010 a@1200 -@1250")) {
        rig.input.send(event);
    }
    // Detection has already happened, but the handler runs only when the event loop processes the
    // queued call.
    QCOMPARE(rig.calls, 0);
    QVERIFY(log.contains("TriggerManager: ✅✅✅ DOUBLE-TAP ALT DETECTED! (interval: 240ms)"));
    QCoreApplication::processEvents();
    QCOMPARE(rig.calls, 1);

    // Unregistering must stop the fake input source as well as mark the manager inactive.
    rig.manager.unregisterTriggers();
    QVERIFY(!rig.manager.monitorActive());
    QVERIFY(!rig.input.sourceRunning());
}

void TestGestures::refusedMonitorLeavesManagerInactive()
{
    Rig rig;
    // The fake monitor refuses creation, so install must log the failure and leave no monitor
    // active.
    rig.input.available = false;
    LogCapture log;
    rig.install(TriggerMethod::shiftClick);
    QVERIFY(!rig.manager.monitorActive());
    QVERIFY(log.contains("TriggerManager: ❌ Failed to create Shift+Click monitor"));
}

void TestGestures::gestureChangeWithoutHandlerOnlySaves()
{
    Rig rig;
    LogCapture log;
    rig.manager.setTriggerMethod(TriggerMethod::optionClick);
    // The method is saved under its enum name even with no handler set.
    QCOMPARE(Settings::shared().value(SettingsKeys::triggerMethod), QStringLiteral("optionClick"));
    QCOMPARE(rig.input.monitorCount(), 0);
    // Even an explicit setup creates no monitor without a handler; it only logs the warning.
    rig.manager.setupTriggers();
    QVERIFY(log.contains("TriggerManager: WARNING - No activation handler set!"));
    QCOMPARE(rig.input.monitorCount(), 0);
}

void TestGestures::storedMethodIsReadBack_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("displayName");
    QTest::newRow("double tap") << "doubleOption" << "Double-tap Alt";
    QTest::newRow("alt click") << "optionClick" << "Alt + Click";
    // Matching is case-sensitive: "ShiftClick" is not recognized and falls back to auto-select,
    // like an unknown name.
    QTest::newRow("wrong case") << "ShiftClick" << "Auto on select";
    QTest::newRow("unknown") << "tripleTap" << "Auto on select";
}

void TestGestures::storedMethodIsReadBack()
{
    QFETCH(QString, stored);
    QFETCH(QString, displayName);
    Settings::shared().setValue(SettingsKeys::triggerMethod, stored);
    LogCapture log;
    FakeGlobalInputMonitor input;
    FakeSelectionSource source;
    TriggerManager manager(&input, nullptr, &source);
    QVERIFY(log.contains("TriggerManager: Initialized with trigger method: " + displayName));
    // Removes the stored method so later tests start from the default.
    Settings::shared().remove(SettingsKeys::triggerMethod);
}

void TestGestures::autoSelectLooksUpEachNewSelectionOnce()
{
    ManualClock clock;
    Rig rig;
    rig.install(TriggerMethod::autoSelect);
    rig.source.setSelection(4242, QStringLiteral("  serendipity. "));

    rig.input.sendClick(InputEventType::leftMouseUp, {});
    // The second mouse-up comes 200 ms later, so the 250 ms delay now counts from it: the check at
    // 449 is early and the one at 450 fires.
    clock.advance(200);
    rig.input.sendClick(InputEventType::leftMouseUp, ModifierFlag::shift); // Shift does not block
    clock.advance(249);
    rig.manager.runAutoSelectCheckIfDue();
    QCOMPARE(rig.calls, 0);
    clock.advance(1);
    rig.manager.runAutoSelectCheckIfDue();
    QTRY_COMPARE(rig.calls, 1);
    // Leading spaces and the trailing period are trimmed from "  serendipity. " before the lookup.
    QCOMPARE(rig.manager.lastAutoLookupText(), QStringLiteral("serendipity"));

    // The same text again: read, but not looked up again.
    rig.input.sendClick(InputEventType::leftMouseUp, {});
    clock.advance(300);
    rig.manager.runAutoSelectCheckIfDue();
    // The read is still in progress right after the check, so it runs asynchronously.
    QVERIFY(rig.reader.isReadingSelection());
    QTRY_VERIFY(!rig.reader.isReadingSelection());
    QCOMPARE(rig.calls, 1);

    // A click without a selection: one read and nothing else.
    rig.source.setSelection(4242, std::nullopt);
    const int readsBefore = rig.source.selectedTextCalls();
    rig.input.sendClick(InputEventType::leftMouseUp, {});
    clock.advance(300);
    rig.manager.runAutoSelectCheckIfDue();
    QTRY_VERIFY(!rig.reader.isReadingSelection());
    // An empty selection costs exactly one read and no handler call.
    QCOMPARE(rig.source.selectedTextCalls(), readsBefore + 1);
    QCOMPARE(rig.calls, 1);

    rig.source.setSelection(4242, QStringLiteral("quixotic"));
    rig.input.sendClick(InputEventType::leftMouseUp, {});
    clock.advance(300);
    rig.manager.runAutoSelectCheckIfDue();
    QTRY_COMPARE(rig.calls, 2);
}

void TestGestures::autoSelectIgnoresModifiedAndOwnMouseUps()
{
    ManualClock clock;
    Rig rig;
    rig.install(TriggerMethod::autoSelect);
    rig.source.setSelection(4242, QStringLiteral("word"));
    // Control, Alt and Super on the mouse-up each keep any check from being scheduled; Shift does
    // not, as the previous test shows.
    for (ModifierFlag blocking : {ModifierFlag::control, ModifierFlag::alt, ModifierFlag::super}) {
        rig.input.sendClick(InputEventType::leftMouseUp, blocking);
        QVERIFY(!rig.manager.isAutoSelectCheckPending());
    }
    // A mouse-up while this process is frontmost schedules nothing; with no frontmost application,
    // it does.
    rig.source.setFrontmost(QCoreApplication::applicationPid(), QStringLiteral("Quillomarch"));
    rig.input.sendClick(InputEventType::leftMouseUp, {});
    QVERIFY(!rig.manager.isAutoSelectCheckPending());
    rig.source.setFrontmost(std::nullopt);
    rig.input.sendClick(InputEventType::leftMouseUp, {});
    QVERIFY(rig.manager.isAutoSelectCheckPending());
}

void TestGestures::gestureChangeCancelsPendingAutoSelect()
{
    ManualClock clock;
    Rig rig;
    rig.install(TriggerMethod::autoSelect);
    rig.source.setSelection(4242, QStringLiteral("word"));
    rig.input.sendClick(InputEventType::leftMouseUp, {});
    QVERIFY(rig.manager.isAutoSelectCheckPending());
    // Changing the method drops the pending check, so the later run reads nothing and calls
    // nothing.
    rig.manager.setTriggerMethod(TriggerMethod::shiftClick);
    clock.advance(300);
    rig.manager.runAutoSelectCheckIfDue();
    QCOMPARE(rig.calls, 0);
    QCOMPARE(rig.source.selectedTextCalls(), 0);
}

void TestGestures::altCaptureBelongsToItsApplication()
{
    Rig rig;
    rig.install(TriggerMethod::optionClick);
    rig.source.setFrontmost(100, QStringLiteral("Editor"));
    rig.source.setSelection(100, QStringLiteral(" ephemeral "));
    // Alt alone captures the selection of the frontmost application, 100.
    rig.input.sendFlags(ModifierFlag::alt); // Alt alone: captures, even without a click
    rig.input.sendFlags(ModifierFlag::alt | ModifierFlag::shift); // not alone: no new capture
    QTRY_VERIFY(!rig.reader.isReadingSelection());
    rig.source.setSelection(100, std::nullopt);

    rig.source.setFrontmost(200, QStringLiteral("Browser"));
    // A request from another frontmost application gets nothing and leaves the capture in place
    // for application 100.
    QCOMPARE(rig.manager.consumeOptionPreTriggerTextForFrontmostApp(), QString());
    rig.source.setFrontmost(100, QStringLiteral("Editor"));
    // Application 100 gets its trimmed text once; a second request finds it already consumed.
    QCOMPARE(rig.manager.consumeOptionPreTriggerTextForFrontmostApp(), QStringLiteral("ephemeral"));
    QCOMPARE(rig.manager.consumeOptionPreTriggerTextForFrontmostApp(), QString());
}

QUILLOMARCH_TEST_MAIN(TestGestures)
#include "TestGestures.moc"
