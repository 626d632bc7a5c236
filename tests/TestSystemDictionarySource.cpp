/*
 * Checks how a system dictionary entry becomes a DictionaryResult, and how the service picks a
 * dictionary and asks it for a term. Each data-driven slot pairs a _data method that fills named
 * columns with a slot that fetches one row and compares it. Parser checks call
 * SystemDictionaryParser's static functions directly. Service checks set up the rig's fake system
 * dictionary before start(), then call fetchFromSystemDictionary. They then inspect the terms the
 * fake was asked and the log lines captured after start.
 */
#include "DictionaryServiceRig.h"
#include "LogCapture.h"
#include "TestEnvironment.h"

#include "services/dictionary/SystemDictionaryParser.h"

#include <QtTest>

using Example = std::pair<QString, std::optional<QString>>;

// The system dictionary source: which dictionary is chosen, how a term is
// asked, and how its plain-text entry becomes a DictionaryResult.
class TestSystemDictionarySource : public QObject
{
    Q_OBJECT

private slots:
    void parsesTheReferenceEntry();
    void extractExample_data();
    void extractExample();
    void parseParts_data();
    void parseParts();
    void cleanHeadword_data();
    void cleanHeadword();
    void splitDefinitions_data();
    void splitDefinitions();
    void partsOfSpeech_data();
    void partsOfSpeech();
    void choosesDictionary_data();
    void choosesDictionary();
    void asksTheChosenDictionary();
    void termLength();
};

// The reference entry gives two meanings. A definition keeps its full stop when it has no example,
// the single phonetic has no audio, and synonyms and antonyms are absent rather than empty lists.
void TestSystemDictionarySource::parsesTheReferenceEntry()
{
    LogCapture log;
    const auto result = SystemDictionaryParser::parseSystemDictionaryText("quendle", FakeSystemDictionary::quendleText());
    QVERIFY(result);
    QCOMPARE(result->word, QStringLiteral("quendle"));
    QCOMPARE(result->phonetic.value_or(QString()), QStringLiteral("/ˈkwɛnd(ə)l/"));
    QVERIFY(result->phonetics && result->phonetics->size() == 1);
    QCOMPARE(result->phonetics->front().text.value_or(QString()), QStringLiteral("/ˈkwɛnd(ə)l/"));
    QVERIFY(!result->phonetics->front().audio);
    QCOMPARE(result->sourceUrls.value_or(QStringList()), QStringList{"macOS Dictionary"});
    QCOMPARE(result->meanings.size(), size_t(2));

    const Meaning& noun = result->meanings[0];
    QCOMPARE(noun.partOfSpeech, QStringLiteral("noun"));
    QCOMPARE(noun.definitions.size(), size_t(3));
    QCOMPARE(noun.definitions[0].definition, QStringLiteral("a small copper lamp"));
    QCOMPARE(noun.definitions[0].example.value_or(QString()), QStringLiteral("she lit the quendle"));
    QCOMPARE(noun.definitions[1].definition, QStringLiteral("a lantern"));
    QVERIFY(!noun.definitions[1].example);
    QCOMPARE(noun.definitions[2].definition, QStringLiteral("a beacon."));
    const Meaning& verb = result->meanings[1];
    QCOMPARE(verb.partOfSpeech, QStringLiteral("verb"));
    QCOMPARE(verb.definitions.size(), size_t(1));
    QCOMPARE(verb.definitions[0].definition, QStringLiteral("light with a lamp."));
    for (const Meaning& m : result->meanings) {
        QVERIFY(!m.synonyms && !m.antonyms);
        for (const Definition& d : m.definitions) {
            QVERIFY(!d.synonyms && !d.antonyms);
        }
    }
    // Exactly one log line comes from a successful parse, naming both the word reported and the
    // term looked up.
    QCOMPARE(log.lines(), QStringList{"DictionaryService: ✅ System dictionary returned 2 meaning(s) for 'quendle' "
                                      "(looked up 'quendle')"});
}

