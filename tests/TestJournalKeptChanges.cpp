#include "JournalStorageFixture.h"
#include "LogCapture.h"
#include "SmallDisk.h"
#include "TestEnvironment.h"

#include "services/journal/JournalKeptFile.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>

#include <algorithm>
#include <sys/stat.h>

using JournalKeptFile::Write;

namespace {

const QString madeNow4 = QStringLiteral("4 journal changes made just before Quillomarch last quit could not "
                                        "reach the journal then; they have been "
                                        "saved now.");

const QString madeNow2 = QStringLiteral("2 journal changes made just before Quillomarch last quit could not "
                                        "reach the journal then; they have been saved now.");

// A bound for a start or a child process on a machine busy with other work;
// the waits end as soon as their condition holds.
constexpr int boundMs = 120000;

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

QList<WordEntry> toEntries(const QList<Write>& writes)
{
    QList<WordEntry> entries;
    for (const Write& write : writes) {
        entries << write.entry;
    }
    return entries;
}

} // namespace

// The changes a quit keeps beside the journal, through a disk that fills, a
// file system mounted read-only and another program's lock: kept whole or not
// at all, made at the start (or before the first write of the run) once the
// journal takes them, never over a newer edit, and told as they are.
class TestJournalKeptChanges : public QObject, public JournalStorageFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void failedSaveLeavesTheFileAsItWas_data();
    void failedSaveLeavesTheFileAsItWas();
    void fullDiskAtQuitKeepsWhatItsRoomHolds_data();
    void fullDiskAtQuitKeepsWhatItsRoomHolds();
    void changesTheJournalCannotTakeAtStartStayKept_data();
    void changesTheJournalCannotTakeAtStartStayKept();
    void keptChangeIsNeverMadeOverANewerEdit_data();
    void keptChangeIsNeverMadeOverANewerEdit();
    void keptEditSurvivesAnEditOfAnotherField_data();
    void keptEditSurvivesAnEditOfAnotherField();
    void rowWithTheNilIdIsKeptAndMade();
    void noticeCountsOnlyWhatChanged_data();
    void noticeCountsOnlyWhatChanged();
    void roomIsSetAsideAgainOnceTheDiskHasIt();
    void copiesLeftByAKilledWriteAreRemoved();
    void fileKeptByAnEarlierVersionIsMade();
    void incompleteRowSetsTheFileAside_data();
    void incompleteRowSetsTheFileAside();
    void turnedAwayChangesAreKeptAsTheyStand();
    void killedAfterTwoTurnedAwayEditsLosesNeither();
    void keptChangesAreMadeInTheOrderTheyWereMade();
    void diskFullFromTheStartIsToldAndNamesWhatIsLost();
    void keptFileOfAnotherKindIsSetAside_data();
    void keptFileOfAnotherKindIsSetAside();

private:
    // Puts the journal's folder on a small disk of its own; false (and why,
    // in m_whyNoDisk) when none can be made in this process.
    bool onSmallDisk(qint64 bytes = 512 * 1024);
    QString journal() const { return m_folder + QStringLiteral("/journal.db"); }
    QString pending() const { return JournalKeptFile::pathFor(journal()); }
    // What the kept file lists, one change a line, as the log names them.
    QStringList keptNow() const;
    // A new start on the journal once it has loaded, and what it told the user.
    struct Start
    {
        std::unique_ptr<JournalStorage> storage;
        QStringList told;
    };
    Start startAgain() const;
    // Another program holding the file, until its stdin closes: mode "lock"
    // keeps every reader out too, "writelock" only other writers.
    std::unique_ptr<QProcess> lockFile(const QString& mode);
    // The journal holds saved, the kept file an edit of it from the last
    // quit, and another program holds a write lock (the journal reads, writes
    // wait a short while): the locker, or null when a step failed.
    std::unique_ptr<QProcess> editKeptBehindAWriteLock(const WordEntry& saved, const WordEntry& keptEdit);
    static void release(QProcess& locker);

    QString m_folder;
    QString m_whyNoDisk;
    std::unique_ptr<SmallDisk> m_disk;
};

void TestJournalKeptChanges::init()
{
    freshFolder();
    m_folder = m_dir->filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(m_folder));
}

void TestJournalKeptChanges::cleanup()
{
    m_disk.reset();
    JournalStorage::setBusyTimeoutMs(JournalStorage::defaultBusyTimeoutMs);
}

bool TestJournalKeptChanges::onSmallDisk(qint64 bytes)
{
    m_disk = std::make_unique<SmallDisk>(m_folder, bytes);
    if (const std::optional<QString> problem = m_disk->problem()) {
        m_whyNoDisk = QStringLiteral("no small disk can be made here (") + *problem + QLatin1Char(')');
        m_disk.reset();
        return false;
    }
    return true;
}

std::unique_ptr<QProcess> TestJournalKeptChanges::editKeptBehindAWriteLock(const WordEntry& saved,
                                                                           const WordEntry& keptEdit)
{
    {
        auto storage = openLoaded(journal());
        if (JournalWait::add(*storage, saved) != JournalAddResult::stored) {
            return nullptr;
        }
    }
    if (!JournalKeptFile::save(pending(), {{Write::Kind::update, keptEdit}})) {
        return nullptr;
    }
    JournalStorage::setBusyTimeoutMs(100);
    return lockFile(QStringLiteral("writelock"));
}

std::unique_ptr<QProcess> TestJournalKeptChanges::lockFile(const QString& mode)
{
    auto locker = std::make_unique<QProcess>();
    locker->start(QStringLiteral(JOURNAL_CHILD_BINARY), {mode, journal()});
    if (!locker->waitForStarted()) {
        return nullptr;
    }
    QByteArray output;
    if (!QTest::qWaitFor([&] { return (output += locker->readAllStandardError()).contains("locked"); },
                         boundMs)) {
        return nullptr;
    }
    return locker;
}

QStringList TestJournalKeptChanges::keptNow() const
{
    QStringList changes;
    for (const Write& write : JournalKeptFile::read(pending()).writes) {
        changes << JournalKeptFile::describe(write) + (write.kind == Write::Kind::remove
                                                           ? QString()
                                                           : QLatin1Char(' ') + write.entry.definition +
                                                                 QLatin1Char('|') + write.entry.example);
    }
    return changes;
}

TestJournalKeptChanges::Start TestJournalKeptChanges::startAgain() const
{
    Start start{std::make_unique<JournalStorage>(journal()), {}};
    QStringList told;
    const QMetaObject::Connection heard = QObject::connect(
        start.storage.get(), &JournalStorage::notice, [&told](const QString& message) { told << message; });
    // The load and what it tells are published together.
    if (!QTest::qWaitFor([&] { return start.storage->hasLoaded(); }, boundMs)) {
        qWarning("the journal did not publish its load");
    }
    QObject::disconnect(heard);
    start.told = told;
    return start;
}

void TestJournalKeptChanges::release(QProcess& locker)
{
    locker.closeWriteChannel();
    QVERIFY(locker.state() == QProcess::NotRunning || locker.waitForFinished(boundMs));
}

