/*
 * Drives AccessibilityMonitor over a fake selection source and a fake simulated copy. It checks
 * the order in which the reader tries the application's published selection, then a simulated copy
 * read back from the clipboard, then the poll's cache. It also checks how the user's clipboard is
 * saved and later put back, and what the log reveals. Most slots build a Rig and take a finished
 * answer from SelectionAnswer::read. Slots that must act between an answer and the clipboard
 * restore call getCurrentSelectedText with a context object and a callback instead. The
 * cleanSelection rows pin the text cleanup rule on its own.
 */
#include "FakeSelectionSource.h"
#include "FakeSimulatedCopy.h"
#include "LogCapture.h"
#include "SelectionAnswer.h"
#include "TestEnvironment.h"
#include "services/input/AccessibilityMonitor.h"
#include "utilities/Settings.h"

#include <QSemaphore>
#include <QtTest>

// The selection reader's three sources, its cache and its clipboard care,
// over a fake desktop; and the cleanup rule.
class TestSelectionReader : public QObject
{
    Q_OBJECT

private slots:
    void cleanSelection_data();
    void cleanSelection();
    void readsTheApplicationsOwnSelectionFirst();
    void whiteSpaceReadsAsNothing();
    void copyFallbackRestoresEveryFormat();
    void copyFallbackKeepsCopiedTextWhenClipboardWasEmpty();
    void secondCopyWithinRestoreWindowKeepsTheRealClipboard();
    void userCopyInsideTheRestoreWindowStays_data();
    void userCopyInsideTheRestoreWindowStays();
    void userCopyBetweenTheChordAndTheReadStays_data();
    void userCopyBetweenTheChordAndTheReadStays();
    void copyIsNeverSentToATerminal();
    void mainThreadServesEventsWhileTheClipboardOwnerStalls();
    void cacheAnswersOnlyForItsOwnApplication();
    void completeFailureMarksTheApplication();
    void permissionAndFrontmostFailures();
    void selectionIsRedactedInLogs_data();
    void selectionIsRedactedInLogs();
    void pollRunsOnItsOwnThreadAndStops();

private:
    // Members are built in declaration order and destroyed in reverse, so the source and copy
    // outlive the reader that holds pointers to them.
    struct Rig
    {
        FakeSelectionSource source;
        FakeSimulatedCopy copy;
        AccessibilityMonitor reader{&source, &copy};
        Rig()
        {
            // A no-op sleep makes the reader's waits between clipboard attempts return at once.
            reader.setSleepFunction([](int) {});
            // Process 10 named Editor is in front, so selections set for 10 belong to the app
            // being read.
            source.setFrontmost(10, QStringLiteral("Editor"));
        }
    };
};

void TestSelectionReader::cleanSelection_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    const QString letters250 = QString(250, 'x');
    QTest::newRow("plain word") << "serendipity" << "serendipity";
    // Only leading and trailing punctuation is stripped, so the inner », the comma and the space
    // stay.
    QTest::newRow("punctuation only at the ends") << "«hello» world, friend!" << "hello» world, friend";
    // White space is trimmed and then punctuation at both ends, so the quotes and the period all
    // go.
    QTest::newRow("white space then punctuation") << "  \n\"quote.\"\t" << "quote";
    // No-break space, em space and line separator count as white space too.
    QTest::newRow("unicode spaces") << QString::fromUtf8("\u00a0\u2003word\u2028") << "word";
    // The result is capped at 200 characters.
    QTest::newRow("250 letters keep 200") << letters250 << QString(200, 'x');
    // 198 y, five spaces and tail make 207 characters. Cutting at 200 leaves 198 y and two spaces,
    // and the trailing spaces are then trimmed.
    QTest::newRow("cut ending in spaces") << QString(198, 'y') + "     tail" << QString(198, 'y');
    QTest::newRow("only punctuation") << "?!…—" << "";
    QTest::newRow("letter and combining mark is one") << QString::fromUtf8("e\u0301") << QString::fromUtf8("e\u0301");
    // 250 letter-plus-mark pairs are 500 code units and come back as 200 pairs, 400 units, so the
    // cap counts combined letters, not code units.
    QTest::newRow("200 combined letters")
        << QString::fromUtf8("e\u0301").repeated(250) << QString::fromUtf8("e\u0301").repeated(200);
    // The emoji is a symbol, so it survives at the end where punctuation would be stripped.
    QTest::newRow("symbols are not punctuation") << QString::fromUtf8("word🙂") << QString::fromUtf8("word🙂");
    QTest::newRow("empty") << "" << "";
}

