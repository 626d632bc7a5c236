/*
 * Exercises the AI word-insight pipeline end to end. AIInsightService builds a prompt from a word
 * and up to two dictionary definitions, then parses the model's labelled reply into an
 * AIWordInsight. AIWordInsight encodes and decodes itself as JSON, and AIInsightCache stores each
 * insight as a JSON file named by wordFileKey under the application-support AIInsights folder.
 * Table-driven slots take their rows from a _data twin through QFETCH. The cache slots share that
 * one folder and write files into it directly to mimic undecodable or word-less files; a load must
 * answer only for the word a file belongs to.
 */
#include "LogCapture.h"
#include "TestEnvironment.h"

#include "services/ai/AIInsightCache.h"
#include "services/ai/AIInsightService.h"
#include "utilities/AppPaths.h"
#include "utilities/JsonWriter.h"
#include "utilities/WordFileKey.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

// Registers AIWordInsight with Qt's meta-type system, which QTest::addColumn<AIWordInsight> and
// QFETCH need to carry it as a column value in parseReply's rows.
Q_DECLARE_METATYPE(AIWordInsight)

namespace {
// The insight prompt as its fifteen lines read, each ending in a line feed.
QString expectedPrompt(const QString& word)
{
    // Each entry gains one line feed in the loop below, so the final empty entry makes the prompt
    // end in two line feeds; callers append any context text after that.
    const QStringList lines = {
        "You are a vocabulary assistant. For the word \"" + word + "\", provide:",
        "",
        "1. PART OF SPEECH: One word — noun, verb, adjective, adverb, preposition, conjunction, interjection, or "
        "pronoun. Use lowercase.",
        "2. EXPLANATION: One easy-to-understand sentence that defines the word. Write it as a direct definition (e.g. "
        "\"To find out what is wrong...\" or \"A brief moment...\")—do NOT start with \"[word] means\" or \"To [word] "
        "means\".",
        "3. EXAMPLE SENTENCE: One short example sentence that uses the word naturally in context, so the user can see "
        "how it is used.",
        "4. SYNONYMS: A comma-separated list of 3-5 common synonyms.",
        "5. ANTONYMS: A comma-separated list of 2-4 common antonyms.",
        "",
        "Format your response exactly like this:",
        "Part of speech: [noun/verb/adjective/etc]",
        "Explanation: [your one-sentence explanation]",
        "Example sentence: [one sentence using the word in context]",
        "Synonyms: [word1, word2, word3]",
        "Antonyms: [word1, word2]",
        "",
    };
    QString prompt;
    for (const QString& line : lines) {
        prompt += line + '\n';
    }
    return prompt;
}

// Builds an AIWordInsight in member order: part of speech, explanation, example, synonyms,
// antonyms. The lists default to empty so rows can leave them out, while std::nullopt stands for a
// field the reply or JSON lacks.
AIWordInsight insight(std::optional<QString> pos, QString explanation, std::optional<QString> example,
                      QStringList synonyms = {}, QStringList antonyms = {})
{
    return AIWordInsight{std::move(pos), std::move(explanation), std::move(example), std::move(synonyms),
                         std::move(antonyms)};
}
} // namespace

// QtTest runs the private slots in declaration order, and each slot with a _data twin runs once
// per row that the twin adds.
class TestAIInsight : public QObject
{
    Q_OBJECT

private slots:
    void promptText_data();
    void promptText();
    void contextFromDefinitionsAcrossMeanings();

    void parseReply_data();
    void parseReply();
    void replyWithoutAnyExplanationFails();

