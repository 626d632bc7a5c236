/*
 * Checks AI recommendations from prompt to cache. buildPrompt is compared with a prompt rebuilt
 * line by line. parseJSONFromText gets replies that are accepted, filtered or refused. The cache
 * is tried through keys computed from journal words and recent lookups. store, load and filePath
 * work on files named by key in cacheDirectory, and load recomputes the key from the same history
 * that cacheKey took. Journal words key without order or case, lookups without case but in order,
 * and words sort by Unicode scalar.
 */
#include "TestEnvironment.h"

#include "services/ai/AIRecommendationCache.h"
#include "services/ai/AIRecommendationService.h"
#include "utilities/UnicodeText.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Looked up daysAgo days before a fixed noon UTC time, so a larger daysAgo is older.
// promptKeepsOnlyTheNewestJournalEntries selects entries by this date.
WordEntry entry(const QString& word, const QString& definition = "A meaning.", int daysAgo = 0)
{
    WordEntry e = WordEntry::make(word, definition, "noun", "", "", {});
    e.dateLookedUp = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC).addDays(-daysAgo);
    return e;
}

// The recommendation prompt as its lines read; every line but the last ends in a line feed.
QString expectedPrompt(const QStringList& journalBlock, const QString& recentLine, const QString& dismissedLine)
{
    QStringList lines = {
        "You are a vocabulary coach. Suggest exactly 6 new English words they would find valuable to learn next. All "
        "must be NOT in their journal, NOT in recent lookups, and NOT in the dismissed list (if provided).",
        "",
        "Use a deliberate mix:",
        "- About 3 words — PERSONALIZED: clearly connected to their journal or recent lookups (semantic neighbors, "
        "useful contrasts, natural “next step” vocabulary, or words that echo themes they care about).",
        "- About 3 words — GENERAL DISCOVERY: excellent vocabulary worth knowing even without a direct link to their "
        "history. Pick varied, high-utility words (clear in professional or academic writing, vivid in literature, or "
        "precise in everyday nuance). These should feel like curated expansion, not random trivia.",
        "",
        "If they have no or almost no history, lean heavier on general discovery (e.g. 5 general + 1 personalized "
        "from any recent lookup), and still avoid words they already saved or looked up.",
        "",
    };
    // The journal block is followed by an empty line, the recent-lookups line and two empty
    // entries. A dismissed line adds itself and one more empty entry; without one, nothing is
    // added.
    lines << journalBlock << "" << recentLine << "" << "";
    if (!dismissedLine.isEmpty()) {
        lines << dismissedLine << "";
    }
    lines << "Reply with a JSON array only, no other text. Each object must include ALL of: \"word\" (string), "
             "\"definition\" (one short sentence), and \"why\"."
          << ""
          << "For \"why\" (max ~22 words):"
          << "- Personalized picks: tie to their words, e.g. \"Pairs with your journal words X and Y.\" or \"Natural "
             "follow-on to looking up X.\""
          << "- General picks: explain standalone value, e.g. \"Sharp word for tone and attitude in writing.\" or "
             "\"Shows up often in essays and long-form journalism.\" Do not invent a fake link to their journal for "
             "these."
          << ""
          << "Example (structure only; use different words):"
          << "[{\"word\":\"ephemeral\",\"definition\":\"Lasting a very short time.\",\"why\":\"Complements serendipity "
             "and nostalgia in your journal.\"},{\"word\":\"sanguine\",\"definition\":\"Optimistic, especially in "
             "difficulty.\",\"why\":\"Useful for character and mood in fiction and reviews.\"}]";
    // Joined with line feeds, so the prompt has no trailing line feed.
    return lines.join('\n');
}

// why is absent by default. parseReply expects that when a reply's why is missing, blank or not a
// string.
AIRecommendation rec(const QString& word, const QString& definition, std::optional<QString> why = std::nullopt)
{
    return AIRecommendation{word, definition, std::move(why)};
}
} // namespace

