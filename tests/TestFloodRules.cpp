/*
 * Runs four rate-limiting helpers through scripted steps and asserts what each one lets through.
 * Every call is given an explicit millisecond time, so no real clock is involved. Each `_data`
 * function builds rows that pair a space-separated step string with the expected outcome. Each
 * test body makes a fresh helper, parses the steps, collects the values or times let through,
 * joins them with spaces, and compares. A row named "flood" skips the parser, and the test body
 * generates a long burst in a loop instead.
 */
#include "utilities/NewestOnlyQueue.h"
#include "utilities/NewestPerInterval.h"
#include "utilities/ToggleGate.h"
#include "utilities/UserActivation.h"

#include <QtTest>

// The rules that keep a page posting as fast as it can from taking the app
// down, as tables of steps on a clock the rows move by hand.
class TestFloodRules : public QObject
{
    Q_OBJECT

private slots:
    void newestPerInterval_data();
    void newestPerInterval();
    void newestOnlyQueue_data();
    void newestOnlyQueue();
    void toggleGate_data();
    void toggleGate();
    void userActivation_data();
    void userActivation();
};

void TestFloodRules::newestPerInterval_data()
{
    // Steps: "o<value>@<ms>" offers a value, "t@<ms>" takes what is due,
    // "e@<ms>" says the work on the value handled last ended then.
    // Handled: the values handled, in order.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("handled");
    // After the steps, hasWaiting must match whether this column is non-empty, and a take far in
    // the future must return exactly this value.
    QTest::addColumn<QString>("stillWaiting"); // value left waiting, "" for none

    QTest::newRow("the first goes at once") << "o1@0"
                                            << "1"
                                            << "";
    QTest::newRow("one per interval, spaced out") << "o1@0 o2@16 o3@40"
                                                  << "1 2 3"
                                                  << "";
    // 1 goes at 0 and opens a 16 ms interval; 2, 3 and 4 arrive before 16, each replacing the
    // previous one, so only 4 is left waiting and nothing was taken.
    QTest::newRow("a burst: only the newest waits") << "o1@0 o2@1 o3@2 o4@3"
                                                    << "1"
                                                    << "4";
    // t@10 is still inside the interval that opened at 0, so it returns nothing; t@16 reaches 0+16
    // and returns 3, the newest of the burst.
    QTest::newRow("the newest of a burst at the end of the interval") << "o1@0 o2@1 o3@2 t@10 t@16"
                                                                      << "1 3"
                                                                      << "";
    // 3 arrives after the interval has ended, but 2 is still waiting, so 3 replaces 2 instead of
    // going at once; no take follows, so 3 stays.
    QTest::newRow("a value after the interval waits behind one waiting") << "o1@0 o2@5 o3@20"
                                                                        << "1"
                                                                        << "3";
    // t@20 hands out 2 and opens a new interval at 20; o3@30 is under 20+16, so it waits; o4@36
    // replaces it, and t@40 hands out 4.
    QTest::newRow("after a take the interval starts again") << "o1@0 o2@5 t@20 o3@30 o4@36 t@40"
                                                            << "1 2 4"
                                                            << "";
    QTest::newRow("nothing waiting: a take gives nothing") << "t@100 o1@100 t@200"
                                                           << "1"
                                                           << "";
    // e@30 restarts the interval at 30, so o2@40 waits, t@45 gives nothing and t@46 (30+16) gives
    // 2; e@100 restarts again, o3@110 waits, o4@120 replaces it and is left waiting.
    QTest::newRow("work longer than the interval: the interval counts from its end")
        << "o1@0 e@30 o2@40 t@45 t@46 e@100 o3@110 o4@120"
        << "1 2"
        << "4";
    // The restart at 50 comes before any value was handled, and o1@51 still goes straight through.
    QTest::newRow("an end before anything was handled changes nothing") << "e@50 o1@51"
                                                                        << "1"
                                                                        << "";
    // The test body recognizes this row by name and checks it with its own loop and bounds, not
    // with these columns.
    QTest::newRow("50,000 a second for a second: one per 16 ms, the last among them")
        << "flood"
        << "flood"
        << "";
}

