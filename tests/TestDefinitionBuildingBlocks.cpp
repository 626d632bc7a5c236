/*
 * Table-driven checks of the helpers the definition views share: how a stored source or tag is
 * named, how AI synonyms and antonyms become a note, which phonetic audio address is used, how
 * quoted examples are shown, and how definition rows are keyed and summarised. Each row feeds one
 * input to one free function or SourceTags call and compares the exact string, URL or key, so
 * changing a label or format means changing its table too.
 */
#include "TestEnvironment.h"

#include "models/SourceTags.h"
#include "views/card/DefinitionBuildingBlocks.h"

#include <QtTest>

// Registers std::optional<QUrl> with Qt's meta-type system so audioAddress_data can use it as a
// column type.
Q_DECLARE_METATYPE(std::optional<QUrl>)

// The small rules both definition views share, as tables.
class TestDefinitionBuildingBlocks : public QObject
{
    Q_OBJECT

private slots:
    void sourceLabels_data();
    void sourceLabels();
    void storedTagsAndTheirNames_data();
    void storedTagsAndTheirNames();
    void insightNotes_data();
    void insightNotes();
    void audioAddress_data();
    void audioAddress();
    void exampleQuotes_data();
    void exampleQuotes();
    void rowKeysAndContext();
};

// The system-dictionary marker matches only with exact case; a Wiktionary address is named before
// the general rule that shows a host, and a capital W in the host escapes that rule, leaving the
// host shown in lower case. Text without a host, plain text and the empty string come back
// unchanged.
void TestDefinitionBuildingBlocks::sourceLabels_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("label");
    QTest::newRow("system dictionary") << "macOS Dictionary" << "WordNet";
    QTest::newRow("system dictionary, other capitals") << "macos dictionary" << "macos dictionary";
    QTest::newRow("wiktionary page before host rule") << "https://en.wiktionary.org/wiki/run" << "Wiktionary";
    QTest::newRow("capital W is not wiktionary") << "https://en.Wiktionary.org/wiki/run" << "en.wiktionary.org";
    QTest::newRow("capital W, not an address") << "Wiktionary" << "Wiktionary";
    QTest::newRow("free dictionary service") << "https://api.dictionaryapi.dev/api/v2/entries/en/run"
                                             << "Free Dictionary API";
    QTest::newRow("other address gives its host") << "https://www.example.org/words/run" << "www.example.org";
    QTest::newRow("http without a host") << "http:nothing" << "http:nothing";
    QTest::newRow("plain text") << "My notes" << "My notes";
    QTest::newRow("empty") << "" << "";
}

void TestDefinitionBuildingBlocks::sourceLabels()
{
    QFETCH(QString, source);
    QFETCH(QString, label);
    QCOMPARE(dictionarySourceLabel(source), label);
}

void TestDefinitionBuildingBlocks::storedTagsAndTheirNames_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    // Pins the stored tag strings, so a changed constant fails here instead of letting the rows
    // below pass for the wrong reason.
    QCOMPARE(SourceTags::systemDictionary(), QStringLiteral("NOAD"));
    QCOMPARE(SourceTags::systemDictionaryMarker(), QStringLiteral("macOS Dictionary"));
    QCOMPARE(SourceTags::ai(), QStringLiteral("AI"));
    QTest::newRow("main result") << SourceTags::systemDictionary() << "WordNet";
    QTest::newRow("system dictionary marker") << SourceTags::systemDictionaryMarker() << "WordNet";
    QTest::newRow("AI") << SourceTags::ai() << "AI";
    QTest::newRow("Wiktionary") << SourceTags::wiktionary() << "Wiktionary";
    QTest::newRow("free dictionary") << SourceTags::freeDictionaryAPI() << "Free Dictionary API";
    QTest::newRow("unknown tag as stored") << "My own source" << "My own source";
    // Mapping is case sensitive: the lower-case form of the system dictionary tag is shown as
    // stored.
    QTest::newRow("case matters") << "noad" << "noad";
    QTest::newRow("empty") << "" << "";
}

void TestDefinitionBuildingBlocks::storedTagsAndTheirNames()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QCOMPARE(SourceTags::displayName(stored), shown);
}

void TestDefinitionBuildingBlocks::insightNotes_data()
{
    QTest::addColumn<QStringList>("synonyms");
    QTest::addColumn<QStringList>("antonyms");
    QTest::addColumn<QString>("notes");
    // Items are joined by ", " after "Synonyms: " or "Antonyms: ", and the two parts by ". " with
    // no final full stop; an empty list leaves its part out, and both empty give an empty string.
    QTest::newRow("both") << QStringList{"quick", "fast"} << QStringList{"slow"}
                          << "Synonyms: quick, fast. Antonyms: slow";
    QTest::newRow("synonyms only") << QStringList{"quick"} << QStringList{} << "Synonyms: quick";
    QTest::newRow("antonyms only") << QStringList{} << QStringList{"slow", "late"} << "Antonyms: slow, late";
    QTest::newRow("neither") << QStringList{} << QStringList{} << "";
}