// Lets QList<AIRecommendation> serve as a QTest data column in parseReply_data.
Q_DECLARE_METATYPE(QList<AIRecommendation>)

class TestAIRecommendations : public QObject
{
    Q_OBJECT

private slots:
    void promptWithoutHistory();
    void promptWithHistory();
    void promptKeepsOnlyTheNewestJournalEntries();

    void parseReply_data();
    void parseReply();

    void cacheKey_data();
    void cacheKey();
    void wordsSortByUnicodeScalars_data();
    void wordsSortByUnicodeScalars();
    void cacheStoresAndLoadsPerHistory();
    void historiesThatOnlyLookAlikeKeepListsOfTheirOwn_data();
    void historiesThatOnlyLookAlikeKeepListsOfTheirOwn();
    void emptyOrBrokenCacheFileCountsAsNone_data();
    void emptyOrBrokenCacheFileCountsAsNone();
    void storeRefusesAKeyThatIsNotADigest();
    void clearAllRemovesFilesAndSignals();
};

void TestAIRecommendations::promptWithoutHistory()
{
    // With no history, the journal and recent lines fall back to fixed sentences and no dismissed
    // line is written.
    QCOMPARE(AIRecommendationService::buildPrompt({}, {}, {}),
             expectedPrompt({"The user has no journal entries yet."}, "No recent lookups.", ""));
}

void TestAIRecommendations::promptWithHistory()
{
    // Definitions are cut by Unicode scalar. 80 a's stay whole. 79 b's plus "cd" is 81, so it
    // keeps 80 and gains "…". 79 e's, a two-unit character and "f" is 82 UTF-16 units but 81
    // scalars, so it keeps the e's and the whole character, then "…".
    const QString eighty = QString(80, 'a');
    const QString eightyOne = QString(79, 'b') + "cd";
    const QList<WordEntry> journal = {entry("Serendipity", eighty), entry("wistful", eightyOne),
                                      entry("naïve", QString(79, 'e') + QString::fromUtf8("\xF0\x9F\x98\x80") + "f")};
    // Journal entries and lookups keep their given order and case. Dismissed words come out sorted
    // by scalar: capitals before lowercase, with É after both.
    const QString prompt = AIRecommendationService::buildPrompt(journal, {"nostalgia", "Run"},
                                                                {"zeal", "Apple", "ardent", "Éclat"});
    QCOMPARE(prompt, expectedPrompt({"Journal entries (words they've learned):", "Serendipity: " + eighty,
                                     "wistful: " + QString(79, 'b') + "c…",
                                     "naïve: " + QString(79, 'e') + QString::fromUtf8("\xF0\x9F\x98\x80") + "…"},
                                    "Recently looked up: nostalgia, Run",
                                    "Words the user has dismissed and must NOT suggest again: Apple, ardent, zeal, "
                                    "Éclat"));
}

void TestAIRecommendations::promptKeepsOnlyTheNewestJournalEntries()
{
    // A journal of any size must still fit the provider's context.
    QList<WordEntry> journal;
    // Entry i was looked up i days ago, so word0 is newest and word249 oldest.
    for (int i = 0; i < 250; ++i) {
        journal << entry(QString("word%1").arg(i), "m", i); // newest first, as the journal lists them
    }
    // Moving word0 to the end and word249 to the front checks two things. Entries are kept by
    // date, not by their place in the list, and the kept ones stay in the given order.
    std::swap(journal[0], journal[249]); // order given is kept, selection is by date
    const QString prompt = AIRecommendationService::buildPrompt(journal, {}, {});
    // No line of the prompt but a journal line starts with lowercase "word", so this counts the
    // journal entries that made it in.
    int lines = 0;
    for (const QString& line : prompt.split('\n')) {
        lines += line.startsWith("word") ? 1 : 0;
    }
    QCOMPARE(lines, AIRecommendationService::maxJournalEntriesInPrompt);
    QVERIFY(prompt.contains("\nword0: m\n"));
    // word199 is in and word200 is out, so the kept entries are the newest ones up to the limit.
    QVERIFY(prompt.contains("\nword199: m\n"));
    QVERIFY(!prompt.contains("\nword200: m\n"));
    // word1 still comes before word0, which was given last.
    QVERIFY(prompt.indexOf("\nword1: m\n") < prompt.indexOf("\nword0: m\n"));
}

