#include "services/journal/JournalKeptChanges.h"

#include "utilities/AppPaths.h"
#include "utilities/Log.h"
#include "utilities/PrivateFiles.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <utility>

using JournalKeptFile::Write;

namespace {

QString translated(const char* text)
{
    return QCoreApplication::translate("JournalStorage", text);
}

QString describeAll(const QList<Write>& writes)
{
    QStringList names;
    for (const Write& write : writes) {
        names << JournalKeptFile::describe(write);
    }
    return names.join(QStringLiteral(", "));
}

QStringList namesForUser(const QList<Write>& writes)
{
    QStringList names;
    for (const Write& write : writes) {
        names << JournalKeptFile::nameForUser(write);
    }
    return names;
}

// Rows made in one transaction: a replay of thousands of changes commits (and
// syncs) the file a few times, not once a row.
constexpr qsizetype rowsPerTransaction = 1000;

// "JournalStorage: ⚠️ 2 journal changes could not be saved (cause); they are kept", one or many.
QString changesLine(qsizetype count, const char* mark, const QString& cause, const char* what, const char* one,
                    const char* many)
{
    const QString because = cause.isEmpty() ? QString() : QStringLiteral(" (") + cause + QLatin1Char(')');
    const QString counted = count == 1 ? QStringLiteral("1 journal change")
                                       : QStringLiteral("%1 journal changes").arg(count);
    return QStringLiteral("JournalStorage: ") + QString::fromUtf8(mark) + QLatin1Char(' ') + counted +
           QLatin1Char(' ') + QLatin1String(what) + because + QStringLiteral("; ") +
           QLatin1String(count == 1 ? one : many);
}

enum class Outcome
{
    made,
    // By a start that ended before it could rewrite the kept file.
    madeBefore,
    // An add whose id a row of the journal has, with other text: a second
    // add of the same row, which would only be refused.
    otherRow,
    // An add of a word the journal holds: its own rule skips it.
    copy,
    // An update or delete of a row no longer in the journal: nothing changed.
    gone,
    // The file did not take the write: a rule of the table refused it, or a
    // cause that may pass kept it out (the step says which).
    notMade
};

// Each row a kept change edits or deletes, as the kept list leaves it (none
// when it deletes it): the user saw it so.
using FinalRows = QHash<QUuid, std::optional<WordEntry>>;

FinalRows finalRows(const QList<Write>& writes)
{
    FinalRows rows;
    for (const Write& write : writes) {
        if (write.kind == Write::Kind::update) {
            rows.insert(write.entry.id, write.entry);
        } else if (write.kind == Write::Kind::remove) {
            rows.insert(write.entry.id, std::nullopt);
        }
    }
    return rows;
}

// The journal holds the add's word and definition (letter case aside) in a
// row that still holds them once the kept list has been made. A row a later
// kept change deletes or rewrites is not a copy: the user made the add
// beside it as the list leaves it, and the journal's own rule took it then.
bool holdsCopy(const JournalList& journal, const WordEntry& entry, const FinalRows& kept)
{
    if (!journal.holdsCopyOf(entry)) {
        return false;
    }
    const QString word = entry.word.toLower();
    const QString definition = entry.definition.toLower();
    const auto isCopy = [&](const WordEntry& row) {
        return row.word.toLower() == word && row.definition.toLower() == definition;
    };
    return std::any_of(journal.entries().cbegin(), journal.entries().cend(), [&](const WordEntry& row) {
        const auto after = kept.constFind(row.id);
        return isCopy(row) && (after == kept.cend() || (*after && isCopy(**after)));
    });
}

Outcome makeChange(const Write& write, JournalConnection& connection, JournalList& journal,
                   const FinalRows& kept)
{
    const WordEntry& entry = write.entry;
    switch (write.kind) {
    case Write::Kind::add:
    case Write::Kind::blank: {
        const bool add = write.kind == Write::Kind::add;
        if (const std::optional<WordEntry> there = journal.find(entry.id)) {
            return JournalKeptFile::sameRow(*there, entry) ? Outcome::madeBefore : Outcome::otherRow;
        }
        if (add && holdsCopy(journal, entry, kept)) {
            return Outcome::copy;
        }
        // A blank row the user began to fill in before the quit keeps what was typed.
        if (!(add ? connection.insert(entry) : connection.insertBlank(entry))) {
            return connection.lastWriteChangedNothing() ? Outcome::copy : Outcome::notMade;
        }
        break;
    }
    case Write::Kind::update:
    case Write::Kind::remove:
        if (!(write.kind == Write::Kind::update ? connection.update(entry) : connection.remove(entry.id))) {
            return connection.lastWriteChangedNothing() ? Outcome::gone : Outcome::notMade;
        }
        break;
    }
    JournalKeptFile::apply(write, journal);
    return Outcome::made;
}

// What one pass over the kept changes has to tell, each in a sentence of its own.
struct Tally
{
    int saved = 0;
    QStringList otherRows;
    int copies = 0;
    int gone = 0;
    int refused = 0;
    QStringList refusals;
    qsizetype stillKept = 0;
    QString stillKeptCause;
    QList<JournalKeptFile::Lost> lost;
    std::optional<QString> fileProblem;
    QString file;

