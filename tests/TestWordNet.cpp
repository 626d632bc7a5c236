/*
 * Runs the WordNet-backed dictionary layers against the WordNet files installed on the machine.
 * Covered are the lemmatiser's lemmas and inflected parts of speech, WordNetDictionary's term
 * ranges and rendered text, SystemDictionaryParser reading that text back, and DictionaryService
 * lookups from a selected word to its first definition. The widest test walks every single-word
 * headword and checks the parse against the database, with parts of speech ranked by a helper
 * worked out here on its own. Service lookups answer through a callback, so a helper waits for
 * each answer before the checks.
 */
#include "TestHttp.h"
#include "TestEnvironment.h"

#include "platform/linux/WordNetDatabase.h"
#include "platform/linux/WordNetDictionary.h"
#include "platform/linux/WordNetLemmatizer.h"
#include "services/dictionary/DictionaryService.h"
#include "services/dictionary/SystemDictionaryParser.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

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
    void everyHeadwordReadsBackAsWordNetHasIt();
    void numbersInGlossesStayInTheirSense();
    void unknownTermHasNoRange();
    void inflectedPartsOfSpeech_data();
    void inflectedPartsOfSpeech();
    void lookupOpensWithTheCommonUse_data();
    void lookupOpensWithTheCommonUse();
    void inflectionOrdersOnlyWhatItHandsOn();
};

void TestWordNet::initTestCase()
{
    // Without the installed files every later test would fail for the same reason, so the run
    // stops here and names the cause.
    QVERIFY2(WordNetDatabase::system().isOpen(), "WordNet's files (wordnet-base) must be installed");
}

void TestWordNet::lemmas_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("lemma"); // empty: none

    // lemma gives nothing for a base form or an unknown word; value_or turns that into the empty
    // column.
    QTest::newRow("irregular verb") << "was" << "be";
    QTest::newRow("irregular past") << "ran" << "run";
    QTest::newRow("irregular plural") << "mice" << "mouse";
    // "leaves" could reduce as a noun or as a verb; the verb's lemma is expected.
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

    QTest::newRow("run") << "run" << "run" << QStringList{"verb", "noun"} << 10;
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
    // The system dictionary offers exactly one dictionary, named after the WordNet release.
    QVERIFY(active && active->size() == 1);
    QCOMPARE(dictionary.name(active->first()), QStringLiteral("WordNet 3.0"));
    // With offset 0, the term is found at the start of the text.
    const auto range = dictionary.termRange(active->first(), term, 0);
    QCOMPARE(range.location, 0);
    const std::optional<QString> text = dictionary.textDefinition(active->first(), term, range);
    QVERIFY(text);
    // The text opens with the headword and an empty pronunciation field between bar separators,
    // which is why no phonetic is parsed below.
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
    // The parts of speech must arrive in the expected order, not just as a set.
    QCOMPARE(parsedParts, partsOfSpeech);
    // Every WordNet sense of the first block arrives as one definition.
    QVERIFY(int(result->meanings.front().definitions.size()) >= minimumFirstDefinitions);
}

// "a period of 24 hours" and a colon inside a gloss must not split a sense.
void TestWordNet::renderedSenseKeepsGlossWhole()
{
    WordNetDictionary dictionary;
    const auto dict = dictionary.activeDictionaries()->first();
    // Renders "day" along the lookup's own path and parses the first sense back.
    const QString text = *dictionary.textDefinition(dict, "day", dictionary.termRange(dict, "day", 0));
    const auto result = SystemDictionaryParser::parseSystemDictionaryText("day", text);
    QVERIFY(result);
    const auto& first = result->meanings.front().definitions.front();
    // The definition and its example come apart at the right place, with the example taken out of
    // the sense text.
    QCOMPARE(first.definition, QStringLiteral("time for Earth to make a complete rotation on its axis"));
    QCOMPARE(first.example.value_or(QString()), QStringLiteral("two days later they left"));

    // renderSense turns the brackets into parentheses and puts a no-break space after the gloss's
    // own colon. It then adds one example, "a good ratio", after ": " and ends with a full stop.
    const QString sense = WordNetDictionary::renderSense({"ratio: the relation [of two things]", {"3 to 1", "a good ratio"}});
    QCOMPARE(sense, QStringLiteral("ratio:\u00A0the relation (of two things): a good ratio."));
    // The no-break space after "ratio:" keeps that colon from being taken as the separator before
    // the example.
    const auto parsed = SystemDictionaryParser::extractExample(sense);
    QCOMPARE(parsed.first, QStringLiteral("ratio:\u00A0the relation (of two things)"));
    QCOMPARE(parsed.second.value_or(QString()), QStringLiteral("a good ratio"));
}

