/*
 * Checks the built-in word pool and the lists DailyWords draws from it, comparing results by word
 * through the small helpers below that turn rows, row ranges and plain words into expected lists,
 * journal entries or AI recommendations. The pool test pins the pool's size and content rules,
 * since the rotation tables further down name expected words by row number. The later tests feed
 * day numbers, history lists and fake availability checks into DailyWords. For the asynchronous
 * ordering, they wait on the event loop with QTRY or flush posted events before asserting.
 */
#include "ManualClock.h"
#include "TestEnvironment.h"

#include "utilities/AppColors.h"
#include "views/explore/DailyWords.h"
#include "views/explore/WordPool.h"

#include <QSet>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
// Every row number in this file indexes this list, which the first test fixes at 144 rows.
const QList<DailyWordEntry>& pool()
{
    return WordPool::wordPool();
}

// Reduces entries to their words in order, so lists compare by word alone and a failure prints
// readable names.
QStringList words(const QList<DailyWordEntry>& entries)
{
    QStringList list;
    for (const DailyWordEntry& entry : entries) {
        list.append(entry.word);
    }
    return list;
}

// Rows come out in the order given, not sorted: poolWords({20, 30, 10}) yields rows 20, 30 and
// then 10, which is how the rotated expectations are written.
QStringList poolWords(std::initializer_list<int> rows)
{
    QStringList list;
    for (int row : rows) {
        list.append(pool().at(row).word);
    }
    return list;
}

// Each word becomes a journal entry with a fixed meaning and every other field empty, so only the
// word can affect the recommendations.
QList<WordEntry> journal(const QStringList& words)
{
    QList<WordEntry> entries;
    for (const QString& word : words) {
        entries.append(
            WordEntry::make(word, QStringLiteral("A meaning."), QString(), QString(), QString(), {}));
    }
    return entries;
}

// Both ends are included: poolRange(1, 6) gives six words, rows 1 through 6.
QStringList poolRange(int from, int to)
{
    QStringList list;
    for (int row = from; row <= to; ++row) {
        list.append(pool().at(row).word);
    }
    return list;
}

bool onHundredthStep(double value)
{
    return qAbs(value * 100 - qRound(value * 100)) < 1e-9;
}

// The meaning is "Meaning of " plus the word, so a test can tell that a card carries the
// recommendation's own meaning.
AIRecommendation rec(const QString& word, std::optional<QString> why = std::nullopt)
{
    return AIRecommendation{word, QStringLiteral("Meaning of ") + word, why};
}
} // namespace

// The built-in pool and the lists made from it: pure functions of the day
// number and the user's history.
class TestDailyWords : public QObject
{
    Q_OBJECT

private slots:
    void poolKeepsItsShapeAndFixedRows();

    void todaysWords_data();
    void todaysWords();
    void dayNumberFollowsTheSharedClock();

    void recommendedWords_data();
    void recommendedWords();
    void pickRotated_data();
    void pickRotated();

    void aiCardsTakeSixAndKeepTheirWords();
    void aiCardReason_data();
    void aiCardReason();
    void aiCardLookIgnoresCase();

    void pictureCheckOrdersPicturedFirst();
    void fewerThanTwoRecommendationsAskNothing();
    void orderHeardOnlyWhileTheContextLives_data();
    void orderHeardOnlyWhileTheContextLives();
};