    bool anything() const
    {
        return saved || !otherRows.isEmpty() || copies || gone || refused || stillKept || fileProblem ||
               !lost.isEmpty();
    }

    QString notice() const
    {
        QStringList lines;
        if (saved > 0) {
            lines << (saved == 1
                          ? translated("A journal change made just before Quillomarch last quit could not "
                                       "reach the journal then; it has been saved now.")
                          : translated("%1 journal changes made just before Quillomarch last quit could not "
                                       "reach the journal then; they have been saved now.")
                                .arg(saved));
        }
        if (!otherRows.isEmpty()) {
            const QString names = otherRows.join(QStringLiteral(", "));
            lines << (otherRows.size() == 1
                          ? translated(
                                "A word kept when Quillomarch last quit was not added: a row of the journal "
                                "already has its id, with other text (%1).")
                                .arg(names)
                          : translated("%1 words kept when Quillomarch last quit were not added: rows of the "
                                       "journal already have their ids, with other text (%2).")
                                .arg(QString::number(otherRows.size()), names));
        }
        if (copies > 0) {
            lines << (copies == 1
                          ? translated("A word kept when Quillomarch last quit was not added again: the "
                                       "journal already holds it.")
                          : translated("%1 words kept when Quillomarch last quit were not added again: the "
                                       "journal already holds them.")
                                .arg(copies));
        }
        if (gone > 0) {
            lines << (gone == 1
                          ? translated("A journal change kept when Quillomarch last quit did not apply: the "
                                       "word it was for is no longer in the journal.")
                          : translated(
                                "%1 journal changes kept when Quillomarch last quit did not apply: the "
                                "words they were for are no longer in the journal.")
                                .arg(gone));
        }
        if (refused > 0) {
            const QString causes = refusals.join(QStringLiteral("; "));
            lines << (refused == 1
                          ? translated("A journal change kept when Quillomarch last quit could not be "
                                       "saved: the journal refused it (%1).")
                                .arg(causes)
                          : translated("%1 journal changes kept when Quillomarch last quit could not be "
                                       "saved: the journal refused them (%2).")
                                .arg(QString::number(refused), causes));
        }
        if (stillKept > 0) {
            lines << (stillKept == 1
                          ? translated("A journal change kept when Quillomarch last quit could not be "
                                       "saved yet (%1); it stays kept and will be saved before any new "
                                       "change.")
                                .arg(stillKeptCause)
                          : translated("%1 journal changes kept when Quillomarch last quit could not be "
                                       "saved yet (%2); they stay kept and will be saved before any new "
                                       "change.")
                                .arg(QString::number(stillKept), stillKeptCause));
        }
        for (const JournalKeptFile::Lost& one : lost) {
            const QString names = one.changes.join(QStringLiteral(", "));
            if (names.isEmpty()) {
                lines << (one.count == 1
                              ? translated(
                                    "A journal change made just before Quillomarch last quit could not be "
                                    "kept for this start (%1); it is lost.")
                                    .arg(one.cause)
                              : translated(
                                    "%1 journal changes made just before Quillomarch last quit could not "
                                    "be kept for this start (%2); they are lost.")
                                    .arg(QString::number(one.count), one.cause));
            } else {
                lines << (one.count == 1
                              ? translated(
                                    "A journal change made just before Quillomarch last quit could not be "
                                    "kept for this start (%1); it is lost: %2.")
                                    .arg(one.cause, names)
                              : translated(
                                    "%1 journal changes made just before Quillomarch last quit could not "
                                    "be kept for this start (%2); they are lost: %3.")
                                    .arg(QString::number(one.count), one.cause, names));
            }
        }
        if (fileProblem) {
            lines << translated("The file %1 could not be updated (%2); until it can be, new journal changes "
                                "wait, so that no change kept in it is made twice.")
                         .arg(file, *fileProblem);
        }
        return lines.join(QLatin1Char(' '));
    }
};

struct Step
{
    Outcome outcome = Outcome::made;
    // Why it was not made, and whether it may land later.
    QString problem;
    bool mayLandLater = false;
};

// Makes the changes on the file in order, in transactions of many where it
// can; the outcome of each, up to and with the first that may land later.
QList<Step> makeAll(JournalConnection& connection, JournalList& journal, const QList<Write>& toMake)
{
    const FinalRows kept = finalRows(toMake);
    const auto makeOne = [&](const Write& write) {
        const Outcome outcome = makeChange(write, connection, journal, kept);
        const bool notMade = outcome == Outcome::notMade;
        return Step{outcome, notMade ? connection.lastWriteProblem() : QString(),
                    notMade && connection.lastWriteMayLandLater()};
    };
    QList<Step> steps;
    while (steps.size() < toMake.size()) {
        const qsizetype from = steps.size();
        const qsizetype to = std::min(from + rowsPerTransaction, toMake.size());
        if (to - from > 1) {
            if (!connection.begin()) {
                // The lock a transaction needs is the one every write needs.
                if (connection.lastWriteMayLandLater()) {
                    steps.append(Step{Outcome::notMade, connection.lastWriteProblem(), true});
                    return steps;
                }
            } else {
                const JournalList before = journal;
                QList<Step> batch;
                for (qsizetype i = from; i < to; ++i) {
                    batch.append(makeOne(toMake.at(i)));
                    if (batch.last().mayLandLater) {
                        break;
                    }
                }
                if (batch.size() == to - from && !batch.last().mayLandLater && connection.commit()) {
                    steps += batch;
                    continue;
                }
                // A disk that filled part-way undoes the whole transaction:
                // the same rows one at a time tell which of them did not land.
                connection.rollback();
                journal = before;
            }
        }
        for (qsizetype i = from; i < to; ++i) {
            steps.append(makeOne(toMake.at(i)));
            if (steps.last().mayLandLater) {
                return steps;
            }
        }
    }
    return steps;
}

std::optional<JournalKeptFile::Lost> merged(std::optional<JournalKeptFile::Lost> first,
                                            const std::optional<JournalKeptFile::Lost>& second)
{
    if (!first || !second) {
        return first ? first : second;
    }
    first->count += second->count;
    first->changes += second->changes;
    if (first->cause.isEmpty()) {
        first->cause = second->cause;
    } else if (!second->cause.isEmpty() &&
               !first->cause.split(QStringLiteral("; ")).contains(second->cause)) {
        first->cause += QStringLiteral("; ") + second->cause;
    }
    return first;
}

} // namespace