namespace {
// The renderer's substitutions (structure characters, the no-break space
// after a colon, the word joiner after a lone number) read the same to a user.
QString comparable(QString text)
{
    // Both sides pass through the same steps, so only a difference in words or their order leaves
    // them unequal.
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    text.remove(QChar(0x2060));
    text.replace(QLatin1Char('|'), QLatin1Char('/'));
    text.replace(QLatin1Char('['), QLatin1Char('('));
    text.replace(QLatin1Char(']'), QLatin1Char(')'));
    text.replace(QChar(0x2022), QChar(0x00B7));
    text = text.trimmed();
    // Full stops are dropped one at a time along with the spaces between them, so "sold. ." and
    // "sold" compare equal.
    while (text.endsWith(QLatin1Char('.'))) {
        text.chop(1);
        text = text.trimmed();
    }
    return text;
}
// A word's parts of speech as a reader expects them, worked out here on its
// own: most senses seen in WordNet's tagged texts first, then most senses,
// then WordNet's order.
QList<std::pair<WordNetDatabase::PartOfSpeech, WordNetDatabase::IndexEntry>>
partsByUse(const WordNetDatabase& database, const QByteArray& lemma)
{
    QList<std::pair<WordNetDatabase::PartOfSpeech, WordNetDatabase::IndexEntry>> parts;
    // Only parts of speech where the lemma has an index entry are kept, in allParts order.
    for (const WordNetDatabase::PartOfSpeech pos : WordNetDatabase::allParts) {
        if (const std::optional<WordNetDatabase::IndexEntry> entry = database.lookup(lemma, pos)) {
            parts.append({pos, *entry});
        }
    }
    const auto rank = [](const WordNetDatabase::IndexEntry& e) {
        return std::pair(e.taggedSenseCount, e.synsetOffsets.size());
    };
    // Ranks compare tagged counts first: a part with 5 tagged senses and 2 synsets comes before
    // one with 3 tagged and 9 synsets. With equal tagged counts, more synsets go first, and
    // stable_sort keeps allParts order for full ties.
    std::stable_sort(parts.begin(), parts.end(),
                     [&rank](const auto& a, const auto& b) { return rank(a.second) > rank(b.second); });
    return parts;
}
} // namespace