// Guards the pool's content, because the rotation tables below name expected words by row number
// and would shift if rows were added, removed or reordered.
void TestDailyWords::poolKeepsItsShapeAndFixedRows()
{
    QCOMPARE(pool().size(), 144);
    QCOMPARE(pool().at(0).word, QStringLiteral("Serendipity"));
    QCOMPARE(pool().at(5).word, QStringLiteral("Wanderlust"));
    QCOMPARE(pool().at(133).word, QString::fromUtf16(u"Fl\u00E2neur"));
    QCOMPARE(pool().at(143).word, QStringLiteral("Oneiric"));
    QCOMPARE(pool().at(67).definition, QStringLiteral("Beauty (chiefly of a person)"));
    QCOMPARE(pool().at(69).gradient, (QList<BrandColor>{{0.25, 0.25, 0.35, 1}, {0.75, 0.72, 0.65, 1}}));
    QCOMPARE(pool().at(102).icon, QStringLiteral("person.crop.circle.badge.checkmark"));
    QCOMPARE(pool().at(141).searchTerms,
             (QStringList{"Aurora borealis", "Northern lights Norway", "Night sky green"}));
    // Row 5 uses the app's accent colours rather than literal components, which is why the loop
    // below skips it before the component and darkness checks.
    QCOMPARE(pool().at(5).gradient, (QList<BrandColor>{AppColors::accentWarm(), AppColors::accentPurple()}));
    const QList<std::pair<int, QString>> endings = {
        {129, "(Japanese)"}, {131, "(Greek)"}, {132, "(Portuguese)"}, {134, "(literary)"}};
    for (const auto& [row, ending] : endings) {
        QVERIFY2(pool().at(row).definition.endsWith(ending), qPrintable(pool().at(row).definition));
    }

    // Rows whose second colour runs to another hue or a lighter one.
    const QSet<int> notDarker = {27, 69, 70, 78, 89, 99, 139, 141};
    QSet<QString> seenWords;
    QHash<QString, QList<int>> rowsByDefinition;
    for (int row = 0; row < pool().size(); ++row) {
        const DailyWordEntry& entry = pool().at(row);
        const QString where = QStringLiteral("row %1 (%2)").arg(row).arg(entry.word);
        // Words are 5 to 14 characters, capitalised once and otherwise lower case, and unique
        // ignoring case, so case-insensitive matching of history against the pool can hit at most
        // one row.
        QVERIFY2(entry.word.size() >= 5 && entry.word.size() <= 14, qPrintable(where));
        QVERIFY2(entry.word.at(0).isUpper() && entry.word.mid(1) == entry.word.mid(1).toLower(),
                 qPrintable(where));
        QVERIFY2(!seenWords.contains(entry.word.toLower()), qPrintable(where + " repeats a word"));
        seenWords.insert(entry.word.toLower());

        const QString& definition = entry.definition;
        // Definitions are 20 to 65 characters, open with a capital and carry no closing full stop;
        // rowsByDefinition gathers rows per text so repeats can be checked after the loop.
        QVERIFY2(definition.size() >= 20 && definition.size() <= 65, qPrintable(where + ": " + definition));
        QVERIFY2(definition.at(0).isUpper() && !definition.endsWith('.'),
                 qPrintable(where + ": " + definition));
        rowsByDefinition[definition].append(row);

        QCOMPARE(entry.searchTerms.size(), 3);
        bool namesItself = false;
        for (const QString& term : entry.searchTerms) {
            QVERIFY2(term.size() >= 3 && term.size() <= 26 && term.at(0).isUpper(),
                     qPrintable(where + ": " + term));
            namesItself = namesItself || term.compare(entry.word, Qt::CaseInsensitive) == 0;
        }
        // Only rows 0 and 17 may use their own word as a search phrase; another row doing so, or
        // either of these two not doing so, fails.
        QVERIFY2(namesItself == (row == 0 || row == 17), qPrintable(where + ": the word as a search phrase"));

        QVERIFY2(!entry.icon.isEmpty(), qPrintable(where));
        // Pool rows carry no reason text.
        QVERIFY2(!entry.why, qPrintable(where));
        QCOMPARE(entry.gradient.size(), 2);
        if (row == 5) {
            continue;
        }
        // The initial true is overwritten after the colour checks; darker ends up true only when
        // every component of the second colour is at most the first's.
        bool darker = true;
        for (int i = 0; i < 2; ++i) {
            const BrandColor& color = entry.gradient.at(i);
            QCOMPARE(color.opacity, 1.0);
            for (double component : {color.red, color.green, color.blue}) {
                // Each component lies in [0.1, 0.95] on a hundredth step, so a value such as 0.355
                // or 1.2 fails here.
                QVERIFY2(component >= 0.1 && component <= 0.95 && onHundredthStep(component),
                         qPrintable(where));
            }
        }
        const BrandColor& first = entry.gradient.at(0);
        const BrandColor& second = entry.gradient.at(1);
        darker = second.red <= first.red && second.green <= first.green && second.blue <= first.blue;
        // Rows in notDarker must fail the darker test and all others must pass it, so the set
        // lists exactly the exceptions.
        QVERIFY2(darker != notDarker.contains(row), qPrintable(where + ": second colour"));
    }
    // After the loop, the only definition text allowed on more than one row is the one shared by
    // rows 1 and 85.
    for (auto it = rowsByDefinition.cbegin(); it != rowsByDefinition.cend(); ++it) {
        if (it.value().size() > 1) {
            QCOMPARE(it.value(), (QList<int>{1, 85}));
        }
    }
    // Also requires that pair to exist, since the loop above passes when there are no repeats at
    // all.
    QCOMPARE(pool().at(1).definition, pool().at(85).definition);
}