JournalKeptChanges::JournalKeptChanges(QString databasePath, QStringList recordFolders)
    : m_path(JournalKeptFile::pathFor(databasePath)), m_recordFolders(std::move(recordFolders))
{
}

QStringList JournalKeptChanges::defaultRecordFolders()
{
    QStringList folders{AppPaths::stateDir()};
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) {
        folders << runtime + QStringLiteral("/Quillomarch");
    }
    return folders;
}

QString JournalKeptChanges::lossRecordIn(const QString& folder) const
{
    // One journal's record apart from another's in a folder they share.
    const QByteArray key =
        QCryptographicHash::hash(QFileInfo(m_path).absoluteFilePath().toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return folder + QStringLiteral("/journal-lost-") + QString::fromLatin1(key);
}

JournalKeptChanges::Made JournalKeptChanges::replay(JournalConnection& connection, JournalList& loaded)
{
    QMutexLocker lock(&m_mutex);
    if (!m_read) {
        readFile();
    }
    const std::optional<QString> unread = std::exchange(m_unreadNotice, std::nullopt);
    Made made;
    if (!m_stillKept.isEmpty() || m_fileOutOfDate || m_lostAtLastQuit || !m_lostElsewhere.isEmpty()) {
        m_journal = std::move(loaded);
        lock.unlock();
        made = makeStillKept(connection, true);
        lock.relock();
        if (m_stillKept.isEmpty() && !m_fileOutOfDate) {
            loaded = std::move(m_journal);
            m_journal = {};
        } else {
            loaded = m_journal;
        }
    }
    if (unread) {
        made.notice = made.notice ? *unread + QLatin1Char(' ') + *made.notice : *unread;
    }
    // Room for what the end of this run may have to keep, set aside while
    // the disk still has it.
    keepRoomLocked();
    made.stillKept = m_stillKept;
    return made;
}

void JournalKeptChanges::keepRoom()
{
    QMutexLocker lock(&m_mutex);
    keepRoomLocked();
}

void JournalKeptChanges::keepRoomLocked()
{
    if (JournalKeptFile::hasRoom(m_path)) {
        m_roomProblem.reset();
        return;
    }
    // Tried again each time, cheap as a look at one file's size: the disk
    // may have room again, and a quit that gave the room up needs it anew.
    const std::optional<QString> problem = JournalKeptFile::reserveRoom(m_path);
    if (problem && problem != m_roomProblem) {
        Log::line(QStringLiteral("JournalStorage: ⚠️ Could not set room aside for the changes a quit may have "
                                 "to keep (") +
                  *problem + QStringLiteral("); it is tried again with the next change"));
    }
    m_roomProblem = problem;
}

void JournalKeptChanges::readFile()
{
    // What the last run could not keep in the kept file, it named elsewhere.
    for (const QString& folder : std::as_const(m_recordFolders)) {
        const QString record = lossRecordIn(folder);
        const JournalKeptFile::Read named = JournalKeptFile::read(record);
        if (named.lost) {
            m_lostElsewhere.append({record, *named.lost});
        }
    }
    const JournalKeptFile::Read kept = JournalKeptFile::read(m_path);
    if (kept.problem) {
        Log::line(QStringLiteral("JournalStorage: ❌ Could not read the journal's waiting changes: ") +
                  *kept.problem);
        const std::optional<QString> aside = JournalKeptFile::setAside(m_path);
        // A file that stays where it was is tried again at the end of the run, never written over.
        m_read = aside.has_value();
        m_unreadNotice =
            aside ? translated("The journal changes kept when Quillomarch last quit could not be read "
                               "(%1); the file was kept as %2.")
                        .arg(*kept.problem, *aside)
                  : translated("The journal changes kept when Quillomarch last quit could not be read "
                               "(%1); the file %2 was left as it is.")
                        .arg(*kept.problem, m_path);
        return;
    }
    m_read = true;
    m_stillKept = kept.writes;
    // Told once, with what the start makes: the file is written anew without it.
    m_lostAtLastQuit = kept.lost;
    if (m_lostAtLastQuit) {
        m_fileOutOfDate = true;
    }
    JournalKeptFile::removeLeftovers(m_path);
    if (m_stillKept.isEmpty() && !m_lostAtLastQuit && QFileInfo::exists(m_path)) {
        // An empty file lists nothing to make.
        JournalKeptFile::replace(m_path, {});
    }
}

JournalKeptChanges::Made JournalKeptChanges::retry(JournalConnection& connection)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_stillKept.isEmpty() && !m_fileOutOfDate) {
            // The file was brought up to date meanwhile, with this run's changes.
            connection.deferWrites(std::nullopt);
            return {};
        }
    }
    Made made = makeStillKept(connection, false);
    QMutexLocker lock(&m_mutex);
    if (m_stillKept.isEmpty() && !m_fileOutOfDate) {
        m_journal = {};
    }
    made.stillKept = m_stillKept;
    return made;
}

