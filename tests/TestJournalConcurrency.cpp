#include "JournalStorageFixture.h"
#include "LogCapture.h"
#include "TestEnvironment.h"

#include "services/journal/JournalKeptFile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>

#include <csignal>

// The journal beside other writers: another program's locks, short and held,
// a writer killed mid-burst, writes that land during the first load, and
// this thread answering while the store waits for the file.
class TestJournalConcurrency : public QObject, public JournalStorageFixture
{
    Q_OBJECT

private slots:
    void init();

    void writesDuringTheStartupLoadStayListed();
    void fileLockedByAnotherProcessFailsThenRecovers();
    void lockedAtStartShowsItsRowsOnceItOpens_data();
    void lockedAtStartShowsItsRowsOnceItOpens();
    void killedInABurstOfAddsLosesNothingReported();
    void writeWaitsForAShortLockOfAnotherProgram();
    void writesUnderAHeldLockFailAndSaySo();
    void threadAnswersWhileTheFileIsLocked_data();
    void threadAnswersWhileTheFileIsLocked();
    void writesWaitingAtQuitAreMadeAtTheNextStart();
    void keptChangesThatCannotBeReadAreSetAside();
    void journalLockedAtStartOpensByItself();
    void triesOfAHeldJournalAreSpacedByTheirOwnWait();
    void addBeforeTheJournalIsReadLeavesOneRow_data();
    void addBeforeTheJournalIsReadLeavesOneRow();
    void keptAddAndTheSameAddAgainLeaveOneRow_data();
    void keptAddAndTheSameAddAgainLeaveOneRow();

private:
    // Another program holding an exclusive lock on the journal until its
    // stdin closes (extra: the milliseconds it holds on after that).
    std::unique_ptr<QProcess> lockFile(const QStringList& extra = {});
};

void TestJournalConcurrency::init()
{
    freshFolder();
}

std::unique_ptr<QProcess> TestJournalConcurrency::lockFile(const QStringList& extra)
{
    auto locker = std::make_unique<QProcess>();
    locker->start(QStringLiteral(JOURNAL_CHILD_BINARY), QStringList{"lock", path()} + extra);
    if (!locker->waitForStarted()) {
        return nullptr;
    }
    QByteArray output;
    if (!QTest::qWaitFor([&] { return (output += locker->readAllStandardError()).contains("locked"); }, 30000)) {
        return nullptr;
    }
    return locker;
}

// A write that lands while the load is between its select and its
// publication must still be listed once the load has published.
void TestJournalConcurrency::writesDuringTheStartupLoadStayListed()
{
    {
        openLoaded(path());
        RawDb raw(path());
        raw.exec("BEGIN");
        for (int i = 0; i < 2000; ++i) {
            raw.insert(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), QStringLiteral("w%1").arg(i),
                       "d", "noun", "", 1000 + i, "", "");
        }
        raw.exec("COMMIT");
    }
    for (int round = 0; round < 15; ++round) {
        JournalStorage storage(path());
        const WordEntry added = entryWith(QStringLiteral("added%1").arg(round), "during the load");
        QCOMPARE(JournalWait::add(storage, added), JournalAddResult::stored);
        const WordEntry blank = JournalWait::addBlank(storage).value();
        QTRY_VERIFY(storage.hasLoaded());
        QCoreApplication::processEvents();
        int count = 0;
        for (const WordEntry& e : storage.entries()) {
            count += (e.id == added.id) + (e.id == blank.id);
        }
        QCOMPARE(count, 2);
        QCOMPARE(storage.entries().size(), 2000 + 2 * (round + 1));
    }
}