void TestJournalKeptChanges::failedSaveLeavesTheFileAsItWas_data()
{
    QTest::addColumn<bool>("fileBefore");
    QTest::newRow("no file before") << false;
    QTest::newRow("a full list before") << true;
}

// A process whose files may not grow past 4 KiB meets a failed write half-way
// through the kept list, as it would on a disk that fills: the save says it
// failed and leaves what was there (or nothing) in place, never an empty or
// cut file, nor a copy of its own beside it.
void TestJournalKeptChanges::failedSaveLeavesTheFileAsItWas()
{
    QFETCH(bool, fileBefore);
    const QString file = m_dir->filePath(QStringLiteral("journal.db.pending"));
    QByteArray before;
    if (fileBefore) {
        const QList<Write> two{{Write::Kind::add, entryWith("first", "Kept before.")},
                               {Write::Kind::remove, entryWith("second", "Kept before.")}};
        QVERIFY(JournalKeptFile::save(file, two));
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        before = saved.readAll();
    }
    QProcess child;
    child.start(QStringLiteral(JOURNAL_CHILD_BINARY), {"save", file, "10", "4096"});
    QVERIFY(child.waitForFinished(boundMs));
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(child.readAllStandardError().trimmed(), QByteArray("not saved"));

    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             fileBefore ? QStringList({"journal.db.pending"}) : QStringList());
    if (fileBefore) {
        QFile after(file);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before);
        QCOMPARE(JournalKeptFile::read(file).writes.size(), 2);
    }
}

void TestJournalKeptChanges::fullDiskAtQuitKeepsWhatItsRoomHolds_data()
{
    QTest::addColumn<bool>("fullFirst"); // before the journal opened
    QTest::addColumn<int>("definitionLength");
    QTest::addColumn<int>("kept");
    QTest::newRow("room set aside before the disk filled") << false << 100 << 4;
    QTest::newRow("more than the room holds") << false << 20000 << 3;
    QTest::newRow("disk full before the journal opened") << true << 100 << 0;
}

// Another program holds the journal while four adds wait, the disk fills,
// and the app quits: the changes go into the room set aside when the journal
// opened, as many as it holds, and the log says truly what was kept and what
// was lost. Once the disk has room again, the next start makes what was kept.
void TestJournalKeptChanges::fullDiskAtQuitKeepsWhatItsRoomHolds()
{
    QFETCH(bool, fullFirst);
    QFETCH(int, definitionLength);
    QFETCH(int, kept);
    if (!onSmallDisk()) {
        QSKIP(qPrintable(m_whyNoDisk));
    }
    {
        openLoaded(journal());
    }
    if (fullFirst) {
        QVERIFY(m_disk->fill());
    }
    // Each add would wait two minutes on its own: only the quit ends the wait.
    JournalStorage::setBusyTimeoutMs(120000);
    auto storage = openLoaded(journal());
    std::unique_ptr<QProcess> locker = lockFile(QStringLiteral("lock"));
    QVERIFY(locker);
    QStringList asked;
    for (int i = 0; i < 4; ++i) {
        const WordEntry entry =
            entryWith(QStringLiteral("word%1").arg(i), QString(definitionLength, QLatin1Char(char('a' + i))));
        storage->addEntry(entry);
        asked << QStringLiteral("add '%1'").arg(entry.word);
    }
    if (!fullFirst) {
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(JournalKeptFile::roomPathFor(pending())).size() >=
                                     JournalKeptFile::roomBytes,
                                 boundMs);
        QVERIFY(m_disk->fill());
    }
    {
        LogCapture log;
        storage.reset();
        const QStringList keptLines =
            log.linesStartingWith(QStringLiteral("JournalStorage: ⚠️ ")).filter(QStringLiteral("could not be saved"));
        const QStringList lostLines = log.linesStartingWith(QStringLiteral("JournalStorage: ❌ "))
                                          .filter(QStringLiteral("could not be kept"));
        QCOMPARE(keptLines,
                 kept > 0 ? QStringList{QStringLiteral("JournalStorage: ⚠️ %1 journal changes could not be saved "
                                                       "(database is locked); they are kept for the next start in ")
                                            .arg(kept) +
                                        pending()}
                          : QStringList());
        const int lost = 4 - kept;
        QCOMPARE(lostLines,
                 lost == 0   ? QStringList()
                 : lost == 1 ? QStringList{QStringLiteral("JournalStorage: ❌ 1 journal change could not be kept for "
                                                          "the next start (No space left on device); it is lost: ") +
                                           asked.last()}
                             : QStringList{QStringLiteral("JournalStorage: ❌ %1 journal changes could not be kept "
                                                          "for the next start (No space left on device); they are "
                                                          "lost: ")
                                                   .arg(lost) +
                                           asked.mid(kept).join(QStringLiteral(", "))});
    }
    const JournalKeptFile::Read read = JournalKeptFile::read(pending());
    QVERIFY(!read.problem);
    QCOMPARE(QFileInfo::exists(pending()), kept > 0);
    QStringList keptWords;
    for (const Write& write : read.writes) {
        keptWords << write.entry.word;
    }
    QCOMPARE(keptWords, QStringList({"word0", "word1", "word2", "word3"}).mid(0, kept));

    // The disk has room again and the other program has let go.
    QVERIFY(m_disk->makeRoom());
    release(*locker);
    JournalStorage::setBusyTimeoutMs(JournalStorage::defaultBusyTimeoutMs);
    auto next = std::make_unique<JournalStorage>(journal());
    QSignalSpy notice(next.get(), &JournalStorage::notice);
    QTRY_VERIFY_WITH_TIMEOUT(next->hasLoaded(), boundMs);
    QCOMPARE(notice.count(), 1);
    // Those the room could not hold are told too, not only logged, and by their words.
    if (kept > 0) {
        QCOMPARE(
            notice.at(0).at(0).toString(),
            QStringLiteral("%1 journal changes made just before Quillomarch last quit could not reach the "
                           "journal then; they have been saved now.")
                    .arg(kept) +
                (kept < 4 ? QStringLiteral(" A journal change made just before Quillomarch last quit could "
                                           "not be kept for this start (No space left on device); it is "
                                           "lost: adding 'word3'.")
                          : QString()));
    } else {
        // Named in a record of their own, the kept file's folder being full.
        QCOMPARE(
            notice.at(0).at(0).toString(),
            QStringLiteral("4 journal changes made just before Quillomarch last quit could not be kept for "
                           "this start (No space left on device); they are lost: adding 'word0', adding "
                           "'word1', adding 'word2', adding 'word3'."));
    }
    QCOMPARE(sorted(words(next->entries())), keptWords);
    QVERIFY(!QFileInfo::exists(pending()));
    // A quit with nothing to keep gives its room back.
    next.reset();
    QVERIFY(!QFileInfo::exists(JournalKeptFile::roomPathFor(pending())));
}

