/*
 * Asks a provider for new words to learn. buildPrompt turns the journal, the recent lookups and
 * the dismissed words into one prompt. fetchRecommendations sends it through AIProviderClient in
 * the family the provider speaks, and parseJSONFromText turns the JSON array in the reply into
 * AIRecommendation items. The completion receives the result together with the cache key of the
 * history the prompt was built from, ready for AIRecommendationCache::store. The service keeps no
 * state per request: each request's data lives in its lambdas.
 */
#include "services/ai/AIRecommendationService.h"

#include "services/ai/AIProviderClient.h"
#include "services/ai/AIRecommendationCache.h"
#include "utilities/Log.h"
#include "utilities/TextTrim.h"
#include "utilities/UnicodeText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>

#include <algorithm>
#include <numeric>

AIRecommendationService::AIRecommendationService(AIProviderClient& client, QObject* parent)
    : QObject(parent), m_client(client)
{
}

QString AIRecommendationService::systemMessage()
{
    return QStringLiteral(
        "You are a vocabulary coach. Reply only with valid JSON, no markdown or preamble. Every object must include "
        "word, definition, and why. About half the words should connect to the user's history; the rest should be "
        "broadly valuable vocabulary with standalone why lines (no fake journal links). Each why: one short line "
        "(~22 words max).");
}

// Gemini gets no system message, so this text goes in front of the prompt; the closing blank line
// keeps it apart from the prompt's first sentence.
QString AIRecommendationService::geminiLeadIn()
{
    return QStringLiteral(
        "You are a vocabulary coach. Reply only with valid JSON, no markdown or preamble. Every array item must "
        "include word, definition, and why. Mix ~3 words tied to the user's history with ~3 high-value general "
        "vocabulary; for general words, why explains usefulness without forcing a fake link to their journal. Keep "
        "each why under ~22 words.\n\n");
}

// Built once on first use and shared by every request. With statusTextWhenNoMessage false, a reply
// other than 200 without an error message reaches the caller as invalidResponse, not "HTTP
// <status>".
const AIRequestParameters& AIRecommendationService::parameters()
{
    static const AIRequestParameters recommendations = [] {
        AIRequestParameters p;
        p.maxTokens = 700;
        p.temperature = 0.7;
        p.systemMessage = systemMessage();
        p.geminiLeadIn = geminiLeadIn();
        p.statusTextWhenNoMessage = false;
        return p;
    }();
    return recommendations;
}

namespace {
// The newest entries, in the order they were given.
QList<WordEntry> newestEntries(const QList<WordEntry>& entries, int limit)
{
    if (entries.size() <= limit) {
        return entries;
    }
    // Indices are sorted, not entries, so the order can be restored after the cut. Example: dates
    // Mon, Wed, Tue with limit 2 sort to indices 1, 2, 0, are cut to 1, 2, and are re-sorted to 1,
    // 2. stable_sort keeps equal dates in their given order, so among ties the earlier entry
    // survives.
    std::vector<qsizetype> order(size_t(entries.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return entries.at(a).dateLookedUp > entries.at(b).dateLookedUp;
    });
    order.resize(size_t(limit));
    std::sort(order.begin(), order.end());
    QList<WordEntry> kept;
    kept.reserve(limit);
    for (qsizetype index : order) {
        kept << entries.at(index);
    }
    return kept;
}
} // namespace

QString AIRecommendationService::buildPrompt(const QList<WordEntry>& journalEntries, const QStringList& recentLookups,
                                             const QSet<QString>& excludedWords)
{
    QString journalBlock;
    if (journalEntries.isEmpty()) {
        journalBlock = QStringLiteral("The user has no journal entries yet.");
    } else {
        QStringList lines{QStringLiteral("Journal entries (words they've learned):")};
        for (const WordEntry& entry : newestEntries(journalEntries, maxJournalEntriesInPrompt)) {
            bool cut = false;
            // leftCharacters reports through `cut` whether anything was dropped, so the ellipsis
            // marks only definitions longer than 80 characters.
            const QString definition = UnicodeText::leftCharacters(entry.definition, 80, &cut);
            lines << entry.word + QStringLiteral(": ") + definition + (cut ? QStringLiteral("…") : QString());
        }
        journalBlock = lines.join(QLatin1Char('\n'));
    }
    const QString recentLine = recentLookups.isEmpty()
                                   ? QStringLiteral("No recent lookups.")
                                   : QStringLiteral("Recently looked up: ") + recentLookups.join(QStringLiteral(", "));
    QString dismissedBlock;
    if (!excludedWords.isEmpty()) {
        // A QSet has no set order, so the words are sorted first, and the same dismissed set then
        // yields the same prompt text. The block ends with its own blank line, so an empty set
        // leaves no empty section.
        QStringList sorted(excludedWords.begin(), excludedWords.end());
        UnicodeText::sortByScalars(sorted);
        dismissedBlock = QStringLiteral("Words the user has dismissed and must NOT suggest again: ") +
                         sorted.join(QStringLiteral(", ")) + QStringLiteral("\n\n");
    }

    return QStringLiteral(
               "You are a vocabulary coach. Suggest exactly 6 new English words they would find valuable to learn "
               "next. All must be NOT in their journal, NOT in recent lookups, and NOT in the dismissed list (if "
               "provided).\n"
               "\n"
               "Use a deliberate mix:\n"
               "- About 3 words — PERSONALIZED: clearly connected to their journal or recent lookups (semantic "
               "neighbors, useful contrasts, natural “next step” vocabulary, or words that echo themes they care "
               "about).\n"
               "- About 3 words — GENERAL DISCOVERY: excellent vocabulary worth knowing even without a direct link "
               "to their history. Pick varied, high-utility words (clear in professional or academic writing, vivid "
               "in literature, or precise in everyday nuance). These should feel like curated expansion, not random "
               "trivia.\n"
               "\n"
               "If they have no or almost no history, lean heavier on general discovery (e.g. 5 general + 1 "
               "personalized from any recent lookup), and still avoid words they already saved or looked up.\n"
               "\n") +
           journalBlock + QStringLiteral("\n\n") + recentLine + QStringLiteral("\n\n\n") + dismissedBlock +
           QStringLiteral(
               "Reply with a JSON array only, no other text. Each object must include ALL of: \"word\" (string), "
               "\"definition\" (one short sentence), and \"why\".\n"
               "\n"
               "For \"why\" (max ~22 words):\n"
               "- Personalized picks: tie to their words, e.g. \"Pairs with your journal words X and Y.\" or "
               "\"Natural follow-on to looking up X.\"\n"
               "- General picks: explain standalone value, e.g. \"Sharp word for tone and attitude in writing.\" or "
               "\"Shows up often in essays and long-form journalism.\" Do not invent a fake link to their journal for "
               "these.\n"
               "\n"
               "Example (structure only; use different words):\n"
               "[{\"word\":\"ephemeral\",\"definition\":\"Lasting a very short time.\",\"why\":\"Complements "
               "serendipity and nostalgia in your journal.\"},{\"word\":\"sanguine\",\"definition\":\"Optimistic, "
               "especially in difficulty.\",\"why\":\"Useful for character and mood in fiction and reviews.\"}]");
}