    void wordFileKey_data();
    void wordFileKey();
    void wordsWithoutLettersGetAFileOfTheirOwn_data();
    void wordsWithoutLettersGetAFileOfTheirOwn();
    void insightJsonRoundTripKeepsFieldOrder();
    void insightJsonRequiredMembers_data();
    void insightJsonRequiredMembers();
    void cacheStoresAndLoadsUnderTheWordKey();
    void cacheFileThatDoesNotDecodeIsAbsent();
    void longWordsAreKept_data();
    void longWordsAreKept();
    void cachedInsightAnswersOnlyItsOwnWord_data();
    void cachedInsightAnswersOnlyItsOwnWord();
    void olderFileWithoutItsWordAnswersOnlyAWordItsKeyKeepsWhole_data();
    void olderFileWithoutItsWordAnswersOnlyAWordItsKeyKeepsWhole();
    void clearAllRemovesFilesAndSignals();
    void clearAllWithoutAListableFolderDoesNothing();
};

void TestAIInsight::promptText_data()
{
    QTest::addColumn<QStringList>("definitions");
    QTest::addColumn<QString>("tail");
    // With no definitions the prompt is exactly expectedPrompt, ending in the blank line;
    // otherwise the context line follows that blank line with no line feed of its own.
    QTest::newRow("no definitions: ends after the empty line") << QStringList() << "";
    QTest::newRow("one definition") << QStringList{"Lasting a very short time."}
                                    << "Dictionary definition for context: Lasting a very short time.";
    // Worked case: three definitions give only the first two, joined by one space after the fixed
    // lead-in, and the third never reaches the prompt.
    QTest::newRow("three definitions: first two, one blank between")
        << QStringList{"Lasting a very short time.", "A fleeting thing.", "Never shown."}
        << "Dictionary definition for context: Lasting a very short time. A fleeting thing.";
}

void TestAIInsight::promptText()
{
    QFETCH(QStringList, definitions);
    QFETCH(QString, tail);
    // buildPrompt takes the text promptContext makes, so this checks both together; the word
    // appears only in the first line.
    const QString prompt =
        AIInsightService::buildPrompt("ephemeral", AIInsightService::promptContext(definitions));
    QCOMPARE(prompt, expectedPrompt("ephemeral") + tail);
}

void TestAIInsight::contextFromDefinitionsAcrossMeanings()
{
    DictionaryResult result;
    result.word = "run";
    // The verb has one definition and the noun two; the expected context is the verb's definition,
    // then the noun's first, so existingDefinitions must list them meaning by meaning before
    // promptContext keeps two of the three.
    result.meanings = {Meaning{"verb", {Definition{"Move fast on foot.", {}, {}, {}}}, {}, {}},
                       Meaning{"noun", {Definition{"An act of running.", {}, {}, {}}, Definition{"A series.", {}, {}, {}}},
                               {}, {}}};
    QCOMPARE(AIInsightService::promptContext(AIInsightService::existingDefinitions(result)),
             QString("Move fast on foot. An act of running."));
}