void TestJournalKeptChanges::changesTheJournalCannotTakeAtStartStayKept_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<bool>("byWrite"); // else at the next start
    QTest::addColumn<QString>("causeText");
    QTest::newRow("disk full, made at the next start") << "full" << false << "database or disk is full";
    QTest::newRow("disk full, made before the next write") << "full" << true << "database or disk is full";
    QTest::newRow("read-only file system, made at the next start")
        << "read-only" << false << "attempt to write a readonly database";
    QTest::newRow("another program writing, made at the next start")
        << "locked" << false << "database is locked";
    QTest::newRow("another program writing, made before the next write")
        << "locked" << true << "database is locked";
}

// The journal opens but cannot take the kept changes yet: they stay kept,
// the user is told why, and once the cause has passed they are made, in
// order, before anything else is written.
void TestJournalKeptChanges::changesTheJournalCannotTakeAtStartStayKept()
{
    QFETCH(QString, cause);
    QFETCH(bool, byWrite);
    QFETCH(QString, causeText);
    if (cause != QLatin1String("locked") && !onSmallDisk()) {
        QSKIP(qPrintable(m_whyNoDisk));
    }
    const WordEntry kept = entryWith("kept", "Saved before.");
    const WordEntry doomed = entryWith("doomed", "Deleted just before the quit.");
    {
        auto storage = openLoaded(journal());
        QCOMPARE(JournalWait::add(*storage, kept), JournalAddResult::stored);
        QCOMPARE(JournalWait::add(*storage, doomed), JournalAddResult::stored);
    }
    WordEntry edited = kept;
    edited.notes = QStringLiteral("a note");
    WordEntry blank{QUuid::createUuid(), {}, {}, {}, {}, QDateTime::currentDateTimeUtc(), {}, std::nullopt};
    QVERIFY(
        JournalKeptFile::save(pending(), {{Write::Kind::add, entryWith("added", "Kept at the quit.")},
                                               {Write::Kind::update, edited},
                                               {Write::Kind::remove, doomed},
                                               {Write::Kind::blank, blank}}));
    std::unique_ptr<QProcess> locker;
    if (cause == QLatin1String("full")) {
        QVERIFY(m_disk->fill());
    } else if (cause == QLatin1String("read-only")) {
        QVERIFY(m_disk->setReadOnly(true));
    } else {
        JournalStorage::setBusyTimeoutMs(100);
        locker = lockFile(QStringLiteral("writelock"));
        QVERIFY(locker);
    }

    auto storage = std::make_unique<JournalStorage>(journal());
    QSignalSpy notice(storage.get(), &JournalStorage::notice);
    QTRY_VERIFY_WITH_TIMEOUT(storage->hasLoaded(), boundMs);
    QVERIFY(!storage->openFailure());
    QCOMPARE(notice.count(), 1);
    QCOMPARE(
        notice.at(0).at(0).toString(),
        QStringLiteral("4 journal changes kept when Quillomarch last quit could not be saved yet (%1); they "
                       "stay kept and will be saved before any new change.")
            .arg(causeText));
    QCOMPARE(JournalKeptFile::read(pending()).writes.size(), 4);
    // The file as it is; the list as the user left it, the kept changes laid over it.
    QCOMPARE(sorted(words(storage->savedEntries())), QStringList({"doomed", "kept"}));
    QCOMPARE(sorted(words(storage->entries())), QStringList({"", "added", "kept"}));
    QCOMPARE(storage->entry(kept.id)->notes, QStringLiteral("a note"));

    // The cause passes.
    if (!byWrite) {
        storage.reset();
        QCOMPARE(JournalKeptFile::read(pending()).writes.size(), 4);
    }
    if (cause == QLatin1String("full")) {
        QVERIFY(m_disk->makeRoom());
    } else if (cause == QLatin1String("read-only")) {
        QVERIFY(m_disk->setReadOnly(false));
    } else {
        release(*locker);
    }
    QStringList expected{"", "added", "kept"};
    if (byWrite) {
        QSignalSpy madeNow(storage.get(), &JournalStorage::notice);
        QCOMPARE(JournalWait::add(*storage, entryWith("later", "Asked for once the journal took changes.")),
                 JournalAddResult::stored);
        QCOMPARE(madeNow.count(), 1);
        QCOMPARE(madeNow.at(0).at(0).toString(), madeNow4);
        expected << "later";
    } else {
        JournalStorage::setBusyTimeoutMs(JournalStorage::defaultBusyTimeoutMs);
        storage = std::make_unique<JournalStorage>(journal());
        QSignalSpy madeNow(storage.get(), &JournalStorage::notice);
        QTRY_VERIFY_WITH_TIMEOUT(storage->hasLoaded(), boundMs);
        QCOMPARE(madeNow.count(), 1);
        QCOMPARE(madeNow.at(0).at(0).toString(), madeNow4);
    }
    QCOMPARE(sorted(words(storage->entries())), expected);
    QCOMPARE(storage->entry(kept.id)->notes, QStringLiteral("a note"));
    QVERIFY(!QFileInfo::exists(pending()));
    RawDb raw(journal());
    QStringList rows{"|", "added|", "kept|a note"};
    if (byWrite) {
        rows << "later|";
    }
    QCOMPARE(raw.column("SELECT word || '|' || notes FROM word_entries ORDER BY word"), rows);
}

void TestJournalKeptChanges::keptChangeIsNeverMadeOverANewerEdit_data()
{
    QTest::addColumn<bool>("editWhileHeld");
    QTest::newRow("edited once the other program let go") << false;
    QTest::newRow("edited while it held the file, again once it let go") << true;
}

// A kept edit meets another program's write lock at the start and stays
// kept; the user edits the same row during the run. The kept edit lands
// first, the user's over it, and no later start makes the old one again.
void TestJournalKeptChanges::keptChangeIsNeverMadeOverANewerEdit()
{
    QFETCH(bool, editWhileHeld);
    const WordEntry kept = entryWith("kept", "Saved before.");
    WordEntry older = kept;
    older.notes = QStringLiteral("the edit kept at the quit");
    std::unique_ptr<QProcess> locker = editKeptBehindAWriteLock(kept, older);
    QVERIFY(locker);

    auto storage = std::make_unique<JournalStorage>(journal());
    QSignalSpy notice(storage.get(), &JournalStorage::notice);
    QTRY_VERIFY_WITH_TIMEOUT(storage->hasLoaded(), boundMs);
    QCOMPARE(storage->savedEntry(kept.id)->notes, QString());
    QCOMPARE(storage->entry(kept.id)->notes, QStringLiteral("the edit kept at the quit"));

    WordEntry newer = kept;
    newer.notes = QStringLiteral("the newer edit");
    if (editWhileHeld) {
        QVERIFY(!JournalWait::update(*storage, newer));
        QCOMPARE(JournalKeptFile::read(pending()).writes.size(), 1);
    }
    release(*locker);
    QVERIFY(JournalWait::update(*storage, newer));
    QCOMPARE(storage->entry(kept.id)->notes, QStringLiteral("the newer edit"));
    QVERIFY(!QFileInfo::exists(pending()));
    QCOMPARE(notice.count(), 2);
    QCOMPARE(
        notice.at(0).at(0).toString(),
        QStringLiteral("A journal change kept when Quillomarch last quit could not be saved yet (database is "
                       "locked); it stays kept and will be saved before any new change."));
    QCOMPARE(
        notice.at(1).at(0).toString(),
        QStringLiteral("A journal change made just before Quillomarch last quit could not reach the journal "
                       "then; it has been saved now."));
    storage.reset();

    JournalStorage next(journal());
    QSignalSpy nextNotice(&next, &JournalStorage::notice);
    QTRY_VERIFY_WITH_TIMEOUT(next.hasLoaded(), boundMs);
    QCOMPARE(nextNotice.count(), 0);
    QCOMPARE(next.entry(kept.id)->notes, QStringLiteral("the newer edit"));
    QCOMPARE(RawDb(journal()).value("SELECT notes FROM word_entries"), QStringLiteral("the newer edit"));
}