JournalKeptChanges::Made JournalKeptChanges::makeStillKept(JournalConnection& connection, bool atOpen)
{
    Made made;
    Tally tally;
    tally.file = m_path;
    QList<Write> toMake;
    QStringList toldRecords;
    {
        QMutexLocker lock(&m_mutex);
        if (m_lostAtLastQuit) {
            tally.lost << *std::exchange(m_lostAtLastQuit, std::nullopt);
            // Told now: the file is written anew without it.
            m_fileOutOfDate = true;
        }
        for (const auto& [record, lost] : std::as_const(m_lostElsewhere)) {
            tally.lost << lost;
            toldRecords << record;
        }
        m_lostElsewhere.clear();
        toMake = m_stillKept;
    }
    connection.deferWrites(std::nullopt);
    const QList<Step> steps = makeAll(connection, m_journal, toMake);
    qsizetype done = 0;
    std::optional<QString> stillKeptCause;
    for (const Step& step : steps) {
        const Write& write = toMake.at(done);
        if (step.mayLandLater) {
            // Those after it stay kept too: one of them may be a newer change to the same row.
            stillKeptCause = step.problem;
            break;
        }
        switch (step.outcome) {
        case Outcome::made:
            made.writes.append(write);
            ++tally.saved;
            break;
        case Outcome::madeBefore:
            break;
        case Outcome::otherRow:
            tally.otherRows << JournalKeptFile::nameForUser(write);
            Log::line(
                QStringLiteral("JournalStorage: ⚠️ A kept journal add was not made, its id has a row "
                               "with other text: ") +
                JournalKeptFile::describe(write));
            break;
        case Outcome::copy:
            ++tally.copies;
            break;
        case Outcome::gone:
            ++tally.gone;
            Log::line(QStringLiteral(
                          "JournalStorage: ⚠️ A kept journal change did not apply, its row is gone: ") +
                      JournalKeptFile::describe(write));
            break;
        case Outcome::notMade:
            ++tally.refused;
            if (!tally.refusals.contains(step.problem)) {
                tally.refusals << step.problem;
            }
            Log::line(QStringLiteral("JournalStorage: ❌ The journal refused a kept change (") + step.problem +
                      QStringLiteral("): ") + JournalKeptFile::describe(write));
            break;
        }
        ++done;
    }
    QMutexLocker lock(&m_mutex);
    if (done > 0) {
        m_stillKept.remove(0, done);
        m_fileOutOfDate = true;
    }
    if (m_fileOutOfDate) {
        const std::optional<QString> problem = writeFile();
        if (problem) {
            Log::line(QStringLiteral("JournalStorage: ❌ Could not update the journal's waiting changes in ") +
                      m_path + QStringLiteral(": ") + *problem);
            if (!m_toldFileOutOfDate) {
                m_toldFileOutOfDate = true;
                tally.fileProblem = problem;
            }
        }
    }
    // Told now: the records of what was lost have said what they had to.
    for (const QString& record : std::as_const(toldRecords)) {
        QFile::remove(record);
    }
    Log::line(QStringLiteral("JournalStorage: Made %1 of %2 kept journal changes")
                  .arg(tally.saved)
                  .arg(toMake.size()));
    std::optional<QString> deferFor;
    if (!m_stillKept.isEmpty()) {
        Log::line(QStringLiteral("JournalStorage: ⚠️ %1 kept journal changes wait (%2)")
                      .arg(m_stillKept.size())
                      .arg(stillKeptCause.value_or(QString())));
        // The disk may fill before the quit that has to keep them again.
        keepRoomLocked();
        deferFor = stillKeptCause.value_or(QString());
        // Said at the open; later only beside news of the others.
        if (atOpen || tally.anything()) {
            tally.stillKept = m_stillKept.size();
            tally.stillKeptCause = stillKeptCause.value_or(QString());
        }
    } else if (m_fileOutOfDate) {
        deferFor = translated("the file %1 could not be updated").arg(m_path);
    }
    lock.unlock();
    connection.deferWrites(deferFor);
    if (tally.anything()) {
        made.notice = tally.notice();
    }
    return made;
}

