/*
 * Tests two stores of dismissed words that live in the shared Settings: a lasting one under a
 * single key, and a day store that keeps its words together with the calendar day they were
 * dismissed on. Each case starts with all three keys removed and runs under a ManualClock set to
 * 23:59, so a couple of minutes later is already the next day. The cases drive the stores through
 * add, words and clear, and they build a fresh store to stand for a relaunch. Some cases write raw
 * variants with storeUntyped to mimic what an INI file hands back. Checks cover the in-memory set,
 * the number of wordsChanged signals and what reaches each settings key.
 */
#include "ManualClock.h"
#include "SettingProbe.h"
#include "TestEnvironment.h"

#include "services/explore/DismissedWOTDStore.h"
#include "services/explore/DismissedWordsStore.h"
#include "utilities/Settings.h"

#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {
// Copies the set into a list and sorts it, so QCOMPARE does not depend on QSet's iteration order.
QStringList sorted(const QSet<QString>& words)
{
    QStringList list(words.begin(), words.end());
    std::sort(list.begin(), list.end());
    return list;
}

// The parameter is taken by value, so the caller's list keeps its own order.
QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// 23:59 local time on a fixed day: the tests cross midnight in any time zone.
QDateTime lateEvening()
{
    return QDate(2026, 3, 14).startOfDay().addSecs(23 * 3600 + 59 * 60);
}

// Start of the given local day in whole seconds since the epoch, as a double: the form the tests
// compare against the stored calendar day.
double dayStart(const QDate& date)
{
    return double(date.startOfDay().toSecsSinceEpoch());
}
} // namespace

class TestDismissedWords : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void addCleansTheWord_data();
    void addCleansTheWord();
    void storedWordsLoadLowerCased_data();
    void storedWordsLoadLowerCased();
    void storedSetSurvivesARelaunch();

    void dismissalsOfYesterdayAreGoneAfterARelaunch();
    void dismissalOnANewDayStartsTheNewDaysSet();
    void setLoadedYesterdayStaysUntilTheNextDismissal();
    void wordsWithoutADayLoadEmpty();
    void dayStoredAsTextReadsBack_data();
    void dayStoredAsTextReadsBack();
    void clearRemovesBothKeysEvenWhenAbsent();

private:
    Settings& settings() { return Settings::shared(); }
};

// A store built later reads these keys, so they must be gone before any case constructs one.
void TestDismissedWords::init()
{
    settings().remove(SettingsKeys::dismissedRecommendationWords);
    settings().remove(SettingsKeys::dismissedWOTDCalendarDay);
    settings().remove(SettingsKeys::dismissedWOTDWordsForDay);
}

// Each row holds the words added in turn, the cleaned set expected, and how many times
// wordsChanged fires. For example, "Ephemeral" then "ephemeral " both clean to "ephemeral", so the
// second add changes nothing and the count stays at 1.
void TestDismissedWords::addCleansTheWord_data()
{
    QTest::addColumn<bool>("wordOfTheDay");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("changes");

    for (bool wotd : {false, true}) {
        const QByteArray store = wotd ? "day store: " : "lasting store: ";
        QTest::newRow(store + "padded and capitalised")
            << wotd << QStringList{"  Serendipity "} << QStringList{"serendipity"} << 1;
        QTest::newRow(store + "only white space") << wotd << QStringList{" \t ", ""} << QStringList{} << 0;
        QTest::newRow(store + "same word twice")
            << wotd << QStringList{"Ephemeral", "ephemeral "} << QStringList{"ephemeral"} << 1;
        QTest::newRow(store + "two words") << wotd << QStringList{"b", "A"} << QStringList{"a", "b"} << 2;
    }
    // The lasting store trims spaces and tabs only.
    QTest::newRow("lasting store: line break stays")
        << false << QStringList{"\tword\n"} << QStringList{"word\n"} << 1;
    // The day store strips every kind of white space, including the line break.
    QTest::newRow("day store: line break goes")
        << true << QStringList{"\tword\n"} << QStringList{"word"} << 1;
    QTest::newRow("lasting store: only line breaks are a word")
        << false << QStringList{"\n"} << QStringList{"\n"} << 1;
    // A lone line break cleans to nothing in the day store: nothing is added, no signal fires and
    // no key is written.
    QTest::newRow("day store: only line breaks") << true << QStringList{"\n"} << QStringList{} << 0;
}