// The rows fit two words a day over a 72-day cycle: day 72 ends on Oneiric, which the pool test
// places at row 143, and day 73 repeats day 1.
void TestDailyWords::todaysWords_data()
{
    QTest::addColumn<int>("day");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("first day of the year") << 1 << QStringList{"Serendipity", "Ephemeral"};
    QTest::newRow("second day") << 2 << QStringList{"Mellifluous", "Luminescent"};
    QTest::newRow("day 72 ends the cycle") << 72 << QStringList{"Zephyr", "Oneiric"};
    QTest::newRow("day 73 starts it again") << 73 << QStringList{"Serendipity", "Ephemeral"};
    QTest::newRow("last day of a leap year") << 366 << QStringList{"Nostalgia", "Euphoria"};
}

void TestDailyWords::todaysWords()
{
    QFETCH(int, day);
    QFETCH(QStringList, expected);
    QCOMPARE(words(DailyWords::todaysWords(day)), expected);
}

// Each ManualClock lives in its own block, so only one date is set at a time; 1 January gives 1
// and 31 December of the leap year 2024 gives 366, so dayNumber is the day of the year.
void TestDailyWords::dayNumberFollowsTheSharedClock()
{
    {
        ManualClock clock(QDateTime(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC));
        QCOMPARE(DailyWords::dayNumber(), 1);
    }
    {
        ManualClock clock(QDateTime(QDate(2024, 12, 31), QTime(10, 0), Qt::UTC));
        QCOMPARE(DailyWords::dayNumber(), 366);
    }
}