void TestJournalKeptChanges::keptEditSurvivesAnEditOfAnotherField_data()
{
    QTest::addColumn<bool>("quitAndStart"); // else "try again" once the lock is gone
    QTest::newRow("tried again") << false;
    QTest::newRow("a quit and a start") << true;
}

// A definition edit kept at the last quit stays kept behind another
// program's write lock; the list shows it, and the user edits the example of
// the same row. Once the lock goes, the journal holds both: the kept
// definition is never written back to its older text, and the notice counts
// the one kept change that landed.
void TestJournalKeptChanges::keptEditSurvivesAnEditOfAnotherField()
{
    QFETCH(bool, quitAndStart);
    const WordEntry kept = entryWith("lucid", "Clear.");
    WordEntry edited = kept;
    edited.definition = QStringLiteral("Bright.");
    std::unique_ptr<QProcess> locker = editKeptBehindAWriteLock(kept, edited);
    QVERIFY(locker);

    auto storage = std::make_unique<JournalStorage>(journal());
    QSignalSpy notice(storage.get(), &JournalStorage::notice);
    QTRY_VERIFY_WITH_TIMEOUT(storage->hasLoaded(), boundMs);
    QCOMPARE(notice.count(), 1);
    QVERIFY(notice.at(0).at(0).toString().contains(QStringLiteral("it stays kept")));
    QCOMPARE(storage->entry(kept.id)->definition, QStringLiteral("Bright."));

    WordEntry example;
    example.example = QStringLiteral("A lucid dream.");
    const bool written = JournalWait::answer<bool>(
        [&](auto done) { storage->editEntry(kept.id, WordEntry::Field::example, example, done); }, true);
    QVERIFY(!written);
    QCOMPARE(storage->entry(kept.id)->definition, QStringLiteral("Bright."));
    QCOMPARE(storage->entry(kept.id)->example, QStringLiteral("A lucid dream."));
    if (quitAndStart) {
        // Quit while the lock is still held: both are kept, in order.
        storage.reset();
        QCOMPARE(JournalKeptFile::read(pending()).writes.size(), 2);
    }
    release(*locker);
    JournalStorage::setBusyTimeoutMs(JournalStorage::defaultBusyTimeoutMs);
    if (quitAndStart) {
        storage = std::make_unique<JournalStorage>(journal());
        QSignalSpy atStart(storage.get(), &JournalStorage::notice);
        QTRY_VERIFY_WITH_TIMEOUT(storage->hasLoaded(), boundMs);
        QCOMPARE(atStart.count(), 1);
        QCOMPARE(atStart.at(0).at(0).toString(), madeNow2);
    } else {
        QSignalSpy landed(storage.get(), &JournalStorage::notice);
        storage->retryFailedChanges();
        JournalWait::settled(*storage);
        QCOMPARE(landed.count(), 1);
        QCOMPARE(landed.at(0).at(0).toString(),
                 QStringLiteral("A journal change made just before Quillomarch last quit could not reach the "
                                "journal then; it has been saved now."));
        QCOMPARE(storage->failedChangeCount(), 0);
    }
    QCOMPARE(RawDb(journal()).column("SELECT definition || '|' || example FROM word_entries"),
             QStringList({"Bright.|A lucid dream."}));
    QCOMPARE(storage->entry(kept.id)->definition, QStringLiteral("Bright."));
    QVERIFY(!QFileInfo::exists(pending()));
}

// A row of the journal whose id is the nil id (another program wrote it) is
// listed and edited like any other; an edit kept at a quit is read back and
// made at the next start, and sets no other kept change aside with it.
void TestJournalKeptChanges::rowWithTheNilIdIsKeptAndMade()
{
    const WordEntry other = entryWith("serene", "Calm.");
    {
        auto storage = openLoaded(journal());
        QCOMPARE(JournalWait::add(*storage, other), JournalAddResult::stored);
    }
    RawDb(journal()).insert(QStringLiteral("00000000-0000-0000-0000-000000000000"), "nil", "Nothing.", "noun",
                            "", 1000, "", "-");
    JournalStorage::setBusyTimeoutMs(100);
    auto storage = openLoaded(journal());
    QCOMPARE(storage->entry(QUuid())->word, QStringLiteral("nil"));
    std::unique_ptr<QProcess> locker = lockFile(QStringLiteral("lock"));
    QVERIFY(locker);
    WordEntry note;
    note.notes = QStringLiteral("a note");
    for (const QUuid& id : {QUuid(), other.id}) {
        QVERIFY(!JournalWait::answer<bool>(
            [&](auto done) { storage->editEntry(id, WordEntry::Field::notes, note, done); }, true));
    }
    storage.reset();
    const JournalKeptFile::Read read = JournalKeptFile::read(pending());
    QVERIFY2(!read.problem, qPrintable(read.problem.value_or(QString())));
    QCOMPARE(read.writes.size(), 2);
    release(*locker);

    JournalStorage::setBusyTimeoutMs(JournalStorage::defaultBusyTimeoutMs);
    JournalStorage next(journal());
    QSignalSpy notice(&next, &JournalStorage::notice);
    QTRY_VERIFY_WITH_TIMEOUT(next.hasLoaded(), boundMs);
    QCOMPARE(notice.count(), 1);
    QCOMPARE(notice.at(0).at(0).toString(), madeNow2);
    QCOMPARE(RawDb(journal()).column("SELECT word || '|' || notes FROM word_entries ORDER BY word"),
             QStringList({"nil|a note", "serene|a note"}));
    QVERIFY(!QFileInfo::exists(pending()));
}

