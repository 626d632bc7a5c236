#pragma once

#include "models/DictionaryResult.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

// The on-disk dictionary cache: one JSON file per stored key, never evicted.
// A file's modification date records how recently its word was looked up, so
// the recent lookups can be rebuilt from the folder alone.
class DictionaryCacheFiles
{
public:
    explicit DictionaryCacheFiles(QString dir);

    // Far above any real entry; a larger file (or one past the result
    // limits) is skipped like a corrupt one, so start-up never pays for it.
    static constexpr qint64 maxFileBytes = 1024 * 1024;

    QString dir() const { return m_dir; }
    QString fileFor(const QString& key) const;
    // ASCII keys: lower-cased, every character but a-z and 0-9 as "_".
    // Other characters are percent-encoded instead, so "naïve" and "naöve"
    // keep files of their own; over-long names end in a digest.
    static QString fileName(const QString& key);

    // Writes the result through a temporary file renamed into place. Without bumpRecentOrder the file keeps its previous
    // date, or gets unrecordedDate() when it is new.
    void save(const QString& key, const DictionaryResult& result, bool bumpRecentOrder) const;
    // Dates an existing file now; a missing one stays missing.
    void touch(const QString& key) const;
    static QDateTime unrecordedDate();

    struct Item
    {
        QDateTime modified; // invalid when the date could not be read
        DictionaryResult result;
    };
    // Every plain "*.json" file that reads and decodes, in listing (name) order.
    std::vector<Item> readAll() const;

    // The newest distinct words (case-insensitively, the newest spelling wins),
    // leaving out hidden ones (lower-cased) and files without a date.
    static QStringList newestWords(const std::vector<Item>& items, const QSet<QString>& hidden, int max);

private:
    QString m_dir;
};