void TestJournalConcurrency::fileLockedByAnotherProcessFailsThenRecovers()
{
    JournalStorage::setBusyTimeoutMs(100);
    {
        auto storage = openLoaded(path());
        JournalWait::add(*storage, entryWith("before", "Saved before the lock."));
    }
    QProcess locker;
    locker.start(QStringLiteral(JOURNAL_CHILD_BINARY), {"lock", path()});
    QVERIFY(locker.waitForStarted());
    QByteArray lockerOutput;
    QTRY_VERIFY2((lockerOutput += locker.readAllStandardError()).contains("locked"), lockerOutput.constData());

    LogCapture log;
    auto storage = openLoaded(path());
    QVERIFY(log.contains("CREATE TABLE statement could not be prepared: database is locked"));
    QCOMPARE(JournalWait::add(*storage, entryWith("during", "Saved during the lock.")),
             JournalAddResult::notAdded);
    QVERIFY(log.contains("JournalStorage: Error: database is locked"));

    locker.closeWriteChannel();
    QVERIFY(locker.waitForFinished());
    QCOMPARE(JournalWait::add(*storage, entryWith("after", "Saved after the lock.")), JournalAddResult::stored);
    RawDb raw(path());
    QCOMPARE(raw.column("SELECT word FROM word_entries ORDER BY date_looked_up"), QStringList({"before", "after"}));
}

void TestJournalConcurrency::lockedAtStartShowsItsRowsOnceItOpens_data()
{
    QTest::addColumn<bool>("byAdd"); // else by reopen(), as when the tab is shown
    QTest::newRow("tab shown again") << false;
    QTest::newRow("an add") << true;
}

// Another program held the file when the app started: its rows are not lost
// from view for the session, and nothing is written while it cannot be opened.
void TestJournalConcurrency::lockedAtStartShowsItsRowsOnceItOpens()
{
    QFETCH(bool, byAdd);
    JournalStorage::setBusyTimeoutMs(100);
    {
        auto storage = openLoaded(path());
        for (int i = 0; i < 30; ++i) {
            JournalWait::add(*storage, entryWith(QStringLiteral("word%1").arg(i), QStringLiteral("Saved before.")));
        }
    }
    QProcess locker;
    locker.start(QStringLiteral(JOURNAL_CHILD_BINARY), {"lock", path()});
    QVERIFY(locker.waitForStarted());
    QByteArray lockerOutput;
    QTRY_VERIFY2((lockerOutput += locker.readAllStandardError()).contains("locked"), lockerOutput.constData());

    auto storage = openLoaded(path());
    QVERIFY(storage->entries().isEmpty());
    QCOMPARE(storage->openFailure().value_or(QString()),
             QStringLiteral("The journal could not be opened (database is locked); the file was left untouched."));
    QSignalSpy failureChanged(storage.get(), &JournalStorage::openFailureChanged);
    JournalWait::reopen(*storage); // still locked: still failed, and says nothing new
    QVERIFY(storage->openFailure());
    QCOMPARE(failureChanged.count(), 0);

    locker.closeWriteChannel();
    QVERIFY(locker.waitForFinished());
    if (byAdd) {
        QCOMPARE(JournalWait::add(*storage, entryWith("after", "Saved after the lock.")), JournalAddResult::stored);
    } else {
        JournalWait::reopen(*storage);
    }
    QVERIFY(!storage->openFailure());
    QCOMPARE(failureChanged.count(), 1);
    QTRY_COMPARE(storage->entries().size(), byAdd ? 31 : 30);
    QVERIFY(storage->entry(storage->entries().last().id));
}

// Every add that reported "stored" before the kill is in the file, and the
// file is whole.
void TestJournalConcurrency::killedInABurstOfAddsLosesNothingReported()
{
    { openLoaded(path()); }
    QProcess child;
    child.start(QStringLiteral(JOURNAL_CHILD_BINARY), {"add", path(), "100000"});
    QVERIFY(child.waitForStarted());
    QByteArray reported;
    QElapsedTimer timer;
    timer.start();
    while (reported.count("stored ") < 150 && timer.elapsed() < 30000) {
        child.waitForReadyRead(100);
        reported += child.readAllStandardError();
    }
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    reported += child.readAllStandardError();

    QSet<QString> storedIds;
    for (const QByteArray& line : reported.split('\n')) {
        if (line.startsWith("stored ")) {
            storedIds.insert(QString::fromLatin1(line.mid(7)));
        }
    }
    QVERIFY2(storedIds.size() >= 150, reported.right(400).constData());

    {
        RawDb raw(path());
        QCOMPARE(raw.value("PRAGMA integrity_check"), QStringLiteral("ok"));
        const QStringList ids = raw.column("SELECT id FROM word_entries");
        const QSet<QString> present(ids.begin(), ids.end());
        QVERIFY(present.contains(storedIds));
    }
    auto storage = openLoaded(path());
    QVERIFY(storage->entries().size() >= storedIds.size());
    QCOMPARE(JournalWait::add(*storage, entryWith("after the crash", "Still writable.")), JournalAddResult::stored);
}