// Every single-word headword, rendered and parsed back, has WordNet's parts of
// speech, most used first, its number of senses per part and each sense's own
// text.
void TestWordNet::everyHeadwordReadsBackAsWordNetHasIt()
{
    const WordNetDatabase& database = WordNetDatabase::system();
    QSet<QByteArray> headwords;
    for (const WordNetDatabase::PartOfSpeech pos : WordNetDatabase::allParts) {
        database.forEachEntry(pos, [&headwords](const WordNetDatabase::IndexEntry& entry) {
            // Lemmas with an underscore are multi-word headwords and are left out.
            if (!entry.lemma.contains('_')) {
                headwords.insert(entry.lemma);
            }
        });
    }
    // A floor that keeps the loop below from passing over a nearly empty set of headwords.
    QVERIFY(headwords.size() > 50000);

    WordNetDictionary dictionary(database);
    const auto dict = dictionary.activeDictionaries()->first();
    QStringList faults;
    // The parser logs a line per entry; eighty thousand of them would bury
    // this test's own output.
    std::fflush(stdout);
    // stdout is duplicated before it is pointed at /dev/null, so it can be put back later; the
    // flush first sends output already buffered to the real stdout.
    const int savedStdout = ::dup(STDOUT_FILENO);
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, STDOUT_FILENO);
    ::close(devNull);
    // The guard restores stdout if the block is left early; on the normal path it is dismissed and
    // the same steps run by hand below.
    auto restoreStdout = qScopeGuard([savedStdout] {
        std::fflush(stdout);
        ::dup2(savedStdout, STDOUT_FILENO);
        ::close(savedStdout);
    });
    for (const QByteArray& headword : std::as_const(headwords)) {
        const QString term = QString::fromUtf8(headword);
        // The whole term is passed as the range directly, without asking termRange.
        const std::optional<QString> text = dictionary.textDefinition(dict, term, {0, term.size()});
        const std::optional<DictionaryResult> result =
            text ? SystemDictionaryParser::parseSystemDictionaryText(term, *text) : std::nullopt;
        if (!result) {
            faults.append(term + QStringLiteral(": no result"));
            continue;
        }
        size_t meaning = 0;
        // Parsed meanings are walked in step with the independent ranking, so each expected part
        // must be the next meaning. A mismatch ends this word's check, since the later meanings
        // can no longer be paired.
        for (const auto& [pos, entry] : partsByUse(database, headword)) {
            if (meaning >= result->meanings.size() ||
                result->meanings[meaning].partOfSpeech != WordNetDatabase::partOfSpeechName(pos)) {
                faults.append(term + QStringLiteral(": no ") + WordNetDatabase::partOfSpeechName(pos));
                break;
            }
            const std::vector<Definition>& definitions = result->meanings[meaning++].definitions;
            // The sense count must equal the synset count. The meaning index has already advanced
            // here, so the next part is still paired with the right meaning.
            if (definitions.size() != size_t(entry.synsetOffsets.size())) {
                faults.append(QStringLiteral("%1: %2 %3 senses, WordNet has %4")
                                  .arg(term, WordNetDatabase::partOfSpeechName(pos))
                                  .arg(definitions.size())
                                  .arg(entry.synsetOffsets.size()));
                continue;
            }
            for (qsizetype i = 0; i < entry.synsetOffsets.size(); ++i) {
                // The i-th parsed definition is checked against WordNet's gloss for the i-th
                // synset, split into definition and examples.
                const WordNetDatabase::Gloss gloss =
                    WordNetDatabase::splitGloss(database.synset(pos, entry.synsetOffsets.at(i))->gloss);
                const Definition& got = definitions[size_t(i)];
                if (comparable(got.definition) != comparable(gloss.definition)) {
                    faults.append(
                        QStringLiteral("%1: '%2' for '%3'").arg(term, got.definition, gloss.definition));
                }
                // A sense may have no example, but any example it has must be one of WordNet's own
                // for that synset.
                if (got.example) {
                    const bool fromWordNet = std::any_of(
                        gloss.examples.cbegin(), gloss.examples.cend(), [&got](const QString& example) {
                            return comparable(example) == comparable(*got.example);
                        });
                    if (!fromWordNet) {
                        faults.append(QStringLiteral("%1: example '%2'").arg(term, *got.example));
                    }
                }
            }
        }
        // Meanings left over after every WordNet part mean the text carried a part of speech
        // WordNet lacks.
        if (meaning != result->meanings.size()) {
            faults.append(term + QStringLiteral(": parts of speech WordNet does not have"));
        }
    }
    restoreStdout.dismiss();
    std::fflush(stdout);
    ::dup2(savedStdout, STDOUT_FILENO);
    ::close(savedStdout);
    // Sorting makes the 40 faults shown the same from run to run, whatever QSet's iteration order.
    faults.sort();
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 faults, among them:\n").arg(faults.size()) +
                                          faults.mid(0, 40).join(QLatin1Char('\n'))));
}