// Each row gives the journal words, recent lookups and dismissed words as a user might type them,
// the day, and the words expected, six or fewer; matching ignores case and Unicode composition.
void TestDailyWords::recommendedWords_data()
{
    QTest::addColumn<QStringList>("journalWords");
    QTest::addColumn<QStringList>("recent");
    QTest::addColumn<QStringList>("dismissed");
    QTest::addColumn<int>("day");
    QTest::addColumn<QStringList>("expected");

    // No history: the window starts at row (1 + 0) mod 144 = 1, so rows 1 to 6.
    QTest::newRow("no history, day 1")
        << QStringList() << QStringList() << QStringList() << 1 << poolRange(1, 6);
    // Day 144 wraps: (144 + 0) mod 144 = 0, so the window starts at row 0.
    QTest::newRow("no history, day 144")
        << QStringList() << QStringList() << QStringList() << 144 << poolRange(0, 5);
    // One word excluded: 143 candidates, offset 1, so the window starts at candidate 2 (row 3).
    QTest::newRow("recent lookup in capitals")
        << QStringList() << QStringList{"SERENDIPITY"} << QStringList() << 1 << poolRange(3, 8);
    // A lower-case journal word excludes the capitalised pool word just as the recent lookup above
    // does, giving the same window.
    QTest::newRow("journal word in lower case")
        << QStringList{"serendipity"} << QStringList() << QStringList() << 1 << poolRange(3, 8);
    // The decomposed spelling matches row 133, which drops out: 143 candidates, offset 1, start
    // (131 + 1) mod 143 = 132, still row 132 because the rows before 133 keep their places; the
    // window then steps over 133.
    QTest::newRow("decomposed accent matches the pool's composed one")
        << QStringList{QString::fromUtf16(u"FLA\u0302NEUR")} << QStringList() << QStringList() << 131
        << poolWords({132, 134, 135, 136, 137, 138});

    // Every row but 10, 20 and 30 goes into the journal, leaving three candidates, so fewer than
    // six come back.
    QStringList allButThree = poolRange(0, 143);
    allButThree.removeAll(pool().at(10).word);
    allButThree.removeAll(pool().at(20).word);
    allButThree.removeAll(pool().at(30).word);
    // 141 excluded: start (1 + 141) mod 3 = 1.
    QTest::newRow("three words left")
        << allButThree << QStringList() << QStringList() << 1 << poolWords({20, 30, 10});

    // Nothing left to suggest but words that were only dismissed: offset 140 + 4, start (1 + 144) mod 4 = 1.
    QStringList dismissedFour;
    // Dismissed words are given in lower case, so the dismissed set is also shown to match without
    // regard to case.
    for (int row = 140; row < 144; ++row) {
        dismissedFour.append(pool().at(row).word.toLower());
    }
    QTest::newRow("only dismissed words come back")
        << poolRange(0, 139) << QStringList() << dismissedFour << 1 << poolWords({141, 142, 143, 140});
    // A word in several lists counts once towards the offset of the candidates...
    QTest::newRow("one word journalled, looked up and dismissed")
        << QStringList{"serendipity"} << QStringList{"Serendipity"} << QStringList{"SERENDIPITY"} << 1
        << poolRange(3, 8);
    // ...but the only-dismissed offset adds the raw number of dismissed words: 140 + 5, start (1 + 145) mod 4
    // = 2.
    QTest::newRow("only dismissed, one of them also journalled")
        << poolRange(0, 139) << QStringList() << (QStringList(dismissedFour) << pool().at(0).word) << 1
        << poolWords({142, 143, 140, 141});
    // With nothing left and nothing dismissed, the whole pool is offered again, and day 1 gives
    // rows 1 to 6 just as with no history.
    QTest::newRow("every word known: the whole pool")
        << poolRange(0, 143) << QStringList() << QStringList() << 1 << poolRange(1, 6);
}

void TestDailyWords::recommendedWords()
{
    QFETCH(QStringList, journalWords);
    QFETCH(QStringList, recent);
    QFETCH(QStringList, dismissed);
    QFETCH(int, day);
    QFETCH(QStringList, expected);
    // Turning the list into a set collapses repeated dismissed words; the rows above hold none.
    const QSet<QString> dismissedSet(dismissed.begin(), dismissed.end());
    QCOMPARE(words(DailyWords::recommendedWords(journal(journalWords), recent, dismissedSet, day)), expected);
    // Explore keeps the journal's set between renders: the same answer from it.
    const QSet<QString> journalSet = DailyWords::journalComparisonSet(journal(journalWords));
    QCOMPARE(words(DailyWords::recommendedWordsFromSet(journalSet, recent, dismissedSet, day)), expected);
}

// Rows check pickRotated on its own: the first count pool rows are rotated to start at (day +
// offset) mod count, and at most six are taken.
void TestDailyWords::pickRotated_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("day");
    QTest::addColumn<QList<int>>("expectedRows");
    // An empty list yields an empty result whatever the offset and day.
    QTest::newRow("empty list") << 0 << qint64(3) << 1 << QList<int>{};
    // (3 + 2) mod 4 = 1, so rows 1, 2, 3 and then 0 after the wrap.
    QTest::newRow("four entries from day + offset") << 4 << qint64(2) << 3 << QList<int>{1, 2, 3, 0};
    // (7 + 0) mod 10 = 7; ten rows are there but only six come back, wrapping after row 9.
    QTest::newRow("six of ten, wrapping") << 10 << qint64(0) << 7 << QList<int>{7, 8, 9, 0, 1, 2};
}

void TestDailyWords::pickRotated()
{
    QFETCH(int, count);
    QFETCH(qint64, offset);
    QFETCH(int, day);
    QFETCH(QList<int>, expectedRows);
    const QList<DailyWordEntry> list = pool().mid(0, count);
    QStringList expected;
    for (int row : expectedRows) {
        expected.append(pool().at(row).word);
    }
    QCOMPARE(words(DailyWords::pickRotated(list, offset, day)), expected);
}

