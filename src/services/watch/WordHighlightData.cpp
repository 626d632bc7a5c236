/*
 * Turns two shipped word lists into one map from lower-cased word to difficulty level, then
 * answers lookups natively and serializes the same map for the player page. Each list is read as
 * strict UTF-8, split into ranked lines, and reduced to a word-to-rank hash. buildMergedLevelMap
 * converts the two hashes into levels, taking the harder level when a word is in both.
 * difficultyOrdinal tries several spellings of a token against that map. javaScriptCaptionPreamble
 * wraps the Base64 map, the contraction hints, the learner's level and the suffix tables into one
 * script.
 */
#include "services/watch/WordHighlightData.h"

#include "services/dictionary/DictionaryService.h"
#include "utilities/AppPaths.h"
#include "utilities/JsonWriter.h"
#include "utilities/Log.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <array>

namespace {

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    // Line feed, vertical tab, form feed, carriage return, next line and the Unicode line and
    // paragraph separators all end a line.
    return u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r' || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

// The whole file as UTF-8 text; nothing when it is missing (logged by name)
// or not valid UTF-8.
std::optional<QString> readList(const QString& path)
{
    QFile file(path);
    if (!file.exists()) {
        Log::line(QStringLiteral("WordHighlightData: missing %1").arg(QFileInfo(path).fileName()));
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Any invalid byte sets hasError and rejects the whole list, rather than letting replacement
    // characters into words.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(file.readAll());
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

// Calls take(line, rank) for every non-empty piece between line breaks;
// a carriage return with a line feed makes one break, so no empty piece.
template <typename Take> void forEachLine(const QString& text, Take take)
{
    int rank = 0;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // Running i up to n inclusive treats the end of the text as one more break, so a last line
    // without a trailing newline is still taken.
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && !isLineBreak(text.at(i))) {
            continue;
        }
        // The rank grows only for non-empty pieces, so "a\r\nb" gives "a" rank 1 and "b" rank 2. A
        // piece made only of blanks still uses up a rank, even though the loaders then find no
        // word in it.
        if (i > start) {
            take(QStringView(text).mid(start, i - start), ++rank);
        }
        start = i + 1;
    }
}

int googleOrdinal(int rank)
{
    // Rank 2000 gives 2 and rank 8000 gives 5; a rank of zero or less counts as rarest.
    if (rank <= 0) {
        return 5;
    }
    return rank <= 1500 ? 1 : rank <= 3000 ? 2 : rank <= 5000 ? 3 : rank <= 7500 ? 4 : 5;
}

int frequencyOrdinal(int rank)
{
    // The bands are wider here than in googleOrdinal: rank 12000 gives 4 here.
    if (rank <= 0) {
        return 5;
    }
    return rank <= 1500 ? 1 : rank <= 4000 ? 2 : rank <= 10000 ? 3 : rank <= 25000 ? 4 : 5;
}

QString resourceText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

QByteArray suffixTablesScript()
{
    JsonWriter endings;
    // The tables come from DictionaryService, so the page strips endings with the same rules as
    // the native lookup.
    endings.stringList(DictionaryService::noStripEndings());
    JsonWriter rules;
    rules.beginArray();
    for (const DictionaryService::SuffixRule& rule : DictionaryService::suffixRules()) {
        rules.beginArray()
            .string(rule.suffix)
            .string(rule.replacement)
            .number(double(rule.minStemLength))
            .endArray();
    }
    rules.endArray();
    // Two JavaScript globals: an array of endings, and an array of [suffix, replacement, minimum
    // stem length] triples.
    return "var QM_NO_STRIP_ENDINGS = " + endings.data() + ";\nvar QM_SUFFIX_RULES = " + rules.data() + ";\n";
}

} // namespace

WordHighlightData::WordHighlightData(const QString& resourceDir, LemmaFunction lemma)
    : m_lemma(std::move(lemma))
{
    const QDir dir(resourceDir);
    m_mergedLevelByWord =
        buildMergedLevelMap(loadGoogleRanks(dir.filePath(QLatin1String(googleListName))),
                            loadFrequencyRanks(dir.filePath(QLatin1String(frequencyListName))));
}

QHash<QString, int> WordHighlightData::loadGoogleRanks(const QString& path)
{
    const std::optional<QString> text = readList(path);
    QHash<QString, int> ranks;
    if (!text) {
        return ranks;
    }
    ranks.reserve(12000);
    forEachLine(*text, [&](QStringView line, int rank) {
        const QString word = line.trimmed().toString().toLower();
        if (!word.isEmpty()) {
            ranks.insert(word, rank);
        }
    });
    return ranks;
}