// A backup or sync tool that holds the file for a moment delays a write
// rather than failing it.
void TestJournalConcurrency::writeWaitsForAShortLockOfAnotherProgram()
{
    auto storage = openLoaded(path());
    QCOMPARE(storage->busyTimeoutMs(), JournalStorage::defaultBusyTimeoutMs);
    // Long enough that only a lock that never ends could fail the write here.
    JournalStorage::setBusyTimeoutMs(120000);
    storage = openLoaded(path());
    QCOMPARE(storage->busyTimeoutMs(), 120000);

    // The other program lets go a little after the write has started.
    std::unique_ptr<QProcess> locker = lockFile({"300"});
    QVERIFY(locker);
    locker->closeWriteChannel();
    QCOMPARE(JournalWait::add(*storage, entryWith("waited", "Saved once the lock was gone.")), JournalAddResult::stored);
    // The wait ran the event loop, which may have seen the other program end already.
    QVERIFY(locker->state() == QProcess::NotRunning || locker->waitForFinished());
    QCOMPARE(RawDb(path()).column("SELECT word FROM word_entries"), QStringList({"waited"}));
}

// A lock that outlasts the time-out fails each kind of write, and each says
// so in the log. The file is left as it was; the list shows what the user
// asked for, every change failed, until a try once the lock is gone makes them.
void TestJournalConcurrency::writesUnderAHeldLockFailAndSaySo()
{
    JournalStorage::setBusyTimeoutMs(50);
    auto storage = openLoaded(path());
    WordEntry saved = entryWith("kept", "Saved before the lock.");
    QCOMPARE(JournalWait::add(*storage, saved), JournalAddResult::stored);
    WordEntry doomed = entryWith("doomed", "Deleted under the lock.");
    QCOMPARE(JournalWait::add(*storage, doomed), JournalAddResult::stored);
    std::unique_ptr<QProcess> locker = lockFile();
    QVERIFY(locker);

    LogCapture log;
    QCOMPARE(JournalWait::add(*storage, entryWith("new", "Not saved.")), JournalAddResult::notAdded);
    QVERIFY(!JournalWait::addBlank(*storage));
    WordEntry edited = saved;
    edited.notes = QStringLiteral("a note");
    QVERIFY(!JournalWait::update(*storage, edited));
    QVERIFY(!JournalWait::remove(*storage, doomed.id));
    for (const char* what : {"add a blank entry", "update an entry", "delete an entry"}) {
        QVERIFY2(log.contains(QStringLiteral("JournalStorage: ❌ Failed to %1. Result: 5").arg(what)),
                 qPrintable(log.lines().join('\n')));
    }
    QCOMPARE(log.lines().count("JournalStorage: Error: database is locked"), 4);
    QCoreApplication::processEvents();
    QCOMPARE(words(storage->savedEntries()), QStringList({"doomed", "kept"}));
    QCOMPARE(storage->savedEntry(saved.id)->notes, QString());
    QCOMPARE(words(storage->entries()), QStringList({"", "new", "kept"}));
    QCOMPARE(storage->entry(saved.id)->notes, QStringLiteral("a note"));
    QCOMPARE(storage->failedChangeCount(), 4);

    locker->closeWriteChannel();
    QVERIFY(locker->waitForFinished());
    storage->retryFailedChanges();
    JournalWait::settled(*storage);
    QCOMPARE(storage->failedChangeCount(), 0);
    QCOMPARE(words(storage->savedEntries()), QStringList({"", "new", "kept"}));
    QCOMPARE(RawDb(path()).column("SELECT word || '|' || notes FROM word_entries ORDER BY word"),
             QStringList({"|", "kept|a note", "new|"}));
}

