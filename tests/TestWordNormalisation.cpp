/*
 * Checks two word-normalising helpers of DictionaryService with data-driven Qt tests: the
 * suffix-stripped candidates offered for a plural or third-person form, and the base form shown
 * for typed input. Each _data slot builds a table, and its paired slot fetches one row at a time
 * and compares. The display-lemma rows run against a fake lemmatizer that records every word it is
 * asked, so each row also pins down which lookups happen. A last slot runs three words through the
 * platform's real lemmatizer.
 */
#include "FakeLemmatizer.h"
#include "TestEnvironment.h"

#include "app/PlatformServices.h"
#include "services/dictionary/DictionaryService.h"

#include <QtTest>

// The base forms the lookup chain asks for: the lemma of a single word and
// the suffix-stripped candidates.
class TestWordNormalisation : public QObject
{
    Q_OBJECT

private slots:
    void suffixCandidates_data();
    void suffixCandidates();
    void lemmaForDisplay_data();
    void lemmaForDisplay();
    void lemmaThroughWordNet();
};

void TestWordNormalisation::suffixCandidates_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("candidates");

    // QCOMPARE on lists checks order too: for "boxes" the form "boxe" comes before "box", while
    // for "studies" the "study" form comes first.
    QTest::newRow("boxes") << "boxes" << QStringList{"boxe", "box"};
    QTest::newRow("studies") << "studies" << QStringList{"study", "studie", "studi"};
    QTest::newRow("biologies: stem too short for ologies") << "biologies"
                                                           << QStringList{"biology", "biologie", "biologi"};
    QTest::newRow("horses") << "horses" << QStringList{"horse", "hors"};
    QTest::newRow("kindnesses") << "kindnesses" << QStringList{"kindness", "kindnesse"};
    QTest::newRow("meetings") << "meetings" << QStringList{"meeting"};
    QTest::newRow("cats") << "cats" << QStringList{"cat"};
    QTest::newRow("uses") << "uses" << QStringList{"use"};
    QTest::newRow("goes") << "goes" << QStringList{"goe"};
    QTest::newRow("upper case input") << "Houses" << QStringList{"house", "hous"};
    // Each of these words ends in s but has an ending the rules leave alone, so each yields no
    // candidate at all.
    for (const char* word : {"famous", "glass", "analysis", "happiness", "careless", "towards", "physics",
                             "arthritis", "bus"}) {
        QTest::newRow(qPrintable(QStringLiteral("excluded ending: %1").arg(word))) << word << QStringList{};
    }
    QTest::newRow("stem too short") << "its" << QStringList{};
    QTest::newRow("no rule matches") << "running" << QStringList{};
    // The input is not trimmed here, so a trailing space means the word does not end in s.
    QTest::newRow("not trimmed") << "cats " << QStringList{};
    // A final "s" with a combining mark is another character, not "s".
    QTest::newRow("whole characters") << "cats\u0301" << QStringList{};
    QTest::newRow("accented stem") << "cafés" << QStringList{"café"};
}

void TestWordNormalisation::suffixCandidates()
{
    QFETCH(QString, word);
    QFETCH(QStringList, candidates);
    const QStringList got = DictionaryService::suffixStrippedCandidates(word);
    QCOMPARE(got, candidates);
    // Whatever the row, the lower-cased input is never offered back, and no candidate repeats: the
    // set built from the list is exactly as long as the list.
    QVERIFY(!got.contains(word.toLower()));
    QCOMPARE(QSet<QString>(got.begin(), got.end()).size(), got.size());
}

void TestWordNormalisation::lemmaForDisplay_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("asked");

    QTest::newRow("white space only") << "  \n" << "" << QStringList{};
    QTest::newRow("trimmed and lower-cased before asking") << "  Running " << "run" << QStringList{"running"};
    QTest::newRow("phrase untouched") << "Ice Cream" << "ice cream" << QStringList{};
    QTest::newRow("no lemma") << "Quendle" << "quendle" << QStringList{"quendle"};
    QTest::newRow("lemma lower-cased") << "was" << "be" << QStringList{"was"};
    // A possessive is two tokens; the first one's lemma, else the token itself.
    QTest::newRow("possessive") << "company's" << "company" << QStringList{"company"};
    QTest::newRow("possessive, capitals") << "NASA’s" << "nasa" << QStringList{"nasa"};
    QTest::newRow("plural possessive") << "runnings'" << "running" << QStringList{"runnings"};
    QTest::newRow("possessive of an inflected form") << "running's" << "run" << QStringList{"running"};
    QTest::newRow("apostrophe alone is no possessive") << "'s" << "'s" << QStringList{"'s"};
    QTest::newRow("apostrophe inside stays") << "o'clock" << "o'clock" << QStringList{"o'clock"};
}

void TestWordNormalisation::lemmaForDisplay()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QFETCH(QStringList, asked);
    FakeLemmatizer lemmatizer;
    lemmatizer.setLemma("running", "run");
    // The stored lemma "Be" keeps its capital, so the "was" row shows that the service itself
    // lower-cases the lemma it gets back.
    lemmatizer.setLemma("was", "Be");
    // For "runnings'" the lemma "running" is not looked up a second time, so only "runnings" is
    // asked and the row expects "running", not "run".
    lemmatizer.setLemma("runnings", "running");
    QCOMPARE(DictionaryService::englishLemmaForDisplay(input, lemmatizer), expected);
    // Comparing the asked words checks the lookups too: white space alone and a multi-word phrase
    // ask nothing, and a possessive asks only its first token.
    QCOMPARE(lemmatizer.wordsAsked(), asked);
}

void TestWordNormalisation::lemmaThroughWordNet()
{
    const std::unique_ptr<Lemmatizer> wordNet = PlatformServices::lemmatizer();
    // Leading space is trimmed before asking, irregular forms map to their base, and an unknown
    // word comes back unchanged.
    QCOMPARE(DictionaryService::englishLemmaForDisplay(" Mice", *wordNet), QStringLiteral("mouse"));
    QCOMPARE(DictionaryService::englishLemmaForDisplay("ran", *wordNet), QStringLiteral("run"));
    QCOMPARE(DictionaryService::englishLemmaForDisplay("quendle", *wordNet), QStringLiteral("quendle"));
}

QUILLOMARCH_TEST_MAIN(TestWordNormalisation)
#include "TestWordNormalisation.moc"