QHash<QString, int> WordHighlightData::loadFrequencyRanks(const QString& path)
{
    const std::optional<QString> text = readList(path);
    QHash<QString, int> ranks;
    if (!text) {
        return ranks;
    }
    ranks.reserve(60000);
    forEachLine(*text, [&](QStringView line, int rank) {
        // Only the first blank-separated field of a line is the word; anything after it on the
        // line is ignored.
        qsizetype start = 0;
        while (start < line.size() && line.at(start).isSpace()) {
            ++start;
        }
        qsizetype end = start;
        while (end < line.size() && !line.at(end).isSpace()) {
            ++end;
        }
        const QString word = line.mid(start, end - start).toString().toLower();
        if (!word.isEmpty()) {
            ranks.insert(word, rank);
        }
    });
    return ranks;
}

int WordHighlightData::mergedOrdinal(std::optional<int> googleRank, std::optional<int> frequencyRank)
{
    // The harder band wins: googleRank 2000 (2) with frequencyRank 12000 (4) gives 4.
    if (googleRank && frequencyRank) {
        return std::max(googleOrdinal(*googleRank), frequencyOrdinal(*frequencyRank));
    }
    if (googleRank) {
        return googleOrdinal(*googleRank);
    }
    if (frequencyRank) {
        return frequencyOrdinal(*frequencyRank);
    }
    return 6;
}

QHash<QString, int> WordHighlightData::buildMergedLevelMap(const QHash<QString, int>& googleRanks,
                                                           QHash<QString, int> frequencyRanks)
{
    // The larger list becomes the map in place: its ranks turn into levels.
    QHash<QString, int> levels = std::move(frequencyRanks);
    // The first pass converts every frequency-list word, looking up its googleRank. The second
    // pass adds the words found only in googleRanks, so no entry ends up at 6.
    for (auto it = levels.begin(); it != levels.end(); ++it) {
        const auto google = googleRanks.constFind(it.key());
        *it = mergedOrdinal(google == googleRanks.cend() ? std::nullopt : std::optional<int>(*google), *it);
    }
    for (auto it = googleRanks.cbegin(); it != googleRanks.cend(); ++it) {
        const auto found = levels.constFind(it.key());
        if (found == levels.cend()) {
            levels.insert(it.key(), mergedOrdinal(it.value(), std::nullopt));
        }
    }
    return levels;
}

QString WordHighlightData::lemmatizeToken(const QString& token) const
{
    // Without a lemma function, or when it has no form for the token, the token itself is used.
    if (!m_lemma) {
        return token;
    }
    return m_lemma(token).value_or(token);
}

int WordHighlightData::difficultyOrdinal(const QString& cleanToken) const
{
    // An empty map, as when both lists were missing, gives no word a level.
    if (m_mergedLevelByWord.isEmpty()) {
        return -1;
    }
    const QString token = cleanToken.toLower();
    const QString lemma = token.isEmpty() ? QString() : lemmatizeToken(token).toLower();

    // tried remembers up to 16 keys already looked up, so a lemma, token or suffix candidate that
    // repeats is looked up once. Keys past the sixteenth are still looked up, just not remembered.
    std::array<QString, 16> tried;
    size_t triedCount = 0;
    int found = -1;
    const auto tryKey = [&](const QString& key) {
        const QString k = key.toLower();
        for (size_t i = 0; i < triedCount; ++i) {
            if (tried[i] == k) {
                return false;
            }
        }
        if (triedCount < tried.size()) {
            tried[triedCount++] = k;
        }
        const auto it = m_mergedLevelByWord.constFind(k);
        if (it != m_mergedLevelByWord.cend()) {
            found = *it;
            return true;
        }
        return false;
    };
    // Lookup order is the lemma, the token, the lemma's candidates, then the token's candidates;
    // the first hit returns its level.
    if (tryKey(lemma) || tryKey(token)) {
        return found;
    }
    for (const QString& candidate : DictionaryService::suffixStrippedCandidates(lemma)) {
        if (tryKey(candidate)) {
            return found;
        }
    }
    for (const QString& candidate : DictionaryService::suffixStrippedCandidates(token)) {
        if (tryKey(candidate)) {
            return found;
        }
    }
    return -1;
}

QByteArray WordHighlightData::levelMapPageForm(const QHash<QString, int>& levels)
{
    // Written by hand: a QJsonObject of 50,000 members takes ten times as long.
    QByteArray json;
    json.reserve(levels.size() * 16 + 2);
    json.append('{');
    bool first = true;
    for (auto it = levels.cbegin(); it != levels.cend(); ++it) {
        if (!first) {
            json.append(',');
        }
        first = false;
        // Each member is a quoted key, a colon and the integer level, such as "the":1.
        json.append(JsonWriter::quoted(it.key()));
        json.append(':');
        json.append(QByteArray::number(it.value()));
    }
    json.append('}');
    // Base64 lets the JSON sit inside a single-quoted JavaScript string without escaping.
    return json.toBase64();
}