void TestJournalKeptChanges::noticeCountsOnlyWhatChanged_data()
{
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QString>("told");
    const QString saved = QStringLiteral("A journal change made just before Quillomarch last quit could not "
                                         "reach the journal then; it has been saved "
                                         "now.");
    const QString goneOne = QStringLiteral("A journal change kept when Quillomarch last quit did not apply: "
                                           "the word it was for is no longer in the "
                                           "journal.");
    const QString copy = QStringLiteral(
        "A word kept when Quillomarch last quit was not added again: the journal already holds it.");
    const QString refused = QStringLiteral("A journal change kept when Quillomarch last quit could not be "
                                           "saved: the journal refused it (no spam "
                                           "here).");
    QTest::newRow("an edit of a word deleted since") << QStringList{"update gone"} << goneOne;
    QTest::newRow("a delete of a word deleted since") << QStringList{"delete gone"} << goneOne;
    QTest::newRow("one made, two no longer apply")
        << QStringList{"update kept", "update gone", "delete gone"}
        << saved +
               QStringLiteral(" 2 journal changes kept when Quillomarch last quit did not apply: the words "
                              "they were for are no longer in the journal.");
    QTest::newRow("a word the journal holds") << QStringList{"add copy"} << copy;
    QTest::newRow("an add of a row the journal holds, with other text")
        << QStringList{"add again, other text"}
        << QStringLiteral(
               "A word kept when Quillomarch last quit was not added: a row of the journal already has "
               "its id, with other text (adding 'kept').");
    QTest::newRow("refused by a rule of the table") << QStringList{"add spam"} << refused;
    QTest::newRow("each of them") << QStringList{"add spam", "update gone", "add copy", "update kept"}
                                  << QStringList{saved, copy, goneOne, refused}.join(QLatin1Char(' '));
}

// Only a change that changed the journal counts as saved; each one that did
// not is told in a sentence of its own, with its cause.
void TestJournalKeptChanges::noticeCountsOnlyWhatChanged()
{
    QFETCH(QStringList, changes);
    QFETCH(QString, told);
    const WordEntry kept = entryWith("kept", "Saved before.");
    const WordEntry gone = entryWith("gone", "Deleted since.");
    {
        auto storage = openLoaded(journal());
        QCOMPARE(JournalWait::add(*storage, kept), JournalAddResult::stored);
    }
    // A rule another program put on the table.
    QVERIFY(
        RawDb(journal()).exec("CREATE TRIGGER no_spam BEFORE INSERT ON word_entries WHEN NEW.word = 'spam' "
                              "BEGIN SELECT RAISE(ABORT, 'no spam here'); END"));
    QList<Write> writes;
    for (const QString& change : changes) {
        if (change == QLatin1String("update gone")) {
            writes.append({Write::Kind::update, gone});
        } else if (change == QLatin1String("delete gone")) {
            writes.append({Write::Kind::remove, gone});
        } else if (change == QLatin1String("update kept")) {
            WordEntry edited = kept;
            edited.notes = QStringLiteral("a note");
            writes.append({Write::Kind::update, edited});
        } else if (change == QLatin1String("add again, other text")) {
            WordEntry other = kept;
            other.definition = QStringLiteral("Other text.");
            writes.append({Write::Kind::add, other});
        } else if (change == QLatin1String("add copy")) {
            writes.append({Write::Kind::add, entryWith("KEPT", "saved before.")});
        } else {
            writes.append({Write::Kind::add, entryWith("spam", "Refused by the table.")});
        }
    }
    QVERIFY(JournalKeptFile::save(pending(), writes));

    JournalStorage storage(journal());
    QSignalSpy notice(&storage, &JournalStorage::notice);
    QTRY_VERIFY_WITH_TIMEOUT(storage.hasLoaded(), boundMs);
    QCOMPARE(notice.count(), 1);
    QCOMPARE(notice.at(0).at(0).toString(), told);
    QCOMPARE(words(storage.entries()), QStringList({"kept"}));
    QCOMPARE(storage.entries().at(0).notes,
             changes.contains("update kept") ? QStringLiteral("a note") : QString());
    QCOMPARE(RawDb(journal()).column("SELECT word FROM word_entries"), QStringList({"kept"}));
    QVERIFY(!QFileInfo::exists(pending()));
}

// A quit on a full disk gave its room up for the kept changes. The next run
// starts on a disk still full: it says it cannot set room aside, and tries
// again with each change, so once the disk has room again the room is set
// aside anew, and a second quit on a full disk keeps its changes as the first did.
void TestJournalKeptChanges::roomIsSetAsideAgainOnceTheDiskHasIt()
{
    if (!onSmallDisk()) {
        QSKIP(qPrintable(m_whyNoDisk));
    }
    const QString room = JournalKeptFile::roomPathFor(pending());
    JournalStorage::setBusyTimeoutMs(120000);
    const auto quitOnAFullDiskWith = [&](std::unique_ptr<JournalStorage> storage, const WordEntry& entry) {
        std::unique_ptr<QProcess> locker = lockFile(QStringLiteral("lock"));
        QVERIFY(locker);
        storage->addEntry(entry);
        QTRY_VERIFY_WITH_TIMEOUT(JournalKeptFile::hasRoom(pending()), boundMs);
        QVERIFY(m_disk->fill());
        storage.reset();
        release(*locker);
    };
    quitOnAFullDiskWith(openLoaded(journal()), entryWith("first", "Kept in the room."));
    QCOMPARE(words(toEntries(JournalKeptFile::read(pending()).writes)), QStringList({"first"}));
    QVERIFY(!QFileInfo::exists(room));

    // Another program is writing as the next run starts: the kept change
    // stays kept, and the disk is still full.
    JournalStorage::setBusyTimeoutMs(100);
    std::unique_ptr<QProcess> writer = lockFile(QStringLiteral("writelock"));
    QVERIFY(writer);
    std::unique_ptr<JournalStorage> storage;
    {
        LogCapture log;
        storage = openLoaded(journal());
        QVERIFY2(log.contains(QStringLiteral("JournalStorage: ⚠️ Could not set room aside for the changes a quit "
                                             "may have to keep (No space left on device); it is tried again with "
                                             "the next change")),
                 qPrintable(log.lines().join('\n')));
    }
    QVERIFY(!JournalKeptFile::hasRoom(pending()));
    QVERIFY(m_disk->makeRoom());
    release(*writer);
    QCOMPARE(JournalWait::add(*storage, entryWith("second", "Made with room again.")), JournalAddResult::stored);
    QVERIFY(JournalKeptFile::hasRoom(pending()));
    QVERIFY(!QFileInfo::exists(pending())); // the first was made before it

    quitOnAFullDiskWith(std::move(storage), entryWith("third", "Kept in the room set aside anew."));
    QCOMPARE(words(toEntries(JournalKeptFile::read(pending()).writes)), QStringList({"third"}));
    QVERIFY(m_disk->makeRoom());
    JournalStorage::setBusyTimeoutMs(JournalStorage::defaultBusyTimeoutMs);
    auto next = openLoaded(journal());
    QCOMPARE(sorted(words(next->savedEntries())), QStringList({"first", "second", "third"}));
}

