#pragma once

#include "models/AIProvider.h"
#include "models/AIResult.h"
#include "models/AIWordInsight.h"
#include "services/ai/AIInsightSteps.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// The insight procedure every view follows for a word: AI set up, the word's
// insight cache file, the chosen provider's key from the keyring, one request
// to that provider, and the answer stored in the cache. The card, the word
// tab and the Watch tab's panel all run it here and keep only their own
// loading, insight and error state.
//
// Main thread only. Each run is tied to a context object: once it is gone
// nothing more is delivered (and the request is abandoned). Runs for several
// words may be in flight at once.
class AIInsightRoad : public QObject
{
    Q_OBJECT

public:
    using KeyCompletion = AIProviderKeys::KeyCompletion;
    using FetchCompletion = AIInsightSource::InsightCompletion;

    // The app's road takes the config store's keys, the insight cache files
    // and the insight service (AppServices); a test may answer them by hand.
    // The road may go first; the three outlive every run whose context lives.
    AIInsightRoad(AIProviderKeys& keys, AIInsightStore& cache, AIInsightSource& source, QObject* parent = nullptr);

    struct Request
    {
        QString word;
        // Every definition of the lookup result; the prompt takes the first two.
        QStringList existingDefinitions;
        // The Watch tab's panel asks the provider even for a cached word.
        bool readCache = true;
        // A key of only white space counts as none (the Watch tab's panel):
        // the run stops quietly instead of failing with missingApiKey.
        bool blankKeyIsNone = false;
    };

    // What the caller shows at each step; every member may be empty.
    struct Listener
    {
        // Asked before each late step; false drops the run there. A
        // successful answer is cached all the same, as it belongs to its word.
        std::function<bool()> isCurrent;
        // A cache hit: called inside run(), and no request is made.
        std::function<void(const AIWordInsight& insight)> onCached;
        // The keyring has no key: the run ends with nothing to show.
        std::function<void()> onNoKey;
        // The key is in hand and the request leaves: the loading state.
        std::function<void()> onRequest;
        // The answer, cached already when it is an insight.
        std::function<void(const AIResult<AIWordInsight>& result)> onFinished;
    };

    // AI switched on and a key known for the chosen provider.
    bool isConfigured() const;

    // Runs the procedure for the request; false (and nothing called) when
    // AI is not configured. The provider is the one chosen now, so the key
    // read and the request always belong to the same provider. The context
    // is required: a run without one could never be dropped.
    bool run(const Request& request, QObject* context, Listener listener) const;

private:
    AIProviderKeys& m_keys;
    AIInsightStore& m_cache;
    AIInsightSource& m_source;
};
