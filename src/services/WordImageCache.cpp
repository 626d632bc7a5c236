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

std::optional<QImage> WordImageCache::load(const QString& word)
{
    QFile file(fileURL(word));
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // By content: the file holds whatever format the service downloaded.
    QImage image;
    if (!image.loadFromData(file.readAll()) || image.isNull()) {
        return std::nullopt;
    }
    return image;
}

std::optional<UnsplashAttribution> WordImageCache::loadAttribution(const QString& word)
{
    QFile file(attributionFileURL(word));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    Decoded<UnsplashAttribution> attribution = UnsplashAttribution::fromJson(file.readAll());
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
