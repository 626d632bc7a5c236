#pragma once

#include "models/AIProvider.h"
#include "models/AIResult.h"
#include "models/AIWordInsight.h"
#include "models/DictionaryResult.h"
#include "services/ai/AIInsightSteps.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class AIProviderClient;
struct AIRequestParameters;

// Turns a word into an AI insight: key check, prompt, one provider request
// and the parser of the labelled reply. It keeps no state; requests for
// several words may be in flight at once. Main thread only: completions
// arrive later on the main thread, never inside the call, and are dropped
// (the request abandoned) once a given context object is gone.
//
// The views reach it through AIInsightRoad, which runs the procedure around
// it: AIConfigStore's hasValidConfig, the cache (AIInsightCache::load), the
// key, fetchInsight, then AIInsightCache::store on success.
class AIInsightService : public QObject, public AIInsightSource
{
    Q_OBJECT

public:
    using InsightCompletion = AIInsightSource::InsightCompletion;

    // Requests go through the client (the app's one, AppServices).
    explicit AIInsightService(AIProviderClient& client, QObject* parent = nullptr);

    // An empty key fails with missingApiKey before any request; the context
    // of the prompt is the first two existing definitions joined by a blank.
    void fetchInsight(const QString& word, const QStringList& existingDefinitions, AIProvider provider,
                      const QString& apiKey, InsightCompletion completion, QObject* context = nullptr) override;

    // The two requests fetchInsight chooses between, for callers that build
    // the prompt themselves.
    void fetchFromGemini(const QString& prompt, const QString& apiKey, const QString& word,
                         InsightCompletion completion, QObject* context = nullptr);
    // `provider` picks endpoint and model; `gemini` fails with invalidResponse.
    void fetchFromOpenAICompatible(const QString& prompt, const QString& apiKey, const QString& word,
                                   AIProvider provider, InsightCompletion completion, QObject* context = nullptr);

    // The fixed insight prompt around the word, then "Dictionary definition
    // for context: " and the context when there is one.
    static QString buildPrompt(const QString& word, const QString& context);
    // Every definition of every meaning, in order: what the prompt's context is cut from.
    static QStringList existingDefinitions(const DictionaryResult& result);
    // The first two definitions joined by one blank.
    static QString promptContext(const QStringList& existingDefinitions);

    // Reads the labelled reply (labels in any case, the last line of a label
    // wins, the forbidden "<word> means" lead-in stripped). A reply with no
    // explanation at all fails with parseError, so no empty insight is cached.
    static AIResult<AIWordInsight> parseFormattedResponse(const QString& text, const QString& word);

    // The system message of the chat-completions requests.
    static QString systemMessage();
    static const AIRequestParameters& parameters();

private:
    AIProviderClient& m_client;
    static void deliverParsed(const AIResult<QString>& reply, const QString& word,
                              const InsightCompletion& completion);
};
