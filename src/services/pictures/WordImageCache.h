#pragma once

#include "models/UnsplashAttribution.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

#include <optional>

// The pictures of the word cards in "WordOfTheDayImages" of the
// application-support folder: one picture file per word, named by
// wordFileKey(word, lettersKept) (with room for the record's longer name) +
// ".png" whatever the picture's real format, and beside it
// the entry's record (key + "_attribution.json"): "word", the word the
// picture was kept for, then the photographer's credit while the picture has
// one. Words can share a key ("re-sign" and "resign"), so an entry answers
// only the word it was kept for (wordFileAnswers; an older entry without the
// word answers only a word its key keeps whole). No expiry and no size limit:
// an entry goes only with clearAll(). Main thread only.
class WordImageCache : public QObject
{
    Q_OBJECT

public:
    // The app has one (AppServices): what clears the cache and tells the
    // views that show it. The files are the same for every instance.
    explicit WordImageCache(QObject* parent = nullptr) : QObject(parent) {}

    // The folder, created with its parents every time it is asked for.
    static QString cacheDirectory();
    // The word's picture file.
    static QString fileURL(const QString& word);
    // The word's record and credit file; cards read it with loadAttribution().
    static QString attributionFileURL(const QString& word);
    // Whether the entry under the word's key was kept for this word; cards
    // read the picture file only then, and fetch the word's own otherwise.
    static bool holdsEntryFor(const QString& word);

    // Past what any download is allowed to be.
    static constexpr qint64 maxPictureFileBytes = 16 * 1024 * 1024;

    // The picture decoded by its content, at full size; none when the file is
    // missing, does not decode, is larger than WordPictureDecoder allows or
    // was kept for another word.
    // Cards decode on a worker thread instead (WordPictureDecoder).
    static std::optional<QImage> load(const QString& word);
    // The word's credit; none when there is none, it does not decode or the
    // entry was kept for another word.
    static std::optional<UnsplashAttribution> loadAttribution(const QString& word);

    // Replaces the word's picture with the bytes as given, then its record
    // with the word and the credit, when there is one. False when
    // a step failed; the entry is then never a picture with another picture's
    // credit, nor a credit without its picture: what could not be kept in
    // step is removed, and the card fetches it again next time.
    static bool save(const QByteArray& bytes, const QString& word,
                     const std::optional<UnsplashAttribution>& attribution);

    // Removes every file of the folder, then emits wordImageCacheDidClear().
    // When the folder cannot be listed nothing is removed and nothing emitted.
    void clearAll();

signals:
    // Every card on screen drops its picture and fetches it again.
    void wordImageCacheDidClear();

};
