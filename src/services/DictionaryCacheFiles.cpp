#include "DictionaryCacheFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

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
    return QDateTime::fromSecsSinceEpoch(1, Qt::UTC);
}

void DictionaryCacheFiles::save(const QString& key, const DictionaryResult& result, bool bumpRecentOrder) const
{
    const QString path = fileFor(key);
    QDateTime previous;
    const QFileInfo info(path);
    if (info.exists()) {
        previous = info.fileTime(QFileDevice::FileModificationTime);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return;
    }
    file.write(result.toJson());
    file.flush();
    if (!bumpRecentOrder) {
        file.setFileTime(previous.isValid() ? previous : unrecordedDate(), QFileDevice::FileModificationTime);
    }
}

void DictionaryCacheFiles::touch(const QString& key) const
{
    const QString path = fileFor(key);
    if (!QFileInfo::exists(path)) {
        return;
    }
    QFile file(path);
    if (file.open(QIODevice::Append)) {
        file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    }
}

std::vector<DictionaryCacheFiles::Item> DictionaryCacheFiles::readAll() const
{
    std::vector<Item> items;
    const QFileInfoList entries = QDir(m_dir).entryInfoList(QDir::Files, QDir::Name);
    items.reserve(size_t(entries.size()));
    for (const QFileInfo& entry : entries) {
        if (entry.suffix() != QLatin1String("json")) {
            continue;
        }
        QFile file(entry.filePath());
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        Decoded<DictionaryResult> decoded = DictionaryResult::fromJson(file.readAll());
        if (!decoded.ok()) {
            continue;
        }
        items.push_back(Item{entry.fileTime(QFileDevice::FileModificationTime), std::move(decoded).value()});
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
    std::stable_sort(dated.begin(), dated.end(),
                     [](const Item* a, const Item* b) { return a->modified > b->modified; });
    QStringList words;
    QSet<QString> seen;
    for (const Item* item : dated) {
        if (words.size() >= max) {
            break;
        }
        const QString lower = item->result.word.toLower();
        if (hidden.contains(lower) || seen.contains(lower)) {
            continue;
        }
        seen.insert(lower);
        words.append(item->result.word);
    }
    return words;
}
