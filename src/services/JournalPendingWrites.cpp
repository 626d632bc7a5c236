/*
 * Keeps journal writes that could not reach the database in a versioned JSON file beside it, and
 * replays them at the next start. save replaces an owner-only file in one commit, or deletes the
 * file when the list is empty. read rejects the whole file if any write in it is malformed. replay
 * applies each kept write to the connection and to the loaded entries together, so the list, its
 * duplicate counts and the database stay in step. It then saves back only the writes that may
 * still land later and builds a notice.
 */
#include "services/JournalPendingWrites.h"

#include "utilities/Log.h"
#include "utilities/PrivateFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace JournalPendingWrites {

namespace {

constexpr int formatVersion = 1;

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
        // The remove kind is stored as "delete"; kindNamed maps names back through this same
        // function, so writing and reading use one spelling.
        return "delete";
    }
    // Reached only for a value outside the enum; kindNamed matches the empty name to no kind.
    return "";
}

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

QJsonObject toJson(const Write& write)
{
    QJsonObject object{{"kind", QLatin1String(kindName(write.kind))},
                       {"id", JournalConnection::idText(write.entry.id)}};
    // A remove needs only the id; the entry's fields are left out.
    if (write.kind == Write::Kind::remove) {
        return object;
    }
    const WordEntry& e = write.entry;
    object.insert("word", e.word);
    object.insert("definition", e.definition);
    object.insert("partOfSpeech", e.partOfSpeech);
    object.insert("example", e.example);
    // Milliseconds since the epoch as a JSON double, which holds whole numbers exactly up to 2^53.
    object.insert("date", double(e.dateLookedUp.toMSecsSinceEpoch()));
    object.insert("notes", e.notes);
    // Left out, not written empty, when there is no source, so fromJson restores an empty
    // optional.
    if (e.source) {
        object.insert("source", *e.source);
    }
    return object;
}

std::optional<Write> fromJson(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    const std::optional<Write::Kind> kind = kindNamed(object.value("kind").toString());
    const QUuid id = QUuid::fromString(object.value("id").toString());
    // An unknown kind or an id that does not parse as a UUID rejects the write.
    if (!kind || id.isNull()) {
        return std::nullopt;
    }
    Write write;
    write.kind = *kind;
    write.entry.id = id;
    if (*kind == Write::Kind::remove) {
        return write;
    }
    // Each text field must be a string; a missing one fails the whole write rather than defaulting
    // to empty.
    for (const char* key : {"word", "definition", "partOfSpeech", "example", "notes"}) {
        if (!object.value(key).isString()) {
            return std::nullopt;
        }
    }
    if (!object.value("date").isDouble()) {
        return std::nullopt;
    }
    WordEntry& e = write.entry;
    e.word = object.value("word").toString();
    e.definition = object.value("definition").toString();
    e.partOfSpeech = object.value("partOfSpeech").toString();
    e.example = object.value("example").toString();
    // The instant is the one written, since milliseconds since the epoch do not depend on a time
    // zone.
    e.dateLookedUp = QDateTime::fromMSecsSinceEpoch(qint64(object.value("date").toDouble()), Qt::UTC);
    e.notes = object.value("notes").toString();
    if (object.contains("source")) {
        e.source = object.value("source").toString();
    }
    return write;
}

QString translated(const char* text)
{
    return QCoreApplication::translate("JournalStorage", text);
}

qsizetype indexOf(const QList<WordEntry>& entries, const QUuid& id)
{
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries.at(i).id == id) {
            return i;
        }
    }
    return -1;
}

// The loaded list is newest first; a row of the same instant goes after those listed.
void insertSorted(JournalConnection::Loaded& loaded, const WordEntry& entry)
{
    const qint64 ms = entry.dateLookedUp.toMSecsSinceEpoch();
    qsizetype position = 0;
    // Example: listed dates of 30, 20, 20 and 10 ms with a new entry at 20 ms: the loop passes 30,
    // 20 and 20, and the entry goes in at position 3, before 10.
    while (position < loaded.entries.size() &&
           loaded.entries.at(position).dateLookedUp.toMSecsSinceEpoch() >= ms) {
        ++position;
    }
    loaded.entries.insert(position, entry);
    // Counted under its duplicate key, which make() checks before it adds.
    ++loaded.duplicateKeys[JournalConnection::duplicateKey(entry)];
}

