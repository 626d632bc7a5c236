#include "TestEnvironment.h"

#include "platform/linux/WordNetDatabase.h"
#include "platform/linux/WordNetDictionary.h"
#include "platform/linux/WordNetLemmatizer.h"
#include "services/SystemDictionaryParser.h"

#include <QtTest>

// The Linux system-dictionary and lemmatiser layers against the real WordNet
// files of the machine.
class TestWordNet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lemmas_data();
    void lemmas();
    void roundTrips_data();
    void roundTrips();
    void renderedSenseKeepsGlossWhole();
    void unknownTermHasNoRange();
};

void TestWordNet::initTestCase()
{
    QVERIFY2(WordNetDatabase::system().isOpen(), "WordNet's files (wordnet-base) must be installed");
}

void TestWordNet::lemmas_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("lemma"); // empty: none

    QTest::newRow("irregular verb") << "was" << "be";
    QTest::newRow("irregular past") << "ran" << "run";
    QTest::newRow("irregular plural") << "mice" << "mouse";
    QTest::newRow("verb wins over noun") << "leaves" << "leave";
    QTest::newRow("ing form") << "running" << "run";
    QTest::newRow("regular past") << "walked" << "walk";
    QTest::newRow("noun plural") << "boxes" << "box";
    QTest::newRow("comparative") << "better" << "good";
    QTest::newRow("base form has none") << "run" << "";
    QTest::newRow("unknown word") << "quendle" << "";
    QTest::newRow("short noun") << "as" << "";
}

void TestWordNet::lemmas()
{
    QFETCH(QString, word);
    QFETCH(QString, lemma);
    WordNetLemmatizer lemmatizer;
    QCOMPARE(lemmatizer.lemma(word).value_or(QString()), lemma);
}

void TestWordNet::roundTrips_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("headword");
    QTest::addColumn<QStringList>("partsOfSpeech");
    QTest::addColumn<int>("minimumFirstDefinitions");

    QTest::newRow("run") << "run" << "run" << QStringList{"noun", "verb"} << 10;
    QTest::newRow("day") << "day" << "day" << QStringList{"noun"} << 10;
    QTest::newRow("ice cream") << "ice cream" << "ice cream" << QStringList{"noun"} << 1;
    QTest::newRow("proper noun keeps its case") << "new york" << "New York" << QStringList{"noun"} << 1;
}

void TestWordNet::roundTrips()
{
    QFETCH(QString, term);
    QFETCH(QString, headword);
    QFETCH(QStringList, partsOfSpeech);
    QFETCH(int, minimumFirstDefinitions);

    WordNetDictionary dictionary;
    const auto active = dictionary.activeDictionaries();
    QVERIFY(active && active->size() == 1);
    QCOMPARE(dictionary.name(active->first()), QStringLiteral("WordNet 3.0"));
    const auto range = dictionary.termRange(active->first(), term, 0);
    QCOMPARE(range.location, 0);
    const std::optional<QString> text = dictionary.textDefinition(active->first(), term, range);
    QVERIFY(text);
    QVERIFY2(text->startsWith(headword + " |  | "), qPrintable(text->left(80)));

    const auto result = SystemDictionaryParser::parseSystemDictionaryText(term, *text);
    QVERIFY(result);
    QCOMPARE(result->word, headword);
    QVERIFY(!result->phonetic);
    QStringList parsedParts;
    for (const Meaning& m : result->meanings) {
        parsedParts.append(m.partOfSpeech);
        for (const Definition& d : m.definitions) {
            QVERIFY2(!d.definition.isEmpty(), qPrintable(term));
        }
    }
    QCOMPARE(parsedParts, partsOfSpeech);
    // Every WordNet sense of the first block arrives as one definition.
    QVERIFY(int(result->meanings.front().definitions.size()) >= minimumFirstDefinitions);
}

// "a period of 24 hours" and a colon inside a gloss must not split a sense.
void TestWordNet::renderedSenseKeepsGlossWhole()
{
    WordNetDictionary dictionary;
    const auto dict = dictionary.activeDictionaries()->first();
    const QString text = *dictionary.textDefinition(dict, "day", dictionary.termRange(dict, "day", 0));
    const auto result = SystemDictionaryParser::parseSystemDictionaryText("day", text);
    QVERIFY(result);
    const auto& first = result->meanings.front().definitions.front();
    QCOMPARE(first.definition, QStringLiteral("time for Earth to make a complete rotation on its axis"));
    QCOMPARE(first.example.value_or(QString()), QStringLiteral("two days later they left"));

    const QString sense = WordNetDictionary::renderSense({"ratio: the relation [of two things]", {"3 to 1", "a good ratio"}});
    QCOMPARE(sense, QStringLiteral("ratio:\u00A0the relation (of two things): a good ratio."));
    const auto parsed = SystemDictionaryParser::extractExample(sense);
    QCOMPARE(parsed.first, QStringLiteral("ratio:\u00A0the relation (of two things)"));
    QCOMPARE(parsed.second.value_or(QString()), QStringLiteral("a good ratio"));
}

void TestWordNet::unknownTermHasNoRange()
{
    WordNetDictionary dictionary;
    const auto dict = dictionary.activeDictionaries()->first();
    QCOMPARE(dictionary.termRange(dict, "ran", 0).location, -1);
    QCOMPARE(dictionary.termRange(dict, "quendle", 0).location, -1);
    QCOMPARE(dictionary.termRange(dict, "", 0).location, -1);

    WordNetDatabase missing(QDir::tempPath() + "/no-wordnet-here");
    QVERIFY(!missing.isOpen());
    WordNetDictionary empty(missing);
    QVERIFY(!empty.activeDictionaries());
}

QUILLOMARCH_TEST_MAIN(TestWordNet)
#include "TestWordNet.moc"