// What the lookup hands on: "several" whole, no sense cut at "2", and no
// word joiner left in the text a user reads or saves.
void TestWordNet::numbersInGlossesStayInTheirSense()
{
    QTemporaryDir cache;
    DictionaryService::Dependencies deps;
    // The service is built from WordNet, its lemmatiser and a temporary cache folder that goes
    // away with the test.
    deps.systemDictionary = std::make_shared<WordNetDictionary>();
    deps.lemmatizer = std::make_shared<WordNetLemmatizer>();
    deps.cacheDir = cache.path();
    DictionaryService service(deps, testHttp());
    const std::optional<DictionaryResult> several =
        service.fetchFromSystemDictionary(QStringLiteral("several"));
    QVERIFY(several);
    QCOMPARE(several->meanings.size(), size_t(1));
    QCOMPARE(several->meanings.front().partOfSpeech, QStringLiteral("adjective"));
    QCOMPARE(several->meanings.front().definitions.size(), size_t(3));
    // Compared against plain text, so a word joiner left after "2" would fail here too.
    QCOMPARE(several->meanings.front().definitions.front().definition,
             QStringLiteral("(used with count nouns) of an indefinite number more than 2 or 3 but not many"));
}

void TestWordNet::unknownTermHasNoRange()
{
    WordNetDictionary dictionary;
    const auto dict = dictionary.activeDictionaries()->first();
    // termRange does not lemmatise, so the inflected "ran" has no range of its own; location -1
    // means not found, for the empty term as well.
    QCOMPARE(dictionary.termRange(dict, "ran", 0).location, -1);
    QCOMPARE(dictionary.termRange(dict, "quendle", 0).location, -1);
    QCOMPARE(dictionary.termRange(dict, "", 0).location, -1);

    // A path with no WordNet files gives a closed database, and a dictionary over it offers no
    // dictionaries at all.
    WordNetDatabase missing(QDir::tempPath() + "/no-wordnet-here");
    QVERIFY(!missing.isOpen());
    WordNetDictionary empty(missing);
    QVERIFY(!empty.activeDictionaries());
}

void TestWordNet::inflectedPartsOfSpeech_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("lemma");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("irregular past") << "ran" << "run" << QStringList{"verb"};
    QTest::newRow("verb or plural noun") << "runs" << "run" << QStringList{"verb", "noun"};
    QTest::newRow("irregular plural") << "mice" << "mouse" << QStringList{"noun"};
    QTest::newRow("comparative") << "better" << "good" << QStringList{"adjective"};
    QTest::newRow("regular past") << "fasted" << "fast" << QStringList{"verb"};
    // The list is empty when the word does not inflect that lemma, or when the word is the lemma
    // itself.
    QTest::newRow("not its lemma") << "ran" << "walk" << QStringList{};
    QTest::newRow("the lemma itself") << "run" << "run" << QStringList{};
}

void TestWordNet::inflectedPartsOfSpeech()
{
    QFETCH(QString, word);
    QFETCH(QString, lemma);
    QFETCH(QStringList, parts);
    WordNetLemmatizer lemmatizer;
    QCOMPARE(lemmatizer.inflectedPartsOfSpeech(word, lemma), parts);
}

namespace {
// A service on the machine's WordNet; no word below needs an online source.
struct WordNetLookups
{
    // Declared before service, so the temporary folder outlives it: members are destroyed in
    // reverse order.
    QTemporaryDir cache;
    std::unique_ptr<DictionaryService> service;

    WordNetLookups()
    {
        DictionaryService::Dependencies deps;
        deps.systemDictionary = std::make_shared<WordNetDictionary>();
        deps.lemmatizer = std::make_shared<WordNetLemmatizer>();
        deps.cacheDir = cache.path();
        service = std::make_unique<DictionaryService>(deps, testHttp());
        // Lookups start only once the service's startup load has finished.
        service->waitForStartupLoad();
    }
    // Pending cache work finishes before the service, and then the folder, go away.
    ~WordNetLookups() { service->waitForPendingCacheWork(); }

    std::optional<DictionaryResult> lookup(const QString& word)
    {
        std::optional<Decoded<DictionaryResult>> outcome;
        service->lookup(word, false, [&outcome](Decoded<DictionaryResult> r) { outcome = std::move(r); });
        // qWaitFor keeps the event loop running for up to 30 s while waiting for the callback; a
        // timeout and a failed result both give nullopt.
        if (!QTest::qWaitFor([&outcome] { return outcome.has_value(); }, 30000) || !outcome->ok()) {
            return std::nullopt;
        }
        return outcome->value();
    }
};

QStringList partsOfSpeech(const DictionaryResult& result)
{
    QStringList parts;
    for (const Meaning& meaning : result.meanings) {
        // The parts of speech in the order the result presents them.
        parts << meaning.partOfSpeech;
    }
    return parts;
}
} // namespace