void TestFloodRules::newestPerInterval()
{
    QFETCH(QString, steps);
    QFETCH(QString, handled);
    QFETCH(QString, stillWaiting);
    // A 16 ms interval is used by every row of this test.
    NewestPerInterval<int> gate(16);
    QStringList got;
    if (steps == QStringLiteral("flood")) {
        // A report every 20 microseconds, takes on every millisecond tick.
        int count = 0;
        int last = -1;
        for (int i = 0; i < 50000; ++i) {
            // Integer division maps each run of 50 offers to one millisecond, so 50,000 offers
            // cover times 0 to 999.
            const qint64 now = i / 50;
            if (const auto value = gate.offer(i, now)) {
                ++count;
                last = *value;
            }
            // A take after every offer lets a due value leave on the first call at or after its
            // interval's end.
            if (const auto value = gate.takeDue(now)) {
                ++count;
                last = *value;
            }
        }
        // 1016 is past the end of any interval opened before 1000, so the last waiting value must
        // come out here; it must be 49999, the newest offer.
        const auto tail = gate.takeDue(1000 + 16);
        QVERIFY(tail);
        ++count;
        last = *tail;
        QCOMPARE(last, 49999);
        // 1000 / 16 is 62 in integer arithmetic, so at most 64 values may pass in total; the
        // message prints the actual count.
        QVERIFY2(count <= 1000 / 16 + 2, qPrintable(QString::number(count)));
        return;
    }
    for (const QString& step : steps.split(QLatin1Char(' '))) {
        // The text after '@' is the time for every kind of step.
        const qint64 at = step.section(QLatin1Char('@'), 1).toLongLong();
        std::optional<int> value;
        // For "o7@40", mid(1) drops the 'o' and the part before '@' gives the value 7.
        if (step.startsWith(QLatin1Char('o')))
            value = gate.offer(step.mid(1).section(QLatin1Char('@'), 0, 0).toInt(), at);
        else if (step.startsWith(QLatin1Char('e')))
            gate.restartAt(at);
        else
            value = gate.takeDue(at);
        if (value)
            got << QString::number(*value);
    }
    QCOMPARE(got.join(QLatin1Char(' ')), handled);
    QCOMPARE(gate.hasWaiting(), !stillWaiting.isEmpty());
    if (!stillWaiting.isEmpty()) {
        // 1 << 30 ms is far past any interval in these rows, so the waiting value must be due.
        QCOMPARE(QString::number(*gate.takeDue(1 << 30)), stillWaiting);
    }
}

void TestFloodRules::newestOnlyQueue_data()
{
    // Steps: "r<job>" requests a job, "f" ends the running one. Started: the jobs started, in order.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("started");
    QTest::addColumn<bool>("running");

    QTest::newRow("one job") << "ra f"
                             << "a" << false;
    QTest::newRow("one at a time") << "ra rb"
                                   << "a" << true;
    // a starts at once; b, c and d arrive while a runs, each replacing the one before; f ends a
    // and starts d, which is still running.
    QTest::newRow("the newest waiting job runs next") << "ra rb rc rd f"
                                                      << "a d" << true;
    // After a starts, every later request only replaces the waiting one; the first f starts z, and
    // the second ends z with nothing left, so the queue is idle.
    QTest::newRow("sixty clicks during one lookup: two lookups")
        << "ra rb rc rd re rf rg rh ri rj rk rl rm rn ro rp rq rr rs rt ru rv rw rx ry rz f f"
        << "a z" << false;
    // The second f ends b with nothing waiting, so rc finds the queue idle and starts c
    // immediately.
    QTest::newRow("idle again after the waiting one ends") << "ra rb f f rc"
                                                           << "a b c" << true;
}

void TestFloodRules::newestOnlyQueue()
{
    QFETCH(QString, steps);
    QFETCH(QString, started);
    QFETCH(bool, running);
    NewestOnlyQueue<QString> queue;
    QStringList got;
    for (const QString& step : steps.split(QLatin1Char(' '))) {
        const std::optional<QString> job =
            step.startsWith(QLatin1Char('r')) ? queue.request(step.mid(1)) : queue.finished();
        if (job)
            got << *job;
    }
    QCOMPARE(got.join(QLatin1Char(' ')), started);
    QCOMPARE(queue.isRunning(), running);
}