void TestSystemDictionarySource::extractExample_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("definition");
    // A column cannot hold an optional, so the slot maps a missing example to "-" when it
    // compares.
    QTest::addColumn<QString>("example"); // "-" for none

    // Only the first colon splits, and only when the text after it passes every check. Single
    // capitalised word, all capitals, a definition under three characters ("ab" is two) or a
    // leading digit each keep the whole text, colon included, as the definition.
    QTest::newRow("capitalised sentence") << "bright: Shining Light" << "bright" << "Shining Light";
    QTest::newRow("single capitalised word") << "gone: Paris" << "gone: Paris" << "-";
    QTest::newRow("all capitals") << "big: LARGE SIZE" << "big: LARGE SIZE" << "-";
    QTest::newRow("definition too short") << "ab: a thing" << "ab: a thing" << "-";
    QTest::newRow("starts with a digit") << "a lamp: 1920s style" << "a lamp: 1920s style" << "-";
    // Curly quotes are taken off the example and its full stop stays; an unquoted example loses
    // its final full stop (next rows).
    QTest::newRow("quoted keeps its full stop") << "a place: “a quiet place.”" << "a place" << "a quiet place.";
    QTest::newRow("cut at space and bullet") << "a place: the quiet place • ok" << "a place" << "the quiet place";
    QTest::newRow("final full stop removed") << "a lamp: she lit it." << "a lamp" << "she lit it";
    QTest::newRow("no colon") << "a lamp" << "a lamp" << "-";
    // Nothing after the colon gives no example, and the definition keeps the colon and trailing
    // space unchanged.
    QTest::newRow("empty example") << "a lamp: " << "a lamp: " << "-";
    QTest::newRow("first colon splits") << "time: the hour: now" << "time" << "the hour: now";
    // A colon followed by a non-breaking space is not a split point.
    QTest::newRow("non-breaking colon is no split") << "ratio:\u00A0a relation" << "ratio:\u00A0a relation" << "-";
}

void TestSystemDictionarySource::extractExample()
{
    QFETCH(QString, text);
    QFETCH(QString, definition);
    QFETCH(QString, example);
    const Example result = SystemDictionaryParser::extractExample(text);
    QCOMPARE(result.first, definition);
    QCOMPARE(result.second.value_or(QStringLiteral("-")), example);
}

void TestSystemDictionarySource::parseParts_data()
{
    QTest::addColumn<QString>("sense");
    QTest::addColumn<QStringList>("definitions"); // "definition|example"

    // A piece after " •" too short to stand as a sense, such as "ok", is dropped: it neither
    // becomes a definition nor stays in the example.
    QTest::newRow("short piece means one sense")
        << "a place: the quiet place • ok" << QStringList{"a place|the quiet place"};
    // The second piece becomes its own definition with no example, so it joins as "a ruin|".
    QTest::newRow("two pieces") << "a place: the quiet place • a ruin"
                                << QStringList{"a place|the quiet place", "a ruin|"};
}

void TestSystemDictionarySource::parseParts()
{
    QFETCH(QString, sense);
    QFETCH(QStringList, definitions);
    QStringList got;
    for (const Definition& d : SystemDictionaryParser::parseParts(sense)) {
        got.append(d.definition + '|' + d.example.value_or(QString()));
    }
    QCOMPARE(got, definitions);
}

void TestSystemDictionarySource::cleanHeadword_data()
{
    QTest::addColumn<QString>("headword");
    QTest::addColumn<QString>("cleaned");

    // The bracketed label and the trailing number are both removed.
    QTest::newRow("bracket and number") << "bank [name] 2" << "bank";
    QTest::newRow("part of speech") << "lead verb" << "lead";
    // A trailing part of speech is removed before a trailing number. So "lead 2 verb" loses
    // "verb", then "2", while in "lead verb 2" only "2" goes.
    QTest::newRow("number then part of speech") << "lead 2 verb" << "lead";
    QTest::newRow("part of speech then number") << "lead verb 2" << "lead verb";
    // A headword that is nothing but a part of speech is left whole.
    QTest::newRow("part of speech alone") << "combining form" << "combining form";
    // "phrasal verb" is matched before "verb", so both words go; only one part of speech is
    // removed per headword (next row).
    QTest::newRow("longest part of speech first") << "get phrasal verb" << "get";
    QTest::newRow("only one removed") << "run noun verb" << "run noun";
}

void TestSystemDictionarySource::cleanHeadword()
{
    QFETCH(QString, headword);
    QFETCH(QString, cleaned);
    QCOMPARE(SystemDictionaryParser::cleanHeadword(headword), cleaned);
}