void TestJournalConcurrency::threadAnswersWhileTheFileIsLocked_data()
{
    QTest::addColumn<QString>("request");
    for (const char* request : {"first load", "add", "blank", "update", "delete"}) {
        QTest::newRow(request) << QString::fromLatin1(request);
    }
}

// While another program holds the file, the store waits for it off this
// thread: this thread goes on handling its events. The other program lets go
// only when a timer on this thread tells it to, so the request ends as it
// would with no lock at all; a wait on this thread would hold the timer back
// past the busy time-out and fail the request instead.
void TestJournalConcurrency::threadAnswersWhileTheFileIsLocked()
{
    QFETCH(QString, request);
    const WordEntry kept = entryWith("kept", "Saved before the lock.");
    {
        auto storage = openLoaded(path());
        QCOMPARE(JournalWait::add(*storage, kept), JournalAddResult::stored);
    }
    // Long enough that only a wait that kept this thread from letting go
    // could fail the request.
    JournalStorage::setBusyTimeoutMs(60000);
    std::unique_ptr<JournalStorage> storage;
    if (request != QLatin1String("first load")) {
        storage = openLoaded(path());
    }
    std::unique_ptr<QProcess> locker = lockFile();
    QVERIFY(locker);

    bool timerRan = false;
    std::optional<bool> answer; // the request's own word: stored, written, removed, loaded
    bool timerRanFirst = false;
    QObject context;
    QTimer::singleShot(0, &context, [&] {
        timerRan = true;
        locker->closeWriteChannel();
    });
    const auto done = [&](bool ok) {
        timerRanFirst = timerRan;
        answer = ok;
    };
    WordEntry edited = kept;
    edited.notes = QStringLiteral("a note");
    const WordEntry added = entryWith("added", "Saved once the lock was gone.");
    if (request == QLatin1String("first load")) {
        storage = std::make_unique<JournalStorage>(path());
        QObject::connect(storage.get(), &JournalStorage::loaded, &context,
                         [&] { done(!storage->openFailure() && storage->entry(kept.id)); });
    } else if (request == QLatin1String("add")) {
        storage->addEntry(added,
                          [&](const JournalAddNews& news) { done(news.result == JournalAddResult::stored); });
    } else if (request == QLatin1String("blank")) {
        storage->addBlankEntry([&](const std::optional<WordEntry>& blank) { done(blank.has_value()); });
    } else if (request == QLatin1String("update")) {
        storage->updateEntry(edited, done);
    } else {
        storage->deleteEntry(kept.id, done);
    }
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 120000);
    QVERIFY2(timerRanFirst, "the thread answered only once the request had");
    QVERIFY(*answer);
    QVERIFY(locker->state() == QProcess::NotRunning || locker->waitForFinished());

    RawDb raw(path());
    const QStringList inFile = raw.column("SELECT word || '|' || notes FROM word_entries ORDER BY date_looked_up");
    if (request == QLatin1String("add")) {
        QCOMPARE(inFile, QStringList({"kept|", "added|"}));
        QCOMPARE(words(storage->entries()), QStringList({"added", "kept"}));
    } else if (request == QLatin1String("blank")) {
        QCOMPARE(inFile, QStringList({"kept|", "|"}));
        QCOMPARE(storage->entries().size(), 2);
    } else if (request == QLatin1String("update")) {
        QCOMPARE(inFile, QStringList({"kept|a note"}));
        QCOMPARE(storage->entry(kept.id)->notes, QStringLiteral("a note"));
    } else if (request == QLatin1String("delete")) {
        QCOMPARE(inFile, QStringList());
        QVERIFY(storage->entries().isEmpty());
    } else {
        QCOMPARE(inFile, QStringList({"kept|"}));
        QCOMPARE(words(storage->entries()), QStringList({"kept"}));
    }
}

