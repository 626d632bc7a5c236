/*
 * Reads and writes the kept-changes file beside the journal, a JSON object holding a format
 * version, an array of writes and an optional record of lost changes. A save writes a synced,
 * owner-only copy beside the file and renames it over the file, then syncs the folder; an empty
 * list with no loss removes the file instead. A separate room file holds preallocated blocks, and
 * replace gives those blocks back when the disk is full so that one more save can go through.
 * Reading never follows a link and never waits on a FIFO; it refuses oversized files and rejects
 * the whole list when any write in it is incomplete. An unreadable file can be renamed aside under
 * a UTC stamp, and helpers compare writes to the letter and name them for the log and the user.
 */
#include "services/journal/JournalKeptFile.h"

#include "utilities/JsonReader.h"
#include "utilities/JsonWriter.h"
#include "utilities/Log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

namespace JournalKeptFile {

namespace {

// read accepts the file only when its "version" member equals this; any other value reports that
// it is not a list of journal changes.
constexpr int formatVersion = 1;
// Owner read and write only; fchmod applies it to each temporary copy, and open applies it to a
// newly made room file.
constexpr mode_t fileMode = 0600;

// These are the names stored in "kind", with remove stored as "delete"; kindNamed maps back
// through this same function, so the two directions cannot drift apart.
const char* kindName(Write::Kind kind)
{
    switch (kind) {
    case Write::Kind::add:
        return "add";
    case Write::Kind::blank:
        return "blank";
    case Write::Kind::update:
        return "update";
    case Write::Kind::remove:
        return "delete";
    }
    // Reached only for a value outside the four named kinds.
    return "";
}

// Tries each kind against its stored name in turn; an unknown or missing "kind" gives none, and
// readWrite then drops the write.
std::optional<Write::Kind> kindNamed(const QString& name)
{
    for (Write::Kind kind :
         {Write::Kind::add, Write::Kind::blank, Write::Kind::update, Write::Kind::remove}) {
        if (name == QLatin1String(kindName(kind))) {
            return kind;
        }
    }
    return std::nullopt;
}

void writeWrite(JsonWriter& writer, const Write& write)
{
    writer.beginObject().member("kind", QLatin1String(kindName(write.kind)));
    // A delete stores the row's id alone, so a delete read back from the file has an empty word,
    // which nameForUser allows for.
    if (write.kind == Write::Kind::remove) {
        write.entry.writeIdMember(writer);
    } else {
        write.entry.writeMembers(writer);
    }
    writer.endObject();
}

std::optional<Write> readWrite(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    const std::optional<Write::Kind> kind = kindNamed(JsonReader(object).requiredString("kind"));
    if (!kind) {
        return std::nullopt;
    }
    // The kind picks the decoder: the id alone for a delete, the whole row otherwise; if either
    // fails, the write is rejected.
    Decoded<WordEntry> entry = *kind == Write::Kind::remove ? WordEntry::idFromJsonObject(object)
                                                             : WordEntry::fromJsonObject(object);
    if (!entry.ok()) {
        return std::nullopt;
    }
    return Write{*kind, std::move(entry).value()};
}

QString translated(const char* text)
{
    return QCoreApplication::translate("JournalStorage", text);
}

QString systemText(int code)
{
    char buffer[256] = {};
    // The GNU form: returns its text, which need not be the buffer.
    return QString::fromLocal8Bit(::strerror_r(code, buffer, sizeof buffer));
}

// Every byte, or the error that stopped it.
int writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write that takes zero bytes is reported as EIO rather than retried, so a descriptor
        // that accepts nothing cannot loop forever.
        if (n <= 0) {
            return n < 0 ? errno : EIO;
        }
        done += n;
    }
    return 0;
}

// A rename or removal is only kept through a crash once the folder is synced.
// 0, or the error that stopped it.
int syncFolder(const QString& path)
{
    // Opens the folder that holds path, not path itself, since the folder's entry is what the
    // rename or unlink changed.
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    const int error = ::fsync(fd) != 0 ? errno : 0;
    ::close(fd);
    return error;
}

// The file is in place: it is read at the next start unless the machine
// goes down before the folder reaches the disk.
void warnUnsynced(const QString& path, int error)
{
    Log::line(QStringLiteral("JournalStorage: ⚠️ ") + path +
              QStringLiteral(" is in place, but its folder could not be synced (") + systemText(error) +
              QStringLiteral("); a crash of the machine could still lose it"));
}