void TestAIRecommendations::parseReply_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<AIRecommendation>>("expected");
    QTest::newRow("plain array") << R"([{"word":"Fleeting","definition":"Brief.","why":"Pairs with X."}])" << true
                                 << QList<AIRecommendation>{rec("Fleeting", "Brief.", "Pairs with X.")};
    // A fence of ``` or ```json around the array is stripped, with or without line breaks. The
    // next rows show that ```JSON in capitals, or any sentence before the array, is refused.
    QTest::newRow("json fence with line breaks")
        << "\n```json\n[{\"word\":\"a\",\"definition\":\"b\"}]\n```\n" << true << QList<AIRecommendation>{rec("a", "b")};
    QTest::newRow("plain fence") << "```[{\"word\":\"a\",\"definition\":\"b\"}]```" << true
                                 << QList<AIRecommendation>{rec("a", "b")};
    QTest::newRow("JSON fence in capitals fails") << "```JSON\n[{\"word\":\"a\",\"definition\":\"b\"}]\n```" << false
                                                  << QList<AIRecommendation>{};
    QTest::newRow("sentence before the array fails") << "Sure: [{\"word\":\"a\",\"definition\":\"b\"}]" << false
                                                     << QList<AIRecommendation>{};
    QTest::newRow("top-level object fails") << R"({"word":"a","definition":"b"})" << false << QList<AIRecommendation>{};
    // One element that is not an object refuses the whole reply. The row below shows that objects
    // with bad fields are only skipped.
    QTest::newRow("one element not an object fails")
        << R"([{"word":"a","definition":"b"},"c"])" << false << QList<AIRecommendation>{};
    // A missing definition, a blank definition and a non-string word are each skipped. Kept fields
    // are trimmed (" c " to "c", the tabbed d to "d"), and a why that is blank or not a string is
    // dropped.
    QTest::newRow("unusable elements skipped, why dropped when empty")
        << R"([{"word":"a"},{"word":"b","definition":"  "},{"word":" c ","definition":"\td\t","why":" "},)"
           R"({"word":"e","definition":"f","why":3},{"word":5,"definition":"g"}])"
        << true << QList<AIRecommendation>{rec("c", "d"), rec("e", "f")};
    // Parsing neither removes duplicates nor changes case.
    QTest::newRow("duplicates and case kept") << R"([{"word":"A","definition":"x"},{"word":"A","definition":"x"}])"
                                              << true << QList<AIRecommendation>{rec("A", "x"), rec("A", "x")};
    QTest::newRow("empty array") << "[]" << true << QList<AIRecommendation>{};
}

void TestAIRecommendations::parseReply()
{
    QFETCH(QString, reply);
    QFETCH(bool, ok);
    QFETCH(QList<AIRecommendation>, expected);
    const AIResult<QList<AIRecommendation>> parsed = AIRecommendationService::parseJSONFromText(reply);
    QCOMPARE(parsed.ok(), ok);
    if (ok) {
        QCOMPARE(parsed.value(), expected);
    } else {
        // Every refusal gives this same description, whatever went wrong.
        QCOMPARE(parsed.error().errorDescription(), QString("Could not parse AI response"));
    }
}

