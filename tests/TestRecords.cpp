/*
 * Checks the JSON readers and writers of the dictionary records. A table of texts is read as one
 * of four record kinds. Each successful read is written back and compared byte for byte with an
 * expected compact form, and each failed read must name the offending member or cause in its error
 * text. The remaining slots build records in code to pin the writer's member order, check that
 * absent and empty optionals keep their difference through a write-read-write cycle, and check
 * that escaped text reads back unchanged.
 */
#include "TestEnvironment.h"

#include "models/DictionaryResult.h"
#include "models/LocalDictionaryEntry.h"
#include "models/WiktionaryResponse.h"

#include <QtTest>

class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    void reading_data();
    void reading();
    void writesMembersInFieldOrder();
    void roundTripKeepsEveryField();
    void writerEscapesText();
};

// Each row reads one text as one record kind; when it reads, the record is
// written back and compared with the expected compact form.
void TestRecords::reading_data()
{
    // Only one of the last two columns matters per row: written is compared when the read
    // succeeds, errorPart must appear in the error text when it fails, and the unused one is left
    // empty.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("errorPart");

    // Unmodelled members (license, sourceUrl, extra) are dropped on write, and an empty audio
    // string is kept as present rather than read as absent.
    QTest::newRow("service element with extra members at every level")
        << "result"
        << QByteArray(R"({"word":"test","license":{"name":"CC"},"phonetics":[{"text":"/tɛst/","audio":"","sourceUrl":"x"}],)"
                      R"("meanings":[{"partOfSpeech":"noun","extra":1,"definitions":[{"definition":"A trial.","example":"a test"}]}]})")
        << true
        << QByteArray(R"({"word":"test","phonetics":[{"text":"/tɛst/","audio":""}],)"
                      R"("meanings":[{"partOfSpeech":"noun","definitions":[{"definition":"A trial.","example":"a test"}]}]})")
        << QString();
    QTest::newRow("element without meanings fails")
        << "result" << QByteArray(R"({"word":"test"})") << false << QByteArray() << "meanings";
    // One bad element fails the whole array rather than being skipped, and the error still names
    // the element's missing member.
    QTest::newRow("reply array fails with one bad element")
        << "array"
        << QByteArray(R"([{"word":"a","meanings":[]},{"word":"b"}])") << false << QByteArray() << "meanings";
    // Only the first element is written back, since reading() takes front(), so this row compares
    // element a alone.
    QTest::newRow("reply array of good elements")
        << "array" << QByteArray(R"([{"word":"a","meanings":[]},{"word":"b","meanings":[]}])") << true
        << QByteArray(R"({"word":"a","meanings":[]})") << QString();
    // A null optional member reads as absent and is then left out of the written text.
    QTest::newRow("null phonetic reads as absent")
        << "result" << QByteArray(R"({"word":"w","phonetic":null,"meanings":[]})") << true
        << QByteArray(R"({"word":"w","meanings":[]})") << QString();
    // A null required member is an error, not an absent value.
    QTest::newRow("null word fails")
        << "result" << QByteArray(R"({"word":null,"meanings":[]})") << false << QByteArray() << "null";
    // A present but empty list keeps its presence and is written back as [].
    QTest::newRow("empty sourceUrls stays an empty list")
        << "result" << QByteArray(R"({"word":"w","meanings":[],"sourceUrls":[]})") << true
        << QByteArray(R"({"word":"w","meanings":[],"sourceUrls":[]})") << QString();
    // The input has word after meanings, but the output follows the record's own member order.
    QTest::newRow("bare result writes only word and meanings")
        << "result" << QByteArray(R"({"meanings":[],"word":"w"})") << true
        << QByteArray(R"({"word":"w","meanings":[]})") << QString();
    // A wrong-typed optional member fails the read instead of being ignored.
    QTest::newRow("optional member of the wrong type fails")
        << "result" << QByteArray(R"({"word":"w","phonetic":3,"meanings":[]})") << false << QByteArray()
        << "phonetic";
    // A single number inside synonyms fails the whole record, four levels down.
    QTest::newRow("wrong type inside a list fails the whole")
        << "result" << QByteArray(R"({"word":"w","meanings":[{"partOfSpeech":"n","definitions":[{"definition":"d","synonyms":[1]}]}]})")
        << false << QByteArray() << "synonyms";
    // A phonetic with no members is kept and written as {}, not dropped.
    QTest::newRow("empty phonetic object writes as {}")
        << "result" << QByteArray(R"({"word":"w","phonetics":[{}],"meanings":[]})") << true
        << QByteArray(R"({"word":"w","phonetics":[{}],"meanings":[]})") << QString();
    // Truncated text fails before any member is checked.
    QTest::newRow("text that is not JSON")
        << "result" << QByteArray("{\"word\":") << false << QByteArray() << "not JSON";
    // Wiktionary rows compare a summary instead of JSON: en: plus the count of English entries, or
    // en:absent. A reply with no en key still reads successfully.
    QTest::newRow("wiktionary without en")
        << "wiktionary" << QByteArray(R"({"fr":[{"partOfSpeech":"Noun","definitions":[]}]})") << true
        << QByteArray("en:absent") << QString();
    QTest::newRow("wiktionary entry without definitions fails")
        << "wiktionary" << QByteArray(R"({"en":[{"partOfSpeech":"Noun","language":"English"}]})") << false
        << QByteArray() << "definitions";
    // Only the en member is checked, so a number under de is accepted. The HTML inside a
    // definition is read as plain text, and the summary counts one English entry.
    QTest::newRow("wiktionary other languages may be anything")
        << "wiktionary"
        << QByteArray(R"({"de":5,"en":[{"partOfSpeech":"Noun","definitions":[{"definition":"<b>x</b>","examples":["e"]}]}]})")
        << true << QByteArray("en:1") << QString();
    // The second element lacks definition, and that fails the whole dictionary.json array.
    QTest::newRow("dictionary.json element without definition fails")
        << "local"
        << QByteArray(R"([{"word":"ice cream","partOfSpeech":"noun","definition":"d"},{"word":"x","partOfSpeech":"noun"}])")
        << false << QByteArray() << "definition";
    // Local entries come out as word, partOfSpeech, definition, example, whatever order the input
    // used.
    QTest::newRow("dictionary.json round trip")
        << "local"
        << QByteArray(R"([{"example":"e","definition":"d","partOfSpeech":"noun","word":"ice cream"}])") << true
        << QByteArray(R"([{"word":"ice cream","partOfSpeech":"noun","definition":"d","example":"e"}])") << QString();
}