// Eight recommendations become six cards in input order, each word keeping its own case; a card's
// only search phrase is its word and its definition is the recommendation's meaning.
void TestDailyWords::aiCardsTakeSixAndKeepTheirWords()
{
    QList<AIRecommendation> eight;
    for (const char* word :
         {"Apple pie", "bravado", "Candor", "dulcet", "eclectic", "fervor", "gusto", "halo"}) {
        eight.append(rec(QString::fromUtf8(word)));
    }
    const QList<DailyWordEntry> cards = DailyWords::aiRecommendationsToDisplay(eight);
    QCOMPARE(words(cards), (QStringList{"Apple pie", "bravado", "Candor", "dulcet", "eclectic", "fervor"}));
    QCOMPARE(cards.first().searchTerms, QStringList{"Apple pie"});
    QCOMPARE(cards.first().definition, QStringLiteral("Meaning of Apple pie"));
    QVERIFY(DailyWords::aiRecommendationsToDisplay({}).isEmpty());
}

// A reason made only of spaces and tabs counts as absent, but a line break counts as content, and
// a kept reason is shown unchanged with its surrounding white space.
void TestDailyWords::aiCardReason_data()
{
    QTest::addColumn<std::optional<QString>>("why");
    QTest::addColumn<std::optional<QString>>("shown");
    QTest::newRow("absent") << std::optional<QString>() << std::optional<QString>();
    QTest::newRow("empty") << std::optional<QString>(QString()) << std::optional<QString>();
    QTest::newRow("spaces and tabs") << std::optional<QString>(" \t  ") << std::optional<QString>();
    QTest::newRow("a line break is content") << std::optional<QString>("\n") << std::optional<QString>("\n");
    QTest::newRow("kept with its white space") << std::optional<QString>("  Pairs with serendipity. ")
                                               << std::optional<QString>("  Pairs with serendipity. ");
}

void TestDailyWords::aiCardReason()
{
    QFETCH(std::optional<QString>, why);
    QFETCH(std::optional<QString>, shown);
    QCOMPARE(DailyWords::aiRecommendationsToDisplay({rec("petrichor", why)}).first().why, shown);
}

// Two spellings differing only in case get the same gradient and icon, both the entry that
// wordHash of the lower-case word, modulo 6, picks from aiCardGradients and aiCardIcons.
void TestDailyWords::aiCardLookIgnoresCase()
{
    const QList<DailyWordEntry> cards =
        DailyWords::aiRecommendationsToDisplay({rec("Petrichor"), rec("petrichor")});
    QCOMPARE(cards.at(0).gradient, cards.at(1).gradient);
    QCOMPARE(cards.at(0).icon, cards.at(1).icon);
    // The standard 64-bit FNV-1a test vector, so the look is the hash's and not an accident.
    QCOMPARE(DailyWords::wordHash("a"), Q_UINT64_C(0xaf63dc4c8601ec8c));
    // One index k serves both lists, so a card's gradient and icon are picked together.
    const qsizetype k = qsizetype(DailyWords::wordHash("petrichor") % 6);
    QCOMPARE(cards.at(0).gradient, DailyWords::aiCardGradients().at(k));
    QCOMPARE(cards.at(0).icon, DailyWords::aiCardIcons().at(k));
}

// Answers arrive out of order, yet the result lists the pictured recommendations first and then
// the rest, each group in input order rather than in order of answering.
void TestDailyWords::pictureCheckOrdersPicturedFirst()
{
    const QHash<QString, bool> answers = {{"A", false}, {"B", true}, {"C", false}, {"D", true}};
    QStringList asked;
    // Answers arrive in the reverse order of the questions, each on a timer.
    DailyWords::AvailabilityCheck check = [&](const QString& word, std::function<void(bool)> answer) {
        asked.append(word);
        // The delay is 40 - 10 × questions asked so far: A waits 30 ms, B 20, C 10 and D 0, so D
        // answers first and A last.
        QTimer::singleShot(40 - 10 * int(asked.size()), QCoreApplication::instance(),
                           [answer, value = answers.value(word)] { answer(value); });
    };
    std::optional<QStringList> result;
    QObject context;
    DailyWords::prioritizeAIRecommendationsWithImages(
        {rec("A"), rec("B"), rec("C"), rec("D")}, check,
        [&](QList<AIRecommendation> ordered) {
            QStringList list;
            for (const auto& r : ordered)
                list.append(r.word);
            result = list;
        },
        &context);
    // All four questions are asked during the call itself, before the event loop has run any
    // timer.
    QCOMPARE(asked, (QStringList{"A", "B", "C", "D"}));
    // QTRY spins the event loop until the timers have fired and the completion has stored its
    // list.
    QTRY_VERIFY(result.has_value());
    QCOMPARE(*result, (QStringList{"B", "D", "A", "C"}));
}