void TestSystemDictionarySource::splitDefinitions_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QStringList>("definitions");

    // A lone "1" splits nothing, so the number stays in the text.
    QTest::newRow("one numbered sense keeps its number") << "1 a thing" << QStringList{"1 a thing"};
    QTest::newRow("two senses") << "1 a lamp 2 a torch" << QStringList{"a lamp", "a torch"};
    // "ab" is below the minimum sense length and is dropped, while the other sense survives.
    QTest::newRow("too short sense dropped") << "1 ab 2 a torch" << QStringList{"a torch"};
    QTest::newRow("text before first number dropped") << "lead 1 a lamp 2 a torch" << QStringList{"a lamp", "a torch"};
    // Numbers must come in order from 1. Here "24" is not the expected "2", so it stays text; "3"
    // out of order and a first number other than 1 behave the same.
    QTest::newRow("standalone number inside a sense")
        << "1 a period of 24 hours. 2 daytime" << QStringList{"a period of 24 hours.", "daytime"};
    QTest::newRow("number out of order is text")
        << "1 first 3 things 2 second" << QStringList{"first 3 things", "second"};
    QTest::newRow("a number that is not 1 starts nothing")
        << "a span of 24 hours 2 days" << QStringList{"a span of 24 hours 2 days"};
    // Content made only of bracketed labels leaves no definitions.
    QTest::newRow("labels only") << "[informal] [dated]" << QStringList{};
}

void TestSystemDictionarySource::splitDefinitions()
{
    QFETCH(QString, content);
    QFETCH(QStringList, definitions);
    QStringList got;
    for (const Definition& d : SystemDictionaryParser::splitDefinitions(content)) {
        got.append(d.definition);
    }
    QCOMPARE(got, definitions);
}

void TestSystemDictionarySource::partsOfSpeech_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("word");
    // Pieces split at '|' are headword, pronunciation, then body; without a result the list stays
    // empty.
    QTest::addColumn<QStringList>("meanings"); // "pos:count"; empty: no result

    // A part of speech inside a sentence ("verb with") does not open a new meaning.
    QTest::newRow("mid-sentence word starts nothing")
        << "lamp | | noun a thing you verb with" << "lamp" << QStringList{"noun:1"};
    // Without '|' the whole text is the body, and its senses fall under "unknown".
    QTest::newRow("no part of speech") << "a lamp. a torch" << "lamp" << QStringList{"unknown:1"};
    // A body left with only labels, or blank text, gives no result at all.
    QTest::newRow("only labels after the part of speech") << "lamp | | noun [informal] [dated]" << "lamp"
                                                          << QStringList{};
    QTest::newRow("empty text") << "  \n " << "lamp" << QStringList{};
    // With two pieces there is no pronunciation piece; the headword "Lamp" still matches "lamp".
    QTest::newRow("two pieces: headword and body") << "Lamp | noun a light. verb to light." << "lamp"
                                                   << QStringList{"noun:1", "verb:1"};
    // An all-capital marker such as DERIVATIVES ends the senses, so "adjective" after it is not a
    // meaning.
    QTest::newRow("cut markers end the senses") << "lamp | | noun a light. DERIVATIVES lamplike adjective x"
                                                << "lamp" << QStringList{"noun:1"};
    QTest::newRow("modal verb is one part of speech") << "can | | modal verb be able to." << "can"
                                                      << QStringList{"modal verb:1"};
}

void TestSystemDictionarySource::partsOfSpeech()
{
    QFETCH(QString, text);
    QFETCH(QString, word);
    QFETCH(QStringList, meanings);
    const auto result = SystemDictionaryParser::parseSystemDictionaryText(word, text);
    QStringList got;
    if (result) {
        for (const Meaning& m : result->meanings) {
            got.append(m.partOfSpeech + ':' + QString::number(m.definitions.size()));
        }
    }
    QCOMPARE(got, meanings);
    if (result && text.contains('|')) {
        QVERIFY(!result->phonetic); // an empty pronunciation piece gives none
    }
}

