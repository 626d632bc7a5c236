#pragma once

#include "models/DictionaryResult.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The on-disk dictionary cache: one JSON file per stored key, never evicted.
// A file's modification date records how recently its word was looked up, so
// the recent lookups can be rebuilt from the folder alone. Files are read one
// at a time when asked for; nothing here holds their content.
class DictionaryCacheFiles
{
public:
    explicit DictionaryCacheFiles(QString dir);

    // Far above any real entry; a larger file (or one past the result
    // limits) is skipped like a corrupt one, so a read never pays for it.
    static constexpr qint64 maxFileBytes = 1024 * 1024;

    QString dir() const { return m_dir; }
    QString fileFor(const QString& key) const;
    // The key in the dictionary's layout of per-word names (WordFileKey.h:
    // every ASCII character but a-z and 0-9 as "_", others percent-encoded,
    // over-long names ending in a digest) and ".json".
    static QString fileName(const QString& key);

    // Writes the result through a temporary file renamed into place. Without bumpRecentOrder the file keeps its previous
    // date, or gets unrecordedDate() when it is new.
    void save(const QString& key, const DictionaryResult& result, bool bumpRecentOrder) const;
    // Dates an existing file now; a missing one stays missing.
    void touch(const QString& key) const;
    static QDateTime unrecordedDate();

    // A plain "*.json" file of the folder, by name, with its modification
    // date in milliseconds since the epoch; its content is not read.
    struct Listed
    {
        QString name;
        qint64 modifiedMs = 0;
    };
    // The plain "*.json" files (no links, pipes or hidden files), in no
    // particular order; none when the folder cannot be listed.
    std::optional<std::vector<Listed>> list() const;

    // The result kept for a key, or in a file of the folder by name; none when
    // the file is missing, not plain, or does not decode within the limits.
    // Keys share files ("c++" and "c**" are both "c__.json"), so a file
    // answers only the key it was stored under (letter case aside); an older
    // file that names none answers only the key its name keeps whole, the only
    // key sure to be its own. A file read by name answers whatever its key.
    std::optional<DictionaryResult> read(const QString& key) const;
    std::optional<DictionaryResult> readNamed(const QString& name) const;
    // A file's content: the result's object with "key", the key as given, as
    // its first member. Readers of the result alone pass it over.
    static QByteArray fileContent(const QString& key, const DictionaryResult& result);

    // Whether a file's date is that of a lookup the user asked for: a file
    // only ever stored unrecorded keeps unrecordedDate() and is never recent.
    static bool isRecordedDate(qint64 modifiedMs);
    // The newest distinct words (case-insensitively, the newest spelling wins)
    // of recorded files, leaving out hidden ones (lower-cased). Equal dates
    // keep name order. Reads only as many files as it takes to find them.
    QStringList newestWords(std::vector<Listed> listed, const QSet<QString>& hidden, int max) const;

private:
    struct Kept
    {
        std::optional<QString> storedFor;
        DictionaryResult result;
    };
    std::optional<Kept> readFile(const QString& name) const;

    QString m_dir;
};
