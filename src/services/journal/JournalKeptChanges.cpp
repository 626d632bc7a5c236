#include "services/journal/JournalKeptChanges.h"

#include "utilities/Log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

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
    // An add of a word the journal holds: its own rule skips it.
    copy,
    // An update or delete of a row no longer in the journal: nothing changed.
    gone,
    failed
};

Outcome make(const Write& write, JournalConnection& connection, JournalList& journal)
{
    const WordEntry& entry = write.entry;
    switch (write.kind) {
    case Write::Kind::add:
    case Write::Kind::blank: {
        const bool add = write.kind == Write::Kind::add;
        if (journal.indexOf(entry.id) >= 0) {
            return Outcome::madeBefore;
        }
        if (add && journal.holdsCopyOf(entry)) {
            return Outcome::copy;
        }
        // A blank row the user began to fill in before the quit keeps what was typed.
        if (!(add ? connection.insert(entry) : connection.insertBlank(entry))) {
            return connection.lastWriteChangedNothing() ? Outcome::copy : Outcome::failed;
        }
        break;
    }
    case Write::Kind::update:
    case Write::Kind::remove:
        if (!(write.kind == Write::Kind::update ? connection.update(entry) : connection.remove(entry.id))) {
            return connection.lastWriteChangedNothing() ? Outcome::gone : Outcome::failed;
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
    int copies = 0;
    int gone = 0;
    int refused = 0;
    QStringList refusals;
    qsizetype waiting = 0;
    QString waitCause;
    std::optional<JournalKeptFile::Lost> lost;
    std::optional<QString> fileProblem;
    QString file;

    bool anything() const { return saved || copies || gone || refused || waiting || fileProblem || lost; }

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
        if (waiting > 0) {
            lines << (waiting == 1
                          ? translated("A journal change kept when Quillomarch last quit could not be "
                                       "saved yet (%1); it stays kept and will be saved before any new "
                                       "change.")
                                .arg(waitCause)
                          : translated("%1 journal changes kept when Quillomarch last quit could not be "
                                       "saved yet (%2); they stay kept and will be saved before any new "
                                       "change.")
                                .arg(QString::number(waiting), waitCause));
        }
        if (lost) {
            lines << (lost->count == 1
                          ? translated("A journal change made just before Quillomarch last quit could not be "
                                       "kept for this start (%1); it is lost.")
                                .arg(lost->cause)
                          : translated("%1 journal changes made just before Quillomarch last quit could not be "
                                       "kept for this start (%2); they are lost.")
                                .arg(QString::number(lost->count), lost->cause));
        }
        if (fileProblem) {
            lines << translated("The file %1 could not be updated (%2); until it can be, new journal changes "
                                "wait, so that no change kept in it is made twice.")
                         .arg(file, *fileProblem);
        }
        return lines.join(QLatin1Char(' '));
    }
};

} // namespace

JournalKeptChanges::JournalKeptChanges(QString databasePath)
    : m_path(JournalKeptFile::pathFor(databasePath))
{
}

JournalKeptChanges::Made JournalKeptChanges::replay(JournalConnection& connection, JournalList& loaded)
{
    Made made;
    if (!m_read) {
        made.notice = readFile();
    }
    if (!m_stillKept.isEmpty() || m_fileOutOfDate) {
        m_journal = std::move(loaded);
        const std::optional<QString> unread = made.notice;
        made = makeWaiting(connection, true);
        if (unread) {
            made.notice = made.notice ? *unread + QLatin1Char(' ') + *made.notice : *unread;
        }
        if (m_stillKept.isEmpty() && !m_fileOutOfDate) {
            loaded = std::move(m_journal);
            m_journal = {};
        } else {
            loaded = m_journal;
        }
    }
    // Room for what the end of this run may have to keep, set aside while
    // the disk still has it.
    keepRoom();
    made.stillKept = m_stillKept;
    return made;
}

void JournalKeptChanges::keepRoom()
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

