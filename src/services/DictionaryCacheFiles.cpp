/*
 * Maps dictionary keys to file names in one folder, writes results while controlling their
 * modification dates, and reads the whole folder back in parallel. save and touch set the dates
 * that newestWords later sorts by, and readAll yields the items that newestWords takes to rebuild
 * the recent words.
 */
#include "services/DictionaryCacheFiles.h"

#include "utilities/CacheFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <optional>
#include <thread>

namespace {
bool isAsciiLowerOrDigit(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Room for ".json" within the usual 255-byte limit of a file name.
constexpr qsizetype maxStemBytes = 240;
} // namespace

DictionaryCacheFiles::DictionaryCacheFiles(QString dir) : m_dir(std::move(dir)) {}

QString DictionaryCacheFiles::fileName(const QString& key)
{
    // Example: "Rock'n roll" lowers to "rock'n roll", the apostrophe and the space become "_", and
    // the name is "rock_n_roll.json"; "naïve" gives "na%C3%AFve.json".
    const QString lower = key.toLower();
    QByteArray stem;
    for (const char32_t c : lower.toUcs4()) {
        if (isAsciiLowerOrDigit(c)) {
            stem.append(char(c));
        } else if (c < 0x80) {
            stem.append('_');
        } else {
            // Never a-z, 0-9 or "_", so these names cannot meet an ASCII key's.
            stem.append(QString::fromUcs4(&c, 1).toUtf8().toPercentEncoding());
        }
    }
    // Example: a 300-byte stem keeps its first 175 bytes, then "-" and the 64-character hex
    // digest, 240 bytes in all. The digest covers the whole stem, so names sharing the kept prefix
    // still differ. The stem is ASCII only, so the cut cannot split a character.
    if (stem.size() > maxStemBytes) {
        const QByteArray digest = QCryptographicHash::hash(stem, QCryptographicHash::Sha256).toHex();
        stem = stem.left(maxStemBytes - digest.size() - 1) + '-' + digest;
    }
    return QString::fromLatin1(stem) + QStringLiteral(".json");
}

QString DictionaryCacheFiles::fileFor(const QString& key) const
{
    return m_dir + QLatin1Char('/') + fileName(key);
}

QDateTime DictionaryCacheFiles::unrecordedDate()
{
    // One second past the epoch: a valid date older than any real lookup, so such files sort last
    // in newestWords instead of being dropped as undated.
    return QDateTime::fromSecsSinceEpoch(1, Qt::UTC);
}

void DictionaryCacheFiles::save(const QString& key, const DictionaryResult& result, bool bumpRecentOrder) const
{
    const QString path = fileFor(key);
    // Read before the write, because the file written in its place carries a new date.
    const QDateTime previous = CacheFolder::plainFileModified(path);
    if (!CacheFolder::writeFile(path, result.toJson())) {
        return;
    }
    if (!bumpRecentOrder) {
        // Without the bump, a rewritten result takes back its old date, so refreshing it does not
        // move its word up the recent list.
        CacheFolder::setPlainFileModified(path, previous.isValid() ? previous : unrecordedDate());
    }
}

void DictionaryCacheFiles::touch(const QString& key) const
{
    // A missing file must stay missing, and a link is not ours to date.
    CacheFolder::setPlainFileModified(fileFor(key));
}

std::vector<DictionaryCacheFiles::Item> DictionaryCacheFiles::readAll() const
{
    // Links are left out: what they point at is not this folder's.
    QFileInfoList entries = QDir(m_dir).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
    entries.removeIf([](const QFileInfo& entry) { return entry.suffix() != QLatin1String("json"); });

    // Reading and decoding dominate a full pass; the files are independent,
    // so several threads share them and the listing order is kept.
    std::vector<std::optional<Item>> results(size_t(entries.size()));
    const auto readRange = [&entries, &results](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            const QFileInfo& entry = entries.at(i);
            const std::optional<QByteArray> bytes = CacheFolder::readFile(entry.filePath(), maxFileBytes);
            if (!bytes) {
                continue;
            }
            Decoded<DictionaryResult> decoded = DictionaryResult::fromJson(*bytes);
            if (decoded.ok() && decoded.value().isWithinLimits()) {
                results[size_t(i)] = Item{entry.fileTime(QFileDevice::FileModificationTime), std::move(decoded).value()};
            }
        }
    };
    const qsizetype count = entries.size();
    // Example: 1000 files with 12 ideal threads clamp to 8 threads; under 256 files everything is
    // read on the calling thread.
    const int threads = count < 256 ? 1 : std::clamp(QThread::idealThreadCount(), 1, 8);
    // Rounded up so the ranges cover every entry. Example: 300 files on 8 threads give chunks of
    // 38, and the last range, 266 to 304, is capped at 300 by min(count, ...).
    const qsizetype chunk = (count + threads - 1) / threads;
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t) {
        workers.emplace_back(readRange, std::min(count, t * chunk), std::min(count, (t + 1) * chunk));
    }
    // The calling thread reads the first range itself rather than only waiting for the workers.
    readRange(0, std::min(count, chunk));
    for (std::thread& worker : workers) {
        worker.join();
    }

    std::vector<Item> items;
    items.reserve(results.size());
    // Files that failed to read or decode left empty slots, dropped here while the order of the
    // rest stays.
    for (std::optional<Item>& result : results) {
        if (result) {
            items.push_back(std::move(*result));
        }
    }
    return items;
}

QStringList DictionaryCacheFiles::newestWords(const std::vector<Item>& items, const QSet<QString>& hidden, int max)
{
    std::vector<const Item*> dated;
    for (const Item& item : items) {
        if (item.modified.isValid()) {
            dated.push_back(&item);
        }
    }
    // Stable, so items with equal dates keep their listing (name) order.
    std::stable_sort(dated.begin(), dated.end(),
                     [](const Item* a, const Item* b) { return a->modified > b->modified; });
    QStringList words;
    QSet<QString> seen;
    for (const Item* item : dated) {
        // The limit counts distinct words kept, not files examined.
        if (words.size() >= max) {
            break;
        }
        // Example: "Rock" dated later and "rock" earlier both lower to "rock"; only "Rock" is
        // returned.
        const QString lower = item->result.word.toLower();
        if (hidden.contains(lower) || seen.contains(lower)) {
            continue;
        }
        seen.insert(lower);
        words.append(item->result.word);
    }
    return words;
}