void unlist(JournalConnection::Loaded& loaded, qsizetype index)
{
    const auto it = loaded.duplicateKeys.find(JournalConnection::duplicateKey(loaded.entries.at(index)));
    // The count drops by one and the key goes at zero, so contains() in make() means at least one
    // listed entry holds that key.
    if (it != loaded.duplicateKeys.end() && --it.value() <= 0) {
        loaded.duplicateKeys.erase(it);
    }
    loaded.entries.removeAt(index);
}

enum class Outcome
{
    made,
    madeBefore,
    notTaken
};

// Makes one kept write, unless the journal holds it already.
Outcome make(const Write& write, JournalConnection& connection, JournalConnection::Loaded& loaded)
{
    const WordEntry& entry = write.entry;
    const qsizetype listed = indexOf(loaded.entries, entry.id);
    switch (write.kind) {
    case Write::Kind::add:
    case Write::Kind::blank: {
        // Made already (a start that ended before it could clear the file),
        // or a copy of a listed word: the journal's own rule skips it.
        const bool add = write.kind == Write::Kind::add;
        // Example: an add whose id is listed, or whose duplicate key another listed entry holds,
        // is madeBefore; a blank is skipped only on its id.
        if (listed >= 0 || (add && loaded.duplicateKeys.contains(JournalConnection::duplicateKey(entry)))) {
            return Outcome::madeBefore;
        }
        if (!(add ? connection.insert(entry) : connection.insertBlank(entry))) {
            // notTaken lets replay ask the connection whether the write may still land.
            return Outcome::notTaken;
        }
        insertSorted(loaded, entry);
        return Outcome::made;
    }
    case Write::Kind::update:
        if (!connection.update(entry)) {
            return Outcome::notTaken;
        }
        // An update of an entry missing from the loaded list still counts as made once the
        // database took it.
        if (listed >= 0) {
            WordEntry updated = entry;
            updated.dateLookedUp = loaded.entries.at(listed).dateLookedUp; // an update never writes the date
            // unlist drops the old duplicate key, which may differ from the new one. The
            // replacement returns to the same index, and with its date unchanged the newest-first
            // order holds.
            unlist(loaded, listed);
            loaded.entries.insert(listed, updated);
            ++loaded.duplicateKeys[JournalConnection::duplicateKey(updated)];
        }
        return Outcome::made;
    case Write::Kind::remove:
        if (!connection.remove(entry.id)) {
            return Outcome::notTaken;
        }
        if (listed >= 0) {
            unlist(loaded, listed);
        }
        return Outcome::made;
    }
    return Outcome::notTaken;
}

} // namespace

QString pathFor(const QString& databasePath)
{
    return databasePath + QStringLiteral(".pending");
}

Read read(const QString& path)
{
    Read result;
    QFile file(path);
    // A missing or empty file is no problem: it reads as no writes.
    if (!file.exists()) {
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.problem = file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) {
        return result;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        result.problem = error.errorString();
        return result;
    }
    const QJsonObject root = document.object();
    // A wrong version or shape makes the file a problem, not an empty list.
    if (root.value("version").toInt() != formatVersion || !root.value("writes").isArray()) {
        result.problem = translated("not a list of journal changes");
        return result;
    }
    for (const QJsonValue& value : root.value("writes").toArray()) {
        const std::optional<Write> write = fromJson(value);
        if (!write) {
            // All or nothing: one bad write discards those read before it, and replay then sets
            // the whole file aside.
            result.writes.clear();
            result.problem = translated("a change in it is incomplete");
            return result;
        }
        result.writes.append(*write);
    }
    return result;
}