void TestRecords::reading()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QByteArray, written);
    QFETCH(QString, errorPart);

    bool readOk = false;
    QString error;
    QByteArray output;
    if (kind == "result") {
        auto r = DictionaryResult::fromJson(input);
        readOk = r.ok();
        // failureText is taken on every path, but it is only checked when the row expects failure.
        error = failureText(r);
        if (readOk) {
            // value() is only touched once ok() has been confirmed.
            output = r.value().toJson();
        }
    } else if (kind == "array") {
        auto r = DictionaryResult::arrayFromJson(input);
        readOk = r.ok();
        error = failureText(r);
        if (readOk) {
            output = r.value().front().toJson();
        }
    } else if (kind == "wiktionary") {
        auto r = WiktionaryResponse::fromJson(input);
        readOk = r.ok();
        error = failureText(r);
        if (readOk) {
            output = r.value().en ? "en:" + QByteArray::number(qsizetype(r.value().en->size())) : "en:absent";
        }
    } else if (kind == "local") {
        auto r = LocalDictionaryEntry::arrayFromJson(input);
        readOk = r.ok();
        error = failureText(r);
        if (readOk) {
            output = LocalDictionaryEntry::arrayToJson(r.value());
        }
    }

    QCOMPARE(readOk, ok);
    if (ok) {
        QCOMPARE(output, written);
    } else {
        // The failure message carries the actual error text, so a wrong message can be seen
        // directly.
        QVERIFY2(error.contains(errorPart), qPrintable("error should name '" + errorPart + "': " + error));
    }
}

void TestRecords::writesMembersInFieldOrder()
{
    DictionaryResult r;
    r.word = "run";
    r.phonetic = "/rʌn/";
    r.phonetics = std::vector<Phonetic>{{QString("/rʌn/"), QString("https://a/run.mp3")}};
    // The definition's empty antonyms list is present, so it writes as [], while the meaning's
    // nullopt synonyms are left out entirely. The expected text below shows both cases.
    r.meanings = {Meaning{"verb", {Definition{"move fast", QString("run home"), QStringList{"sprint"}, QStringList{}}},
                          std::nullopt, QStringList{"walk"}}};
    r.sourceUrls = QStringList{"macOS Dictionary"};
    // Members appear as word, phonetic, phonetics, meanings, sourceUrls, and within a definition
    // as definition, example, synonyms, antonyms.
    QCOMPARE(r.toJson(),
             QByteArray(R"({"word":"run","phonetic":"/rʌn/","phonetics":[{"text":"/rʌn/","audio":"https://a/run.mp3"}],)"
                        R"("meanings":[{"partOfSpeech":"verb","definitions":[{"definition":"move fast","example":"run home",)"
                        R"("synonyms":["sprint"],"antonyms":[]}],"antonyms":["walk"]}],"sourceUrls":["macOS Dictionary"]})"));
}

void TestRecords::roundTripKeepsEveryField()
{
    DictionaryResult r;
    r.word = "ice cream";
    // This mixes absent optionals (example, definition synonyms, meaning antonyms) with present
    // but empty ones (definition antonyms, sourceUrls), so the read must keep the two apart.
    r.meanings = {Meaning{"noun", {Definition{"frozen dessert", std::nullopt, std::nullopt, QStringList{}}},
                          QStringList{"ice"}, std::nullopt}};
    r.sourceUrls = QStringList{};
    auto back = DictionaryResult::fromJson(r.toJson());
    QVERIFY(back.ok());
    QCOMPARE(back.value().toJson(), r.toJson());
    // These checks inspect the read record directly, not just its text, to confirm presence
    // survives.
    QVERIFY(back.value().sourceUrls.has_value());
    QVERIFY(!back.value().meanings[0].definitions[0].example.has_value());
    QVERIFY(back.value().meanings[0].definitions[0].antonyms.has_value());
}

void TestRecords::writerEscapesText()
{
    DictionaryResult r;
    // The word holds a quote, a backslash, a newline, a tab, control character 0x01 and non-ASCII
    // letters, each of which the writer must escape or encode so the reader returns the same
    // string.
    r.word = QString::fromUtf8("a\"b\\c\nd\te\x01 é—");
    auto back = DictionaryResult::fromJson(r.toJson());
    QVERIFY2(back.ok(), qPrintable(failureText(back)));
    QCOMPARE(back.value().word, r.word);
}

QUILLOMARCH_TEST_MAIN(TestRecords)
#include "TestRecords.moc"
