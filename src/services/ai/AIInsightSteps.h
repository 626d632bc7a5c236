#pragma once

#include "models/AIProvider.h"
#include "models/AIResult.h"
#include "models/AIWordInsight.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QObject;

// The services the insight road (AIInsightRoad) runs through, each narrowed
// to the step it answers. The app's are AIConfigStore, AIInsightCache and
// AIInsightService; tests hand fakes that answer when the test says so.

// The chosen provider and its key.
class AIProviderKeys
{
public:
    using KeyCompletion = std::function<void(std::optional<QString> key)>;

    virtual ~AIProviderKeys() = default;

    // AI switched on and a key known for the chosen provider.
    virtual bool hasValidConfig() const = 0;
    virtual AIProvider provider() const = 0;
    // The chosen provider's key, or nothing; completes later, and not at all
    // once the context is gone.
    virtual void apiKey(KeyCompletion completion, QObject* context) const = 0;
};

// The insights kept per word, so a word costs one request.
class AIInsightStore
{
public:
    virtual ~AIInsightStore() = default;

    virtual std::optional<AIWordInsight> storedInsight(const QString& word) const = 0;
    // A failure to write is ignored: the insight is still shown.
    virtual void storeInsight(const QString& word, const AIWordInsight& insight) = 0;
};

// One request to a provider for a word's insight.
class AIInsightSource
{
public:
    using InsightCompletion = std::function<void(AIResult<AIWordInsight> result)>;

    virtual ~AIInsightSource() = default;

    // Completes once, later, and not at all once the context is gone.
    virtual void fetchInsight(const QString& word, const QStringList& existingDefinitions, AIProvider provider,
                              const QString& apiKey, InsightCompletion completion, QObject* context) = 0;
};