void TestAIInsight::parseReply_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("word");
    QTest::addColumn<AIWordInsight>("expected");

    QTest::newRow("the asked format") << "Part of speech: adjective\n"
                                         "Explanation: Lasting for a very short time.\n"
                                         "Example sentence: Fame is ephemeral.\n"
                                         "Synonyms: fleeting, transient, brief\n"
                                         "Antonyms: permanent, lasting"
                                      << "ephemeral"
                                      << insight("adjective", "Lasting for a very short time.", "Fame is ephemeral.",
                                                 {"fleeting", "transient", "brief"}, {"permanent", "lasting"});
    // Labels match without regard to case, CR LF endings are accepted, and spaces and tabs around
    // values and list items are trimmed.
    QTest::newRow("labels in upper case, CR LF, padding")
        << "  PART OF SPEECH:  noun \r\nEXPLANATION:\tA small thing.\r\nEXAMPLE SENTENCE: A thing.\r\n"
           "SYNONYMS: item ,  object\r\nANTONYMS: nothing\r\n"
        << "thing" << insight("noun", "A small thing.", "A thing.", {"item", "object"}, {"nothing"});
    // Without any label, the first non-empty line, trimmed, becomes the explanation, and the
    // example stays absent.
    QTest::newRow("no labels: first non-empty line")
        << "\n\n  Quick and short.  \nSecond line.\n" << "brief"
        << insight(std::nullopt, "Quick and short.", std::nullopt);
    // "In plain terms:" and "Example:" are accepted as shorter labels for the explanation and the
    // example sentence.
    QTest::newRow("short labels") << "In plain terms: Plain words.\nExample: Used here." << "x"
                                  << insight(std::nullopt, "Plain words.", "Used here.");
    // Separators with nothing between them give no items, so a list of only commas comes back
    // empty.
    QTest::newRow("empty lists") << "Explanation: E.\nSynonyms:\nAntonyms: , ,," << "x"
                                 << insight(std::nullopt, "E.", std::nullopt);
    // A label with nothing after it yields an empty string, unlike a missing label, which yields
    // std::nullopt.
    QTest::newRow("bare part of speech is present and empty") << "Part of speech:\nExplanation: E." << "x"
                                                               << insight(QString(""), "E.", std::nullopt);
    // A repeated label replaces the earlier value; lists from two lines are not merged.
    QTest::newRow("the last line of a label wins")
        << "Explanation: First.\nSynonyms: a\nExplanation: Second.\nSynonyms: b, c" << "x"
        << insight(std::nullopt, "Second.", std::nullopt, {"b", "c"});
    // A leading number or bold markers make a line unlabelled, so only the plain "Explanation:"
    // line counts.
    QTest::newRow("echoed numbering is not a label")
        << "1. PART OF SPEECH: noun\n**Explanation:** Bold.\nExplanation: Real." << "x"
        << insight(std::nullopt, "Real.", std::nullopt);
    // The first-line fallback applies only when no explanation label exists, so the chatty opening
    // line is ignored here.
    QTest::newRow("unlabelled line only used without an explanation line")
        << "Sure! Here it is:\nExplanation: Real." << "x" << insight(std::nullopt, "Real.", std::nullopt);
    // A leading "word means", "to word means", "to word is" or "word is" is stripped, matched
    // without regard to case, and the rest starts with a capital letter.
    QTest::newRow("lead-in: word means") << "Explanation: Ephemeral means lasting a short time." << "Ephemeral"
                                         << insight(std::nullopt, "Lasting a short time.", std::nullopt);
    QTest::newRow("lead-in: to word means") << "Explanation: to debug means finding faults." << "debug"
                                            << insight(std::nullopt, "Finding faults.", std::nullopt);
    QTest::newRow("lead-in: to word is") << "Explanation: To err is to make a mistake." << "err"
                                         << insight(std::nullopt, "To make a mistake.", std::nullopt);
    QTest::newRow("lead-in: word is, capital kept") << "Explanation: Sonder is Something felt." << "sonder"
                                                    << insight(std::nullopt, "Something felt.", std::nullopt);
    // Stripping happens only at the start of the explanation; a later mention of the word leaves
    // the text, lower-case first letter included, untouched.
    QTest::newRow("word mentioned later keeps its text")
        << "Explanation: something that is ephemeral means brief." << "ephemeral"
        << insight(std::nullopt, "something that is ephemeral means brief.", std::nullopt);
}

void TestAIInsight::parseReply()
{
    QFETCH(QString, reply);
    QFETCH(QString, word);
    QFETCH(AIWordInsight, expected);
    const AIResult<AIWordInsight> parsed = AIInsightService::parseFormattedResponse(reply, word);
    // Checked first so that a failed parse stops the row before value() is read; comparing field
    // by field makes a failure name the field that differs.
    QVERIFY(parsed.ok());
    QCOMPARE(parsed.value().partOfSpeech, expected.partOfSpeech);
    QCOMPARE(parsed.value().plainExplanation, expected.plainExplanation);
    QCOMPARE(parsed.value().exampleSentence, expected.exampleSentence);
    QCOMPARE(parsed.value().synonyms, expected.synonyms);
    QCOMPARE(parsed.value().antonyms, expected.antonyms);
}