void TestSelectionReader::cleanSelection()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    // The global qualifier reaches the free function, which the slot of the same name would
    // otherwise hide.
    QCOMPARE(::cleanSelection(input), expected);
}

void TestSelectionReader::readsTheApplicationsOwnSelectionFirst()
{
    Rig rig;
    rig.source.setSelection(10, QStringLiteral("  lucid\n"));
    // A copy text is ready, yet the empty sentTo shows no copy was sent once the published
    // selection answered.
    rig.copy.textToCopy = QStringLiteral("copied");
    QCOMPARE(SelectionAnswer::read(rig.reader).text, QStringLiteral("lucid"));
    QVERIFY(rig.copy.sentTo.isEmpty());
    // A live read also fills the cache for the frontmost app.
    QCOMPARE(rig.reader.getCachedSelectedTextForFrontmostApp(), QStringLiteral("lucid"));
}

void TestSelectionReader::whiteSpaceReadsAsNothing()
{
    Rig rig;
    // A selection of white space counts as none, so the reader falls through to the copy.
    rig.source.setSelection(10, QStringLiteral(" \n "));
    rig.copy.textToCopy = QStringLiteral("   ");
    // With zero empty reads, the copied white space is on the clipboard at the first attempt.
    rig.copy.readsBeforeTextAppears = 0;
    LogCapture log;
    QCOMPARE(SelectionAnswer::read(rig.reader).text, QString());
    // White space on the clipboard ends the attempts at once.
    QVERIFY(log.contains("AccessibilityMonitor: Pasteboard got text on attempt 1"));
    QVERIFY(log.contains("AccessibilityMonitor: ❌ All methods failed for Editor"));
}

void TestSelectionReader::copyFallbackRestoresEveryFormat()
{
    Rig rig;
    // The previous clipboard has two formats, one of them binary image data, and both must come
    // back exactly.
    const QList<ClipboardSnapshot::Item> previous = {
        {"UTF8_STRING", "UTF8_STRING", 8, "earlier text", 12},
        {"image/png", "image/png", 8, QByteArray("\x89PNG\r\n", 6), 6},
    };
    rig.copy.setClipboardItems(previous);
    rig.copy.textToCopy = QStringLiteral("ineffable");
    // Two empty reads come before the text appears, so the log reports attempt 3.
    rig.copy.readsBeforeTextAppears = 2;
    LogCapture log;

    const SelectionAnswer answer = SelectionAnswer::read(rig.reader);
    QCOMPARE(answer.text, QStringLiteral("ineffable"));
    QVERIFY(log.contains("AccessibilityMonitor: Pasteboard got text on attempt 3"));
    QCOMPARE(rig.copy.sentTo, QStringList{"Editor"});
    QCOMPARE(rig.reader.getCachedSelectedTextForFrontmostApp(), QStringLiteral("ineffable"));
    // There was something to put back, so a restore is still pending when the answer arrives.
    QVERIFY(answer.restorePending);

    // This waits out the restore delay before inspecting the clipboard.
    QTRY_VERIFY(!rig.reader.isClipboardRestorePending());
    QCOMPARE(rig.copy.clipboard.items.size(), 2);
    QCOMPARE(rig.copy.clipboard.items.at(0).data, QByteArray("earlier text"));
    QCOMPARE(rig.copy.clipboard.items.at(1).target, QByteArray("image/png"));
    QCOMPARE(rig.copy.clipboard.items.at(1).data, previous.at(1).data);
}

void TestSelectionReader::copyFallbackKeepsCopiedTextWhenClipboardWasEmpty()
{
    Rig rig;
    rig.copy.textToCopy = QStringLiteral("laconic");
    const SelectionAnswer answer = SelectionAnswer::read(rig.reader);
    QCOMPARE(answer.text, QStringLiteral("laconic"));
    // An empty clipboard has nothing to restore, so the copied text stays and no restore is
    // pending.
    QVERIFY(!answer.restorePending);
    QCOMPARE(rig.copy.clipboardText(), std::optional<QString>(QStringLiteral("laconic")));
}

