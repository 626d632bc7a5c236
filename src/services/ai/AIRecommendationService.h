#pragma once

#include "models/AIProvider.h"
#include "models/AIRecommendation.h"
#include "models/AIResult.h"
#include "models/WordEntry.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class AIProviderClient;
struct AIRequestParameters;

// Asks the chosen provider for about six words to learn next, fitted to the
// journal and the recent lookups, and parses its JSON answer. It keeps no
// state. Main thread only: completions arrive later on the main thread, never
// inside the call, and are dropped once a given context object is gone.
class AIRecommendationService : public QObject
{
    Q_OBJECT

public:
    // `cacheKey` is AIRecommendationCache::cacheKey of the entries and lookups
    // this request was built from: store a successful list under it.
    using RecommendationsCompletion =
        std::function<void(AIResult<QList<AIRecommendation>> result, const QString& cacheKey)>;

    // At most this many journal entries (the newest) go into the prompt, so a
    // large journal still fits the provider's context.
    static constexpr int maxJournalEntriesInPrompt = 200;

    // Requests go through the client (the app's one, AppServices).
    explicit AIRecommendationService(AIProviderClient& client, QObject* parent = nullptr);

    // An empty key fails with missingApiKey before any request. The list comes
    // back as the provider gave it (nothing filtered). A failure is logged in
    // one line, without the key.
    void fetchRecommendations(const QList<WordEntry>& journalEntries, const QStringList& recentLookups,
                              const QSet<QString>& excludedWords, AIProvider provider, const QString& apiKey,
                              RecommendationsCompletion completion, QObject* context = nullptr);

    static QString buildPrompt(const QList<WordEntry>& journalEntries, const QStringList& recentLookups,
                               const QSet<QString>& excludedWords);
    // The reply text as a JSON array of objects, after removing code fences;
    // objects without a usable word or definition are skipped.
    static AIResult<QList<AIRecommendation>> parseJSONFromText(const QString& text);

    static QString systemMessage();
    static QString geminiLeadIn();
    static const AIRequestParameters& parameters();

private:
    AIProviderClient& m_client;
};