void TestAIInsight::replyWithoutAnyExplanationFails()
{
    // An empty insight would be cached for good; failing lets the user retry.
    for (const QString& reply : {QString(""), QString("\n \n"), QString("Synonyms: a\nAntonyms: b"),
                                QString("Explanation:   ")}) {
        // Each reply lacks a non-blank explanation: empty, only whitespace lines, only list
        // labels, or a label followed by spaces.
        const AIResult<AIWordInsight> parsed = AIInsightService::parseFormattedResponse(reply, "x");
        QVERIFY2(!parsed.ok(), qPrintable(reply));
        // The error text is compared exactly, so changing the service's message breaks this test.
        QCOMPARE(parsed.error().errorDescription(), QString("Could not parse AI response"));
    }
}

void TestAIInsight::wordFileKey_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("key");
    // The key lowercases, turns each space into '_', keeps letters, digits and '_', and drops the
    // rest; in the path row the dots and slashes vanish, leaving "etcpasswd", so no key can leave
    // the folder.
    QTest::newRow("plain") << "Ephemeral" << "ephemeral";
    QTest::newRow("phrase") << "Ice cream" << "ice_cream";
    QTest::newRow("apostrophe") << "don't" << "dont";
    QTest::newRow("hyphen") << "well-being" << "wellbeing";
    QTest::newRow("accented letters stay") << "Café" << "café";
    QTest::newRow("digits and underscore") << "a_1 b" << "a_1_b";
    QTest::newRow("path characters dropped") << "../../etc/passwd" << "etcpasswd";
    QTest::newRow("letter outside the basic plane") << QString::fromUtf8("\xF0\x9D\x92\x9C") + "x"
                                                    << QString::fromUtf8("\xF0\x9D\x92\x9C") + "x";
    QTest::newRow("tab is not a space") << "a\tb" << "ab";
    // The longest names with room for ".json" and the writer's temporary copy.
    QTest::newRow("80 CJK letters and 2 more")
        << QString(80, QChar(0x8A9E)) + "ab" << QString(80, QChar(0x8A9E)) + "ab";
    // The key also lowercases non-Latin letters.
    QTest::newRow("121 Cyrillic letters") << QString(121, QChar(0x042F)) << QString(121, QChar(0x044F));
}

void TestAIInsight::wordFileKey()
{
    QFETCH(QString, word);
    QFETCH(QString, key);
    // Qualified with :: because the slot of the same name would otherwise hide the free function
    // inside this member.
    QCOMPARE(::wordFileKey(word, WordFileLayout::lettersKept), key);
    // fileURL returns a plain path: the support folder, "/AIInsights/", the key and ".json".
    QCOMPARE(AIInsightCache::fileURL(word), AppPaths::applicationSupportDir() + "/AIInsights/" + key + ".json");
}

void TestAIInsight::wordsWithoutLettersGetAFileOfTheirOwn_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("key");
    // Words that keep nothing get a key of their own, never an empty one.
    const auto digest = [](const QString& text) {
        // The key is "~" followed by the 64 lower-case hex digits of the SHA-256 digest of the
        // word's UTF-8 bytes.
        return QStringLiteral("~") + QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
    };
    QTest::newRow("emoji") << QString::fromUtf8("\xF0\x9F\x98\x80") << digest(QString::fromUtf8("\xF0\x9F\x98\x80"));
    QTest::newRow("flag") << QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7")
                          << digest(QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7"));
    // "?!" keeps no character, so it also falls to the digest rather than an empty name.
    QTest::newRow("symbols") << "?!" << digest("?!");
}

void TestAIInsight::wordsWithoutLettersGetAFileOfTheirOwn()
{
    QFETCH(QString, word);
    QFETCH(QString, key);
    QCOMPARE(AIInsightCache::fileURL(word), AppPaths::applicationSupportDir() + "/AIInsights/" + key + ".json");
}