std::optional<QString> JournalKeptChanges::readFile()
{
    const JournalKeptFile::Read kept = JournalKeptFile::read(m_path);
    if (kept.problem) {
        Log::line(QStringLiteral("JournalStorage: ❌ Could not read the journal's waiting changes: ") +
                  *kept.problem);
        const std::optional<QString> aside = JournalKeptFile::setAside(m_path);
        // A file that stays where it was is tried again at the end of the run, never written over.
        m_read = aside.has_value();
        return aside ? translated("The journal changes kept when Quillomarch last quit could not be read "
                                  "(%1); the file was kept as %2.")
                           .arg(*kept.problem, *aside)
                     : translated("The journal changes kept when Quillomarch last quit could not be read "
                                  "(%1); the file %2 was left as it is.")
                           .arg(*kept.problem, m_path);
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
    return std::nullopt;
}

JournalKeptChanges::Made JournalKeptChanges::retry(JournalConnection& connection)
{
    if (m_stillKept.isEmpty() && !m_fileOutOfDate) {
        return {};
    }
    Made made = makeWaiting(connection, false);
    if (m_stillKept.isEmpty() && !m_fileOutOfDate) {
        m_journal = {};
    }
    made.stillKept = m_stillKept;
    return made;
}

JournalKeptChanges::Made JournalKeptChanges::makeWaiting(JournalConnection& connection, bool atOpen)
{
    Made made;
    Tally tally;
    tally.file = m_path;
    tally.lost = std::exchange(m_lostAtLastQuit, std::nullopt);
    connection.holdWrites(std::nullopt);
    const qsizetype before = m_stillKept.size();
    qsizetype done = 0;
    std::optional<QString> waitCause;
    while (done < m_stillKept.size()) {
        const Write& write = m_stillKept.at(done);
        const Outcome outcome = make(write, connection, m_journal);
        if (outcome == Outcome::failed && connection.lastWriteMayLandLater()) {
            // Those after it wait too: one of them may be a newer change to the same row.
            waitCause = connection.lastWriteProblem();
            break;
        }
        switch (outcome) {
        case Outcome::made:
            made.writes.append(write);
            ++tally.saved;
            break;
        case Outcome::madeBefore:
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
        case Outcome::failed:
            ++tally.refused;
            if (!tally.refusals.contains(connection.lastWriteProblem())) {
                tally.refusals << connection.lastWriteProblem();
            }
            Log::line(QStringLiteral("JournalStorage: ❌ The journal refused a kept change (") +
                      connection.lastWriteProblem() + QStringLiteral("): ") +
                      JournalKeptFile::describe(write));
            break;
        }
        ++done;
    }
    if (done > 0) {
        m_stillKept.remove(0, done);
        m_fileOutOfDate = true;
    }
    if (m_fileOutOfDate) {
        const std::optional<QString> problem = JournalKeptFile::replace(m_path, m_stillKept);
        m_fileOutOfDate = problem.has_value();
        if (problem) {
            Log::line(QStringLiteral("JournalStorage: ❌ Could not update the journal's waiting changes in ") +
                      m_path + QStringLiteral(": ") + *problem);
            if (!m_toldFileOutOfDate) {
                m_toldFileOutOfDate = true;
                tally.fileProblem = problem;
            }
        }
    }
    Log::line(
        QStringLiteral("JournalStorage: Made %1 of %2 kept journal changes").arg(tally.saved).arg(before));
    if (!m_stillKept.isEmpty()) {
        Log::line(QStringLiteral("JournalStorage: ⚠️ %1 kept journal changes wait (%2)")
                      .arg(m_stillKept.size())
                      .arg(waitCause.value_or(QString())));
        // The disk may fill before the quit that has to keep them again.
        keepRoom();
        connection.holdWrites(waitCause.value_or(QString()));
        // Said at the open; later only beside news of the others.
        if (atOpen || tally.anything()) {
            tally.waiting = m_stillKept.size();
            tally.waitCause = waitCause.value_or(QString());
        }
    } else if (m_fileOutOfDate) {
        connection.holdWrites(translated("the file %1 could not be updated").arg(m_path));
    }
    if (tally.anything()) {
        made.notice = tally.notice();
    }
    return made;
}

void JournalKeptChanges::keepAtQuit(const QList<Write>& toKeep, const QStringList& causes)
{
    if (!toKeep.isEmpty() || m_fileOutOfDate) {
        if (const std::optional<QList<Write>> listed = listedInFile()) {
            keep(*listed, toKeep, causes);
        } else {
            Log::line(changesLine(toKeep.size(), "❌", QString(), "could not be kept for the next start",
                                  "it is lost", "they are lost") +
                      QStringLiteral(": ") + describeAll(toKeep));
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
    return earlier.writes;
}

void JournalKeptChanges::keep(QList<Write> all, const QList<Write>& toKeep, const QStringList& causes)
{
    // What the file holds already stays kept in it, whatever else fits.
    const qsizetype already = all.size();
    all += toKeep;
    std::optional<QString> problem;
    qsizetype count = all.size();
    for (; count >= already; --count) {
        if (count == already && !m_fileOutOfDate && count == all.size()) {
            break; // the file holds them already
        }
        // Those that do not fit are named in the file, so the next start tells of them.
        std::optional<JournalKeptFile::Lost> lost;
        if (count < all.size()) {
            lost = JournalKeptFile::Lost{int(all.size() - count), problem.value_or(QString())};
        }
        const std::optional<QString> failed = JournalKeptFile::replace(m_path, all.first(count), lost);
        if (!failed) {
            break;
        }
        if (!problem) {
            problem = failed;
        }
    }
    if (count >= already) {
        // The file's list from now on: a later call adds to it, not to the old one.
        m_read = true;
        m_stillKept = all.first(count);
        m_fileOutOfDate = false;
    }
    const qsizetype keptNow = std::max<qsizetype>(count - already, 0);
    if (keptNow > 0) {
        const QString why = causes.isEmpty() ? QString() : causes.join(QStringLiteral("; "));
        Log::line(changesLine(keptNow, "⚠️", why, "could not be saved", "it is kept", "they are kept") +
                  QStringLiteral(" for the next start in ") + m_path);
    }
    if (keptNow < toKeep.size()) {
        Log::line(changesLine(toKeep.size() - keptNow, "❌", problem.value_or(QString()),
                              "could not be kept for the next start", "it is lost", "they are lost") +
                  QStringLiteral(": ") + describeAll(toKeep.mid(keptNow)));
    }
    if (count < already && m_fileOutOfDate) {
        Log::line(QStringLiteral("JournalStorage: ❌ ") + m_path +
                  QStringLiteral(" still lists journal changes made already (") +
                  problem.value_or(QString()) + QStringLiteral("); the next start makes them again"));
    }
}
