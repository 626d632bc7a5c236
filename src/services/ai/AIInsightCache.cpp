#include "services/ai/AIInsightCache.h"

#include "utilities/AppPaths.h"
#include "utilities/CacheFolder.h"
#include "utilities/JsonReader.h"
#include "utilities/JsonWriter.h"
#include "utilities/Log.h"
#include "utilities/WordFileKey.h"

#include <QCryptographicHash>

QString AIInsightCache::cacheDirectory()
{
    return AppPaths::ensureDir(AppPaths::applicationSupportDir() + QStringLiteral("/AIInsights"));
}

QString AIInsightCache::fileKey(const QString& word)
{
    const QString key = wordFileKey(word, WordFileLayout::lettersKept);
    if (!key.isEmpty() || word.isEmpty()) {
        return key;
    }
    // A word of emoji or symbols keeps nothing; without a key of its own
    // every such word would share one file, and one insight. "~" never
    // appears in the keys above, so a digest cannot meet a real word's key.
    return QLatin1Char('~') +
           QString::fromLatin1(QCryptographicHash::hash(word.toLower().toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString AIInsightCache::fileURL(const QString& word)
{
    return cacheDirectory() + '/' + fileKey(word) + QStringLiteral(".json");
}

std::optional<AIWordInsight> AIInsightCache::load(const QString& word)
{
    const std::optional<QByteArray> bytes = CacheFolder::readFile(fileURL(word), maxFileBytes);
    if (!bytes) {
        return std::nullopt;
    }
    const Decoded<QJsonValue> parsed = JsonReader::parse(*bytes);
    if (!parsed.ok() || !parsed.value().isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = parsed.value().toObject();
    JsonReader reader(object);
    const std::optional<QString> writtenFor = reader.optionalString("word");
    if (reader.failed()) {
        return std::nullopt;
    }
    // A digest key is the word's own, so an older file under one answers too.
    const bool digestKey = fileKey(word).startsWith(QLatin1Char('~'));
    if (!wordFileAnswers(word, writtenFor) && !(digestKey && !writtenFor)) {
        return std::nullopt;
    }
    Decoded<AIWordInsight> insight = AIWordInsight::fromJsonObject(object);
    if (!insight.ok() || !insight.value().isWithinLimits()) {
        return std::nullopt;
    }
    return std::move(insight).value();
}

QByteArray AIInsightCache::fileContent(const QString& word, const AIWordInsight& insight)
{
    JsonWriter w;
    w.beginObject().member("word", word);
    insight.writeMembers(w);
    w.endObject();
    return w.data();
}

bool AIInsightCache::store(const QString& word, const AIWordInsight& insight)
{
    const QString path = fileURL(word);
    if (!CacheFolder::writeFile(path, fileContent(word, insight))) {
        Log::line(
            QStringLiteral("AIInsightCache: ❌ Failed to write the insight of '%1' to %2").arg(word, path));
        return false;
    }
    return true;
}

void AIInsightCache::clearAll()
{
    if (CacheFolder::removeAllFiles(cacheDirectory())) {
        emit aiInsightCacheDidClear();
    }
}