void TestSelectionReader::secondCopyWithinRestoreWindowKeepsTheRealClipboard()
{
    Rig rig;
    rig.copy.setClipboardText(QStringLiteral("the user's own"));
    rig.copy.textToCopy = QStringLiteral("first");
    // Both asked for at once: the second starts the moment the first has
    // answered, well inside the first one's restore delay.
    auto answers = std::make_shared<QStringList>();
    QObject context; // dies before the rig and the answers
    FakeSimulatedCopy* copy = &rig.copy;
    AccessibilityMonitor* reader = &rig.reader;
    // The first callback records whether a restore is still pending and changes what the next copy
    // will produce, so the second answer can be told apart.
    rig.reader.getCurrentSelectedText(&context, [answers, copy, reader](const QString& text) {
        answers->append(text + (reader->isClipboardRestorePending() ? " (restore pending)" : ""));
        copy->textToCopy = QStringLiteral("second");
    });
    rig.reader.getCurrentSelectedText(&context, [answers](const QString& text) { answers->append(text); });
    QTRY_COMPARE(*answers, (QStringList{"first (restore pending)", "second"}));
    QTRY_VERIFY(!rig.reader.isClipboardRestorePending());
    // The second read's own save must not capture first as the user's clipboard; after every
    // restore the user's text is back.
    QCOMPARE(rig.copy.clipboardText(), std::optional<QString>(QStringLiteral("the user's own")));
}

namespace {
// What comes after the user's copy inside the restore delay.
enum class AfterUserCopy
{
    theDelayPasses,
    anotherReadStarts,
    theReaderEnds,
};
} // namespace

void TestSelectionReader::userCopyInsideTheRestoreWindowStays_data()
{
    // inPlace picks replaceClipboardTextInPlace over setClipboardText for the user's copy.
    QTest::addColumn<int>("after");
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("the delay passes") << int(AfterUserCopy::theDelayPasses) << false;
    QTest::newRow("another read starts") << int(AfterUserCopy::anotherReadStarts) << false;
    QTest::newRow("the reader ends") << int(AfterUserCopy::theReaderEnds) << false;
    // The copied-from application copies again, changing only what it serves.
    QTest::newRow("in place, the delay passes") << int(AfterUserCopy::theDelayPasses) << true;
    QTest::newRow("in place, another read starts") << int(AfterUserCopy::anotherReadStarts) << true;
    QTest::newRow("in place, the reader ends") << int(AfterUserCopy::theReaderEnds) << true;
}

void TestSelectionReader::userCopyInsideTheRestoreWindowStays()
{
    QFETCH(int, after);
    QFETCH(bool, inPlace);
    FakeSelectionSource source;
    FakeSimulatedCopy copy;
    source.setFrontmost(10, QStringLiteral("Editor"));
    // The reader lives in a unique_ptr so the reader-ends case can destroy it while a restore is
    // pending.
    auto reader = std::make_unique<AccessibilityMonitor>(&source, &copy);
    reader->setSleepFunction([](int) {});
    copy.setClipboardText(QStringLiteral("the user's own"));
    copy.textToCopy = QStringLiteral("first");
    LogCapture log;
    auto answers = std::make_shared<QStringList>();
    QObject context; // dies before the reader and the answers
    // The callback plays the user copying newer inside the restore delay, then primes the next
    // copy.
    reader->getCurrentSelectedText(&context, [answers, &copy, inPlace, r = reader.get()](const QString& text) {
        answers->append(text + (r->isClipboardRestorePending() ? " (restore pending)" : ""));
        if (inPlace) {
            copy.replaceClipboardTextInPlace(QStringLiteral("newer"));
        } else {
            copy.setClipboardText(QStringLiteral("newer"));
        }
        copy.textToCopy = QStringLiteral("second");
    });
    switch (AfterUserCopy(after)) {
    case AfterUserCopy::theDelayPasses:
        QTRY_COMPARE(*answers, QStringList{"first (restore pending)"});
        QTRY_VERIFY(!reader->isClipboardRestorePending());
        break;
    case AfterUserCopy::anotherReadStarts:
        // It starts as the first answers: its own copy saves the newer text.
        reader->getCurrentSelectedText(&context, [answers](const QString& text) { answers->append(text); });
        QTRY_COMPARE(*answers, (QStringList{"first (restore pending)", "second"}));
        QTRY_VERIFY(!reader->isClipboardRestorePending());
        break;
    case AfterUserCopy::theReaderEnds:
        QTRY_COMPARE(*answers, QStringList{"first (restore pending)"});
        // Destroying the reader with a restore pending must still leave newer alone.
        reader.reset();
        break;
    }
    // Every ending leaves the user's newer text and logs that the restore was skipped.
    QCOMPARE(copy.clipboardText(), std::optional<QString>(QStringLiteral("newer")));
    QVERIFY(log.contains("AccessibilityMonitor: Something new was copied since; the clipboard is not put back"));
}

