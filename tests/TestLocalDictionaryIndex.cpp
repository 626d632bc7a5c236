/*
 * Checks LocalDictionaryIndex by building it from five entries, one word given twice, and probing
 * it with keys from a data table. find_data pairs each key with whether it should hit, the
 * expected definition, and which optional fields must be present. find builds the same index for
 * every row and compares. emptyIndexFindsNothing covers lookups before any build and after
 * building from an empty list.
 */
#include "TestEnvironment.h"

#include "services/dictionary/LocalDictionaryIndex.h"

#include <QtTest>

// The packed phrase index must answer exactly as a hash of the entries would.
class TestLocalDictionaryIndex : public QObject
{
    Q_OBJECT

private slots:
    void find_data();
    void find();
    void emptyIndexFindsNothing();
};

void TestLocalDictionaryIndex::find_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("definition");
    QTest::addColumn<bool>("hasExample");
    QTest::addColumn<bool>("hasPhonetic");

    QTest::newRow("phrase") << "ice cream" << true << "frozen dessert" << true << false;
    QTest::newRow("key is the lower-cased word") << "new york" << true << "a city" << false << true;
    // find does no case folding itself, so "New York" misses although "new york" hits; callers
    // must lower-case first.
    QTest::newRow("mixed case key is not normalised here") << "New York" << false << "" << false << false;
    // Both "hot dog" entries share one key, and the second one built ("second") replaces the first
    // rather than sitting beside it.
    QTest::newRow("later duplicate wins") << "hot dog" << true << "second" << false << false;
    // The entry is built with QString("") for phonetic and example; these must come back as
    // present values, not as nullopt.
    QTest::newRow("empty optional text stays a value") << "à la carte" << true << "by the menu" << true << true;
    QTest::newRow("prefix of a key") << "ice" << false << "" << false << false;
    QTest::newRow("past the last key") << "zzz" << false << "" << false << false;
    QTest::newRow("before the first key") << "a" << false << "" << false << false;
}

void TestLocalDictionaryIndex::find()
{
    QFETCH(QString, key);
    QFETCH(bool, found);
    QFETCH(QString, definition);
    QFETCH(bool, hasExample);
    QFETCH(bool, hasPhonetic);

    LocalDictionaryIndex index;
    index.build({
        {"ice cream", std::nullopt, "noun", "frozen dessert", QString("an ice cream cone")},
        {"hot dog", std::nullopt, "noun", "first", std::nullopt},
        {"New York", QString("/nuː jɔːk/"), "noun", "a city", std::nullopt},
        {"à la carte", QString(""), "adverb", "by the menu", QString("")},
        {"hot dog", std::nullopt, "noun", "second", std::nullopt},
    });
    // Five entries go in, but the two "hot dog" entries collapse to one key, so the size is 4.
    QCOMPARE(index.size(), 4);

    const auto entry = index.find(key);
    QCOMPARE(entry.has_value(), found);
    if (found) {
        QCOMPARE(entry->definition, definition);
        QCOMPARE(entry->example.has_value(), hasExample);
        QCOMPARE(entry->phonetic.has_value(), hasPhonetic);
        // The entry keeps its stored case, e.g. "New York", while it is found under the
        // lower-cased key.
        QCOMPARE(entry->word.toLower(), key);
    }
}

void TestLocalDictionaryIndex::emptyIndexFindsNothing()
{
    LocalDictionaryIndex index;
    // Asked before any build() call, the index must still answer with an empty optional.
    QVERIFY(!index.find("ice cream"));
    index.build({});
    QVERIFY(!index.find(""));
}

QUILLOMARCH_TEST_MAIN(TestLocalDictionaryIndex)
#include "TestLocalDictionaryIndex.moc"