void TestDismissedWords::addCleansTheWord()
{
    QFETCH(bool, wordOfTheDay);
    QFETCH(QStringList, added);
    QFETCH(QStringList, expected);
    QFETCH(int, changes);

    ManualClock clock(lateEvening());
    // Ownership sits in a QObject pointer, while the lambdas capture the concrete pointer, so the
    // rest of the case runs the same way for either store.
    std::unique_ptr<QObject> store;
    std::function<void(const QString&)> add;
    std::function<QSet<QString>()> words;
    const SettingKey<QStringList>* key = nullptr;
    if (wordOfTheDay) {
        auto* s = new DismissedWOTDStore();
        store.reset(s);
        add = [s](const QString& w) { s->add(w); };
        words = [s] { return s->words(); };
        key = &SettingsKeys::dismissedWOTDWordsForDay;
    } else {
        auto* s = new DismissedWordsStore();
        store.reset(s);
        add = [s](const QString& w) { s->add(w); };
        words = [s] { return s->words(); };
        key = &SettingsKeys::dismissedRecommendationWords;
    }
    // The string form of SIGNAL connects through the QObject pointer without naming the concrete
    // class.
    QSignalSpy changed(store.get(), SIGNAL(wordsChanged()));
    for (const QString& word : added) {
        add(word);
    }
    QCOMPARE(sorted(words()), expected);
    QCOMPARE(changed.count(), changes);
    // Nothing is stored for a word that cleans to nothing.
    QCOMPARE(settings().contains(*key), !expected.isEmpty());
    if (!expected.isEmpty()) {
        QCOMPARE(sorted(settings().value(*key)), expected);
    }
    // The day store writes its calendar day next to its words only when a word was kept.
    if (wordOfTheDay) {
        QCOMPARE(settings().contains(SettingsKeys::dismissedWOTDCalendarDay), !expected.isEmpty());
    }
}

void TestDismissedWords::storedWordsLoadLowerCased_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("list") << QVariant(QStringList{"Ephemeral", "QUIXOTIC"})
                          << QStringList{"ephemeral", "quixotic"};
    // INI gives a one-element list back as plain text.
    QTest::newRow("one word as text") << QVariant(QString("Ephemeral")) << QStringList{"ephemeral"};
    // An empty stored list loads as an empty set in both stores.
    QTest::newRow("empty list") << QVariant(QStringList{}) << QStringList{};
}

void TestDismissedWords::storedWordsLoadLowerCased()
{
    QFETCH(QVariant, stored);
    QFETCH(QStringList, expected);
    ManualClock clock(lateEvening());
    storeUntyped(SettingsKeys::dismissedRecommendationWords, stored);
    storeUntyped(SettingsKeys::dismissedWOTDWordsForDay, stored);
    // The day key must hold today's start; otherwise the day store loads nothing (see
    // wordsWithoutADayLoadEmpty and the "yesterday" row).
    settings().setValue(SettingsKeys::dismissedWOTDCalendarDay, dayStart(lateEvening().date()));
    QCOMPARE(sorted(DismissedWordsStore().words()), expected);
    QCOMPARE(sorted(DismissedWOTDStore().words()), expected);
}

void TestDismissedWords::storedSetSurvivesARelaunch()
{
    ManualClock clock(lateEvening());
    {
        // The inner block destroys these stores before fresh ones are built, so the reads that
        // follow come from settings alone.
        DismissedWordsStore lasting;
        lasting.add("Quixotic");
        lasting.add("petrichor");
        DismissedWOTDStore today;
        today.add("Halcyon");
    }
    QCOMPARE(sorted(DismissedWordsStore().words()), (QStringList{"petrichor", "quixotic"}));
    QCOMPARE(sorted(DismissedWOTDStore().words()), QStringList{"halcyon"});
    // The lasting store never forgets, not even days later.
    clock.advanceSeconds(10 * 86400);
    QCOMPARE(DismissedWordsStore().words().size(), 2);
}

void TestDismissedWords::dismissalsOfYesterdayAreGoneAfterARelaunch()
{
    ManualClock clock(lateEvening());
    DismissedWOTDStore().add("halcyon");
    // value_or(-1.0) turns a missing key into a number that no day start equals, so a missing key
    // fails the comparison.
    QCOMPARE(settings().value(SettingsKeys::dismissedWOTDCalendarDay).value_or(-1.0), dayStart(lateEvening().date()));

    clock.advanceSeconds(2 * 60); // 00:01 the next day
    // A store built on the new day finds the stored day out of date and removes both keys rather
    // than loading them.
    DismissedWOTDStore relaunched;
    QVERIFY(relaunched.words().isEmpty());
    QVERIFY(!settings().contains(SettingsKeys::dismissedWOTDCalendarDay));
    QVERIFY(!settings().contains(SettingsKeys::dismissedWOTDWordsForDay));
}