void TestSelectionReader::userCopyBetweenTheChordAndTheReadStays_data()
{
    QTest::addColumn<bool>("applicationCopies"); // answers the chord before the user copies
    QTest::addColumn<bool>("cached");            // the poll saw a selection there earlier
    QTest::addColumn<bool>("readerEnds");        // the moment it has answered
    // Each of the three situations runs once with the reader kept and once with it destroyed, six
    // rows in all.
    for (const bool readerEnds : {false, true}) {
        const char* ends = readerEnds ? ", then the reader ends" : "";
        QTest::addRow("after the application's copy%s", ends) << true << false << readerEnds;
        QTest::addRow("the application copying nothing%s", ends) << false << false << readerEnds;
        QTest::addRow("after the application's copy, a selection cached%s", ends) << true << true << readerEnds;
    }
}

// The user copies while the chord is held, before the copy is read: the
// clipboard stays theirs, and what it holds is not taken for the selection;
// the read goes on as when the copy finds nothing.
void TestSelectionReader::userCopyBetweenTheChordAndTheReadStays()
{
    QFETCH(bool, applicationCopies);
    QFETCH(bool, cached);
    QFETCH(bool, readerEnds);
    FakeSelectionSource source;
    FakeSimulatedCopy copy;
    source.setFrontmost(10, QStringLiteral("Editor"));
    auto reader = std::make_unique<AccessibilityMonitor>(&source, &copy);
    reader->setSleepFunction([](int) {});
    // The poll caches lucid, then the selection is cleared, so only the cache can answer.
    if (cached) {
        source.setSelection(10, QStringLiteral("lucid"));
        reader->pollSelectedText();
        source.setSelection(10, std::nullopt);
    }
    copy.setClipboardText(QStringLiteral("the user's own"));
    if (applicationCopies) {
        copy.textToCopy = QStringLiteral("first");
    }
    // The hook runs while the copy chord is held, putting the user's newer text on the clipboard.
    copy.whileChordHeld = [&copy] { copy.setClipboardText(QStringLiteral("newer")); };
    LogCapture log;

    const SelectionAnswer answer = SelectionAnswer::read(*reader);
    // The clipboard's newer or first text is never taken: the answer is the cached text or
    // nothing.
    QCOMPARE(answer.text, cached ? QStringLiteral("lucid") : QString());
    // The reader saw the clipboard change, so it schedules no restore.
    QVERIFY(!answer.restorePending);
    if (readerEnds) {
        reader.reset();
    } else {
        QVERIFY(!reader->isClipboardRestorePending());
    }
    QCOMPARE(copy.clipboardText(), std::optional<QString>(QStringLiteral("newer")));
    // restores at zero shows no put-back was even tried, not merely one that was undone.
    QCOMPARE(copy.restores, 0);
    QVERIFY(log.contains("AccessibilityMonitor: Something new was copied since; the clipboard is not put back"));
    QVERIFY(log.linesStartingWith(QStringLiteral("AccessibilityMonitor: ✅ Got text from pasteboard")).isEmpty());
}

