/*
 * Tests the learner's CEFR level and how word difficulty is worked out. It covers parsing raw
 * level text, the settings store's default and how it persists a level, and how ranks from two
 * word lists map to level ordinals. The helpers write made-up rank lists into a temporary
 * directory. WordHighlightData is then built from that directory, with a lemma function backed by
 * a FakeLemmatizer. init clears the stored level so each test starts as a first launch.
 */
#include "FakeLemmatizer.h"
#include "LogCapture.h"
#include "TestEnvironment.h"

#include "services/watch/CEFRSettingsStore.h"
#include "services/watch/WordHighlightData.h"
#include "utilities/Settings.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // QVERIFY returns from this helper only, so after a failed open the calling test still goes
    // on, with the file unwritten.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A Google-form list whose word at rank r is "g<r>", with the given words
// placed at their ranks.
QByteArray googleList(int length, const QHash<int, QByteArray>& placed)
{
    QByteArray out;
    for (int rank = 1; rank <= length; ++rank) {
        // A placed word replaces the default name at its rank: with placed {3: "x"}, rank 3 writes
        // "x" and rank 4 writes "g4".
        out += placed.value(rank, "g" + QByteArray::number(rank)) + "\n";
    }
    return out;
}

QByteArray frequencyList(int length, const QHash<int, QByteArray>& placed)
{
    QByteArray out;
    for (int rank = 1; rank <= length; ++rank) {
        // Each line is the word and then a count of 100000 minus the rank, so the counts fall as
        // the rank grows; rank 1 gives "f1 99999".
        out += placed.value(rank, "f" + QByteArray::number(rank)) + " " + QByteArray::number(100000 - rank) +
               "\n";
    }
    return out;
}

WordHighlightData::LemmaFunction lemmaOf(FakeLemmatizer& lemmatizer)
{
    // The function keeps a reference to the lemmatizer, so the lemmatizer must outlive every use
    // of it; each test declares it before the data it feeds.
    return [&lemmatizer](const QString& word) { return lemmatizer.lemma(word); };
}
} // namespace

// The learner's level and how hard each word is for it.
class TestWatchLevels : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void rawValues_data();
    void rawValues();
    void firstLaunchIsB1AndStoresNothing();
    void storedLevel_data();
    void storedLevel();
    void pickingTheSameLevelStillWrites();
    void pickedLevelSurvivesARestart();

    void mergedOrdinal_data();
    void mergedOrdinal();
    void listLineForms();
    void levelsFromBothLists();
    void difficultyOrdinal_data();
    void difficultyOrdinal();
    void missingListsGiveNoLevels();
    void unreadableListIsSilent();
    void pageFormRoundTrips();

private:
    // One directory serves every test function, so a test that writes the list files replaces
    // whatever an earlier test left there.
    QTemporaryDir m_dir;
};

void TestWatchLevels::init()
{
    // Without this, the a2 written by pickedLevelSurvivesARestart, or a row of storedLevel, would
    // carry into the next test's store.
    Settings::shared().remove(SettingsKeys::cefrUserLevelRaw);
}

void TestWatchLevels::rawValues_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<int>("ordinal"); // 0: no level

    QTest::newRow("a1") << "a1" << 1;
    QTest::newRow("a2") << "a2" << 2;
    QTest::newRow("b1") << "b1" << 3;
    QTest::newRow("b2") << "b2" << 4;
    QTest::newRow("c1") << "c1" << 5;
    // A word on neither list also gets ordinal 6 (see mergedOrdinal_data), so a c2 learner ranks
    // at or above every word.
    QTest::newRow("c2 is above every word level") << "c2" << 6;
    QTest::newRow("upper case") << "B1" << 0;
    QTest::newRow("no such level") << "b3" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("padded") << " b1" << 0;
}

void TestWatchLevels::rawValues()
{
    QFETCH(QString, raw);
    QFETCH(int, ordinal);
    const std::optional<CEFRLevel> level = CEFRLevels::fromRawValue(raw);
    QCOMPARE(level ? CEFRLevels::ordinal(*level) : 0, ordinal);
    if (level) {
        // Round trip: a parsed level writes back exactly the text it came from, and allCases lists
        // the levels in ordinal order.
        QCOMPARE(CEFRLevels::rawValue(*level), raw);
        QCOMPARE(CEFRLevels::allCases().indexOf(*level), ordinal - 1);
    }
}