void TestAIRecommendations::cacheKey_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("lookups");
    QTest::addColumn<QString>("key");
    // A fixed 64-hex-digit key for this history, so any change in how keys are computed fails the
    // first two rows.
    const QString reference = "f86eef7bb5e940e14f52dacfae38668c4e0d87d0aadef1bbfb829567fe0976f3";
    QTest::newRow("reference") << QStringList{"apple", "zebra", "éclair"} << QStringList{"run", "walk"} << reference;
    // Journal words count without order or case, and lookups without case, so this row must give
    // the reference key.
    QTest::newRow("journal order and case do not matter")
        << QStringList{"Éclair", "Zebra", "APPLE"} << QStringList{"Run", "WALK"} << reference;
    // Lookups in another order give another key. An empty expected key means the test only checks
    // it is not the reference.
    QTest::newRow("lookup order matters") << QStringList{"apple", "zebra", "éclair"} << QStringList{"walk", "run"}
                                          << "";
    QTest::newRow("no history") << QStringList{} << QStringList{}
                                << "334359b90efed75da5f0ada1d5e6b256f4a6bd0aee7eb39c0f90182a021ffc8b";
}

void TestAIRecommendations::cacheKey()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, lookups);
    QFETCH(QString, key);
    QList<WordEntry> journal;
    for (const QString& word : words) {
        journal << entry(word, "any definition " + word);
    }
    const QString computed = AIRecommendationCache::cacheKey(journal, lookups);
    if (key.isEmpty()) {
        QVERIFY(computed != "f86eef7bb5e940e14f52dacfae38668c4e0d87d0aadef1bbfb829567fe0976f3");
    } else {
        QCOMPARE(computed, key);
    }
}

void TestAIRecommendations::wordsSortByUnicodeScalars_data()
{
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("higher");
    // U+FF21 is one UTF-16 unit above the surrogate range, and the two-unit character starts with
    // a surrogate below it. Compared by UTF-16 unit it would come first; by scalar it comes after.
    const QString fullwidthA = QString(QChar(0xFF21));
    const QString grinning = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600, two UTF-16 units
    QTest::newRow("ascii") << "apple" << "zebra";
    // Code-point order, not locale order, so every capital comes before every lowercase letter.
    QTest::newRow("capitals first") << "Zebra" << "apple";
    QTest::newRow("prefix first") << "app" << "apple";
    QTest::newRow("latin-1 after ascii") << "zebra" << "éclair";
    QTest::newRow("above U+FFFF after U+FF21") << fullwidthA << grinning;
    QTest::newRow("same start, then beyond the basic plane") << "a" + fullwidthA << "a" + grinning;
}

void TestAIRecommendations::wordsSortByUnicodeScalars()
{
    QFETCH(QString, lower);
    QFETCH(QString, higher);
    QVERIFY(UnicodeText::scalarLess(lower, higher));
    QVERIFY(!UnicodeText::scalarLess(higher, lower));
    // A word is never less than itself.
    QVERIFY(!UnicodeText::scalarLess(lower, lower));
}

void TestAIRecommendations::historiesThatOnlyLookAlikeKeepListsOfTheirOwn_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("lookups");
    QTest::addColumn<QStringList>("otherWords");
    QTest::addColumn<QStringList>("otherLookups");
    QTest::newRow("bar inside a journal word") << QStringList{"a|b"} << QStringList{} << QStringList{"a", "b"}
                                               << QStringList{};
    QTest::newRow("bar inside a lookup") << QStringList{} << QStringList{"a|b"} << QStringList{}
                                         << QStringList{"a", "b"};
    // Journal "a#b" with lookup "c" is set against journal "a" with lookup "b#c". A "#" inside a
    // word must not shift the border between journal and lookups. The last row does the same for a
    // backslash just before a bar.
    QTest::newRow("hash moves a word across") << QStringList{"a#b"} << QStringList{"c"} << QStringList{"a"}
                                              << QStringList{"b#c"};
    QTest::newRow("backslash before a bar") << QStringList{"a\\", "b"} << QStringList{} << QStringList{"a\\|b"}
                                            << QStringList{};
}

