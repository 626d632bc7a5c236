#pragma once

#include "models/AIProvider.h"
#include "models/AIResult.h"
#include "models/AIWordInsight.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class AIConfigStore;
class AIInsightService;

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
    using KeyCompletion = std::function<void(std::optional<QString> key)>;
    using FetchCompletion = std::function<void(AIResult<AIWordInsight> result)>;

    // The steps the road is made of. The app's come from the second
    // constructor; a test may answer them by hand.
    struct Parts
    {
        std::function<bool()> hasValidConfig;
        std::function<AIProvider()> provider;
        // The chosen provider's key, or nothing; completes later.
        std::function<void(KeyCompletion, QObject* context)> readKey;
        std::function<std::optional<AIWordInsight>(const QString& word)> loadCached;
        // One request to the provider; completes once, later.
        std::function<void(const QString& word, const QStringList& existingDefinitions, AIProvider provider,
                           const QString& key, FetchCompletion, QObject* context)>
            fetch;
        // A failure to write is ignored: the insight is still shown.
        std::function<void(const QString& word, const AIWordInsight& insight)> storeCached;
    };

    explicit AIInsightRoad(Parts parts, QObject* parent = nullptr);
    // The app's road: the settings and keys of the config store, the insight
    // cache files and the insight service.
    AIInsightRoad(AIConfigStore& config, AIInsightService& service, QObject* parent = nullptr);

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
    std::shared_ptr<const Parts> m_parts;
};