void TestWatchLevels::firstLaunchIsB1AndStoresNothing()
{
    CEFRSettingsStore store;
    QCOMPARE(store.userLevel(), CEFRLevel::b1);
    QCOMPARE(CEFRLevels::ordinal(store.userLevel()), 3);
    // Reading the default must not write it, so a first launch leaves the key absent.
    QVERIFY(!Settings::shared().contains(SettingsKeys::cefrUserLevelRaw));
}

void TestWatchLevels::storedLevel_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<CEFRLevel>("level");

    QTest::newRow("c1") << "c1" << CEFRLevel::c1;
    QTest::newRow("C1 is not a level") << "C1" << CEFRLevel::b1;
    QTest::newRow("b3 is not a level") << "b3" << CEFRLevel::b1;
    QTest::newRow("empty text") << "" << CEFRLevel::b1;
}

void TestWatchLevels::storedLevel()
{
    QFETCH(QString, stored);
    QFETCH(CEFRLevel, level);
    Settings::shared().setValue(SettingsKeys::cefrUserLevelRaw, stored);
    CEFRSettingsStore store;
    QCOMPARE(store.userLevel(), level);
    // Unknown text falls back to b1 but stays stored as it was; the store does not overwrite it.
    QCOMPARE(Settings::shared().value(SettingsKeys::cefrUserLevelRaw), stored);
}

void TestWatchLevels::pickingTheSameLevelStillWrites()
{
    CEFRSettingsStore store;
    QSignalSpy levelSpy(&store, &CEFRSettingsStore::userLevelChanged);
    QSignalSpy settingsSpy(&Settings::shared(), &Settings::changed);
    // b1 is already the level in effect, so no userLevelChanged fires, yet the value is still
    // written once and the key now exists.
    store.setUserLevel(CEFRLevel::b1);
    QCOMPARE(levelSpy.count(), 0);
    QCOMPARE(settingsSpy.count(), 1);
    QCOMPARE(Settings::shared().value(SettingsKeys::cefrUserLevelRaw), QStringLiteral("b1"));
    QVERIFY(Settings::shared().contains(SettingsKeys::cefrUserLevelRaw));
}

void TestWatchLevels::pickedLevelSurvivesARestart()
{
    {
        CEFRSettingsStore store;
        QSignalSpy levelSpy(&store, &CEFRSettingsStore::userLevelChanged);
        store.setUserLevel(CEFRLevel::a2);
        // The block destroys the first store; the second can get a2 only from the setting the
        // first one wrote.
        QCOMPARE(levelSpy.count(), 1);
    }
    CEFRSettingsStore again;
    QCOMPARE(again.userLevel(), CEFRLevel::a2);
}

void TestWatchLevels::mergedOrdinal_data()
{
    QTest::addColumn<int>("google"); // 0: not listed
    QTest::addColumn<int>("frequency");
    QTest::addColumn<int>("ordinal");

    QTest::newRow("neither") << 0 << 0 << 6;
    // Pairs of {rank, ordinal} at each band edge. The google bands are 1–1500, 1501–3000,
    // 3001–5000, 5001–7500 and then 7501 up to 9000.
    const int googleEdges[][2] = {{1, 1},    {1500, 1}, {1501, 2}, {3000, 2}, {3001, 3},
                                  {5000, 3}, {5001, 4}, {7500, 4}, {7501, 5}, {9000, 5}};
    for (const auto& edge : googleEdges) {
        QTest::addRow("google %d", edge[0]) << edge[0] << 0 << edge[1];
    }
    // Frequency bands: up to 1500, 4000, 10000 and 25000, then 25001 up to 30000, for ordinals 1
    // to 5.
    const int frequencyEdges[][2] = {{1500, 1},  {1501, 2},  {4000, 2},  {4001, 3}, {10000, 3},
                                     {10001, 4}, {25000, 4}, {25001, 5}, {30000, 5}};
    for (const auto& edge : frequencyEdges) {
        QTest::addRow("frequency %d", edge[0]) << 0 << edge[0] << edge[1];
    }
    // Google 1200 gives ordinal 1 and frequency 12000 gives 4; the higher ordinal, 4, is taken.
    QTest::newRow("the harder list wins") << 1200 << 12000 << 4;
    // Google 7000 gives 4 and frequency 100 gives 1, so again 4.
    QTest::newRow("the harder list wins the other way") << 7000 << 100 << 4;
}