std::optional<QString> JournalKeptChanges::writeFile()
{
    const std::optional<QString> problem =
        JournalKeptFile::replace(m_path, m_stillKept + m_turnedAway, m_lostAtLastQuit);
    if (!problem) {
        m_fileOutOfDate = false;
        m_turnedAwayWritten = true;
    }
    return problem;
}

std::optional<QString> JournalKeptChanges::keepTurnedAway(const QList<Write>& writes)
{
    QMutexLocker lock(&m_mutex);
    if (m_ended) {
        return std::nullopt;
    }
    if (!m_read) {
        // The journal has not opened this run: the file is as the last quit left it.
        readFile();
        if (!m_read) {
            return translated("the file %1 could not be read").arg(m_path);
        }
    }
    if (m_turnedAwayWritten && JournalKeptFile::sameChanges(writes, m_turnedAway)) {
        return std::nullopt;
    }
    m_turnedAway = writes;
    m_turnedAwayWritten = false;
    const std::optional<QString> problem = writeFile();
    if (problem) {
        Log::line(
            QStringLiteral("JournalStorage: ⚠️ Could not keep the journal changes it did not take in ") +
            m_path + QStringLiteral(" (") + *problem +
            QStringLiteral("); they cannot be kept if the app ends now"));
    }
    return problem;
}

