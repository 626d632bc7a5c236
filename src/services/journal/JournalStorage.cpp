#include "services/journal/JournalStorage.h"

#include "models/SourceTags.h"
#include "services/journal/JournalConnection.h"
#include "services/journal/JournalKeptChanges.h"
#include "utilities/AppPaths.h"
#include "utilities/Clock.h"
#include "utilities/Log.h"
#include "utilities/PrivateFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <limits>


namespace {
// What SQLite makes beside the file while it writes; they hold journal rows too.
const char* const companionSuffixes[] = {"-journal", "-wal", "-shm"};
} // namespace

int JournalStorage::s_busyTimeoutMs = JournalStorage::defaultBusyTimeoutMs;

QString JournalStorage::defaultDatabasePath()
{
    return AppPaths::applicationSupportDir() + QStringLiteral("/journal.db");
}

JournalStorage::JournalStorage(const QString& databasePath, QObject* parent)
    : QObject(parent), m_dbPath(databasePath), m_connection(std::make_unique<JournalConnection>(databasePath)),
      m_kept(std::make_unique<JournalKeptChanges>(databasePath)),
      m_quitKeeping(std::make_unique<JournalQuitKeeping>(*m_connection, *m_kept)),
      m_reopenPolicy(new JournalReopenPolicy(this))
{
    // Changes the quit may have to keep need room on a disk that may fill by
    // then: the journal's first open sets it aside, and so does the first
    // wait for another program's lock, for a journal that is not open yet.
    m_connection->onWaitStarts([kept = m_kept.get()] { kept->keepRoom(); });
    // A folder that cannot be made shows up as a failed open.
    // The file is made here, owner-only, rather than by SQLite with the
    // umask's mode; the files SQLite adds beside it take the file's mode.
    if (PrivateFiles::ensureFolder(QFileInfo(m_dbPath).absolutePath())) {
        PrivateFiles::ensureFile(m_dbPath);
        for (const char* suffix : companionSuffixes) {
            PrivateFiles::narrow(m_dbPath + QLatin1String(suffix));
        }
    }
    m_fileThread = new QThread;
    m_fileThread->setObjectName(QStringLiteral("JournalStorage"));
    m_fileContext = new QObject;
    m_fileContext->moveToThread(m_fileThread);
    m_fileThread->start();
    m_keptThread = new QThread;
    m_keptThread->setObjectName(QStringLiteral("JournalKeptFile"));
    m_keptContext = new QObject;
    m_keptContext->moveToThread(m_keptThread);
    m_keptThread->start();
    connect(m_reopenPolicy, &JournalReopenPolicy::tryAgain, this, [this] { reopen(); });
    openAndLoad(false);
}

JournalStorage::~JournalStorage()
{
    close();
    m_fileThread->quit();
    m_fileThread->wait();
    delete m_fileContext;
    delete m_fileThread;
    m_keptThread->quit();
    m_keptThread->wait();
    delete m_keptContext;
    delete m_keptThread;
    m_connection.reset();
}

void JournalStorage::close()
{
    // Every change asked for is made before the file closes, or kept for the
    // next start; the callers that asked may be gone already, so none is told.
    if (!isClosing()) {
        if (!m_changes.isEmpty()) {
            Log::line(
                QStringLiteral("JournalStorage: Closing; the journal's changes are made or kept first"));
        }
        m_quitKeeping->begin();
        m_reopenPolicy->stop();
        // A change the file did not take, that the user has not given up, is
        // tried once more with those that wait. One a rule of the table
        // refused would only be refused again.
        for (const QUuid& id : m_changes.failedToTryAgain(false)) {
            askWrite(id);
        }
    }
    while (m_running || !m_queue.empty()) {
        if (m_running) {
            // Once this returns, the file's thread has finished the running
            // request and posted its end here; only the store's own posted
            // calls are run, nothing of the callers'.
            QMetaObject::invokeMethod(m_fileContext, [] {}, Qt::BlockingQueuedConnection);
            QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        } else {
            startNext();
        }
    }
    QStringList causes;
    const QList<JournalKeptFile::Write> toKeep = m_changes.keepAll(&causes);
    m_quitKeeping->keep(toKeep, causes);
}

void JournalStorage::setBusyTimeoutMs(int milliseconds)
{
    s_busyTimeoutMs = milliseconds;
}

std::optional<WordEntry> JournalStorage::entry(const QUuid& id) const
{
    return m_changes.shown().find(id);
}

std::optional<WordEntry> JournalStorage::savedEntry(const QUuid& id) const
{
    return m_changes.saved().find(id);
}