void TestSelectionReader::copyIsNeverSentToATerminal()
{
    Rig rig;
    rig.source.setFrontmost(11, QStringLiteral("Gnome-terminal"));
    rig.copy.setClipboardText(QStringLiteral("untouched"));
    // If a copy were sent, ^C would be what came back; the checks confirm nothing was sent and the
    // clipboard was not touched.
    rig.copy.textToCopy = QStringLiteral("^C");
    LogCapture log;
    QCOMPARE(SelectionAnswer::read(rig.reader).text, QString());
    QVERIFY(rig.copy.sentTo.isEmpty());
    QCOMPARE(rig.copy.clipboardText(), std::optional<QString>(QStringLiteral("untouched")));
    QVERIFY(log.contains("AccessibilityMonitor: Not sending Ctrl+C to terminal window (Gnome-terminal)"));

    // Terminals publish their selection, which is read directly.
    rig.source.setSelection(11, QStringLiteral("make test"));
    QCOMPARE(SelectionAnswer::read(rig.reader).text, QStringLiteral("make test"));
}

void TestSelectionReader::mainThreadServesEventsWhileTheClipboardOwnerStalls()
{
    Rig rig;
    rig.copy.setClipboardText(QStringLiteral("the user's own"));
    rig.copy.textToCopy = QStringLiteral("ineffable");
    // The clipboard's owner answers the save only when the test lets it.
    auto saving = std::make_shared<QSemaphore>();
    auto answerSave = std::make_shared<QSemaphore>();
    // The save blocks until the test releases answerSave, while saving signals that the stall has
    // begun.
    rig.copy.whileSaving = [saving, answerSave] {
        saving->release();
        // The 60 s bound keeps a failing test from hanging forever.
        answerSave->tryAcquire(1, 60000);
    };
    // The guard releases on any exit, including a failed check, so the blocked save can finish.
    const auto letGo = qScopeGuard([answerSave] { answerSave->release(); });
    auto ticks = std::make_shared<int>(0);
    QTimer timer;
    connect(&timer, &QTimer::timeout, &timer, [ticks] { ++*ticks; });
    // A 1 ms timer counts event loop turns on the test's thread.
    timer.start(1);

    auto answer = std::make_shared<std::optional<QString>>();
    QObject context;
    rig.reader.getCurrentSelectedText(&context, [answer](const QString& text) { *answer = text; });
    QTRY_VERIFY(saving->available() == 1);
    const int ticksWhenStalled = *ticks;
    // Three or more ticks during the stall show the event loop keeps running while the save is
    // blocked.
    QTRY_VERIFY(*ticks >= ticksWhenStalled + 3);
    QVERIFY(!answer->has_value());
    // The reader reports that a read is in progress while the save is stalled.
    QVERIFY(rig.reader.isReadingSelection());

    answerSave->release();
    QTRY_VERIFY(answer->has_value());
    QCOMPARE(**answer, QStringLiteral("ineffable"));
    QVERIFY(!rig.reader.isReadingSelection());
    QTRY_VERIFY(!rig.reader.isClipboardRestorePending());
    QCOMPARE(rig.copy.clipboardText(), std::optional<QString>(QStringLiteral("the user's own")));
}

void TestSelectionReader::cacheAnswersOnlyForItsOwnApplication()
{
    Rig rig;
    rig.source.setSelection(10, QStringLiteral("alpha"));
    rig.reader.pollSelectedText();
    // Deselecting does not clear the cache.
    rig.source.setSelection(10, std::nullopt);
    rig.reader.pollSelectedText();
    QCOMPARE(rig.reader.getCachedSelectedTextForFrontmostApp(), QStringLiteral("alpha"));

    LogCapture log;
    QCOMPARE(SelectionAnswer::read(rig.reader).text, QStringLiteral("alpha"));
    // The log shows only the length of the cached text, as <5 characters>.
    QVERIFY(log.contains("AccessibilityMonitor: Using cached text (fallback): '<5 characters>'"));

    // A different process in front gets nothing, because the cache is kept for one application.
    rig.source.setFrontmost(20, QStringLiteral("Browser"));
    QCOMPARE(rig.reader.getCachedSelectedTextForFrontmostApp(), QString());
}

void TestSelectionReader::completeFailureMarksTheApplication()
{
    Rig rig;
    QCOMPARE(SelectionAnswer::read(rig.reader).text, QString()); // nothing cached: process 10 is marked
    // Later the poll caches text for it; a failed live read still does not use it.
    rig.source.setSelection(10, QStringLiteral("beta"));
    rig.reader.pollSelectedText();
    rig.source.setSelection(10, std::nullopt);
    LogCapture log;
    // The read fails even though beta is cached.
    QCOMPARE(SelectionAnswer::read(rig.reader).text, QString());
    QVERIFY(log.contains("AccessibilityMonitor: ❌ All methods failed for Editor"));
    // The cached read (the Alt+click fallback) is not affected by the mark.
    QCOMPARE(rig.reader.getCachedSelectedTextForFrontmostApp(), QStringLiteral("beta"));
}