// Writes a new copy beside the file, owner-only and synced, and renames it
// over the file: a failure at any step leaves the file as it was. 0, or the
// error that stopped it.
int replaceWhole(const QString& path, const QByteArray& bytes)
{
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary = target + ".new-XXXXXX";
    // mkostemp replaces the six X's in place, so temporary then holds the real name, such as
    // "words.db.pending.new-a1B2c3"; removeLeftovers finds such names after a crash.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    ::fchmod(fd, fileMode);
    int error = writeAll(fd, bytes);
    // The sync comes before the rename, so the file's name never points at bytes that are not yet
    // on disk.
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0) {
        error = errno;
    }
    // Any failure up to and including the rename removes the copy, leaving whatever was at path
    // untouched.
    if (error != 0) {
        ::unlink(temporary.constData());
        return error;
    }
    // The rename has already succeeded, so a failed folder sync is only warned about and the write
    // still counts as done.
    if (const int unsynced = syncFolder(path)) {
        warnUnsynced(path, unsynced);
    }
    return 0;
}

// 0 when nothing is at the path any more, else the error.
int removeFile(const QString& path)
{
    // ENOENT counts as success, because the caller only needs nothing to be left at the path.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
        return errno;
    }
    return 0;
}

bool isOutOfRoom(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

// Something is at the path, if only a link.
bool isTaken(const QByteArray& path)
{
    struct stat info = {};
    return ::lstat(path.constData(), &info) == 0;
}

// The whole of a plain file; an empty problem when nothing is there, else
// why it is not read.
std::variant<QByteArray, QString> readPlainFile(const QString& path)
{
    // Never waits to open (a FIFO opens at once for reading) and never goes
    // through a link: what is read is the file the app wrote, or nothing.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A folder on the way that is a file holds no kept file either.
        if (errno == ENOENT || errno == ENOTDIR) {
            return QString();
        }
        // ELOOP is what O_NOFOLLOW gives when the last part of the path is a symbolic link.
        return errno == ELOOP ? translated("it is a link, which is never followed") : systemText(errno);
    }
    QByteArray bytes;
    QString problem;
    struct stat info = {};
    if (::fstat(fd, &info) != 0) {
        problem = systemText(errno);
    } else if (!S_ISREG(info.st_mode)) {
        problem = translated("it is not a plain file");
    } else if (info.st_size > largestFileBytes) {
        problem =
            translated("it is larger than any list of changes the app keeps (%1 bytes)").arg(info.st_size);
    } else {
        // One byte past the limit tells a file that grew since it was looked at.
        bytes.resize(qsizetype(info.st_size) + 1);
        qsizetype done = 0;
        while (problem.isEmpty() && done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                problem = systemText(errno);
            } else if (n == 0) {
                break;
            } else {
                done += n;
            }
        }
        // Example: a file of exactly largestFileBytes at fstat gets a buffer one byte larger; if
        // it grew meanwhile, done reaches largestFileBytes + 1 and the file is refused.
        if (done > largestFileBytes) {
            problem = translated("it is larger than any list of changes the app keeps (%1 bytes)").arg(done);
        }
        // Drops the spare byte when the file ended where fstat said it would.
        bytes.truncate(done);
    }
    ::close(fd);
    if (!problem.isEmpty()) {
        return problem;
    }
    return bytes;
}

} // namespace

// Both add and blank insert the row in its sorted place; update replaces the row by its id, and
// remove drops the row by its id.
void apply(const Write& write, JournalList& list)
{
    switch (write.kind) {
    case Write::Kind::add:
    case Write::Kind::blank:
        list.insertSorted(write.entry);
        return;
    case Write::Kind::update:
        list.replace(write.entry);
        return;
    case Write::Kind::remove:
        list.remove(write.entry.id);
        return;
    }
}

QString pathFor(const QString& databasePath)
{
    // For example, "words.db" becomes "words.db.pending", and roomPathFor of that path gives
    // "words.db.pending.room".
    return databasePath + QStringLiteral(".pending");
}

QString roomPathFor(const QString& path)
{
    return path + QStringLiteral(".room");
}

