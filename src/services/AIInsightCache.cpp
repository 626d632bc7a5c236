/*
 * Keeps one JSON file per word for AI insights in a folder under the app's support directory. load
 * and store go through CacheFolder by the word's file key, and clearAll empties the folder and
 * signals through one process-wide notifier object.
 */
#include "services/AIInsightCache.h"

#include "utilities/AppPaths.h"
#include "utilities/CacheFolder.h"
#include "utilities/WordFileKey.h"


QString AIInsightCache::cacheDirectory()
{
    return AppPaths::ensureDir(AppPaths::applicationSupportDir() + QStringLiteral("/AIInsights"));
}

QString AIInsightCache::fileURL(const QString& word)
{
    return cacheDirectory() + '/' + wordFileKey(word) + QStringLiteral(".json");
}

std::optional<AIWordInsight> AIInsightCache::load(const QString& word)
{
    const std::optional<QByteArray> bytes = CacheFolder::readFile(fileURL(word), maxFileBytes);
    if (!bytes) {
        return std::nullopt;
    }
    Decoded<AIWordInsight> insight = AIWordInsight::fromJson(*bytes);
    // A decoded insight past its limits counts as a miss, the same as a missing, unreadable or
    // oversized file.
    if (!insight.ok() || !insight.value().isWithinLimits()) {
        return std::nullopt;
    }
    return std::move(insight).value();
}

bool AIInsightCache::store(const QString& word, const AIWordInsight& insight)
{
    return CacheFolder::writeFile(fileURL(word), insight.toJson());
}

void AIInsightCache::clearAll()
{
    if (CacheFolder::removeAllFiles(cacheDirectory())) {
        emit notifier().aiInsightCacheDidClear();
    }
}

AIInsightCache& AIInsightCache::notifier()
{
    // Created on first use and never destroyed, so the signal source outlives every connection
    // made to it.
    static AIInsightCache* instance = new AIInsightCache();
    return *instance;
}