void TestWatchLevels::mergedOrdinal()
{
    QFETCH(int, google);
    QFETCH(int, frequency);
    QFETCH(int, ordinal);
    // A rank of 0 in the table stands for an unlisted word, sent as nullopt.
    const auto rank = [](int r) { return r > 0 ? std::optional<int>(r) : std::nullopt; };
    QCOMPARE(WordHighlightData::mergedOrdinal(rank(google), rank(frequency)), ordinal);
}

void TestWatchLevels::listLineForms()
{
    // Blank lines and CR LF do not use up a rank; a line of spaces does.
    // Every kind of line break splits; later lines win.
    const QString google = m_dir.filePath("google.txt");
    // Trace: The=1, of=2, and=3 (trimmed), the spaces line takes 4, to=5, a=6, in=7, is=8, and
    // "the" takes 9, replacing The at 1.
    writeFile(google, QByteArray("The\r\n\r\nof\n\n  and \n   \nto\x0b"
                                 "a\x0c"
                                 "in\r") +
                          QString(QChar(0x2028)).toUtf8() + "is" + QString(QChar(0x85)).toUtf8() + "the\n");
    const QHash<QString, int> ranks = WordHighlightData::loadGoogleRanks(google);
    QCOMPARE(ranks.value("of"), 2);
    QCOMPARE(ranks.value("and"), 3);
    QCOMPARE(ranks.value("to"), 5);
    QCOMPARE(ranks.value("a"), 6);
    QCOMPARE(ranks.value("in"), 7);
    QCOMPARE(ranks.value("is"), 8);
    QCOMPARE(ranks.value("the"), 9);
    QVERIFY(!ranks.contains(QString()));

    const QString frequency = m_dir.filePath("frequency.txt");
    // Trace: you=1, I (tab-split, lowercased to i)=2, the spaces line takes 3, Café becomes
    // café=4, "the second" keeps only its first field as the=5, and you=6 replaces 1.
    writeFile(frequency, "you 22484\n\nI\t22000\n   \nCafé 10\nthe second 5\nyou 1\n");
    const QHash<QString, int> freq = WordHighlightData::loadFrequencyRanks(frequency);
    QCOMPARE(freq.value("i"), 2);
    QCOMPARE(freq.value(QString::fromUtf8("café")), 4);
    QCOMPARE(freq.value("the"), 5);
    QVERIFY(!freq.contains("second"));
    QCOMPARE(freq.value("you"), 6);
    // Four distinct words: you, i, café, the.
    QCOMPARE(freq.size(), 4);
}

void TestWatchLevels::levelsFromBothLists()
{
    writeFile(m_dir.filePath(WordHighlightData::googleListName),
              googleList(9000, {{1200, "castle"}, {9000, "googleonly"}, {100, "twice"}, {8000, "twice"}}));
    writeFile(m_dir.filePath(WordHighlightData::frequencyListName),
              frequencyList(30000, {{12000, "castle"}, {30000, "freqonly"}}));
    FakeLemmatizer lemmatizer;
    const WordHighlightData data(m_dir.path(), lemmaOf(lemmatizer));
    QCOMPARE(data.mergedLevelByWord().value("castle"), 4);
    QCOMPARE(data.mergedLevelByWord().value("freqonly"), 5);
    QCOMPARE(data.mergedLevelByWord().value("googleonly"), 5);
    QCOMPARE(data.mergedLevelByWord().value("twice"), 5);
    // Google has 9000 lines but "twice" fills two of them, which leaves 8999 words; castle appears
    // on both lists, so it is counted once.
    QCOMPARE(data.mergedLevelByWord().size(), 8999 + 30000 - 1); // castle is in both
    for (const int level : data.mergedLevelByWord()) {
        // Only listed words are in the map, so none carries the unlisted ordinal 6.
        QVERIFY(level >= 1 && level <= 5);
    }
}