void JournalKeptChanges::landed(const Write& write)
{
    QMutexLocker lock(&m_mutex);
    const auto carried = std::find_if(m_turnedAway.cbegin(), m_turnedAway.cend(), [&](const Write& kept) {
        if (kept.entry.id != write.entry.id) {
            return false;
        }
        const bool remove = write.kind == Write::Kind::remove;
        return remove ? kept.kind == Write::Kind::remove
                      : kept.kind != Write::Kind::remove && JournalKeptFile::sameRow(kept.entry, write.entry);
    });
    if (m_ended || carried == m_turnedAway.cend()) {
        return;
    }
    m_turnedAway.erase(carried);
    if (!m_turnedAwayWritten) {
        return; // the file never listed it
    }
    m_turnedAwayWritten = false;
    if (const std::optional<QString> problem = writeFile()) {
        Log::line(
            QStringLiteral("JournalStorage: ⚠️ Could not update the journal's waiting changes in ") +
            m_path + QStringLiteral(" (") + *problem + QStringLiteral("); the next start makes it again"));
    }
}

void JournalKeptChanges::keepAtQuit(const QList<Write>& toKeep, const QStringList& causes)
{
    QMutexLocker lock(&m_mutex);
    m_ended = true;
    if (!toKeep.isEmpty() || m_fileOutOfDate || m_turnedAwayWritten) {
        if (const std::optional<QList<Write>> listed = listedInFile()) {
            keep(*listed, toKeep, causes);
        } else {
            Log::line(changesLine(toKeep.size(), "❌", QString(), "could not be kept for the next start",
                                  "it is lost", "they are lost") +
                      QStringLiteral(": ") + describeAll(toKeep));
            recordLoss({int(toKeep.size()), translated("the file %1 could not be read").arg(m_path),
                        namesForUser(toKeep)});
        }
    }
    // A run that leaves nothing kept leaves no room behind either.
    JournalKeptFile::releaseRoom(m_path);
}

std::optional<QList<Write>> JournalKeptChanges::listedInFile()
{
    if (m_read) {
        return m_stillKept;
    }
    // The journal never opened this run (or its kept file could not be
    // moved aside): the file is as the last quit left it.
    const JournalKeptFile::Read earlier = JournalKeptFile::read(m_path);
    if (earlier.problem) {
        // Never written over: what it holds may still be read by hand.
        const std::optional<QString> aside = JournalKeptFile::setAside(m_path);
        Log::line(QStringLiteral("JournalStorage: ❌ Could not read the journal's waiting changes (") +
                  *earlier.problem + QStringLiteral("); the file was kept as ") + aside.value_or(m_path));
        if (!aside) {
            return std::nullopt;
        }
    }
    m_lostAtLastQuit = earlier.lost;
    return earlier.writes;
}