// Another program holds the file while the app quits with writes waiting:
// the quit waits one budget in all for them, not the busy time-out once per
// write, and keeps what the file could not take beside it; the next start
// makes it by the journal's own rules and says so.
void TestJournalConcurrency::writesWaitingAtQuitAreMadeAtTheNextStart()
{
    const WordEntry edited = entryWith("kept", "Saved before the lock.");
    const WordEntry doomed = entryWith("doomed", "Deleted while the file was held.");
    {
        auto storage = openLoaded(path());
        QCOMPARE(JournalWait::add(*storage, edited), JournalAddResult::stored);
        QCOMPARE(JournalWait::add(*storage, doomed), JournalAddResult::stored);
    }
    // Each write would wait two minutes for the lock on its own: only the
    // quit's single budget lets the store close while the test still runs.
    JournalStorage::setBusyTimeoutMs(120000);
    auto storage = openLoaded(path());
    std::unique_ptr<QProcess> locker = lockFile();
    QVERIFY(locker);

    const WordEntry added = entryWith("added", "Accepted while the file was held.");
    // The same word again before the first has landed: that add is tried
    // again, never kept twice.
    const WordEntry copy = entryWith("Added", "accepted while the file was held.");
    WordEntry withNote = edited;
    withNote.notes = QStringLiteral("a note");
    int told = 0;
    storage->addEntry(added, [&](const JournalAddNews&) { ++told; });
    storage->addEntry(copy, [&](const JournalAddNews&) { ++told; });
    storage->updateEntry(withNote, [&](bool) { ++told; });
    storage->deleteEntry(doomed.id, [&](bool) { ++told; });
    storage->addBlankEntry([&](const std::optional<WordEntry>&) { ++told; });
    {
        LogCapture log;
        storage.reset();
        QCOMPARE(told, 0);
        const QString pending = JournalKeptFile::pathFor(path());
        QVERIFY2(
            log.contains(
                "JournalStorage: ⚠️ 4 journal changes could not be saved (database is locked); they are "
                "kept for the next start in " +
                pending),
            qPrintable(log.lines().join('\n')));
        const JournalKeptFile::Read kept = JournalKeptFile::read(pending);
        QVERIFY(!kept.problem);
        QCOMPARE(kept.writes.size(), 4);
        QCOMPARE(QFileInfo(pending).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFileDevice::Permissions());
    }
    locker->closeWriteChannel();
    QVERIFY(locker->waitForFinished());
    {
        RawDb raw(path());
        QCOMPARE(raw.column("SELECT word FROM word_entries ORDER BY date_looked_up"),
                 QStringList({"kept", "doomed"}));
    }

    // The next start: the kept changes are made once, and the user is told.
    JournalStorage::setBusyTimeoutMs(JournalStorage::defaultBusyTimeoutMs);
    for (int start = 0; start < 2; ++start) {
        JournalStorage next(path());
        QSignalSpy notice(&next, &JournalStorage::notice);
        QTRY_VERIFY(next.hasLoaded());
        if (start == 0) {
            QCOMPARE(notice.count(), 1);
            QCOMPARE(
                notice.at(0).at(0).toString(),
                QStringLiteral("4 journal changes made just before Quillomarch last quit could not reach the "
                               "journal then; they have been saved now."));
        } else {
            QCOMPARE(notice.count(), 0);
        }
        QVERIFY(!QFileInfo::exists(JournalKeptFile::pathFor(path())));
        QStringList listed = words(next.entries());
        listed.sort(); // the blank row and the add may share their instant
        QCOMPARE(listed, QStringList({"", "added", "kept"}));
        QCOMPARE(next.entry(edited.id)->notes, QStringLiteral("a note"));
        RawDb raw(path());
        QCOMPARE(raw.column("SELECT word || '|' || notes FROM word_entries ORDER BY word"),
                 QStringList({"|", "added|", "kept|a note"}));
    }
}