void TestDefinitionBuildingBlocks::insightNotes()
{
    QFETCH(QStringList, synonyms);
    QFETCH(QStringList, antonyms);
    QFETCH(QString, notes);
    QCOMPARE(buildAIInsightNotes(AIWordInsight{std::nullopt, "x", std::nullopt, synonyms, antonyms}), notes);
}

void TestDefinitionBuildingBlocks::audioAddress_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<std::optional<QUrl>>("url");
    // Each row fills %1 with an optional phonetics array, keeping a minimal valid entry so
    // decoding succeeds.
    const QString base = R"({"word":"w","meanings":[]%1})";
    // The first usable audio address wins: empty or absent entries, file and qrc addresses and
    // ones that fail to parse are passed over, and if none is left there is no URL.
    QTest::newRow("no phonetics") << base.arg("") << std::optional<QUrl>();
    QTest::newRow("empty first, valid second")
        << base.arg(R"(,"phonetics":[{"audio":""},{"audio":"https://a.example/w.mp3"}])")
        << std::optional(QUrl("https://a.example/w.mp3"));
    QTest::newRow("absent first") << base.arg(R"(,"phonetics":[{"text":"/w/"},{"audio":"http://a.example/w.mp3"}])")
                                  << std::optional(QUrl("http://a.example/w.mp3"));
    QTest::newRow("local file skipped")
        << base.arg(R"(,"phonetics":[{"audio":"file:///etc/passwd"},{"audio":"https://a.example/w.mp3"}])")
        << std::optional(QUrl("https://a.example/w.mp3"));
    QTest::newRow("resource skipped") << base.arg(R"(,"phonetics":[{"audio":"qrc:/symbols/x.svg"}])")
                                      << std::optional<QUrl>();
    QTest::newRow("unparsable skipped") << base.arg(R"(,"phonetics":[{"audio":"https://exa mple/%zz"}])")
                                        << std::optional<QUrl>();
}

void TestDefinitionBuildingBlocks::audioAddress()
{
    QFETCH(QString, json);
    QFETCH(std::optional<QUrl>, url);
    const Decoded<DictionaryResult> result = DictionaryResult::fromJson(json.toUtf8());
    // Decoding must succeed first, so a malformed row reports its decoding failure rather than a
    // misleading URL mismatch.
    QVERIFY2(result.ok(), qPrintable(failureText(result)));
    QCOMPARE(audioURL(result.value()), url);
    // No result at all also gives no URL.
    QCOMPARE(audioURL(std::nullopt), std::optional<QUrl>());
}

void TestDefinitionBuildingBlocks::exampleQuotes_data()
{
    QTest::addColumn<QString>("example");
    QTest::addColumn<QString>("shown");
    // Straight double quotes at the ends are stripped, even all three of a string made only of
    // quotes, while inner quotes and curly quotes stay.
    QTest::newRow("quoted") << "\"a cat\"" << "a cat";
    QTest::newRow("inner quotes stay") << "\"say \"hi\" now\"" << "say \"hi\" now";
    QTest::newRow("only quotes") << "\"\"\"" << "";
    QTest::newRow("unquoted") << "plain" << "plain";
    QTest::newRow("typographic quotes stay") << "“curly”" << "“curly”";
}

void TestDefinitionBuildingBlocks::exampleQuotes()
{
    QFETCH(QString, example);
    QFETCH(QString, shown);
    QCOMPARE(exampleForDisplay(example), shown);
}

void TestDefinitionBuildingBlocks::rowKeysAndContext()
{
    // An empty source leaves the key as part of speech and index; otherwise source, part of speech
    // and index are joined by colons.
    QCOMPARE(definitionRowKey(QString(), "noun", 0), QStringLiteral("noun:0"));
    QCOMPARE(definitionRowKey("wiktionary", "Proper noun", 12), QStringLiteral("wiktionary:Proper noun:12"));

    DictionaryResult result;
    result.meanings = {Meaning{"noun", {Definition{"one", {}, {}, {}}}, {}, {}},
                       Meaning{"verb", {Definition{"two", {}, {}, {}}, Definition{"three", {}, {}, {}}}, {}, {}}};
    // The verb's second definition, "three", is left out of the context; dropping the verb leaves
    // "one", and no meanings give an empty string.
    QCOMPARE(definitionsContext(result), QStringLiteral("one two"));
    result.meanings.resize(1);
    QCOMPARE(definitionsContext(result), QStringLiteral("one"));
    result.meanings.clear();
    QCOMPARE(definitionsContext(result), QString());
}

QUILLOMARCH_TEST_MAIN(TestDefinitionBuildingBlocks)
#include "TestDefinitionBuildingBlocks.moc"