void TestWatchLevels::difficultyOrdinal_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("ordinal");

    // "running" is lemmatized to run, google rank 3500, giving 3; the upper-case row shows case
    // does not matter.
    QTest::newRow("lemma found") << "running" << 3;
    QTest::newRow("upper case") << "Running" << 3;
    QTest::newRow("the token itself") << "castle" << 4;
    // "castles" is not listed; its stripped candidate castle has frequency rank 12000, giving 4.
    QTest::newRow("suffix candidate") << "castles" << 4;
    // The candidates for "studies" include study, google rank 2000, giving 2.
    QTest::newRow("suffix candidate of a plural") << "studies" << 2;
    QTest::newRow("not listed") << "zzzz" << -1;
    QTest::newRow("empty") << "" << -1;
    // "busines" is listed at frequency rank 1, yet "business" stays -1, so the suffix rules must
    // not strip its ending.
    QTest::newRow("no-strip ending keeps it unlisted") << "business" << -1;
}

void TestWatchLevels::difficultyOrdinal()
{
    QFETCH(QString, token);
    QFETCH(int, ordinal);
    // The files are rewritten for every data row, in the shared directory.
    writeFile(m_dir.filePath(WordHighlightData::googleListName),
              googleList(5000, {{3500, "run"}, {2000, "study"}}));
    writeFile(m_dir.filePath(WordHighlightData::frequencyListName),
              frequencyList(12000, {{12000, "castle"}, {1, "busines"}}));
    FakeLemmatizer lemmatizer;
    lemmatizer.setLemma("running", "run");
    const WordHighlightData data(m_dir.path(), lemmaOf(lemmatizer));
    QCOMPARE(data.difficultyOrdinal(token), ordinal);
}

void TestWatchLevels::missingListsGiveNoLevels()
{
    QTemporaryDir empty;
    LogCapture log;
    FakeLemmatizer lemmatizer;
    WordHighlightData data(empty.path(), lemmaOf(lemmatizer));
    // Each missing list is logged by its file name.
    QVERIFY(log.contains("WordHighlightData: missing google_10000_english.txt"));
    QVERIFY(log.contains("WordHighlightData: missing en_50k_frequency.txt"));
    QVERIFY(data.mergedLevelByWord().isEmpty());
    QCOMPARE(data.difficultyOrdinal("house"), -1);
    // Even with no levels, the preamble is still built, with an empty level map and the refresh
    // hook.
    const QString preamble = data.javaScriptCaptionPreamble(CEFRLevel::b1, true);
    QVERIFY(preamble.contains("qmDecodeBase64Json('e30=')"));
    QVERIFY(preamble.contains("window.qmRefreshCaptionHighlights"));
}

void TestWatchLevels::unreadableListIsSilent()
{
    QTemporaryDir dir;
    // A google list holding bytes that are not valid UTF-8 gives no level even to "house" on its
    // valid first line, and it logs nothing.
    writeFile(dir.filePath(WordHighlightData::googleListName), "house\n\xff\xfe broken\n");
    writeFile(dir.filePath(WordHighlightData::frequencyListName), "garden 10\n");
    LogCapture log;
    FakeLemmatizer lemmatizer;
    const WordHighlightData data(dir.path(), lemmaOf(lemmatizer));
    QVERIFY(log.linesStartingWith("WordHighlightData").isEmpty());
    QCOMPARE(data.difficultyOrdinal("house"), -1);
    // The frequency list loads on its own: garden, alone at rank 1, gets 1.
    QCOMPARE(data.difficultyOrdinal("garden"), 1);
}

void TestWatchLevels::pageFormRoundTrips()
{
    // The key with a quote and a backslash checks that escaping survives the base64 JSON round
    // trip.
    const QHash<QString, int> levels{{"house", 1}, {QString::fromUtf8("café"), 5}, {"say \"hi\"\\", 3}};
    const QByteArray form = WordHighlightData::levelMapPageForm(levels);
    // No line break may appear, so the form can be embedded as a single line.
    QVERIFY(!form.contains('\n'));
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromBase64(form)).object();
    QCOMPARE(object.size(), 3);
    for (auto it = levels.cbegin(); it != levels.cend(); ++it) {
        QCOMPARE(object.value(it.key()).toInt(), it.value());
    }
    const QJsonObject hints =
        QJsonDocument::fromJson(QByteArray::fromBase64(WordHighlightData::contractionHintsPageForm()))
            .object();
    // The hints map each contraction to a lemma, such as "it's" to be.
    QCOMPARE(hints.size(), 50);
    QCOMPARE(hints.value("don't").toString(), QStringLiteral("do"));
    QCOMPARE(hints.value("it's").toString(), QStringLiteral("be"));
}

QUILLOMARCH_TEST_MAIN(TestWatchLevels)
#include "TestWatchLevels.moc"