void TestWordNet::lookupOpensWithTheCommonUse_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("headword");
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QString>("firstDefinition");
    QTest::newRow("quick: the adjective, not the rare noun")
        << "quick" << "quick" << QStringList{"adjective", "adverb", "noun"}
        << "accomplished rapidly and without delay";
    QTest::newRow("run: the verb senses first") << "run" << "run" << QStringList{"verb", "noun"}
                                                << "move fast by using one's feet, with one foot off the ground at "
                                                   "any given time";
    QTest::newRow("ran: the verb it inflects") << "ran" << "run" << QStringList{"verb", "noun"}
                                               << "move fast by using one's feet, with one foot off the ground at "
                                                  "any given time";
    // The headword takes the selected word's accent, lower-cased, even though WordNet's entry is
    // found without it.
    QTest::newRow("café: found without its accent, shown as selected")
        << "Café" << "café" << QStringList{"noun"} << "a small restaurant where drinks and snacks are sold.";
    QTest::newRow("naïve: found without its diaeresis") << "naïve" << "naïve" << QStringList{"adjective"}
                                                        << "marked by or showing unaffected simplicity and lack "
                                                           "of guile or worldly experience";
    QTest::newRow("naive as WordNet writes it") << "naive" << "naive" << QStringList{"adjective"}
                                                << "marked by or showing unaffected simplicity and lack of guile "
                                                   "or worldly experience";
}

// The whole road, from the selected word to what the card shows first (and
// what its + button saves), against the WordNet installed here.
void TestWordNet::lookupOpensWithTheCommonUse()
{
    QFETCH(QString, selected);
    QFETCH(QString, headword);
    QFETCH(QStringList, parts);
    QFETCH(QString, firstDefinition);
    WordNetLookups lookups;
    const std::optional<DictionaryResult> result = lookups.lookup(selected);
    QVERIFY2(result, qPrintable(selected));
    QCOMPARE(result->word, headword);
    QCOMPARE(partsOfSpeech(*result), parts);
    QCOMPARE(result->meanings.front().definitions.front().definition, firstDefinition);
    // A WordNet answer lists only the service's marker for the system dictionary as its source.
    QCOMPARE(result->sourceUrls.value_or(QStringList()),
             QStringList{DictionaryService::systemDictionarySourceMarker()});
}

// "fasted" opens with the verb it inflects, from WordNet and from the memory
// cache alike, while "fast" itself keeps its own order (the adverb first).
void TestWordNet::inflectionOrdersOnlyWhatItHandsOn()
{
    WordNetLookups lookups;
    // own is the order for "fast" asked directly; inflected has the same parts with the verb moved
    // to the front.
    const QStringList own = {"adverb", "adjective", "noun", "verb"};
    const QStringList inflected = {"verb", "adverb", "adjective", "noun"};
    const std::optional<DictionaryResult> fasted = lookups.lookup("fasted");
    QVERIFY(fasted);
    // The inflected form is answered under its lemma, so the headword shown is "fast".
    QCOMPARE(fasted->word, QStringLiteral("fast"));
    QCOMPARE(partsOfSpeech(*fasted), inflected);
    // Looking up "fast" between the two "fasted" lookups shows that the verb-first order did not
    // carry over to the lemma's own result.
    const std::optional<DictionaryResult> fast = lookups.lookup("fast");
    QVERIFY(fast);
    QCOMPARE(partsOfSpeech(*fast), own);
    // The second "fasted" comes from the memory cache and must be put in verb-first order again.
    const std::optional<DictionaryResult> again = lookups.lookup("fasted");
    QVERIFY(again);
    QCOMPARE(partsOfSpeech(*again), inflected);
}

QUILLOMARCH_TEST_MAIN(TestWordNet)
#include "TestWordNet.moc"
