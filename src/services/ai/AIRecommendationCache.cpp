#include "services/ai/AIRecommendationCache.h"

#include "utilities/AppPaths.h"
#include "utilities/CacheFolder.h"
#include "utilities/Log.h"
#include "utilities/UnicodeText.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

QString AIRecommendationCache::cacheDirectory()
{
    return AppPaths::ensureDir(AppPaths::applicationSupportDir() + QStringLiteral("/AIRecommendations"));
}

namespace {
// Inside a word, the history's separators are written with a backslash before
// them, and so is a backslash: otherwise the journal "a|b" and the journal
// "a", "b" would be one history and share one list. Words without these
// characters, all real words, are written as they are, so their keys (the
// file names) stay what they were.
QString escapedForHistory(QString word)
{
    word.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    word.replace(QLatin1Char('|'), QStringLiteral("\\|"));
    word.replace(QLatin1Char('#'), QStringLiteral("\\#"));
    return word;
}
} // namespace

QString AIRecommendationCache::cacheKey(const QList<WordEntry>& journalEntries, const QStringList& recentLookups)
{
    QStringList words;
    words.reserve(journalEntries.size());
    for (const WordEntry& entry : journalEntries) {
        words << entry.word.toLower();
    }
    UnicodeText::sortByScalars(words);
    for (QString& word : words) {
        word = escapedForHistory(word);
    }
    QStringList recents;
    recents.reserve(recentLookups.size());
    for (const QString& lookup : recentLookups) {
        recents << escapedForHistory(lookup.toLower());
    }
    const QString history = words.join(QLatin1Char('|')) + QLatin1Char('#') + recents.join(QLatin1Char('|'));
    return QString::fromLatin1(QCryptographicHash::hash(history.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString AIRecommendationCache::filePath(const QString& cacheKey)
{
    return cacheDirectory() + QLatin1Char('/') + cacheKey + QStringLiteral(".json");
}

std::optional<QList<AIRecommendation>> AIRecommendationCache::load(const QList<WordEntry>& journalEntries,
                                                                   const QStringList& recentLookups)
{
    // A list of a few words is a few kilobytes; a link or a huge file is no list of ours.
    const std::optional<QByteArray> bytes = CacheFolder::readFile(filePath(cacheKey(journalEntries, recentLookups)),
                                                                  256 * 1024);
    if (!bytes) {
        return std::nullopt;
    }
    Decoded<QList<AIRecommendation>> list = AIRecommendation::listFromJson(*bytes);
    if (!list.ok() || list.value().isEmpty()) {
        return std::nullopt;
    }
    return std::move(list).value();
}

bool AIRecommendationCache::store(const QString& cacheKey, const QList<AIRecommendation>& list)
{
    // Only our own digests name files, so no key can point outside the folder.
    static const QRegularExpression digest(QStringLiteral("^[0-9a-f]{64}$"));
    if (!digest.match(cacheKey).hasMatch()) {
        return false;
    }
    const QString path = filePath(cacheKey);
    if (!CacheFolder::writeFile(path, AIRecommendation::listToJson(list))) {
        Log::line(QStringLiteral("AIRecommendationCache: ❌ Failed to write %1 recommendations to %2")
                      .arg(list.size())
                      .arg(path));
        return false;
    }
    return true;
}

void AIRecommendationCache::clearAll()
{
    if (CacheFolder::removeAllFiles(cacheDirectory())) {
        emit aiRecommendationCacheDidClear();
    }
}