void TestAIInsight::insightJsonRoundTripKeepsFieldOrder()
{
    const AIWordInsight full = insight("adjective", "Short.", "It was brief.", {"a", "b"}, {});
    // Members appear in declaration order, and both lists are written even when empty.
    QCOMPARE(full.toJson(),
             QByteArray(R"({"partOfSpeech":"adjective","plainExplanation":"Short.","exampleSentence":"It was brief.",)"
                        R"("synonyms":["a","b"],"antonyms":[]})"));
    const AIWordInsight bare = insight(std::nullopt, "Short.", std::nullopt);
    // Absent optional fields are left out entirely rather than written as null.
    QCOMPARE(bare.toJson(), QByteArray(R"({"plainExplanation":"Short.","synonyms":[],"antonyms":[]})"));
    // Decoding what toJson wrote must give back an equal insight, with and without the optional
    // fields.
    QCOMPARE(AIWordInsight::fromJson(full.toJson()).value(), full);
    QCOMPARE(AIWordInsight::fromJson(bare.toJson()).value(), bare);
}

void TestAIInsight::insightJsonRequiredMembers_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");
    QTest::newRow("complete") << QByteArray(R"({"plainExplanation":"E","synonyms":[],"antonyms":[]})") << true;
    // The lists are required members, like the explanation; a missing list fails the whole decode.
    QTest::newRow("no synonyms") << QByteArray(R"({"plainExplanation":"E","antonyms":[]})") << false;
    QTest::newRow("no explanation") << QByteArray(R"({"synonyms":[],"antonyms":[]})") << false;
    QTest::newRow("explanation not text") << QByteArray(R"({"plainExplanation":1,"synonyms":[],"antonyms":[]})")
                                          << false;
    // An optional member of the wrong type fails the decode instead of being skipped.
    QTest::newRow("optional of wrong type")
        << QByteArray(R"({"plainExplanation":"E","partOfSpeech":3,"synonyms":[],"antonyms":[]})") << false;
    QTest::newRow("not JSON") << QByteArray("Explanation: E") << false;
}

void TestAIInsight::insightJsonRequiredMembers()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, decodes);
    QCOMPARE(AIWordInsight::fromJson(json).ok(), decodes);
}

void TestAIInsight::cacheStoresAndLoadsUnderTheWordKey()
{
    const AIWordInsight stored = insight("noun", "Frozen dessert.", std::nullopt, {"gelato"}, {});
    // "Ice cream" goes to ice_cream.json, and a load in other letter case reaches the same file
    // and still matches the stored word.
    QVERIFY(AIInsightCache::store("Ice cream", stored));
    QVERIFY(QFile::exists(AppPaths::applicationSupportDir() + "/AIInsights/ice_cream.json"));
    QCOMPARE(AIInsightCache::load("ice CREAM"), std::optional<AIWordInsight>(stored));
    // A word with no file loads as std::nullopt, not as an error.
    QCOMPARE(AIInsightCache::load("never stored"), std::nullopt);
}