// A kill while the kept file was being written leaves its new copy beside it
// ("journal.db.pending.new-…"): the next start removes those, and reads the
// kept file itself as usual.
void TestJournalKeptChanges::copiesLeftByAKilledWriteAreRemoved()
{
    {
        openLoaded(journal());
    }
    QVERIFY(JournalKeptFile::save(pending(), {{Write::Kind::add, entryWith("kept", "Kept at the quit.")}}));
    for (const char* suffix : {".new-a1B2c3", ".new-Zz9Yy8"}) {
        QFile leftover(pending() + QLatin1String(suffix));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write("{\"version\":1,\"wri");
    }
    auto storage = openLoaded(journal());
    QCOMPARE(words(storage->savedEntries()), QStringList({"kept"}));
    QCOMPARE(QDir(m_folder).entryList({QStringLiteral("journal.db.pending.new-*")}, QDir::Files | QDir::Hidden),
             QStringList());
    QVERIFY(!QFileInfo::exists(pending()));
}

// A kept file as the app has written it (tests/data/journal-kept-changes.pending:
// one change of each kind, text with quotes, line breaks and letters outside
// ASCII, a source given, absent and empty) is read as it was written and made
// at the next start, whatever writes the file now.
void TestJournalKeptChanges::fileKeptByAnEarlierVersionIsMade()
{
    const auto entry = [](const char* id, const QString& word, const QString& definition, const QString& pos,
                          const QString& example, qint64 ms, const QString& notes,
                          std::optional<QString> source) {
        const QDateTime date = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        return WordEntry{
            QUuid::fromString(QLatin1String(id)), word, definition, pos, example, date, notes, source};
    };
    const QString cafe = QString::fromUtf8("caf\u00e9");
    const QList<Write> written{
        {Write::Kind::add,
         entry("5b0a8c1e-3f4d-4a6b-9c2d-1e2f3a4b5c6d", "lucid", "Expressed clearly; easy to understand.",
               "adjective", "A lucid explanation.", 1717243200123, "", QStringLiteral("NOAD"))},
        {Write::Kind::add,
         entry(
             "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0", cafe,
             QString::fromUtf8("A small restaurant \"selling\" light meals;\nalso a bar.\tTab\\slash \u2014 "
                               "\u00fcn\u00efcode \U0001F642"),
             "noun", "", 1717243260000, QString::fromUtf8("Notes: \u2260 = + -"), std::nullopt)},
        {Write::Kind::blank,
         entry("11111111-2222-4333-8444-555555555555", "", "", "", "", 1717243300000, "", std::nullopt)},
        {Write::Kind::update, entry("5b0a8c1e-3f4d-4a6b-9c2d-1e2f3a4b5c6d", "lucid", "Bright or luminous.",
                                    "adjective", "", 1717243200123, "edited", QString())},
        {Write::Kind::remove,
         entry("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0", "", "", "", "", 0, "", std::nullopt)},
    };
    QVERIFY(
        QFile::copy(TestEnvironment::dataDir() + QStringLiteral("/journal-kept-changes.pending"), pending()));

    const JournalKeptFile::Read read = JournalKeptFile::read(pending());
    QVERIFY2(!read.problem, qPrintable(read.problem.value_or(QString())));
    QCOMPARE(read.writes.size(), written.size());
    for (qsizetype i = 0; i < written.size(); ++i) {
        const Write& got = read.writes.at(i);
        const Write& want = written.at(i);
        QCOMPARE(got.kind, want.kind);
        QCOMPARE(got.entry.id, want.entry.id);
        if (want.kind == Write::Kind::remove) {
            continue;
        }
        QCOMPARE(got.entry.word, want.entry.word);
        QCOMPARE(got.entry.definition, want.entry.definition);
        QCOMPARE(got.entry.partOfSpeech, want.entry.partOfSpeech);
        QCOMPARE(got.entry.example, want.entry.example);
        QCOMPARE(got.entry.dateLookedUp, want.entry.dateLookedUp);
        QCOMPARE(got.entry.notes, want.entry.notes);
        QCOMPARE(got.entry.source, want.entry.source);
    }

    JournalStorage storage(journal());
    QSignalSpy notice(&storage, &JournalStorage::notice);
    QTRY_VERIFY_WITH_TIMEOUT(storage.hasLoaded(), boundMs);
    QCOMPARE(notice.count(), 1);
    QCOMPARE(
        notice.at(0).at(0).toString(),
        QStringLiteral("5 journal changes made just before Quillomarch last quit could not reach the journal "
                       "then; they have been saved now."));
    QCOMPARE(words(storage.entries()), QStringList({"", "lucid"}));
    QCOMPARE(storage.entries().at(1).definition, QStringLiteral("Bright or luminous."));
    QCOMPARE(sorted(RawDb(journal()).column("SELECT word FROM word_entries")), QStringList({"", "lucid"}));
    QVERIFY(!QFileInfo::exists(pending()));
}

void TestJournalKeptChanges::incompleteRowSetsTheFileAside_data()
{
    // A whole add as the app writes it, with members set anew or left out.
    const auto add = [](const QJsonObject& set, const QStringList& left = {}) {
        QJsonObject row{{"kind", "add"},           {"id", "5B0A8C1E-3F4D-4A6B-9C2D-1E2F3A4B5C6D"},
                        {"word", "lucid"},         {"definition", "Clear."},
                        {"partOfSpeech", "adj."},  {"example", ""},
                        {"date", 1717243200123.0}, {"notes", ""}};
        for (auto it = set.begin(); it != set.end(); ++it) {
            row.insert(it.key(), it.value());
        }
        for (const QString& name : left) {
            row.remove(name);
        }
        return QJsonValue(row);
    };
    const QStringList allButId{"word", "definition", "partOfSpeech", "example", "date", "notes"};
    QTest::addColumn<QJsonValue>("row");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QVariant>("source"); // none when invalid
    QTest::newRow("an add, no source") << add({}) << true << QVariant();
    QTest::newRow("an add with a source") << add({{"source", "NOAD"}}) << true << QVariant("NOAD");
    QTest::newRow("a source of null reads as empty") << add({{"source", QJsonValue::Null}}) << true
                                                     << QVariant("");
    QTest::newRow("a source of no text reads as empty") << add({{"source", 7}}) << true << QVariant("");
    QTest::newRow("an id in braces, lower case") << add({{"id", "{5b0a8c1e-3f4d-4a6b-9c2d-1e2f3a4b5c6d}"}})
                                                 << true << QVariant();
    QTest::newRow("a delete names its row alone") << add({{"kind", "delete"}}, allButId) << true << QVariant();
    QTest::newRow("a delete ignores the rest") << add({{"kind", "delete"}, {"word", QJsonValue::Null}}) << true
                                               << QVariant();
    QTest::newRow("no kind") << add({}, {"kind"}) << false << QVariant();
    QTest::newRow("a kind of no name") << add({{"kind", "rename"}}) << false << QVariant();
    QTest::newRow("a kind of no text") << add({{"kind", 1}}) << false << QVariant();
    QTest::newRow("the nil id, which a row of the journal may carry")
        << add({{"id", "00000000-0000-0000-0000-000000000000"}}) << true << QVariant();
    QTest::newRow("an id of no text") << add({{"id", 5}}) << false << QVariant();
    QTest::newRow("an id of no row") << add({{"id", "lucid"}}) << false << QVariant();
    QTest::newRow("a delete without an id") << add({{"kind", "delete"}}, {"id"}) << false << QVariant();
    QTest::newRow("a word of null") << add({{"word", QJsonValue::Null}}) << false << QVariant();
    QTest::newRow("notes of no text") << add({{"notes", 3}}) << false << QVariant();
    QTest::newRow("a date as text") << add({{"date", "2024-06-01"}}) << false << QVariant();
    // No clock reads a date this far off; taken as an integer it would not even fit.
    QTest::newRow("a date past any calendar") << add({{"date", 1e300}}) << false << QVariant();
    QTest::newRow("a date before any calendar") << add({{"date", -1e19}}) << false << QVariant();
    QTest::newRow("a blank without its example") << add({{"kind", "blank"}}, {"example"}) << false << QVariant();
    QTest::newRow("an edit without its date") << add({{"kind", "update"}}, {"date"}) << false << QVariant();
    QTest::newRow("a row of no object") << QJsonValue(QJsonArray{"add"}) << false << QVariant();
}

