#include "services/ai/AIInsightRoad.h"

#include "utilities/ContextGuard.h"

#include <memory>
#include <utility>

AIInsightRoad::AIInsightRoad(AIProviderKeys& keys, AIInsightStore& cache, AIInsightSource& source, QObject* parent)
    : QObject(parent), m_keys(keys), m_cache(cache), m_source(source)
{
}

bool AIInsightRoad::isConfigured() const
{
    return m_keys.hasValidConfig();
}

bool AIInsightRoad::run(const Request& request, QObject* context, Listener listener) const
{
    Q_ASSERT(context);
    if (!isConfigured())
        return false;
    if (request.readCache) {
        if (const std::optional<AIWordInsight> cached = m_cache.storedInsight(request.word)) {
            if (listener.onCached)
                listener.onCached(*cached);
            return true;
        }
    }
    const AIProvider provider = m_keys.provider();
    // The completions hold the services, not the road, so a road that goes
    // first leaves no completion without its steps.
    AIInsightStore* cache = &m_cache;
    AIInsightSource* source = &m_source;
    const auto steps = std::make_shared<const Listener>(std::move(listener));
    const RequiredContextGuard guard(context);
    auto current = [guard, steps] { return guard.alive() && (!steps->isCurrent || steps->isCurrent()); };
    m_keys.apiKey(
        [cache, source, steps, guard, current, request, provider](std::optional<QString> key) {
            if (!current())
                return;
            if (!key || (request.blankKeyIsNone && key->trimmed().isEmpty())) {
                if (steps->onNoKey)
                    steps->onNoKey();
                return;
            }
            if (steps->onRequest)
                steps->onRequest();
            const QString word = request.word;
            source->fetchInsight(
                word, request.existingDefinitions, provider, *key,
                [cache, steps, guard, current, word](AIResult<AIWordInsight> result) {
                    if (!guard.alive())
                        return;
                    if (result)
                        cache->storeInsight(word, result.value());
                    if (current() && steps->onFinished)
                        steps->onFinished(result);
                },
                guard.context());
        },
        context);
    return true;
}