void TestAIInsight::cacheFileThatDoesNotDecodeIsAbsent()
{
    // QFile does not create folders, so this write needs the AIInsights folder to exist already.
    QFile file(AIInsightCache::fileURL("broken"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A JSON object without "synonyms", which fromJson rejects, so the file must read as absent
    // instead of failing the load.
    file.write(R"({"plainExplanation":"E","antonyms":[]})");
    file.close();
    QCOMPARE(AIInsightCache::load("broken"), std::nullopt);
    // The next successful fetch replaces it.
    QVERIFY(AIInsightCache::store("broken", insight(std::nullopt, "E", std::nullopt)));
    QVERIFY(AIInsightCache::load("broken").has_value());
}

void TestAIInsight::longWordsAreKept_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("sharingItsStart");
    const QString cjk(89, QChar(0x8A9E));
    const QString cyrillic(129, QChar(0x044F));
    // Each pair differs only in its last letter. 89 three-byte letters are 267 bytes and 129
    // two-byte letters are 258, both past the 242 a key may take, so a cut to that limit would
    // give the pair the same start.
    QTest::newRow("90 CJK letters") << cjk + QChar(0x4E00) << cjk + QChar(0x4E8C);
    QTest::newRow("130 Cyrillic letters") << cyrillic + QChar(0x0430) << cyrillic + QChar(0x0431);
    // 81 three-byte letters are 243 bytes, one over 242. They are paired with 80 of them plus
    // "abc", also 243 bytes and equal in the first 240.
    QTest::newRow("one byte past the room")
        << QString(81, QChar(0x8A9E)) << QString(80, QChar(0x8A9E)) + "abc";
}

// A word whose letters alone pass the file system's limit on a name is kept
// all the same, apart from a word that begins with the same letters.
void TestAIInsight::longWordsAreKept()
{
    QFETCH(QString, word);
    QFETCH(QString, sharingItsStart);
    const AIWordInsight first = insight("noun", "The first long word.", std::nullopt);
    const AIWordInsight second = insight("noun", "The second long word.", std::nullopt);
    QVERIFY(AIInsightCache::store(word, first));
    QVERIFY(AIInsightCache::store(sharingItsStart, second));
    // Each word must get back its own insight, so the second store may neither overwrite the first
    // nor be read in its place.
    QCOMPARE(AIInsightCache::load(word), std::optional(first));
    QCOMPARE(AIInsightCache::load(sharingItsStart), std::optional(second));
    // Even the long words' file names stay within 247 UTF-8 bytes, 255 less 8.
    QVERIFY(QFileInfo(AIInsightCache::fileURL(word)).fileName().toUtf8().size() <= 255 - 8);
}

void TestAIInsight::cachedInsightAnswersOnlyItsOwnWord_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("answers");
    // Every row pairs two words that map to one file name; only rows whose words differ just in
    // letter case are answered.
    QTest::newRow("contraction, then the word") << "we'll" << "well" << false;
    QTest::newRow("word, then the contraction") << "well" << "we'll" << false;
    QTest::newRow("possessive pronoun") << "its" << "it's" << false;
    QTest::newRow("hyphenated") << "re-sign" << "resign" << false;
    QTest::newRow("phrase and underscore") << "ice cream" << "ice_cream" << false;
    QTest::newRow("symbols") << "a+b" << "ab" << false;
    QTest::newRow("same word") << "we'll" << "we'll" << true;
    QTest::newRow("letter case aside") << "We'll" << "WE'LL" << true;
    QTest::newRow("phrase") << "Ice cream" << "ice CREAM" << true;
}

// Words that share a file name never answer for each other: the file names the
// word it was written for, and a file for another word is no insight at all.
void TestAIInsight::cachedInsightAnswersOnlyItsOwnWord()
{
    QFETCH(QString, stored);
    QFETCH(QString, asked);
    QFETCH(bool, answers);
    // Asserting the shared path first makes each row's premise explicit: the words collide on
    // disk, so only the stored word can decide the answer.
    QCOMPARE(AIInsightCache::fileURL(stored), AIInsightCache::fileURL(asked));
    const AIWordInsight kept = insight("verb", "Explains " + stored + ".", std::nullopt);
    QVERIFY(AIInsightCache::store(stored, kept));
    QCOMPARE(AIInsightCache::load(asked), answers ? std::optional(kept) : std::nullopt);
    // Asking for the other spelling leaves the stored word's own load intact.
    QCOMPARE(AIInsightCache::load(stored), std::optional(kept));

    // The file is the insight's object with the word first; readers of the
    // insight alone still read it.
    QFile file(AIInsightCache::fileURL(stored));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // fileContent gives the exact bytes that store writes.
    QCOMPARE(bytes, AIInsightCache::fileContent(stored, kept));
    // The word member comes first, directly followed by the insight's members in their usual
    // order.
    QVERIFY2(bytes.startsWith("{\"word\":" + JsonWriter::quoted(stored) + ",\"partOfSpeech\""), bytes.constData());
    // fromJson skips the extra "word" member, so a reader of the insight alone decodes the file
    // unchanged.
    QCOMPARE(AIWordInsight::fromJson(bytes).value(), kept);
}