// A kept file is read whole or set aside whole: one row the app could not
// have written (a member missing, or of another type) makes the file
// unreadable, so the start never makes half of what the user asked for.
// Members the app never writes, or a source of another type, do not.
void TestJournalKeptChanges::incompleteRowSetsTheFileAside()
{
    QFETCH(QJsonValue, row);
    QFETCH(bool, read);
    QFETCH(QVariant, source);
    const QJsonObject other{{"kind", "delete"}, {"id", "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"}};
    {
        QFile file(pending());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"version", 1}, {"writes", QJsonArray{other, row}}})
                       .toJson(QJsonDocument::Compact));
    }
    const JournalKeptFile::Read got = JournalKeptFile::read(pending());
    if (!read) {
        QCOMPARE(got.problem, std::optional<QString>(QStringLiteral("a change in it is incomplete")));
        QVERIFY(got.writes.isEmpty());
        return;
    }
    QVERIFY2(!got.problem, qPrintable(got.problem.value_or(QString())));
    QCOMPARE(got.writes.size(), 2);
    const WordEntry& entry = got.writes.at(1).entry;
    QCOMPARE(std::optional<QUuid>(entry.id), WordEntry::idFromText(row.toObject().value("id").toString()));
    if (got.writes.at(1).kind == Write::Kind::add) {
        QCOMPARE(entry.word, QStringLiteral("lucid"));
        QCOMPARE(entry.dateLookedUp, QDateTime::fromMSecsSinceEpoch(1717243200123, Qt::UTC));
        QCOMPARE(entry.source.has_value(), source.isValid());
        QCOMPARE(entry.source.value_or(QString()), source.toString());
    }
}

// While another program holds the journal, every change the file turns
// away is in the kept file at once, with the newest text of its row, in the
// order the rows were last changed; a change that lands leaves it, and once
// all have landed there is no kept file, all while the app runs.
void TestJournalKeptChanges::turnedAwayChangesAreKeptAsTheyStand()
{
    const WordEntry lucid = entryWith("lucid", "Clear.");
    const WordEntry murky = entryWith("murky", "Dark.");
    {
        auto storage = openLoaded(journal());
        QCOMPARE(JournalWait::add(*storage, lucid), JournalAddResult::stored);
        QCOMPARE(JournalWait::add(*storage, murky), JournalAddResult::stored);
    }
    JournalStorage::setBusyTimeoutMs(100);
    auto storage = openLoaded(journal());
    std::unique_ptr<QProcess> locker = lockFile(QStringLiteral("writelock"));
    QVERIFY(locker);
    const auto edit = [&](const WordEntry& row, WordEntry::Field field, const QString& text) {
        WordEntry values;
        values.definition = text;
        values.example = text;
        return JournalWait::answer<bool>([&](auto done) { storage->editEntry(row.id, field, values, done); },
                                         true);
    };

    QVERIFY(!edit(lucid, WordEntry::Field::definition, "Bright."));
    QTRY_COMPARE_WITH_TIMEOUT(keptNow(), QStringList({"edit of 'lucid' Bright.|"}), boundMs);
    QVERIFY(!JournalWait::remove(*storage, murky.id));
    QTRY_COMPARE_WITH_TIMEOUT(
        keptNow(), QStringList({"edit of 'lucid' Bright.|", "delete of " + WordEntry::idText(murky.id)}),
        boundMs);
    // The first row changed again: its newest text, after the delete.
    QVERIFY(!edit(lucid, WordEntry::Field::example, "A lucid dream."));
    QTRY_COMPARE_WITH_TIMEOUT(
        keptNow(),
        QStringList({"delete of " + WordEntry::idText(murky.id), "edit of 'lucid' Bright.|A lucid dream."}),
        boundMs);
    QVERIFY(!storage->keepProblem());

    // Tried again while still held: nothing changes in the file.
    storage->retryFailedChanges();
    JournalWait::settled(*storage);
    QCOMPARE(keptNow().size(), 2);

    release(*locker);
    storage->retryFailedChanges();
    JournalWait::settled(*storage);
    QVERIFY(!storage->hasFailedChanges());
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(pending()), boundMs);
    QCOMPARE(RawDb(journal()).column("SELECT word || '|' || definition || '|' || example FROM word_entries"),
             QStringList({"lucid|Bright.|A lucid dream."}));
}

// A process whose two edits the file turned away is killed (as a crash, the
// OOM killer or kill -9 would end it): the next start makes both.
void TestJournalKeptChanges::killedAfterTwoTurnedAwayEditsLosesNeither()
{
    {
        auto storage = openLoaded(journal());
        QCOMPARE(JournalWait::add(*storage, entryWith("lucid", "Clear.")), JournalAddResult::stored);
        QCOMPARE(JournalWait::add(*storage, entryWith("murky", "Dark.")), JournalAddResult::stored);
    }
    std::unique_ptr<QProcess> locker = lockFile(QStringLiteral("writelock"));
    QVERIFY(locker);
    QProcess child;
    child.start(QStringLiteral(JOURNAL_CHILD_BINARY), {"edit", journal(), "100"});
    QVERIFY(child.waitForStarted(boundMs));
    QByteArray said;
    QVERIFY(QTest::qWaitFor([&] { return (said += child.readAllStandardError()).count("refused") == 2; },
                            boundMs));
    QTRY_COMPARE_WITH_TIMEOUT(keptNow().size(), 2, boundMs);
    child.kill();
    QVERIFY(child.waitForFinished(boundMs));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    release(*locker);

    QCOMPARE(startAgain().told, QStringList({madeNow2}));
    QCOMPARE(RawDb(journal()).column("SELECT word || '|' || definition FROM word_entries ORDER BY word"),
             QStringList({"lucid|Edited.", "murky|Edited."}));
    QVERIFY(!QFileInfo::exists(pending()));
}