void TestSystemDictionarySource::choosesDictionary_data()
{
    QTest::addColumn<bool>("listAvailable");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("found");

    // A name containing "Thesaurus" is passed over for the next one.
    QTest::newRow("thesaurus skipped")
        << true << QStringList{"Oxford American Writer's Thesaurus", "Oxford Dictionary of English"}
        << QStringList{"DictionaryService: Using dictionary: 'Oxford Dictionary of English'"} << true;
    QTest::newRow("WordNet qualifies") << true << QStringList{"WordNet 3.0"}
                                       << QStringList{"DictionaryService: Using dictionary: 'WordNet 3.0'"} << true;
    // When nothing qualifies, each name is logged as available before the skips.
    QTest::newRow("only a thesaurus")
        << true << QStringList{"Oxford American Writer's Thesaurus", "Apple Dictionary"}
        << QStringList{"DictionaryService: Available dictionary: 'Oxford American Writer's Thesaurus'",
                       "DictionaryService: Available dictionary: 'Apple Dictionary'",
                       "DictionaryService: No system dictionary available, skipping",
                       "DictionaryService: No system dictionary available, skipping"}
        << false;
    QTest::newRow("no list") << false << QStringList{}
                             << QStringList{"DictionaryService: Could not get active dictionaries",
                                            "DictionaryService: No system dictionary available, skipping",
                                            "DictionaryService: No system dictionary available, skipping"}
                             << false;
    QTest::newRow("empty list") << true << QStringList{}
                                << QStringList{"DictionaryService: No system dictionary available, skipping",
                                               "DictionaryService: No system dictionary available, skipping"}
                                << false;
}

void TestSystemDictionarySource::choosesDictionary()
{
    QFETCH(bool, listAvailable);
    QFETCH(QStringList, names);
    QFETCH(QStringList, lines);
    QFETCH(bool, found);

    DictionaryServiceRig rig;
    // nullopt stands for the active-dictionary list being unavailable.
    rig.system->setActiveDictionaries(listAvailable ? std::optional<QStringList>(names) : std::nullopt);
    rig.addSystemEntries({"lamp"});
    DictionaryService& service = rig.start();
    LogCapture log;
    // Two lookups: the dictionary is chosen once, but each failed lookup logs its own "skipping"
    // line, which is why those lines appear twice.
    QCOMPARE(service.fetchFromSystemDictionary("lamp").has_value(), found);
    QCOMPARE(service.fetchFromSystemDictionary("lamp").has_value(), found);
    QStringList got = log.linesStartingWith("DictionaryService: ");
    // Success lines are removed, so rows that find a dictionary compare only the "Using
    // dictionary" line.
    got.removeIf([](const QString& l) { return l.contains("✅"); });
    QCOMPARE(got, lines);
    QCOMPARE(rig.system->activeDictionaryQueries(), 1); // chosen once per process
}

void TestSystemDictionarySource::asksTheChosenDictionary()
{
    DictionaryServiceRig rig;
    rig.system->setEntry("quendle", FakeSystemDictionary::quendleText());
    rig.system->setEntryWithoutText("lamp");
    DictionaryService& service = rig.start();
    LogCapture log;

    // The term is trimmed of surrounding whitespace before the dictionary is asked; the fake
    // records "quendle".
    const auto quendle = service.fetchFromSystemDictionary("  quendle\n");
    QVERIFY(quendle);
    QCOMPARE(quendle->meanings.size(), size_t(2));
    // A term the dictionary lacks and an entry without text both give nullopt but log different
    // lines.
    QVERIFY(!service.fetchFromSystemDictionary("glorp"));
    QVERIFY(!service.fetchFromSystemDictionary("lamp"));
    QCOMPARE(rig.system->termsAsked(), (QStringList{"quendle", "glorp", "lamp"}));
    QVERIFY(log.contains("DictionaryService: System dictionary — no term found for 'glorp'"));
    QVERIFY(log.contains("DictionaryService: System dictionary — no definition for 'lamp'"));
}

// Lengths count what the user sees: 200 accented letters made of two code
// points each are still 200 characters.
void TestSystemDictionarySource::termLength()
{
    DictionaryServiceRig rig;
    DictionaryService& service = rig.start();
    const QString composed = QString("e\u0301").repeated(200);
    // A term over 200 characters is refused before the dictionary is asked.
    QVERIFY(!service.fetchFromSystemDictionary(QString(201, 'a')));
    QVERIFY(rig.system->termsAsked().isEmpty());
    QVERIFY(!service.fetchFromSystemDictionary(QString(200, 'a')));
    // The 400-code-unit composed term counts as 200 characters and is asked.
    QVERIFY(!service.fetchFromSystemDictionary(composed));
    QCOMPARE(rig.system->termsAsked(), (QStringList{QString(200, 'a'), composed}));
    // A term that is blank once trimmed is never asked, so the count stays at two.
    QVERIFY(!service.fetchFromSystemDictionary("   "));
    QCOMPARE(rig.system->termsAsked().size(), 2);
}

QUILLOMARCH_TEST_MAIN(TestSystemDictionarySource)
#include "TestSystemDictionarySource.moc"