void TestAIInsight::olderFileWithoutItsWordAnswersOnlyAWordItsKeyKeepsWhole_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("answers");
    // A row answers when the key equals the lower-cased word, so nothing was dropped or replaced.
    // "Well" and "ice_cream" survive as keys, while "we'll" becomes "well" and "ice cream" becomes
    // "ice_cream".
    QTest::newRow("plain word") << "well" << true;
    QTest::newRow("letter case aside") << "Well" << true;
    QTest::newRow("underscore kept") << "ice_cream" << true;
    QTest::newRow("accented letter kept") << "café" << true;
    QTest::newRow("apostrophe dropped") << "we'll" << false;
    QTest::newRow("hyphen dropped") << "re-sign" << false;
    QTest::newRow("space made _") << "ice cream" << false;
    // A digest names one word only.
    QTest::newRow("emoji") << QString::fromUtf8("\xF0\x9F\x98\x80") << true;
}

// A file written before files named their word may be any word's that shares
// the key; only the word the key keeps whole is sure to be its own.
void TestAIInsight::olderFileWithoutItsWordAnswersOnlyAWordItsKeyKeepsWhole()
{
    QFETCH(QString, asked);
    QFETCH(bool, answers);
    const AIWordInsight older = insight("noun", "Written before files named their word.", std::nullopt);
    QFile file(AIInsightCache::fileURL(asked));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // toJson writes no word member, so load has only the file's key to judge whose insight this
    // is.
    file.write(older.toJson());
    file.close();
    QCOMPARE(AIInsightCache::load(asked), answers ? std::optional(older) : std::nullopt);
}

void TestAIInsight::clearAllRemovesFilesAndSignals()
{
    // Two files, so clearAll must remove more than one.
    QVERIFY(AIInsightCache::store("one", insight(std::nullopt, "1", std::nullopt)));
    QVERIFY(AIInsightCache::store("two", insight(std::nullopt, "2", std::nullopt)));
    AIInsightCache cache;
    QSignalSpy cleared(&cache, &AIInsightCache::aiInsightCacheDidClear);
    // Exactly one emission is expected for the whole clear, not one per file.
    cache.clearAll();
    QCOMPARE(cleared.count(), 1);
    // isEmpty passes once no entries are left in the folder.
    QVERIFY(QDir(AIInsightCache::cacheDirectory()).isEmpty());
}

void TestAIInsight::clearAllWithoutAListableFolderDoesNothing()
{
    const QString folder = AppPaths::applicationSupportDir() + "/AIInsights";
    // removeRecursively also returns true when the folder is already missing, so the check holds
    // however earlier slots left it.
    QVERIFY(QDir(folder).removeRecursively());
    // A plain file where the folder should be: it cannot be listed (or made).
    QFile blocker(folder);
    // With a file at this path, clearAll cannot list the folder and store cannot create it.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();
    AIInsightCache cache;
    QSignalSpy cleared(&cache, &AIInsightCache::aiInsightCacheDidClear);
    cache.clearAll();
    // Nothing was cleared, so no signal is sent and the blocking file stays in place.
    QCOMPARE(cleared.count(), 0);
    QVERIFY(QFile::exists(folder));
    LogCapture log;
    QVERIFY(!AIInsightCache::store("word", insight(std::nullopt, "E", std::nullopt)));
    // Exactly one line carries this prefix: the failed write, naming the word and its full file
    // path.
    QCOMPARE(log.linesStartingWith("AIInsightCache: "),
             QStringList{"AIInsightCache: ❌ Failed to write the insight of 'word' to " +
                         AIInsightCache::fileURL("word")});
    // Removing the blocker lets a later store make the folder again.
    QVERIFY(QFile::remove(folder));
}

QUILLOMARCH_TEST_MAIN(TestAIInsight)
#include "TestAIInsight.moc"
