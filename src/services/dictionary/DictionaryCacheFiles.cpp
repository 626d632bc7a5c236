/*
 * Keeps each dictionary result as one JSON file in one folder, named from its key, and uses the
 * file's modification date as the record of when its word was last looked up. save writes through
 * CacheFolder and then, unless the lookup is to count as recent, puts the old date back or gives a
 * new file unrecordedDate(). list gathers only names and dates; newestWords sorts them and opens
 * files one at a time through readNamed until it has enough words. read checks the stored "key"
 * member, so keys that share a file name don't answer for each other.
 */
#include "services/dictionary/DictionaryCacheFiles.h"

#include "utilities/CacheFolder.h"
#include "utilities/JsonReader.h"
#include "utilities/JsonWriter.h"
#include "utilities/WordFileKey.h"

#include <QFile>

#include <algorithm>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

DictionaryCacheFiles::DictionaryCacheFiles(QString dir) : m_dir(std::move(dir)) {}

QString DictionaryCacheFiles::fileName(const QString& key)
{
    return wordFileKey(key, WordFileLayout::asciiEscaped) + QStringLiteral(".json");
}

QString DictionaryCacheFiles::fileFor(const QString& key) const
{
    return m_dir + QLatin1Char('/') + fileName(key);
}

QDateTime DictionaryCacheFiles::unrecordedDate()
{
    // One second after the epoch marks a file stored without a recorded lookup; isRecordedDate
    // counts only later dates as recent.
    return QDateTime::fromSecsSinceEpoch(1, Qt::UTC);
}

void DictionaryCacheFiles::save(const QString& key, const DictionaryResult& result, bool bumpRecentOrder) const
{
    const QString path = fileFor(key);
    // Read before the write, because the rewritten file carries a new date of its own.
    const QDateTime previous = CacheFolder::plainFileModified(path);
    if (!CacheFolder::writeFile(path, fileContent(key, result))) {
        return;
    }
    // A rewrite that is not a recorded lookup must not move the word up the recent list. An
    // existing file gets its old date back; a new one gets unrecordedDate(), which newestWords
    // leaves out.
    if (!bumpRecentOrder) {
        CacheFolder::setPlainFileModified(path, previous.isValid() ? previous : unrecordedDate());
    }
}

void DictionaryCacheFiles::touch(const QString& key) const
{
    // A missing file must stay missing, and a link is not ours to date.
    CacheFolder::setPlainFileModified(fileFor(key));
}

std::optional<std::vector<DictionaryCacheFiles::Listed>> DictionaryCacheFiles::list() const
{
    // One directory pass and one lstat per entry: a folder of tens of
    // thousands of words lists in tens of milliseconds, where reading every
    // file took seconds and kept all of them in memory.
    DIR* dir = ::opendir(QFile::encodeName(m_dir).constData());
    // A folder that cannot be opened gives none, which callers can tell from an empty list.
    if (!dir) {
        return std::nullopt;
    }
    const int dirFd = ::dirfd(dir);
    std::vector<Listed> listed;
    static constexpr std::string_view suffix = ".json";
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        // Hidden names include the writer's temporaries (".lamp.json.XXXXXX").
        if (name.size() <= suffix.size() || name.front() == '.' || !name.ends_with(suffix)) {
            continue;
        }
        // DT_UNKNOWN comes from file systems that don't fill in d_type. Those entries fall through
        // to fstatat, whose AT_SYMLINK_NOFOLLOW makes a link count as a link even when it points
        // to a regular file.
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) {
            continue;
        }
        struct stat info;
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        // Seconds times 1000 plus nanoseconds divided down: 12 s and 345,678,901 ns give 12,345
        // ms.
        listed.push_back(Listed{QFile::decodeName(entry->d_name),
                                qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000});
    }
    ::closedir(dir);
    return listed;
}

QByteArray DictionaryCacheFiles::fileContent(const QString& key, const DictionaryResult& result)
{
    JsonWriter w;
    // "key" goes first so that read can tell which of the keys sharing this file name the result
    // was stored for.
    w.beginObject().member("key", key);
    result.writeMembers(w);
    w.endObject();
    return w.data();
}

std::optional<DictionaryCacheFiles::Kept> DictionaryCacheFiles::readFile(const QString& name) const
{
    const std::optional<QByteArray> bytes = CacheFolder::readFile(m_dir + QLatin1Char('/') + name, maxFileBytes);
    if (!bytes) {
        return std::nullopt;
    }
    const Decoded<QJsonValue> parsed = JsonReader::parse(*bytes);
    if (!parsed.ok() || !parsed.value().isObject()) {
        return std::nullopt;
    }
    JsonReader reader(parsed.value().toObject());
    std::optional<QString> storedFor = reader.optionalString("key");
    // A "key" member the reader rejects makes the whole file unreadable; a missing one leaves
    // storedFor empty, as in older files.
    if (reader.failed()) {
        return std::nullopt;
    }
    Decoded<DictionaryResult> decoded = DictionaryResult::fromJsonValue(parsed.value());
    if (!decoded.ok() || !decoded.value().isWithinLimits()) {
        return std::nullopt;
    }
    return Kept{std::move(storedFor), std::move(decoded).value()};
}

std::optional<DictionaryResult> DictionaryCacheFiles::read(const QString& key) const
{
    std::optional<Kept> kept = readFile(fileName(key));
    if (!kept) {
        return std::nullopt;
    }
    const QString lowered = key.toLower();
    // With no stored key, the file answers only when the key's escaped name equals the lower-cased
    // key, that is, when nothing in it was escaped: "cat" names "cat" and matches, while "c++"
    // names "c__" and does not.
    const bool answers = kept->storedFor ? kept->storedFor->toLower() == lowered
                                         : wordFileKey(key, WordFileLayout::asciiEscaped) == lowered;
    if (!answers) {
        return std::nullopt;
    }
    return std::move(kept->result);
}

std::optional<DictionaryResult> DictionaryCacheFiles::readNamed(const QString& name) const
{
    std::optional<Kept> kept = readFile(name);
    if (!kept) {
        return std::nullopt;
    }
    return std::move(kept->result);
}

bool DictionaryCacheFiles::isRecordedDate(qint64 modifiedMs)
{
    return modifiedMs > unrecordedDate().toMSecsSinceEpoch();
}

QStringList DictionaryCacheFiles::newestWords(std::vector<Listed> listed, const QSet<QString>& hidden, int max) const
{
    // Files only ever stored without a recorded lookup drop out before sorting.
    std::erase_if(listed, [](const Listed& item) { return !isRecordedDate(item.modifiedMs); });
    std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        // Newest first. Equal dates fall back to name order, so the result doesn't depend on the
        // order readdir returned.
        return a.modifiedMs != b.modifiedMs ? a.modifiedMs > b.modifiedMs : a.name < b.name;
    });
    QStringList words;
    QSet<QString> seen;
    for (const Listed& item : listed) {
        if (words.size() >= max) {
            break;
        }
        // An unreadable file is skipped without counting toward max, so the next file takes its
        // place.
        const std::optional<DictionaryResult> result = readNamed(item.name);
        if (!result) {
            continue;
        }
        const QString lower = result->word.toLower();
        // Words are compared lower-cased. The list runs newest first, so the spelling kept is the
        // newest one.
        if (hidden.contains(lower) || seen.contains(lower)) {
            continue;
        }
        seen.insert(lower);
        words.append(result->word);
    }
    return words;
}