AIResult<QList<AIRecommendation>> AIRecommendationService::parseJSONFromText(const QString& text)
{
    // Fences are removed wherever they occur, "```json" before "```" so that no "json" is left
    // behind; for example "```json\n[…]\n```" becomes "[…]".
    QString cleaned = text.trimmed();
    cleaned.remove(QStringLiteral("```json"));
    cleaned.remove(QStringLiteral("```"));
    cleaned = cleaned.trimmed();

    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(cleaned.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        return AIInsightError::parseError();
    }
    const QJsonArray array = doc.array();
    // One element that is not an object fails the whole reply, whereas an object with a missing or
    // non-string word or definition is only skipped.
    if (!std::all_of(array.begin(), array.end(), [](const QJsonValue& v) { return v.isObject(); })) {
        return AIInsightError::parseError();
    }
    QList<AIRecommendation> list;
    for (const QJsonValue& value : array) {
        const QJsonObject object = value.toObject();
        const QJsonValue word = object.value(QLatin1String("word"));
        const QJsonValue definition = object.value(QLatin1String("definition"));
        if (!word.isString() || !definition.isString()) {
            continue;
        }
        AIRecommendation item;
        item.word = TextTrim::spacesAndTabs(word.toString());
        item.definition = TextTrim::spacesAndTabs(definition.toString());
        // For example {"word":"  ","definition":"Clear."} adds nothing. A reply whose objects are
        // all skipped still returns ok with an empty list, which AIRecommendationCache::load
        // treats as no list.
        if (item.word.isEmpty() || item.definition.isEmpty()) {
            continue;
        }
        const QJsonValue why = object.value(QLatin1String("why"));
        // "why" is optional: when it is missing, not a string or blank, item.why keeps its
        // default.
        if (why.isString() && !TextTrim::spacesAndTabs(why.toString()).isEmpty()) {
            item.why = TextTrim::spacesAndTabs(why.toString());
        }
        list << item;
    }
    return list;
}

void AIRecommendationService::fetchRecommendations(const QList<WordEntry>& journalEntries,
                                                   const QStringList& recentLookups, const QSet<QString>& excludedWords,
                                                   AIProvider provider, const QString& apiKey,
                                                   RecommendationsCompletion completion, QObject* context)
{
    // Keyed now, from the history the prompt is built from: a word saved
    // while the request runs must not file this answer under the new history.
    const QString cacheKey = AIRecommendationCache::cacheKey(journalEntries, recentLookups);
    // The completion, key and cache key are copied into this lambda, which is copied in turn into
    // both the missing-key path and the reply adapter, so nothing refers to the caller's arguments
    // after the call returns.
    auto finish = [completion, cacheKey, apiKey](AIResult<QList<AIRecommendation>> result) {
        if (!result.ok()) {
            QString message = result.error().errorDescription();
            // A provider's message may quote the key it refused.
            if (!apiKey.isEmpty()) {
                message.replace(apiKey, QStringLiteral("<redacted>"));
            }
            Log::line(QStringLiteral("AIRecommendationService: ❌ Request failed: ") + message);
        }
        completion(std::move(result), cacheKey);
    };
    if (apiKey.isEmpty()) {
        // Queued like the client's completions, so even this immediate failure never runs inside
        // the call; without a context the service is the receiver.
        QMetaObject::invokeMethod(
            context ? context : this,
            [finish] { finish(AIResult<QList<AIRecommendation>>(AIInsightError::missingApiKey())); },
            Qt::QueuedConnection);
        return;
    }
    const QString prompt = buildPrompt(journalEntries, recentLookups, excludedWords);
    // Adapts the client's text result: an error passes straight on as the list result's error, and
    // text is parsed.
    auto parse = [finish](const AIResult<QString>& reply) {
        if (!reply.ok()) {
            finish(reply.error());
            return;
        }
        finish(parseJSONFromText(reply.value()));
    };
    // Gemini gets its own body and header; OpenAI and DeepSeek go through sendChatCompletion,
    // which picks the endpoint and model from the provider.
    if (provider == AIProvider::gemini) {
        m_client.sendGemini(prompt, apiKey, parameters(), parse, context);
    } else {
        m_client.sendChatCompletion(provider, prompt, apiKey, parameters(), parse, context);
    }
}