void TestDismissedWords::dismissalOnANewDayStartsTheNewDaysSet()
{
    ManualClock clock(lateEvening());
    DismissedWOTDStore store;
    store.add("halcyon");
    store.add("petrichor");
    // The same store object crosses midnight; its next add sees the new day and replaces halcyon
    // and petrichor with sonder alone, firing wordsChanged once.
    clock.advanceSeconds(2 * 60);
    QSignalSpy changed(&store, &DismissedWOTDStore::wordsChanged);
    store.add("Sonder");
    QCOMPARE(sorted(store.words()), QStringList{"sonder"});
    QCOMPARE(changed.count(), 1);
    QCOMPARE(settings().value(SettingsKeys::dismissedWOTDWordsForDay), QStringList{"sonder"});
    QCOMPARE(settings().value(SettingsKeys::dismissedWOTDCalendarDay).value_or(-1.0),
             dayStart(lateEvening().date().addDays(1)));
}

void TestDismissedWords::setLoadedYesterdayStaysUntilTheNextDismissal()
{
    ManualClock clock(lateEvening());
    DismissedWOTDStore store;
    store.add("halcyon");
    // 23:59 plus one hour is 00:59 on the next day.
    clock.advanceSeconds(3600);
    // Nothing looks at the day between dismissals.
    QCOMPARE(sorted(store.words()), QStringList{"halcyon"});
}

// Words stored without a calendar day load as empty, and the first add then overwrites them and
// writes today's day.
void TestDismissedWords::wordsWithoutADayLoadEmpty()
{
    ManualClock clock(lateEvening());
    settings().setValue(SettingsKeys::dismissedWOTDWordsForDay, QStringList{"halcyon", "sonder"});
    DismissedWOTDStore store;
    QVERIFY(store.words().isEmpty());
    store.add("petrichor");
    QCOMPARE(sorted(store.words()), QStringList{"petrichor"});
    QCOMPARE(settings().value(SettingsKeys::dismissedWOTDWordsForDay), QStringList{"petrichor"});
    QCOMPARE(settings().value(SettingsKeys::dismissedWOTDCalendarDay).value_or(-1.0), dayStart(lateEvening().date()));
}

void TestDismissedWords::dayStoredAsTextReadsBack_data()
{
    QTest::addColumn<QVariant>("day");
    QTest::addColumn<QStringList>("expected");
    const double today = dayStart(lateEvening().date());
    // What the INI file gives back after a relaunch: the number as text.
    QTest::newRow("today as text") << QVariant(QString::number(today, 'f', 0)) << QStringList{"halcyon"};
    // Half a second past the day's start still falls on today.
    QTest::newRow("today with a fraction")
        << QVariant(QString::number(today + 0.5, 'f', 1)) << QStringList{"halcyon"};
    // Noon is past the day's start yet still reads as today, so the stored number need not equal
    // the start exactly.
    QTest::newRow("noon today") << QVariant(today + 12 * 3600) << QStringList{"halcyon"};
    // Yesterday's start and text that is not a number both load nothing.
    QTest::newRow("yesterday") << QVariant(dayStart(lateEvening().date().addDays(-1))) << QStringList{};
    QTest::newRow("not a number") << QVariant(QString("yesterday")) << QStringList{};
}

void TestDismissedWords::dayStoredAsTextReadsBack()
{
    QFETCH(QVariant, day);
    QFETCH(QStringList, expected);
    ManualClock clock(lateEvening());
    // storeUntyped writes the row's QVariant under the day key as it is, text included.
    storeUntyped(SettingsKeys::dismissedWOTDCalendarDay, day);
    settings().setValue(SettingsKeys::dismissedWOTDWordsForDay, QStringList{"Halcyon"});
    QCOMPARE(sorted(DismissedWOTDStore().words()), expected);
}

void TestDismissedWords::clearRemovesBothKeysEvenWhenAbsent()
{
    ManualClock clock(lateEvening());
    DismissedWOTDStore store;
    // Clearing a store that holds nothing must still leave the day key absent.
    store.clear();
    QVERIFY(!settings().contains(SettingsKeys::dismissedWOTDCalendarDay));
    store.add("halcyon");
    // The spy is made after the add, so it counts only the clear's signal.
    QSignalSpy changed(&store, &DismissedWOTDStore::wordsChanged);
    store.clear();
    QVERIFY(store.words().isEmpty());
    QCOMPARE(changed.count(), 1);
    QVERIFY(!settings().contains(SettingsKeys::dismissedWOTDCalendarDay));
    QVERIFY(!settings().contains(SettingsKeys::dismissedWOTDWordsForDay));
}

QUILLOMARCH_TEST_MAIN(TestDismissedWords)
#include "TestDismissedWords.moc"