bool save(const QString& path, const QList<Write>& writes)
{
    if (writes.isEmpty()) {
        // An empty list deletes the file; a file already gone counts as success.
        return !QFile::exists(path) || QFile::remove(path);
    }
    QJsonArray list;
    for (const Write& write : writes) {
        list.append(toJson(write));
    }
    const QByteArray bytes =
        QJsonDocument(QJsonObject{{"version", formatVersion}, {"writes", list}}).toJson();
    // Made owner-only before the first write; the replacement keeps the mode.
    PrivateFiles::ensureFile(path);
    QSaveFile file(path);
    // QSaveFile replaces the file only on commit, so a failed write leaves the previous file
    // whole.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        Log::line(QStringLiteral("JournalStorage: ❌ Could not keep the journal's waiting changes in ") +
                  path + QStringLiteral(": ") + file.errorString());
        return false;
    }
    return true;
}

std::optional<QString> setAside(const QString& path)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path + QStringLiteral(".unreadable-") + stamp;
    // A name already taken within the same second gets "-2", then "-3", and so on.
    for (int n = 2; QFileInfo::exists(aside); ++n) {
        aside = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    }
    if (!QFile::rename(path, aside)) {
        return std::nullopt;
    }
    return aside;
}

Replayed replay(const QString& databasePath, JournalConnection& connection, JournalConnection::Loaded& loaded)
{
    Replayed replayed;
    const QString path = pathFor(databasePath);
    const Read kept = read(path);
    // An unreadable file is moved out of the way, and none of its writes are replayed, so the next
    // start does not meet it again.
    if (kept.problem) {
        Log::line(QStringLiteral("JournalStorage: ❌ Could not read the journal's waiting changes: ") +
                  *kept.problem);
        const std::optional<QString> aside = setAside(path);
        replayed.notice =
            aside ? translated("The journal changes kept when Quillomarch last quit could not be read "
                               "(%1); the file was kept as %2.")
                        .arg(*kept.problem, *aside)
                  : translated("The journal changes kept when Quillomarch last quit could not be read "
                               "(%1); the file %2 was left as it is.")
                        .arg(*kept.problem, path);
        return replayed;
    }
    if (kept.writes.isEmpty()) {
        return replayed;
    }
    // Writes kept for a later start: those the connection says may still land.
    QList<Write> left;
    int refused = 0;
    for (const Write& write : kept.writes) {
        const Outcome outcome = make(write, connection, loaded);
        if (outcome == Outcome::made) {
            ++replayed.written;
        } else if (outcome == Outcome::madeBefore) {
            // Already in the journal: dropped without counting as written or refused.
            continue;
        } else if (connection.lastWriteMayLandLater()) {
            left.append(write);
        } else {
            // Refused writes leave the file too; only the log and the notice record them.
            ++refused;
            Log::line(QStringLiteral("JournalStorage: ❌ The journal refused a kept change to '") +
                      write.entry.word + QLatin1Char('\''));
        }
    }
    // Rewrites the file with only the writes still waiting, or deletes it when none are left.
    save(path, left);
    Log::line(QStringLiteral("JournalStorage: Made %1 of %2 kept journal changes")
                  .arg(replayed.written)
                  .arg(kept.writes.size()));
    QStringList lines;
    if (replayed.written > 0) {
        // The singular and the plural are separate sentences, so each can be translated on its
        // own.
        lines << (replayed.written == 1
                      ? translated(
                            "A journal change made just before Quillomarch last quit could not reach the "
                            "journal then; it has been saved now.")
                      : translated(
                            "%1 journal changes made just before Quillomarch last quit could not reach the "
                            "journal then; they have been saved now.")
                            .arg(replayed.written));
    }
    if (refused > 0) {
        lines << translated("%1 of them could not be saved: the journal refused them.").arg(refused);
    }
    if (!lines.isEmpty()) {
        replayed.notice = lines.join(QLatin1Char(' '));
    }
    return replayed;
}

} // namespace JournalPendingWrites