const QHash<QString, QString>& WordHighlightData::contractionLemmaHints()
{
    // Built once on first call; a contraction listed in two groups would keep the later lemma.
    static const QHash<QString, QString> hints = [] {
        const struct
        {
            const char* lemma;
            std::initializer_list<const char*> contractions;
        } groups[] = {
            {"be", {"i'm",    "you're", "we're", "they're", "she's",   "he's",    "it's",
                    "that's", "what's", "who's", "here's",  "there's", "where's", "how's",
                    "when's", "why's",  "isn't", "aren't",  "wasn't",  "weren't"}},
            {"let", {"let's"}},
            {"have",
             {"i've", "you've", "we've", "they've", "could've", "should've", "would've", "might've",
              "must've", "hasn't", "haven't", "hadn't"}},
            {"will", {"i'll", "you'll", "we'll", "they'll", "he'll", "she'll", "it'll", "won't"}},
            {"can", {"can't", "cannot"}},
            {"do", {"don't", "doesn't", "didn't"}},
            {"would", {"wouldn't"}},
            {"could", {"couldn't"}},
            {"should", {"shouldn't"}},
            {"must", {"mustn't"}},
        };
        QHash<QString, QString> table;
        for (const auto& group : groups) {
            for (const char* contraction : group.contractions) {
                table.insert(QString::fromLatin1(contraction), QString::fromLatin1(group.lemma));
            }
        }
        return table;
    }();
    return hints;
}

QByteArray WordHighlightData::contractionHintsPageForm()
{
    JsonWriter json;
    json.beginObject();
    const QHash<QString, QString>& hints = contractionLemmaHints();
    QStringList keys = hints.keys();
    // Sorted keys make the output identical on every run, whatever the hash order.
    keys.sort();
    for (const QString& key : keys) {
        json.member(key.toUtf8().constData(), hints.value(key));
    }
    json.endObject();
    return json.data().toBase64();
}

QString WordHighlightData::javaScriptCaptionPreamble(CEFRLevel userLevel, bool includeAtOrAbove)
{
    // Both Base64 forms are built on the first call and kept for the instance's life; the map is
    // set only in the constructor, so they cannot go stale.
    if (!m_cachedLevelMapBase64) {
        m_cachedLevelMapBase64 = levelMapPageForm(m_mergedLevelByWord);
    }
    if (!m_contractionHintsBase64) {
        m_contractionHintsBase64 = contractionHintsPageForm();
    }
    // The helper functions and suffix tables are static, so they are read once per process and
    // shared by every instance.
    static const QString functions = resourceText(QStringLiteral(":/watch/caption-preamble.js"));
    static const QByteArray tables = suffixTablesScript();

    QString script;
    script.reserve(m_cachedLevelMapBase64->size() + functions.size() + 2048);
    // The maps are UTF-8 inside Base64: atob gives bytes, which TextDecoder
    // turns back into text, so listed words with accents keep them.
    script +=
        QStringLiteral("function qmDecodeBase64Json(data) {\n"
                       "    var bytes = atob(data);\n"
                       "    var array = new Uint8Array(bytes.length);\n"
                       "    for (var i = 0; i < bytes.length; i++) { array[i] = bytes.charCodeAt(i); }\n"
                       "    return JSON.parse(new TextDecoder('utf-8').decode(array));\n"
                       "}\n"
                       "var QM_LEVEL = {};\ntry { QM_LEVEL = qmDecodeBase64Json('");
    script += QLatin1String(*m_cachedLevelMapBase64);
    // A map that fails to decode or parse leaves an empty object, so the page script still runs,
    // with no levels.
    script += QStringLiteral("'); } catch (e) { QM_LEVEL = {}; }\n"
                             "var QM_CONTRACT_LEMMA = {};\ntry { QM_CONTRACT_LEMMA = qmDecodeBase64Json('");
    script += QLatin1String(*m_contractionHintsBase64);
    script += QStringLiteral("'); } catch (e) { QM_CONTRACT_LEMMA = {}; }\n");
    script += QStringLiteral("window.QM_USER_LEVEL = %1;\nwindow.QM_INCLUDE_AT_OR_ABOVE = %2;\n")
                  .arg(CEFRLevels::ordinal(userLevel))
                  .arg(includeAtOrAbove ? QStringLiteral("true") : QStringLiteral("false"));
    // QM_KNOWN is created only when missing, so a set already on the page survives another run of
    // the preamble.
    script +=
        QStringLiteral("if (typeof window.QM_KNOWN === 'undefined') { window.QM_KNOWN = new Set(); }\n");
    script += QString::fromUtf8(tables);
    script += functions;
    return script;
}