// A kept-changes file that cannot be read loses neither the journal nor
// itself: it is moved aside, the user is told where, and the journal opens.
void TestJournalConcurrency::keptChangesThatCannotBeReadAreSetAside()
{
    {
        auto storage = openLoaded(path());
        QCOMPARE(JournalWait::add(*storage, entryWith("kept", "Saved before.")), JournalAddResult::stored);
    }
    const QString pending = JournalKeptFile::pathFor(path());
    const QByteArray damaged = "{\"version\": 1, \"writes\": [{\"kind\": \"add\", \"id\": \"not an id\"}";
    {
        QFile file(pending);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    JournalStorage storage(path());
    QSignalSpy notice(&storage, &JournalStorage::notice);
    QTRY_VERIFY(storage.hasLoaded());
    QVERIFY(!storage.openFailure());
    QCOMPARE(words(storage.entries()), QStringList({"kept"}));
    QVERIFY(!QFileInfo::exists(pending));
    const QStringList aside = QDir(m_dir->path()).entryList({"journal.db.pending.unreadable-*"});
    QCOMPARE(aside.size(), 1);
    QFile kept(m_dir->filePath(aside.first()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), damaged);
    QCOMPARE(notice.count(), 1);
    const QString line = notice.at(0).at(0).toString();
    QVERIFY2(line.startsWith("The journal changes kept when Quillomarch last quit could not be read (") &&
                 line.endsWith("); the file was kept as " + kept.fileName() + "."),
             qPrintable(line));
    QCOMPARE(JournalWait::add(storage, entryWith("after", "Still writable.")), JournalAddResult::stored);
}

// Another program held the file when the store opened it and then lets go:
// the store opens it by itself, with no view shown again and no add, and
// publishes the rows to whoever listens.
void TestJournalConcurrency::journalLockedAtStartOpensByItself()
{
    {
        auto storage = openLoaded(path());
        QCOMPARE(JournalWait::add(*storage, entryWith("kept", "Saved before.")), JournalAddResult::stored);
    }
    JournalStorage::setBusyTimeoutMs(100);
    std::unique_ptr<QProcess> locker = lockFile();
    QVERIFY(locker);
    auto storage = openLoaded(path());
    QVERIFY(storage->openFailure());
    QSignalSpy changed(storage.get(), &JournalStorage::entriesChanged);
    QSignalSpy failureChanged(storage.get(), &JournalStorage::openFailureChanged);

    locker->closeWriteChannel();
    QVERIFY(locker->waitForFinished());
    QTRY_VERIFY_WITH_TIMEOUT(!storage->openFailure(), 2 * JournalStorage::longestRetryMs);
    QCOMPARE(failureChanged.count(), 1);
    QTRY_COMPARE(words(storage->entries()), QStringList({"kept"}));
    QVERIFY(changed.count() >= 1);
    QCOMPARE(JournalWait::add(*storage, entryWith("after", "Saved once it opened.")),
             JournalAddResult::stored);
}

// Each try of a held journal waits on the lock for the busy time-out, and
// the user's writes wait behind it: the next try comes no sooner after a
// failed one than that try waited, so the tries never follow one another
// straight away.
void TestJournalConcurrency::triesOfAHeldJournalAreSpacedByTheirOwnWait()
{
    {
        auto storage = openLoaded(path());
        QCOMPARE(JournalWait::add(*storage, entryWith("kept", "Saved before.")), JournalAddResult::stored);
    }
    constexpr int busyMs = 2500; // longer than the first pause between tries
    static_assert(busyMs > JournalStorage::firstRetryMs);
    JournalStorage::setBusyTimeoutMs(busyMs);
    std::unique_ptr<QProcess> locker = lockFile();
    QVERIFY(locker);
    JournalStorage storage(path());
    QTRY_VERIFY_WITH_TIMEOUT(storage.hasLoaded(), 120000);
    QVERIFY(storage.openFailure());
    const std::optional<int> next = storage.nextReopenInMs();
    QVERIFY(next);
    QVERIFY2(*next >= busyMs, qPrintable(QString::number(*next)));
    locker->closeWriteChannel();
    QVERIFY(locker->waitForFinished());
}

void TestJournalConcurrency::addBeforeTheJournalIsReadLeavesOneRow_data()
{
    QTest::addColumn<bool>("held"); // another program keeps the journal from opening
    QTest::newRow("before the first load") << false;
    QTest::newRow("while the journal cannot open") << true;
}

// The duplicate rule is the file's: an add asked before the store has read
// the journal, or while another program keeps it from opening, meets the
// word the file holds as it is written, and makes no second row.
void TestJournalConcurrency::addBeforeTheJournalIsReadLeavesOneRow()
{
    QFETCH(bool, held);
    {
        auto storage = openLoaded(path());
        QCOMPARE(JournalWait::add(*storage, entryWith("ocean", "A very large expanse of sea.")),
                 JournalAddResult::stored);
    }
    JournalStorage::setBusyTimeoutMs(100);
    std::unique_ptr<QProcess> locker;
    if (held) {
        locker = lockFile();
        QVERIFY(locker);
    }
    JournalStorage storage(path());
    QVERIFY(!storage.hasReadJournal());
    QList<JournalAddResult> told;
    storage.addEntry(entryWith("Ocean", "a very large expanse of sea."),
                     [&](const JournalAddNews& news) { told << news.result; });
    if (held) {
        QTRY_COMPARE(told, QList<JournalAddResult>{JournalAddResult::notAdded});
        locker->closeWriteChannel();
        QVERIFY(locker->waitForFinished());
        storage.retryFailedChanges();
    }
    QTRY_VERIFY(!told.isEmpty() && told.last() == JournalAddResult::duplicate);
    JournalWait::settled(storage);
    QCOMPARE(words(storage.entries()), QStringList({"ocean"}));
    QCOMPARE(storage.failedChangeCount(), 0);
    QCOMPARE(RawDb(path()).column("SELECT word FROM word_entries"), QStringList({"ocean"}));
}

void TestJournalConcurrency::keptAddAndTheSameAddAgainLeaveOneRow_data()
{
    QTest::addColumn<bool>("pressedAgain"); // else the app quits with the second add refused
    QTest::newRow("pressed again") << true;
    QTest::newRow("tried again at the quit") << false;
}

// One run keeps an add the held journal refused; the next starts with the
// journal still held, and the same word is added again before it lets go.
// The kept add is made once the journal opens; the new one, tried again by
// a press or by the quit, finds it there.
void TestJournalConcurrency::keptAddAndTheSameAddAgainLeaveOneRow()
{
    QFETCH(bool, pressedAgain);
    {
        openLoaded(path());
    }
    JournalStorage::setBusyTimeoutMs(100);
    std::unique_ptr<QProcess> locker = lockFile();
    QVERIFY(locker);
    {
        auto first = openLoaded(path());
        QCOMPARE(JournalWait::add(*first, entryWith("ocean", "A very large expanse of sea.")),
                 JournalAddResult::notAdded);
    }
    QVERIFY(QFileInfo::exists(JournalKeptFile::pathFor(path())));

    auto second = openLoaded(path());
    QVERIFY(second->openFailure());
    QSignalSpy notice(second.get(), &JournalStorage::notice);
    const WordEntry again = entryWith("ocean", "A very large expanse of sea.");
    QCOMPARE(JournalWait::add(*second, again), JournalAddResult::notAdded);
    locker->closeWriteChannel();
    QVERIFY(locker->waitForFinished());
    JournalWait::reopen(*second);
    QVERIFY(!second->openFailure());
    QCOMPARE(notice.count(), 1);
    QCOMPARE(notice.at(0).at(0).toString(),
             QStringLiteral("A journal change made just before Quillomarch last quit could not reach the "
                            "journal then; it has been saved now."));
    if (pressedAgain) {
        QCOMPARE(JournalWait::add(*second, again), JournalAddResult::duplicate);
        QCOMPARE(words(second->entries()), QStringList({"ocean"}));
        QCOMPARE(second->failedChangeCount(), 0);
    }
    second.reset();
    QVERIFY(!QFileInfo::exists(JournalKeptFile::pathFor(path())));
    QCOMPARE(RawDb(path()).column("SELECT word FROM word_entries"), QStringList({"ocean"}));
}

QUILLOMARCH_TEST_MAIN(TestJournalConcurrency)
#include "TestJournalConcurrency.moc"