void TestFloodRules::toggleGate_data()
{
    // Steps: "t@<ms>" asks for a toggle, "d@<ms>" reports the window's transition done.
    // Admitted: the times of the toggles let through.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("admitted");

    QTest::newRow("the first toggle runs") << "t@0"
                                           << "0";
    QTest::newRow("a flood in one transition: one toggle") << "t@0 t@1 t@2 t@100 t@499"
                                                           << "0";
    // d@50 ends the transition early, yet t@100 and t@499 are refused because under 500 ms have
    // passed since 0; t@500 is admitted.
    QTest::newRow("done early: still one per 500 ms") << "t@0 d@50 t@100 t@499 t@500"
                                                      << "0 500";
    // At 600 the 500 ms have passed, but no done was reported, so the toggle is refused; after
    // d@700, t@701 is admitted.
    QTest::newRow("500 ms passed but the transition runs") << "t@0 t@600 d@700 t@701"
                                                           << "0 701";
    // With no done reported, t@1999 is refused and t@2000 is admitted, 2000 ms after the toggle at
    // 0.
    QTest::newRow("a transition that never reports ends after its limit") << "t@0 t@1999 t@2000"
                                                                          << "0 2000";
    QTest::newRow("2,050 toggles in under a second, quick answers: one per 500 ms") << "flood"
                                                                                 << "0 500";
}

void TestFloodRules::toggleGate()
{
    QFETCH(QString, steps);
    QFETCH(QString, admitted);
    // A 500 ms minimum spacing and a 2000 ms limit on an unreported transition, matching the times
    // in the rows.
    ToggleGate gate(500, 2000);
    QStringList got;
    if (steps == QStringLiteral("flood")) {
        for (int i = 0; i < 2050; ++i) {
            // Spreads 2050 toggles over 0 to 949 ms; the first i giving 500 is 1079, because 1079
            // * 950 / 2050 truncates to 500.
            const qint64 now = i * 950 / 2050;
            if (gate.admit(now))
                got << QString::number(now);
            // Only the first transition is reported done, at i == 10; later admissions never get a
            // finish, but the run ends at 949, before the 2000 ms limit from 500.
            if (i == 10)
                gate.finished(); // the window answered quickly
        }
        QCOMPARE(got.join(QLatin1Char(' ')), admitted);
        return;
    }
    for (const QString& step : steps.split(QLatin1Char(' '))) {
        const qint64 at = step.section(QLatin1Char('@'), 1).toLongLong();
        if (step.startsWith(QLatin1Char('t'))) {
            if (gate.admit(at))
                got << QString::number(at);
        } else {
            gate.finished();
        }
    }
    QCOMPARE(got.join(QLatin1Char(' ')), admitted);
}

void TestFloodRules::userActivation_data()
{
    // Steps: "i@<ms>" the user's click or key, "r@<ms>" a request of the page.
    // Granted: the times of the requests let through.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("granted");

    QTest::newRow("no input: nothing") << "r@0 r@500 r@5000"
                                       << "";
    QTest::newRow("right after an input") << "i@100 r@150"
                                          << "150";
    // 1100 is exactly 1000 ms after the input at 100 and is still granted, so the lifetime bound
    // is inclusive.
    QTest::newRow("at the end of its life") << "i@100 r@1100"
                                            << "1100";
    QTest::newRow("too late") << "i@100 r@1101"
                              << "";
    // r@10 uses up the input at 0, so the later requests within its 1000 ms are refused.
    QTest::newRow("one request per input, however many the page sends") << "i@0 r@10 r@20 r@500 r@900"
                                                                        << "10";
    QTest::newRow("each input lends one") << "i@0 r@10 r@20 i@3000 r@3010 r@3020"
                                          << "10 3010";
    // Counted from 0, the request at 1800 would be 1800 ms late; counted from the newer input at
    // 900, it is exactly 900 ms late.
    QTest::newRow("a newer input counts from its own time") << "i@0 i@900 r@1800"
                                                            << "1800";
}

void TestFloodRules::userActivation()
{
    QFETCH(QString, steps);
    QFETCH(QString, granted);
    // Each input lends the page one request for 1000 ms.
    UserActivation activation(1000);
    QStringList got;
    for (const QString& step : steps.split(QLatin1Char(' '))) {
        const qint64 at = step.section(QLatin1Char('@'), 1).toLongLong();
        if (step.startsWith(QLatin1Char('i'))) {
            activation.noteInput(at);
        } else if (activation.consume(at)) {
            got << QString::number(at);
        }
    }
    QCOMPARE(got.join(QLatin1Char(' ')), granted);
}

QTEST_GUILESS_MAIN(TestFloodRules)
#include "TestFloodRules.moc"