// Two histories that differ only in where a "|" or "#" inside a word falls
// keep a list each: neither is answered with the other's.
void TestAIRecommendations::historiesThatOnlyLookAlikeKeepListsOfTheirOwn()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, lookups);
    QFETCH(QStringList, otherWords);
    QFETCH(QStringList, otherLookups);
    QList<WordEntry> journal;
    for (const QString& word : words) {
        journal << entry(word);
    }
    QList<WordEntry> otherJournal;
    for (const QString& word : otherWords) {
        otherJournal << entry(word);
    }
    QVERIFY(AIRecommendationCache::cacheKey(journal, lookups) !=
            AIRecommendationCache::cacheKey(otherJournal, otherLookups));
    const QList<AIRecommendation> list = {rec("fleeting", "Brief.")};
    // The list is stored under the first history's key only, so the look-alike history must miss.
    QVERIFY(AIRecommendationCache::store(AIRecommendationCache::cacheKey(journal, lookups), list));
    QCOMPARE(AIRecommendationCache::load(journal, lookups), std::optional<QList<AIRecommendation>>(list));
    QCOMPARE(AIRecommendationCache::load(otherJournal, otherLookups), std::nullopt);
}

void TestAIRecommendations::cacheStoresAndLoadsPerHistory()
{
    const QList<WordEntry> journal = {entry("serendipity")};
    const QList<AIRecommendation> list = {rec("fleeting", "Brief.", "Pairs with serendipity."), rec("sanguine", "Hopeful.")};
    const QString key = AIRecommendationCache::cacheKey(journal, {"nostalgia"});
    QVERIFY(AIRecommendationCache::store(key, list));
    // Files are named by the key plus ".json" in cacheDirectory.
    QVERIFY(QFile::exists(AIRecommendationCache::cacheDirectory() + "/" + key + ".json"));
    QCOMPARE(AIRecommendationCache::load(journal, {"nostalgia"}), std::optional<QList<AIRecommendation>>(list));
    // An added lookup changes the key, so the stored list is not found.
    QCOMPARE(AIRecommendationCache::load(journal, {"nostalgia", "run"}), std::nullopt);
    // An edited definition keeps the same key, since only words and lookups feed it.
    QCOMPARE(AIRecommendationCache::load({entry("serendipity", "Edited definition.")}, {"nostalgia"}),
             std::optional<QList<AIRecommendation>>(list));
}

void TestAIRecommendations::emptyOrBrokenCacheFileCountsAsNone_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty array") << QByteArray("[]");
    QTest::newRow("not JSON") << QByteArray("[{");
    QTest::newRow("element without definition") << QByteArray(R"([{"word":"a"}])");
}

void TestAIRecommendations::emptyOrBrokenCacheFileCountsAsNone()
{
    QFETCH(QByteArray, content);
    const QString key = AIRecommendationCache::cacheKey({entry("broken")}, {});
    // Writes this history's cache file directly, without going through store.
    QFile file(AIRecommendationCache::filePath(key));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    // An empty array, unparseable JSON and an element without a definition each load as no list at
    // all.
    QCOMPARE(AIRecommendationCache::load({entry("broken")}, {}), std::nullopt);
}

void TestAIRecommendations::storeRefusesAKeyThatIsNotADigest()
{
    // A key that is not a digest is refused, and no file is written, so "../" cannot place a file
    // outside the cache directory.
    QVERIFY(!AIRecommendationCache::store("../escape", {rec("a", "b")}));
    QVERIFY(!QFile::exists(AIRecommendationCache::cacheDirectory() + "/../escape.json"));
}

void TestAIRecommendations::clearAllRemovesFilesAndSignals()
{
    QVERIFY(AIRecommendationCache::store(AIRecommendationCache::cacheKey({}, {}), {rec("a", "b")}));
    AIRecommendationCache cache;
    QSignalSpy cleared(&cache, &AIRecommendationCache::aiRecommendationCacheDidClear);
    // store is static, and clearAll empties the same cacheDirectory it wrote into.
    cache.clearAll();
    // One signal for each clearAll.
    QCOMPARE(cleared.count(), 1);
    QVERIFY(QDir(AIRecommendationCache::cacheDirectory()).isEmpty());
}

QUILLOMARCH_TEST_MAIN(TestAIRecommendations)
#include "TestAIRecommendations.moc"