void TestSelectionReader::permissionAndFrontmostFailures()
{
    Rig rig;
    rig.source.setSelection(10, QStringLiteral("word"));
    LogCapture log;
    // Without permission, both the read and startMonitoring are refused, and both refusals are
    // logged.
    rig.source.setPermission(false);
    QCOMPARE(SelectionAnswer::read(rig.reader).text, QString());
    QVERIFY(log.contains("AccessibilityMonitor: No permissions"));
    QVERIFY(!rig.reader.hasAccessibilityPermission());
    rig.reader.startMonitoring();
    QVERIFY(log.contains("AccessibilityMonitor: No permissions - monitoring disabled"));
    QVERIFY(!rig.reader.isMonitoring());

    rig.source.setPermission(true);
    // No frontmost app fails the read on its own, while permission is reported as granted.
    rig.source.setFrontmost(std::nullopt);
    QCOMPARE(SelectionAnswer::read(rig.reader).text, QString());
    QVERIFY(log.contains("AccessibilityMonitor: No frontmost app"));
    QVERIFY(rig.reader.hasAccessibilityPermission());
}

void TestSelectionReader::selectionIsRedactedInLogs_data()
{
    QTest::addColumn<bool>("debugLogging");
    QTest::addColumn<QString>("shown");
    // By default the selection is logged only as its character count; debug logging shows the text
    // itself.
    QTest::newRow("default") << false << "<8 characters>";
    QTest::newRow("debug logging on") << true << "hunter22";
}

void TestSelectionReader::selectionIsRedactedInLogs()
{
    QFETCH(bool, debugLogging);
    QFETCH(QString, shown);
    // Settings::shared is global, so the key is removed right after the read, before any check can
    // fail and leave it set for later slots.
    Settings::shared().setValue(SettingsKeys::debugLogging, debugLogging);
    Rig rig;
    rig.source.setSelection(10, QStringLiteral("hunter22"));
    LogCapture log;
    rig.reader.pollSelectedText();
    QCOMPARE(SelectionAnswer::read(rig.reader).text, QStringLiteral("hunter22"));
    Settings::shared().remove(SettingsKeys::debugLogging);

    QVERIFY(log.contains("AccessibilityMonitor: 📝 Cached: '" + shown + "' from Editor (PID: 10)"));
    QVERIFY(log.contains("AccessibilityMonitor: ✅ Got live text from Accessibility API: '" + shown + "'"));
    if (!debugLogging) {
        // Outside debug logging, no log line may hold the selected text.
        for (const QString& line : log.lines()) {
            QVERIFY2(!line.contains("hunter22"), qPrintable(line));
        }
    }
}

void TestSelectionReader::pollRunsOnItsOwnThreadAndStops()
{
    Rig rig;
    rig.source.setSelection(10, QStringLiteral("gamma"));
    LogCapture log;
    rig.reader.startMonitoring();
    // A second start while already monitoring must leave monitoring on, and only one Cached line
    // appears.
    rig.reader.startMonitoring();
    QVERIFY(rig.reader.isMonitoring());
    QTRY_COMPARE(rig.reader.getCachedSelectedTextForFrontmostApp(), QStringLiteral("gamma"));
    QCOMPARE(log.linesStartingWith("AccessibilityMonitor: 📝 Cached:").size(), 1);
    rig.reader.stopMonitoring();
    QVERIFY(!rig.reader.isMonitoring());
    const int calls = rig.source.selectedTextCalls();
    // Waiting one poll interval plus 100 ms with no new selectedText calls shows the poll really
    // stopped.
    QTest::qWait(AccessibilityMonitor::pollIntervalMs + 100);
    QCOMPARE(rig.source.selectedTextCalls(), calls);
}

QUILLOMARCH_TEST_MAIN(TestSelectionReader)
#include "TestSelectionReader.moc"
