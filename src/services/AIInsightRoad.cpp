/*
 * Runs the insight procedure as a chain of replaceable steps held in one shared Parts. A
 * configuration check comes first, then an optional cache read that answers at once. Otherwise an
 * asynchronous key read completes and starts the provider request, whose own completion stores a
 * successful answer and reports it. The second constructor wires the steps to the config store,
 * the cache files and the service, while the first takes them as given. Each late step checks the
 * caller's context object and its isCurrent callback before calling back.
 */
#include "services/AIInsightRoad.h"

#include "services/AIConfigStore.h"
#include "services/AIInsightCache.h"
#include "services/AIInsightService.h"

#include <QPointer>

#include <utility>

AIInsightRoad::AIInsightRoad(Parts parts, QObject* parent)
    : QObject(parent), m_parts(std::make_shared<const Parts>(std::move(parts)))
{
}

// The lambdas capture config and service by reference, so both must outlive this road and every
// run still in flight, since the completions hold these lambdas.
AIInsightRoad::AIInsightRoad(AIConfigStore& config, AIInsightService& service, QObject* parent)
    : QObject(parent)
{
    Parts parts;
    parts.hasValidConfig = [&config] { return config.hasValidConfig(); };
    parts.provider = [&config] { return config.provider(); };
    parts.readKey = [&config](KeyCompletion completion, QObject* context) {
        config.apiKey(std::move(completion), context);
    };
    parts.loadCached = [](const QString& word) { return AIInsightCache::load(word); };
    parts.fetch = [&service](const QString& word, const QStringList& existingDefinitions, AIProvider provider,
                             const QString& key, FetchCompletion completion, QObject* context) {
        service.fetchInsight(word, existingDefinitions, provider, key, std::move(completion), context);
    };
    parts.storeCached = [](const QString& word, const AIWordInsight& insight) {
        AIInsightCache::store(word, insight);
    };
    m_parts = std::make_shared<const Parts>(std::move(parts));
}

bool AIInsightRoad::isConfigured() const
{
    // An empty hasValidConfig step reads as not configured rather than being called.
    return m_parts->hasValidConfig && m_parts->hasValidConfig();
}

bool AIInsightRoad::run(const Request& request, QObject* context, Listener listener) const
{
    Q_ASSERT(context);
    if (!isConfigured() || !m_parts->readKey || !m_parts->fetch)
        return false;
    if (request.readCache && m_parts->loadCached) {
        if (const std::optional<AIWordInsight> cached = m_parts->loadCached(request.word)) {
            if (listener.onCached)
                listener.onCached(*cached);
            return true;
        }
    }
    const AIProvider provider = m_parts->provider ? m_parts->provider() : AIProvider::gemini;
    // The parts are held by every completion, so a road that goes first
    // leaves no completion without its steps.
    const std::shared_ptr<const Parts> parts = m_parts;
    // The listener moves into shared storage so both completions call the same callbacks after
    // run() has returned.
    const auto steps = std::make_shared<const Listener>(std::move(listener));
    const QPointer<QObject> guard(context);
    auto current = [guard, steps] { return guard && (!steps->isCurrent || steps->isCurrent()); };
    parts->readKey(
        [parts, steps, guard, current, request, provider](std::optional<QString> key) {
            if (!current())
                return;
            // Example: with blankKeyIsNone, a key of "  " trims to empty and the run ends at
            // onNoKey; without it, that blank key goes on to fetch.
            if (!key || (request.blankKeyIsNone && key->trimmed().isEmpty())) {
                if (steps->onNoKey)
                    steps->onNoKey();
                return;
            }
            if (steps->onRequest)
                steps->onRequest();
            const QString word = request.word;
            parts->fetch(
                word, request.existingDefinitions, provider, *key,
                [parts, steps, guard, current, word](AIResult<AIWordInsight> result) {
                    // Only the context's death stops caching here; a living run that is no longer
                    // current still stores its answer before the isCurrent check.
                    if (!guard)
                        return;
                    if (result && parts->storeCached)
                        parts->storeCached(word, result.value());
                    if (current() && steps->onFinished)
                        steps->onFinished(result);
                },
                guard.data());
        },
        context);
    return true;
}