Read read(const QString& path)
{
    Read result;
    const std::variant<QByteArray, QString> contents = readPlainFile(path);
    // An empty problem means nothing is at the path, which reads as no writes and no problem.
    if (const QString* problem = std::get_if<QString>(&contents)) {
        if (!problem->isEmpty()) {
            result.problem = *problem;
        }
        return result;
    }
    const QByteArray& bytes = std::get<QByteArray>(contents);
    // A file holding only whitespace is treated like no file.
    if (bytes.trimmed().isEmpty()) {
        return result;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        result.problem = error.errorString();
        return result;
    }
    const QJsonObject root = document.object();
    // A missing or non-numeric version reads as 0, so it fails this check like any other wrong
    // value.
    if (root.value("version").toInt() != formatVersion || !root.value("writes").isArray()) {
        result.problem = translated("not a list of journal changes");
        return result;
    }
    for (const QJsonValue& value : root.value("writes").toArray()) {
        const std::optional<Write> write = readWrite(value);
        // All or nothing: one bad write clears those read so far, so a caller never replays part
        // of a list.
        if (!write) {
            result.writes.clear();
            result.problem = translated("a change in it is incomplete");
            return result;
        }
        result.writes.append(*write);
    }
    // Only what can be told as it was written; anything else is left unsaid.
    const QJsonObject lost = root.value("lost").toObject();
    // A lost record is read only when count is a positive number; "changes" keeps its string
    // entries, in order, and passes over the rest.
    if (lost.value("count").isDouble() && lost.value("count").toInt() > 0) {
        result.lost = Lost{lost.value("count").toInt(), lost.value("cause").toString(), {}};
        for (const QJsonValue& name : lost.value("changes").toArray()) {
            if (name.isString()) {
                result.lost->changes << name.toString();
            }
        }
    }
    return result;
}

std::optional<QString> replace(const QString& path, const QList<Write>& writes, const std::optional<Lost>& lost)
{
    // With nothing to keep and no loss to name, the file is removed rather than written empty, and
    // the folder is synced so the removal survives a crash.
    if (writes.isEmpty() && !lost) {
        if (const int error = removeFile(path)) {
            return systemText(error);
        }
        if (const int unsynced = syncFolder(path)) {
            warnUnsynced(path, unsynced);
        }
        return std::nullopt;
    }
    JsonWriter writer;
    writer.beginObject().key("version").integer(formatVersion).key("writes").beginArray();
    for (const Write& write : writes) {
        writeWrite(writer, write);
    }
    writer.endArray();
    // A member readers of the first format pass over.
    if (lost) {
        writer.key("lost").beginObject().key("count").integer(lost->count).member("cause", lost->cause);
        if (!lost->changes.isEmpty()) {
            writer.key("changes").stringList(lost->changes);
        }
        writer.endObject();
    }
    writer.endObject();
    const QByteArray& bytes = writer.data();
    int error = replaceWhole(path, bytes);
    // When the disk is full, the room file's blocks are given back and the write is tried once
    // more. For example, ENOSPC on the first try leads to the room being removed, and the second
    // replaceWhole then uses the freed space; the room stays gone until reserveRoom sets it aside
    // again.
    if (isOutOfRoom(error) && QFileInfo::exists(roomPathFor(path)) && removeFile(roomPathFor(path)) == 0) {
        error = replaceWhole(path, bytes);
    }
    if (error != 0) {
        return systemText(error);
    }
    return std::nullopt;
}

bool save(const QString& path, const QList<Write>& writes)
{
    // Writes the list with no lost record, logs the reason on failure, and reports whether the
    // file now holds the list.
    if (const std::optional<QString> problem = replace(path, writes)) {
        Log::line(QStringLiteral("JournalStorage: ❌ Could not keep the journal's waiting changes in ") +
                  path + QStringLiteral(": ") + *problem);
        return false;
    }
    return true;
}

bool hasRoom(const QString& path)
{
    // A missing room file has size 0, so it never counts as room.
    return QFileInfo(roomPathFor(path)).size() >= roomBytes;
}