QString JournalStorage::idText(const QUuid& id)
{
    return WordEntry::idText(id);
}

void JournalStorage::request(Start start)
{
    m_queue.push_back(std::move(start));
    if (isClosing()) {
        return; // close() runs what waits
    }
    // Never started inside the call that asked: a completion that comes at
    // once (a duplicate) reaches a caller that has finished its own call.
    if (!m_running && !m_startQueued) {
        m_startQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_startQueued = false;
                startNext();
            },
            Qt::QueuedConnection);
    }
}

void JournalStorage::startNext()
{
    while (!m_running && !m_queue.empty()) {
        Start start = std::move(m_queue.front());
        m_queue.pop_front();
        start();
    }
}

void JournalStorage::runOnFile(std::function<Finish(JournalConnection&)> work)
{
    m_running = true;
    JournalConnection* connection = m_connection.get();
    JournalKeptChanges* kept = m_kept.get();
    QMetaObject::invokeMethod(
        m_fileContext,
        [this, connection, kept, work = std::move(work)] {
            // Room for what the app's end may have to keep, once the disk has it again.
            if (connection->isOpen()) {
                kept->keepRoom();
            }
            // Changes kept at the last quit that the file could not take yet
            // go before this one; while they stay kept, the connection defers it.
            JournalKeptChanges::Made madeFirst = kept->retry(*connection);
            Finish finish = work(*connection);
            QMetaObject::invokeMethod(
                this,
                [this, madeFirst = std::move(madeFirst), finish = std::move(finish)] {
                    m_running = false;
                    followKept(madeFirst);
                    finish();
                    startNext();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

template <typename Done, typename... Args>
void JournalStorage::tell(const Done& done, Args&&... args)
{
    if (done && !isClosing()) {
        done(std::forward<Args>(args)...);
    }
}

template <typename Done, typename Value>
void JournalStorage::tellLater(const Done& done, Value value)
{
    if (!done) {
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, done, value = std::move(value)] { tell(done, value); }, Qt::QueuedConnection);
}

void JournalStorage::openAndLoad(bool retry, std::function<void()> done)
{
    request([this, retry, done = std::move(done)] {
        // A retry is for a file that failed to open; the open before it has
        // answered by now.
        if (retry && !m_openFailure) {
            tell(done);
            return;
        }
        const int timeout = s_busyTimeoutMs;
        // Changes kept at the last quit are made once the journal opens; an
        // open while the store closes leaves them for the next start, which
        // can tell the user.
        const bool replay = !isClosing();
        JournalKeptChanges* kept = m_kept.get();
        runOnFile([this, retry, timeout, replay, kept, done](JournalConnection& connection) -> Finish {
            QElapsedTimer tried;
            tried.start();
            if (retry) {
                connection.reopen(timeout);
            } else {
                connection.open(timeout);
            }
            const int triedForMs = int(std::min<qint64>(tried.elapsed(), std::numeric_limits<int>::max()));
            // A reopen that failed again keeps the list it published.
            const bool load = !retry || connection.isOpen();
            std::optional<JournalList> loaded;
            if (load) {
                loaded = connection.load();
            }
            JournalKeptChanges::Made replayed;
            if (replay && loaded && connection.isOpen()) {
                replayed = kept->replay(connection, *loaded);
            }
            return [this, load, loaded = std::move(loaded), failure = connection.openFailure(),
                    mayHeal = connection.openFailureMayHeal(), open = connection.isOpen(),
                    timeoutNow = connection.busyTimeoutMs(), replayed, done, triedForMs]() mutable {
                noteOpenState(failure, mayHeal, timeoutNow, open, triedForMs);
                if (replayed.stillKept) {
                    m_changes.setKeptFromLastRun(*replayed.stillKept);
                }
                if (load) {
                    // Rows that could not all be read publish an empty list
                    // beside the failure, never part of the journal.
                    if (!loaded) {
                        loaded.emplace();
                    }
                    publishLoaded(std::move(*loaded));
                }
                if (replayed.notice && !isClosing()) {
                    emit notice(*replayed.notice);
                }
                tell(done);
            };
        });
    });
}

void JournalStorage::noteOpenState(std::optional<QString> failure, bool mayHeal, int busyTimeoutMs, bool open,
                                   int triedForMs)
{
    m_open = open;
    m_connectionBusyTimeoutMs = busyTimeoutMs;
    // A file that is no journal, or a damaged one, is tried again only when
    // the user acts (the tab shown, an add).
    m_reopenPolicy->noteOpen(failure.has_value(), mayHeal, triedForMs);
    if (failure == m_openFailure) {
        return;
    }
    m_openFailure = std::move(failure);
    if (!isClosing()) {
        emit openFailureChanged();
    }
}

void JournalStorage::reopen(std::function<void()> done)
{
    openAndLoad(true, std::move(done));
}

void JournalStorage::publishLoaded(JournalList list)
{
    m_changes.setSaved(std::move(list));
    m_published = true;
    if (!isClosing()) {
        emit entriesChanged();
        emit loaded();
    }
}

void JournalStorage::followKept(const JournalKeptChanges::Made& made)
{
    const quint64 shownBefore = m_changes.shownGeneration();
    for (const JournalKeptFile::Write& write : made.writes) {
        m_changes.keptChangeMade(write);
    }
    if (made.stillKept) {
        m_changes.setKeptFromLastRun(*made.stillKept);
    }
    changed(shownBefore);
    if (made.notice && !isClosing()) {
        emit notice(*made.notice);
    }
}

void JournalStorage::listen(const QUuid& id, quint64 version, std::function<void(bool landed)> told)
{
    if (told) {
        m_listeners.push_back(Listener{id, version, std::move(told)});
    }
}

void JournalStorage::tellListeners(const QUuid& id, quint64 upToVersion, bool landed)
{
    std::vector<std::function<void(bool)>> due;
    for (auto it = m_listeners.begin(); it != m_listeners.end();) {
        if (it->id == id && it->version <= upToVersion) {
            due.push_back(std::move(it->told));
            it = m_listeners.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& told : due) {
        tell(told, landed);
    }
}

void JournalStorage::askWrite(const QUuid& id)
{
    if (m_changes.queue(id)) {
        request([this, id] { sendWrite(id); });
    }
}

void JournalStorage::sendWrite(const QUuid& id)
{
    const std::optional<JournalChanges::Write> write = m_changes.take(id);
    if (!write) {
        // Nothing of the row is left to write: given up, or its row is gone.
        if (!m_changes.stateOf(id)) {
            tellListeners(id, std::numeric_limits<quint64>::max(), false);
        }
        return;
    }
    runOnFile([this, write = *write](JournalConnection& connection) -> Finish {
        bool landed = false;
        switch (write.kind) {
        case JournalChanges::Kind::add:
            landed = write.blank ? connection.insertBlank(write.row) : connection.insert(write.row);
            break;
        case JournalChanges::Kind::edit:
            landed = connection.update(write.row);
            break;
        case JournalChanges::Kind::remove:
            landed = connection.remove(write.id);
            break;
        }
        const bool noRow = !landed && connection.lastWriteChangedNothing();
        if (landed) {
            m_kept->landed({write.kind == JournalChanges::Kind::add    ? JournalKeptFile::Write::Kind::add
                            : write.kind == JournalChanges::Kind::edit ? JournalKeptFile::Write::Kind::update
                                                                       : JournalKeptFile::Write::Kind::remove,
                            write.row});
        }
        const bool mayLandLater = !landed && connection.lastWriteMayLandLater();
        return [this, write, landed, noRow, mayLandLater, problem = connection.lastWriteProblem()] {
            const quint64 shownBefore = m_changes.shownGeneration();
            if (noRow) {
                m_changes.answeredWithNoRow(write);
                toldNoRow(write);
            } else {
                m_changes.answered(write, landed, mayLandLater, problem);
            }
            if (landed && write.kind == JournalChanges::Kind::add && !write.blank) {
                Log::line(QStringLiteral("JournalStorage: ✅ Entry added to list. Total entries: %1")
                              .arg(entries().size()));
            }
            // A row the file does not hold has no newer change left to wait for.
            tellListeners(write.id, noRow ? std::numeric_limits<quint64>::max() : write.version, landed);
            changed(shownBefore);
        };
    });
}

void JournalStorage::toldNoRow(const JournalChanges::Write& write)
{
    switch (write.kind) {
    case JournalChanges::Kind::add:
        settleFollowers(write.id, JournalAddResult::duplicate);
        break;
    case JournalChanges::Kind::edit:
        // Another program deleted the row while the user edited it: the
        // edit has nowhere to go, and the row leaves the list.
        if (!isClosing()) {
            emit notice(write.row.word.isEmpty()
                            ? tr("A change to a row without a word was not saved: that row is no longer in "
                                 "the journal. Another program removed it.")
                            : tr("Your change to \"%1\" was not saved: that word is no longer in the "
                                 "journal. Another program removed it.")
                                  .arg(write.row.word));
        }
        break;
    case JournalChanges::Kind::remove:
        // Gone already, as the user asked.
        break;
    }
}

void JournalStorage::follow(const QUuid& id, JournalAddDone done)
{
    if (done) {
        m_followers.push_back(Follower{id, JournalAddResult::waiting, std::move(done)});
    }
}

void JournalStorage::settleFollowers(const QUuid& id, JournalAddResult result)
{
    std::vector<JournalAddDone> due;
    for (auto it = m_followers.begin(); it != m_followers.end();) {
        if (it->id == id) {
            due.push_back(std::move(it->done));
            it = m_followers.erase(it);
        } else {
            ++it;
        }
    }
    for (const JournalAddDone& done : due) {
        tell(done, JournalAddNews{result, {}});
    }
}

void JournalStorage::tellFollowers()
{
    m_followersQueued = false;
    if (isClosing()) {
        return;
    }
    // Told after the walk: a view that hears may ask for a change of its own.
    std::vector<std::pair<JournalAddDone, JournalAddNews>> due;
    for (auto it = m_followers.begin(); it != m_followers.end();) {
        JournalAddResult now = it->told;
        switch (m_changes.addStanding(it->id)) {
        case JournalChanges::AddStanding::waiting:
            now = JournalAddResult::waiting;
            break;
        case JournalChanges::AddStanding::failed:
            now = JournalAddResult::notAdded;
            break;
        case JournalChanges::AddStanding::kept:
            break; // the app is ending: nobody is told
        case JournalChanges::AddStanding::landed:
            now = JournalAddResult::stored;
            break;
        case JournalChanges::AddStanding::gone:
            now = JournalAddResult::gone;
            break;
        }
        if (now != it->told) {
            it->told = now;
            const QString problem =
                now == JournalAddResult::notAdded ? m_changes.problemOf(it->id) : QString();
            due.emplace_back(it->done, JournalAddNews{now, problem});
        }
        if (now == JournalAddResult::stored || now == JournalAddResult::gone) {
            it = m_followers.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [done, news] : due) {
        tell(done, news);
    }
}

void JournalStorage::addEntry(const WordEntry& entry, JournalAddDone done)
{
    Log::line(QStringLiteral("JournalStorage: addEntry() called for word: '") + entry.word + '\'');
    // A journal that failed to open gets another try first; the rows it holds
    // are loaded along with it, so the add never lands in a list that hides them.
    reopen();
    const quint64 shownBefore = m_changes.shownGeneration();
    // The same word and definition asked again while an earlier add of it
    // has not landed (a button clicked again after a failure): that add is
    // tried again, never a second row.
    if (const std::optional<QUuid> earlier = m_changes.addNotLandedLike(entry)) {
        m_changes.askAgain(*earlier);
        follow(*earlier, std::move(done));
        askWrite(*earlier);
        changed(shownBefore);
        return;
    }
    // The shown list's keys are kept beside it, so the test costs one
    // look-up however long the journal is. The write applies the rule again,
    // against the file: this list may not hold the journal's rows yet.
    if (m_changes.shown().holdsCopyOf(entry)) {
        Log::line(QStringLiteral("JournalStorage: ⚠️ '") + entry.word +
                  QStringLiteral("' with same definition already exists, skipping duplicate"));
        tellLater(done, JournalAddNews{JournalAddResult::duplicate, {}});
        return;
    }
    m_changes.add(entry, false);
    follow(entry.id, std::move(done));
    askWrite(entry.id);
    changed(shownBefore);
}

WordEntry JournalStorage::addBlankEntry(std::function<void(std::optional<WordEntry>)> done)
{
    const WordEntry entry{QUuid::createUuid(), {}, {}, {}, {}, Clock::shared().now(), {}, std::nullopt};
    const quint64 shownBefore = m_changes.shownGeneration();
    listen(entry.id, m_changes.add(entry, true), [done, entry](bool landed) {
        if (done) {
            done(landed ? std::optional<WordEntry>(entry) : std::nullopt);
        }
    });
    askWrite(entry.id);
    changed(shownBefore);
    return entry;
}

void JournalStorage::editEntry(const QUuid& id, WordEntry::Fields fields, const WordEntry& values,
                               std::function<void(bool)> done)
{
    const quint64 shownBefore = m_changes.shownGeneration();
    const std::optional<quint64> version = m_changes.edit(id, fields, values);
    if (!version) {
        // No row of the list to change: nothing was written.
        tellLater(done, false);
        return;
    }
    listen(id, *version, std::move(done));
    askWrite(id);
    changed(shownBefore);
}

void JournalStorage::updateEntry(const WordEntry& entry, std::function<void(bool)> done)
{
    editEntry(entry.id, WordEntry::textFields, entry, std::move(done));
}

void JournalStorage::deleteEntry(const QUuid& id, std::function<void(bool)> done)
{
    const quint64 shownBefore = m_changes.shownGeneration();
    const std::optional<quint64> version = m_changes.remove(id);
    if (!version || !m_changes.stateOf(id)) {
        // Not listed, or a row that never reached the file: it is gone as asked.
        tellListeners(id, std::numeric_limits<quint64>::max(), false);
        tellLater(done, true);
        changed(shownBefore);
        return;
    }
    listen(id, *version, std::move(done));
    askWrite(id);
    changed(shownBefore);
}

void JournalStorage::retryFailedChanges()
{
    reopen();
    for (const QUuid& id : m_changes.failedToTryAgain(true)) {
        askWrite(id);
    }
    changed(m_changes.shownGeneration());
}

void JournalStorage::discardFailedChanges()
{
    const quint64 shownBefore = m_changes.shownGeneration();
    m_changes.discardFailed();
    changed(shownBefore);
}

void JournalStorage::changed(quint64 shownBefore)
{
    if (isClosing()) {
        return;
    }
    keepTurnedAway();
    // Each view that asked for an add hears where it stands once the change
    // has settled in this turn of the event loop, never inside its own call.
    if (!m_followers.empty() && !m_followersQueued) {
        m_followersQueued = true;
        QMetaObject::invokeMethod(this, &JournalStorage::tellFollowers, Qt::QueuedConnection);
    }
    if (m_changes.shownGeneration() != shownBefore) {
        emit entriesChanged();
    }
    emit changesChanged();
}

void JournalStorage::keepTurnedAway()
{
    QList<JournalKeptFile::Write> now = m_changes.turnedAway();
    if (JournalKeptFile::sameChanges(now, m_turnedAway)) {
        return;
    }
    m_turnedAway = now;
    const quint64 serial = ++m_turnedAwaySerial;
    m_latestTurnedAway->store(serial);
    JournalKeptChanges* kept = m_kept.get();
    QMetaObject::invokeMethod(
        m_keptContext,
        [this, kept, now = std::move(now), serial, latest = m_latestTurnedAway] {
            if (latest->load() != serial) {
                return;
            }
            std::optional<QString> problem = kept->keepTurnedAway(now);
            QMetaObject::invokeMethod(
                this,
                [this, serial, problem = std::move(problem)] {
                    if (serial == m_turnedAwaySerial) {
                        noteKeepProblem(problem);
                    }
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void JournalStorage::noteKeepProblem(std::optional<QString> problem)
{
    // Nothing is at stake while no change waits to be kept.
    if (m_turnedAway.isEmpty()) {
        problem.reset();
    }
    if (problem == m_keepProblem) {
        return;
    }
    m_keepProblem = std::move(problem);
    if (!isClosing()) {
        emit changesChanged();
    }
}

QString JournalStorage::exportToCSV() const
{
    return csvText(entries());
}

bool JournalStorage::csvCellReadsAsFormula(const QString& value)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    return !value.isEmpty() && formulaStarts.contains(value.front());
}

QString JournalStorage::csvField(const QString& value)
{
    // Definitions, examples and notes come from online dictionaries and AI
    // replies: a cell that opens like a formula would be run by the
    // spreadsheet that opens the file. A leading apostrophe makes it text.
    const QString cell = csvCellReadsAsFormula(value) ? QLatin1Char('\'') + value : value;
    // A lone carriage return ends a record in most readers, so it is quoted
    // too; and the spreadsheet most Linux desktops have opens a CSV file with
    // the semicolon and the tab ticked as separators beside the comma.
    static const QString needingQuotes = QStringLiteral(",\"\n\r;\t");
    const bool needsQuotes =
        std::any_of(cell.cbegin(), cell.cend(), [](QChar c) { return needingQuotes.contains(c); });
    if (!needsQuotes) {
        return cell;
    }
    QString quoted = cell;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString JournalStorage::csvDate(const QDateTime& date)
{
    // Local time that spreadsheets read as a date; it never holds a comma or quote.
    return date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString JournalStorage::csvText(const QList<WordEntry>& entries)
{
    QString text = QStringLiteral("Word,Definition,Part of Speech,Example,Date,Notes,Source\n");
    for (const WordEntry& e : entries) {
        // The source by the name the journal shows for it, not the tag it is stored under.
        text += csvField(e.word) + ',' + csvField(e.definition) + ',' + csvField(e.partOfSpeech) + ',' +
                csvField(e.example) + ',' + csvDate(e.dateLookedUp) + ',' + csvField(e.notes) + ',' +
                csvField(SourceTags::displayName(e.source.value_or(QString()))) + '\n';
    }
    return text;
}
