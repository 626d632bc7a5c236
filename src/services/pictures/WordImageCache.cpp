#include "services/pictures/WordImageCache.h"

#include "services/pictures/WordPictureDecoder.h"
#include "utilities/AppPaths.h"
#include "utilities/CacheFolder.h"
#include "utilities/JsonReader.h"
#include "utilities/JsonWriter.h"
#include "utilities/WordFileKey.h"

#include <QFile>
#include <QFileInfo>

QString WordImageCache::cacheDirectory()
{
    return AppPaths::ensureDir(AppPaths::applicationSupportDir() + QStringLiteral("/WordOfTheDayImages"));
}

namespace {
// The picture and its record share a key, so it leaves room for the longer name.
QString entryKey(const QString& word)
{
    return wordFileKey(word, WordFileLayout::lettersKept, u"_attribution.json");
}
} // namespace

QString WordImageCache::fileURL(const QString& word)
{
    return cacheDirectory() + '/' + entryKey(word) + QStringLiteral(".png");
}

QString WordImageCache::attributionFileURL(const QString& word)
{
    return cacheDirectory() + '/' + entryKey(word) + QStringLiteral("_attribution.json");
}

namespace {
// What a credit ever needs.
constexpr qint64 maxCreditFileBytes = 64 * 1024;

// What the credit file says of the word's entry: whether it was kept for this
// word, and the photographer's credit when it has one.
struct EntryRecord
{
    bool answersWord = false;
    std::optional<UnsplashAttribution> credit;
};

EntryRecord readRecord(const QString& word)
{
    const std::optional<QByteArray> bytes =
        CacheFolder::readFile(WordImageCache::attributionFileURL(word), maxCreditFileBytes);
    const Decoded<QJsonValue> parsed = bytes ? JsonReader::parse(*bytes) : Decoded<QJsonValue>(QJsonValue());
    if (!parsed.ok() || !parsed.value().isObject()) {
        // No record (an older picture kept without a credit, or a credit file
        // that does not read): the picture is the word's only when no other
        // word can share its name.
        return {wordFileAnswers(word, std::nullopt), std::nullopt};
    }
    const QJsonObject object = parsed.value().toObject();
    JsonReader reader(object);
    const std::optional<QString> writtenFor = reader.optionalString("word");
    if (reader.failed() || !wordFileAnswers(word, writtenFor)) {
        return {};
    }
    Decoded<UnsplashAttribution> credit = UnsplashAttribution::fromJsonObject(object);
    if (!credit.ok()) {
        return {true, std::nullopt};
    }
    return {true, std::move(credit).value()};
}

QByteArray recordJson(const QString& word, const std::optional<UnsplashAttribution>& attribution)
{
    JsonWriter w;
    w.beginObject().member("word", word);
    if (attribution) {
        attribution->writeMembers(w);
    }
    w.endObject();
    return w.data();
}
} // namespace

bool WordImageCache::holdsEntryFor(const QString& word)
{
    return readRecord(word).answersWord;
}

std::optional<QImage> WordImageCache::load(const QString& word)
{
    if (!holdsEntryFor(word)) {
        return std::nullopt;
    }
    // A link or a pipe in the folder is never followed: the folder is ours,
    // whatever it holds.
    const std::optional<WordPictureDecoder::Picture> picture =
        WordPictureDecoder::decodeFile(fileURL(word), maxPictureFileBytes, QSize());
    if (!picture) {
        return std::nullopt;
    }
    return picture->image;
}

std::optional<UnsplashAttribution> WordImageCache::loadAttribution(const QString& word)
{
    return readRecord(word).credit;
}

bool WordImageCache::save(const QByteArray& bytes, const QString& word,
                          const std::optional<UnsplashAttribution>& attribution)
{
    const QString picturePath = fileURL(word);
    const QString creditPath = attributionFileURL(word);
    // Unwritten, the earlier picture and its credit stay as they were.
    if (!CacheFolder::writeFile(picturePath, bytes)) {
        return false;
    }
    if (!CacheFolder::writeFile(creditPath, recordJson(word, attribution))) {
        // The new picture beside the earlier credit (or without its own), or
        // beside the record of another word, would show someone else's name,
        // or answer another word: neither is kept.
        QFile::remove(picturePath);
        QFile::remove(creditPath);
        return false;
    }
    return true;
}

void WordImageCache::clearAll()
{
    if (CacheFolder::removeAllFiles(cacheDirectory())) {
        emit wordImageCacheDidClear();
    }
}