// With zero or one recommendation there is nothing to order: the check is never called, yet the
// completion still runs later from the event loop with a list of the input's size.
void TestDailyWords::fewerThanTwoRecommendationsAskNothing()
{
    int asked = 0;
    DailyWords::AvailabilityCheck check = [&](const QString&, std::function<void(bool)> answer) {
        ++asked;
        answer(true);
    };
    for (const QList<AIRecommendation>& input :
         {QList<AIRecommendation>{}, QList<AIRecommendation>{rec("solo")}}) {
        // A fresh context per pass stays alive until QTRY has seen the delivery, so the completion
        // is not dropped.
        QObject context;
        std::optional<qsizetype> delivered;
        DailyWords::prioritizeAIRecommendationsWithImages(
            input, check, [&](QList<AIRecommendation> ordered) { delivered = ordered.size(); }, &context);
        QVERIFY2(!delivered, "the completion never runs inside the call");
        QTRY_COMPARE(delivered, std::optional<qsizetype>(input.size()));
    }
    QCOMPARE(asked, 0);
}

// The rows follow RequiredContextGuard's table in TestContextGuard: the order is delivered only if
// a named context still exists when the queued completion runs.
void TestDailyWords::orderHeardOnlyWhileTheContextLives_data()
{
    QTest::addColumn<bool>("named");
    QTest::addColumn<int>("goneAfterAnswers");
    QTest::addColumn<bool>("heard");

    // goneAfterAnswers: how many answers come before the context goes (-1: it stays).
    QTest::newRow("context stays") << true << -1 << true;
    QTest::newRow("context gone before the last answer") << true << 1 << false;
    // The context outlives both answers but goes before the event loop runs, so the context is
    // read when the completion runs, not when the last answer comes in.
    QTest::newRow("context gone after the last answer") << true << 2 << false;
    // A caller that names no context could never be dropped: it hears nothing.
    QTest::newRow("no context named") << false << 0 << false;
}

void TestDailyWords::orderHeardOnlyWhileTheContextLives()
{
    QFETCH(bool, named);
    QFETCH(int, goneAfterAnswers);
    QFETCH(bool, heard);

    QList<std::function<void(bool)>> answers;
    DailyWords::AvailabilityCheck check = [&](const QString&, std::function<void(bool)> answer) {
        answers.append(std::move(answer));
    };
    // When named is false the pointer is empty, and resetting it at i == 0 does nothing.
    std::unique_ptr<QObject> context = named ? std::make_unique<QObject>() : nullptr;
    bool delivered = false;
    DailyWords::prioritizeAIRecommendationsWithImages(
        {rec("A"), rec("B")}, check, [&](QList<AIRecommendation>) { delivered = true; }, context.get());
    // Both questions are asked inside the call; their callbacks are kept and answered by hand
    // below, so the test decides when the context goes relative to each answer.
    QCOMPARE(answers.size(), 2);
    for (int i = 0; i < answers.size(); ++i) {
        // A value of 1 drops the context between the two answers; -1 never matches, leaving it
        // alive.
        if (i == goneAfterAnswers) {
            context.reset();
        }
        answers.at(i)(true);
    }
    // A value of 2 equals the answer count, so the context goes after both answers but before any
    // posted event runs.
    if (goneAfterAnswers == answers.size()) {
        context.reset();
    }
    if (heard) {
        QTRY_VERIFY(delivered);
        return;
    }
    // The completion is queued when it is due at all: every posted event run,
    // it has had its turn.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(!delivered);
}

QUILLOMARCH_TEST_MAIN(TestDailyWords)
#include "TestDailyWords.moc"