void JournalKeptChanges::keep(QList<Write> all, const QList<Write>& toKeep, const QStringList& causes)
{
    // What the file holds already stays kept in it, whatever else fits: the
    // last run's changes, and those of this run it took as they were turned away.
    const qsizetype already = all.size();
    const QList<Write> onDisk = m_turnedAwayWritten ? m_turnedAway : QList<Write>();
    qsizetype fewest = already;
    for (qsizetype i = 0; i < toKeep.size(); ++i) {
        const QUuid id = toKeep.at(i).entry.id;
        if (std::any_of(onDisk.cbegin(), onDisk.cend(),
                        [&](const Write& kept) { return kept.entry.id == id; })) {
            fewest = already + i + 1;
        }
    }
    all += toKeep;
    // The quit only confirms what the file holds when nothing changed since.
    bool written = !m_fileOutOfDate && m_turnedAwayWritten && JournalKeptFile::sameChanges(onDisk, toKeep);
    std::optional<QString> problem;
    qsizetype count = all.size();
    for (; !written && count >= fewest; --count) {
        // Those that do not fit are named in the file, so the next start tells of them.
        // What the last quit lost, and no start has told yet, stays named with it.
        std::optional<JournalKeptFile::Lost> lost = m_lostAtLastQuit;
        if (count < all.size()) {
            lost = merged(lost, JournalKeptFile::Lost{int(all.size() - count), problem.value_or(QString()),
                                                      namesForUser(all.mid(count))});
        }
        const std::optional<QString> notWritten = JournalKeptFile::replace(m_path, all.first(count), lost);
        if (!notWritten) {
            written = true;
            break;
        }
        if (!problem) {
            problem = notWritten;
        }
    }
    // This run's changes the file holds from now on; a later call adds to them.
    QList<Write> keptNow;
    if (written) {
        keptNow = all.mid(already, count - already);
        m_stillKept = all.first(count);
        m_fileOutOfDate = false;
    } else {
        // Left as it was: the file holds what it held, of this run those it took as they were turned away.
        for (const Write& write : toKeep) {
            if (std::any_of(onDisk.cbegin(), onDisk.cend(),
                            [&](const Write& kept) { return JournalKeptFile::sameChange(kept, write); })) {
                keptNow << write;
            }
        }
        m_stillKept = all.first(already) + onDisk;
    }
    m_read = true;
    m_turnedAway.clear();
    m_turnedAwayWritten = false;
    if (!keptNow.isEmpty()) {
        const QString why = causes.isEmpty() ? QString() : causes.join(QStringLiteral("; "));
        Log::line(
            changesLine(keptNow.size(), "⚠️", why, "could not be saved", "it is kept", "they are kept") +
            QStringLiteral(" for the next start in ") + m_path);
    }
    QList<Write> lost;
    for (const Write& write : toKeep) {
        if (!std::any_of(keptNow.cbegin(), keptNow.cend(),
                         [&](const Write& kept) { return JournalKeptFile::sameChange(kept, write); })) {
            lost << write;
        }
    }
    if (!lost.isEmpty()) {
        Log::line(changesLine(lost.size(), "❌", problem.value_or(QString()),
                              "could not be kept for the next start", "it is lost", "they are lost") +
                  QStringLiteral(": ") + describeAll(lost));
        // The file names them when it took a copy; else a record elsewhere does.
        if (!written) {
            recordLoss({int(lost.size()), problem.value_or(QString()), namesForUser(lost)});
        }
    }
    if (!written && m_fileOutOfDate) {
        Log::line(QStringLiteral("JournalStorage: ❌ ") + m_path +
                  QStringLiteral(" still lists journal changes made already (") +
                  problem.value_or(QString()) + QStringLiteral("); the next start makes them again"));
    }
}

void JournalKeptChanges::recordLoss(const JournalKeptFile::Lost& lost)
{
    for (const QString& folder : std::as_const(m_recordFolders)) {
        const QString record = lossRecordIn(folder);
        // Added to what an earlier end of a run named there, if any.
        const std::optional<JournalKeptFile::Lost> all = merged(JournalKeptFile::read(record).lost, lost);
        if (PrivateFiles::ensureFolder(folder) && !JournalKeptFile::replace(record, {}, all)) {
            Log::line(
                QStringLiteral("JournalStorage: The journal changes that could not be kept are named in ") +
                record + QStringLiteral(", for the next start to tell"));
            return;
        }
    }
    Log::line(
        QStringLiteral("JournalStorage: ❌ No record of the journal changes that could not be kept could "
                       "be written; only this log names them"));
}