// The journal holds "ocean" as row X. While another program holds the file,
// the user adds "ocean" again with another definition (row Y), deletes X, and
// gives Y the definition X had. Made in that order at the next start, the
// journal ends with Y, and nothing is told as a copy it never was.
void TestJournalKeptChanges::keptChangesAreMadeInTheOrderTheyWereMade()
{
    const WordEntry x = entryWith("ocean", "A large body of salt water.");
    {
        auto storage = openLoaded(journal());
        QCOMPARE(JournalWait::add(*storage, x), JournalAddResult::stored);
    }
    JournalStorage::setBusyTimeoutMs(100);
    std::unique_ptr<QProcess> locker = lockFile(QStringLiteral("writelock"));
    QVERIFY(locker);
    const WordEntry y = entryWith("ocean", "The sea.");
    {
        auto storage = openLoaded(journal());
        QCOMPARE(JournalWait::add(*storage, y), JournalAddResult::notAdded);
        QVERIFY(!JournalWait::remove(*storage, x.id));
        QVERIFY(!JournalWait::answer<bool>(
            [&](auto done) { storage->editEntry(y.id, WordEntry::Field::definition, x, done); }, true));
    }
    release(*locker);
    JournalStorage::setBusyTimeoutMs(JournalStorage::defaultBusyTimeoutMs);

    QCOMPARE(startAgain().told, QStringList({madeNow2}));
    QCOMPARE(RawDb(journal()).column("SELECT id || '|' || definition FROM word_entries"),
             QStringList({WordEntry::idText(y.id) + "|A large body of salt water."}));
}

// The disk is full before the journal opens: no room can be set aside, and
// an edit the file turns away cannot be kept beside it either. The store says
// so while the app runs; the end of the run names the change it loses in a
// record elsewhere, and the next start tells it by its word.
void TestJournalKeptChanges::diskFullFromTheStartIsToldAndNamesWhatIsLost()
{
    if (!onSmallDisk()) {
        QSKIP(qPrintable(m_whyNoDisk));
    }
    const WordEntry lucid = entryWith("lucid", "Clear.");
    {
        auto storage = openLoaded(journal());
        QCOMPARE(JournalWait::add(*storage, lucid), JournalAddResult::stored);
    }
    QVERIFY(m_disk->fill());
    auto storage = openLoaded(journal());
    QSignalSpy changes(storage.get(), &JournalStorage::changesChanged);
    WordEntry edited = lucid;
    edited.notes = QStringLiteral("from a poem");
    QVERIFY(!JournalWait::update(*storage, edited));
    QVERIFY(storage->hasFailedChanges());
    QTRY_COMPARE_WITH_TIMEOUT(storage->keepProblem(), std::optional<QString>("No space left on device"),
                              boundMs);
    {
        LogCapture log;
        storage.reset();
        QVERIFY2(
            log.contains(QStringLiteral("JournalStorage: ❌ 1 journal change could not be kept for the next "
                                        "start (No space left on device); it is lost: edit of 'lucid'")),
            qPrintable(log.lines().join('\n')));
    }
    QVERIFY(!QFileInfo::exists(pending()));

    QVERIFY(m_disk->makeRoom());
    QCOMPARE(
        startAgain().told,
        QStringList({"A journal change made just before Quillomarch last quit could not be kept for this "
                     "start (No space left on device); it is lost: the edit of 'lucid'."}));
    // Told once.
    QCOMPARE(startAgain().told, QStringList());
}

void TestJournalKeptChanges::keptFileOfAnotherKindIsSetAside_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");
    const QString link = QStringLiteral("it is a link, which is never followed");
    const QString notPlain = QStringLiteral("it is not a plain file");
    // Its opening would wait for a writer that never comes.
    QTest::newRow("a FIFO") << "fifo" << notPlain;
    QTest::newRow("a folder") << "folder" << notPlain;
    // Read through, one to /dev/zero would fill the memory.
    QTest::newRow("a link to a device") << "device link" << link;
    QTest::newRow("a link to a kept file elsewhere") << "file link" << link;
    QTest::newRow("a plain file past the size limit")
        << "large"
        << QStringLiteral("it is larger than any list of changes the app keeps (%1 bytes)")
               .arg(JournalKeptFile::largestFileBytes + 1);
}

// What is at the kept file's name is not a list the app wrote: it is never
// opened in a way that waits, never read through a link nor read whole past
// a size no kept list reaches. The journal opens and loads as usual, and the
// thing is moved aside, as it is, and named to the user.
void TestJournalKeptChanges::keptFileOfAnotherKindIsSetAside()
{
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    {
        auto storage = openLoaded(journal());
        QCOMPARE(JournalWait::add(*storage, entryWith("kept", "Saved before.")), JournalAddResult::stored);
    }
    const QByteArray name = QFile::encodeName(pending());
    if (kind == "fifo") {
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    } else if (kind == "folder") {
        QVERIFY(QDir().mkdir(pending()));
    } else if (kind == "device link") {
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), pending()));
    } else if (kind == "file link") {
        const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere.pending"));
        QVERIFY(JournalKeptFile::save(elsewhere, {{Write::Kind::add, entryWith("linked", "Never made.")}}));
        QVERIFY(QFile::link(elsewhere, pending()));
    } else {
        QFile large(pending());
        QVERIFY(large.open(QIODevice::WriteOnly));
        QVERIFY(large.write(QByteArray(JournalKeptFile::largestFileBytes + 1, ' ')) > 0);
    }

    JournalStorage storage(journal());
    QSignalSpy notice(&storage, &JournalStorage::notice);
    QTRY_VERIFY_WITH_TIMEOUT(storage.hasLoaded(), boundMs);
    QCOMPARE(words(storage.entries()), QStringList({"kept"}));
    QCOMPARE(notice.count(), 1);
    static const QRegularExpression told(QStringLiteral(
        "^The journal changes kept when Quillomarch last quit could not be read \\((.*)\\); the "
        "file was kept as (.*)\\.$"));
    const QRegularExpressionMatch match = told.match(notice.at(0).at(0).toString());
    QVERIFY2(match.hasMatch(), qPrintable(notice.at(0).at(0).toString()));
    QCOMPARE(match.captured(1), cause);
    const QString aside = match.captured(2);
    QVERIFY(aside.startsWith(pending() + QStringLiteral(".unreadable-")));
    struct stat moved = {};
    QCOMPARE(::lstat(QFile::encodeName(aside).constData(), &moved), 0);
    QCOMPARE(S_ISLNK(moved.st_mode), kind.endsWith("link"));
    QCOMPARE(S_ISFIFO(moved.st_mode), kind == "fifo");
    struct stat left = {};
    QVERIFY(::lstat(name.constData(), &left) != 0);
}

QUILLOMARCH_SMALL_DISK_TEST_MAIN(TestJournalKeptChanges, QCoreApplication)

#include "TestJournalKeptChanges.moc"