std::optional<QString> reserveRoom(const QString& path)
{
    if (hasRoom(path)) {
        return std::nullopt;
    }
    const QString room = roomPathFor(path);
    // O_NOFOLLOW refuses a link at the room path; a shorter file already there is reopened and
    // filled out to full size by posix_fallocate.
    const int fd =
        ::open(QFile::encodeName(room).constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, fileMode);
    if (fd < 0) {
        return systemText(errno);
    }
    // Blocks of its own, not a hole: giving them back is what makes room.
    const int error = ::posix_fallocate(fd, 0, roomBytes);
    ::close(fd);
    // posix_fallocate returns its error number rather than setting errno.
    if (error != 0) {
        return systemText(error);
    }
    return std::nullopt;
}

void removeLeftovers(const QString& path)
{
    const QFileInfo file(path);
    QDir folder = file.absoluteDir();
    // The pattern matches the temporaries that replaceWhole names, hidden ones included; a removal
    // that fails is passed over without a log line.
    const QStringList leftovers =
        folder.entryList({file.fileName() + QStringLiteral(".new-*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : leftovers) {
        if (removeFile(folder.filePath(name)) == 0) {
            Log::line(QStringLiteral("JournalStorage: Removed ") + folder.filePath(name) +
                      QStringLiteral(", left by a write the app did not finish"));
        }
    }
}

void releaseRoom(const QString& path)
{
    // The room stays while a kept file exists, and goes only once nothing is at path.
    if (!QFileInfo::exists(path)) {
        removeFile(roomPathFor(path));
    }
}

std::optional<QString> setAside(const QString& path)
{
    // A UTC stamp to the second: year, month and day, then hour, minute and second.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!isTaken(QFile::encodeName(path))) {
        return std::nullopt;
    }
    QString aside = path + QStringLiteral(".unreadable-") + stamp;
    // A second set-aside within the same second gets "-2", then "-3", and so on, until a name is
    // free.
    for (int n = 2; isTaken(QFile::encodeName(aside)); ++n) {
        aside = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    }
    // The name itself moves, whatever it is: a link is not followed, a FIFO not opened.
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0) {
        // A failed rename gives none, the same as when nothing was at the path.
        return std::nullopt;
    }
    return aside;
}

QString describe(const Write& write)
{
    switch (write.kind) {
    case Write::Kind::add:
        return QStringLiteral("add '") + write.entry.word + QLatin1Char('\'');
    case Write::Kind::blank:
        return QStringLiteral("a blank row");
    case Write::Kind::update:
        return QStringLiteral("edit of '") + write.entry.word + QLatin1Char('\'');
    case Write::Kind::remove:
        return QStringLiteral("delete of ") + WordEntry::idText(write.entry.id);
    }
    return QString();
}

QString nameForUser(const Write& write)
{
    const QString word = write.entry.word;
    switch (write.kind) {
    case Write::Kind::add:
        return translated("adding '%1'").arg(word);
    case Write::Kind::blank:
        // A blank row that has since got a word is named as an add.
        return word.isEmpty() ? translated("a new blank row") : translated("adding '%1'").arg(word);
    case Write::Kind::update:
        return translated("the edit of '%1'").arg(word);
    case Write::Kind::remove:
        // A delete read back from the file names its row alone.
        return word.isEmpty() ? translated("deleting a row") : translated("deleting '%1'").arg(word);
    }
    return QString();
}

bool sameRow(const WordEntry& a, const WordEntry& b)
{
    // dateLookedUp is left out here, and a missing source compares equal to an empty one.
    return a.id == b.id && a.word == b.word && a.definition == b.definition &&
           a.partOfSpeech == b.partOfSpeech && a.example == b.example && a.notes == b.notes &&
           a.source.value_or(QString()) == b.source.value_or(QString());
}

bool sameChange(const Write& a, const Write& b)
{
    if (a.kind != b.kind) {
        return false;
    }
    if (a.kind == Write::Kind::remove) {
        return a.entry.id == b.entry.id;
    }
    // Anything but a delete must match field for field, date included, so a later edit of the same
    // row counts as a different change.
    return sameRow(a.entry, b.entry) && a.entry.dateLookedUp == b.entry.dateLookedUp;
}

bool sameChanges(const QList<Write>& a, const QList<Write>& b)
{
    // The four-iterator form compares lengths as well, so lists of different lengths never count
    // as the same.
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), sameChange);
}

} // namespace JournalKeptFile
