#include "services/WordImageCache.h"

#include "utilities/AppPaths.h"
#include "utilities/CacheFolder.h"
#include "utilities/WordFileKey.h"

#include <QFile>

QString WordImageCache::cacheDirectory()
{
    return AppPaths::ensureDir(AppPaths::applicationSupportDir() + QStringLiteral("/WordOfTheDayImages"));
}

QString WordImageCache::fileURL(const QString& word)
{
    return cacheDirectory() + '/' + wordFileKey(word) + QStringLiteral(".png");
}

QString WordImageCache::attributionFileURL(const QString& word)
{
    return cacheDirectory() + '/' + wordFileKey(word) + QStringLiteral("_attribution.json");
}

namespace {
// Past what any download is allowed to be, and what a credit ever needs.
constexpr qint64 maxPictureFileBytes = 16 * 1024 * 1024;
constexpr qint64 maxCreditFileBytes = 64 * 1024;
} // namespace

std::optional<QImage> WordImageCache::load(const QString& word)
{
    // A link or a pipe in the folder is never followed: the folder is ours,
    // whatever it holds.
    const std::optional<QByteArray> bytes = CacheFolder::readFile(fileURL(word), maxPictureFileBytes);
    if (!bytes) {
        return std::nullopt;
    }
    // By content: the file holds whatever format the service downloaded.
    QImage image;
    if (!image.loadFromData(*bytes) || image.isNull()) {
        return std::nullopt;
    }
    return image;
}

std::optional<UnsplashAttribution> WordImageCache::loadAttribution(const QString& word)
{
    const std::optional<QByteArray> bytes = CacheFolder::readFile(attributionFileURL(word), maxCreditFileBytes);
    if (!bytes) {
        return std::nullopt;
    }
    Decoded<UnsplashAttribution> attribution = UnsplashAttribution::fromJson(*bytes);
    if (!attribution.ok()) {
        return std::nullopt;
    }
    return std::move(attribution).value();
}

void WordImageCache::save(const QByteArray& bytes, const QString& word,
                          const std::optional<UnsplashAttribution>& attribution)
{
    CacheFolder::writeFile(fileURL(word), bytes);
    if (attribution) {
        CacheFolder::writeFile(attributionFileURL(word), attribution->toJson());
    } else {
        QFile::remove(attributionFileURL(word));
    }
}

void WordImageCache::clearAll()
{
    if (CacheFolder::removeAllFiles(cacheDirectory())) {
        emit notifier().wordImageCacheDidClear();
    }
}

WordImageCache& WordImageCache::notifier()
{
    static WordImageCache* instance = new WordImageCache();
    return *instance;
}
