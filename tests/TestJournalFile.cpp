#include "JournalStorageFixture.h"
#include "LogCapture.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QRandomGenerator>

#include <sys/stat.h>

namespace {

QString readFixture(const QString& name)
{
    QFile file(TestEnvironment::dataDir() + '/' + name);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

} // namespace

// The journal file itself: made, migrated from an older layout, purged of
// copies at load, kept untouched when it is damaged or someone else's, and
// readable by its user alone.
class TestJournalFile : public QObject, public JournalStorageFixture
{
    Q_OBJECT

private slots:
    void init();

    void freshFileIsCreatedThenOnlyOpened();
    void sevenColumnFileGainsSourceAndKeepsItsRows();
    void purgeAtLoad_data();
    void purgeAtLoad();
    void fileThatIsNotSQLiteIsReportedAndKept();
    void folderThatCannotBeMadeFailsEveryAdd();
    void foreignTableIsReportedAndLeftAsItIs_data();
    void foreignTableIsReportedAndLeftAsItIs();
    void damagedPageIsReportedAndNeverWritten();
    void damagedJournalIsNotReadAgainByItself_data();
    void damagedJournalIsNotReadAgainByItself();
    void filesAreTheUsersAlone_data();
    void filesAreTheUsersAlone();

private:
    // A journal of many rows with a page of random bytes in its middle, as
    // the rows go (the integrity check finds it); the file as it was before.
    static QByteArray writeDamagedPage(const QString& path);
};

void TestJournalFile::init()
{
    freshFolder();
}

void TestJournalFile::freshFileIsCreatedThenOnlyOpened()
{
    const QString file = m_dir->filePath(QStringLiteral("Quillomarch/nested/journal.db"));
    {
        LogCapture log;
        auto storage = openLoaded(file);
        QVERIFY(QFileInfo::exists(file));
        QVERIFY(storage->entries().isEmpty());
        QCOMPARE(log.lines(),
                 QStringList({"Table created successfully", "JournalStorage: ✅ Added source column"}));
    }
    RawDb raw(file);
    QCOMPARE(raw.column("SELECT name FROM pragma_table_info('word_entries')"),
             QStringList({"id", "word", "definition", "part_of_speech", "example", "date_looked_up", "notes",
                          "source"}));
    LogCapture log;
    auto again = openLoaded(file);
    QCOMPARE(log.lines(), QStringList({"Table created successfully"}));
}

void TestJournalFile::sevenColumnFileGainsSourceAndKeepsItsRows()
{
    {
        RawDb raw(path());
        QVERIFY(raw.exec(readFixture(QStringLiteral("journal-seven-columns.sql")).toUtf8()));
    }
    LogCapture log;
    auto storage = openLoaded(path());
    QVERIFY(log.contains(QStringLiteral("JournalStorage: ✅ Added source column")));

    // The row with an unreadable id is neither shown nor touched.
    QCOMPARE(words(storage->entries()), QStringList({"ephemeral", "serendipity"}));
    const WordEntry& ephemeral = storage->entries().at(0);
    QCOMPARE(ephemeral.id, QUuid::fromString(QStringLiteral("7A1D2E3F-0000-4000-8000-000000000001")));
    QCOMPARE(ephemeral.example, QString(""));
    QCOMPARE(ephemeral.notes, QString(""));
    QCOMPARE(ephemeral.dateLookedUp.toMSecsSinceEpoch(), Q_INT64_C(1700000100250));
    QVERIFY(!ephemeral.source.has_value());
    QCOMPARE(storage->entries().at(1).notes, QStringLiteral("met in a novel"));
    RawDb raw(path());
    QCOMPARE(raw.value("SELECT count(*) FROM word_entries"), QStringLiteral("3"));
}

// Rows are "id|word|definition|pos|example|date|notes|source"; the load keeps
// the newest of rows a user could not tell apart and nothing else.
void TestJournalFile::purgeAtLoad_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("listedIds");
    QTest::addColumn<int>("removed");

    const QString a = "A0000000-0000-4000-8000-000000000001";
    const QString b = "B0000000-0000-4000-8000-000000000002";
    const QString c = "C0000000-0000-4000-8000-000000000003";

    QTest::newRow("identical rows: the newer stays")
        << QStringList{a + "|cat|A small animal.|noun|The cat sat.|100|pet|NOAD",
                       b + "|cat|A small animal.|noun|The cat sat.|200|pet|NOAD"}
        << QStringList{b} << 1;
    QTest::newRow("word and definition differ only in letter case")
        << QStringList{a + "|Cat|A SMALL animal.|noun||100||NOAD", b + "|cat|a small animal.|noun||200||NOAD"}
        << QStringList{b} << 1;
    QTest::newRow("empty and missing source are the same")
        << QStringList{a + "|cat|A small animal.|noun||100||-", b + "|cat|A small animal.|noun||200||"}
        << QStringList{b} << 1;
    QTest::newRow("different notes are kept")
        << QStringList{a + "|cat|A small animal.|noun||100|first|NOAD", b + "|cat|A small animal.|noun||200|second|NOAD"}
        << QStringList{b, a} << 0;
    QTest::newRow("different example, source or part of speech are kept")
        << QStringList{a + "|cat|A small animal.|noun|one|100||NOAD", b + "|cat|A small animal.|noun||200||AI",
                       c + "|cat|A small animal.|verb||300||NOAD"}
        << QStringList{c, b, a} << 0;
    QTest::newRow("blank rows are never copies")
        << QStringList{a + "|||||100||", b + "|||||200||", c + "|||||300|my note|"} << QStringList{c, b, a} << 0;
    QTest::newRow("copies whose ids another tool wrote in lower case")
        << QStringList{a.toLower() + "|cat|A small animal.|noun||100||NOAD",
                       b.toLower() + "|cat|A small animal.|noun||200||NOAD"}
        << QStringList{b} << 1;
    QTest::newRow("a word still waiting for its definition is kept")
        << QStringList{a + "|cat||||100||", b + "|cat||||200||"} << QStringList{b, a} << 0;
}

void TestJournalFile::purgeAtLoad()
{
    QFETCH(QStringList, rows);
    QFETCH(QStringList, listedIds);
    QFETCH(int, removed);

    { openLoaded(path()); }
    {
        RawDb raw(path());
        for (const QString& row : rows) {
            const QStringList f = row.split('|');
            raw.insert(f[0], f[1], f[2], f[3], f[4], f[5].toDouble(), f[6], f[7]);
        }
    }
    LogCapture log;
    auto storage = openLoaded(path());
    QStringList ids;
    for (const WordEntry& e : storage->entries()) {
        ids << JournalStorage::idText(e.id);
    }
    QCOMPARE(ids, listedIds);
    const QStringList purgeLines = log.linesStartingWith(QStringLiteral("JournalStorage: Removed"));
    QCOMPARE(purgeLines, removed ? QStringList{QStringLiteral("JournalStorage: Removed %1 duplicate entries").arg(removed)}
                                 : QStringList{});
    RawDb raw(path());
    QCOMPARE(raw.value("SELECT count(*) FROM word_entries").toInt(), listedIds.size());
}

void TestJournalFile::fileThatIsNotSQLiteIsReportedAndKept()
{
    const QString fixture = TestEnvironment::dataDir() + "/journal-not-sqlite.db";
    QVERIFY(QFile::copy(fixture, path()));
    QFile original(fixture);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    {
        LogCapture log;
        auto storage = openLoaded(path());
        QVERIFY(log.contains("CREATE TABLE statement could not be prepared: file is not a database"));
        QVERIFY(storage->entries().isEmpty());
        QCOMPARE(storage->openFailure().value_or(QString()),
                 QStringLiteral("The journal could not be opened (file is not a database); the file was left "
                                "untouched."));
        log.clear();
        QCOMPARE(JournalWait::add(*storage, entryWith("kept", "Not lost.")), JournalAddResult::notAdded);
        QCOMPARE(log.lines().mid(1), QStringList({"JournalStorage: ❌ Failed to prepare insert. Result: 26",
                                                  "JournalStorage: Error: file is not a database"}));
        QVERIFY(!JournalWait::addBlank(*storage));
        // Listed as the user asked, failed; none of them in the file.
        QVERIFY(storage->savedEntries().isEmpty());
        QCOMPARE(storage->entries().size(), 2);
        QCOMPARE(storage->failedChangeCount(), 2);
    }
    QFile after(path());
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), bytes);
}

void TestJournalFile::folderThatCannotBeMadeFailsEveryAdd()
{
    QFile blocker(path(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LogCapture log;
    auto storage = openLoaded(path(QStringLiteral("file/Quillomarch/journal.db")));
    QCOMPARE(log.lines(), QStringList({"Error opening database: unable to open database file"}));
    QVERIFY(!storage->isOpen());
    QCOMPARE(JournalWait::add(*storage, entryWith("word", "def")), JournalAddResult::notAdded);
    QVERIFY(log.contains("JournalStorage: ❌ Failed to prepare insert. Result: 14"));
    QVERIFY(log.contains("JournalStorage: Error: unable to open database file"));
    QVERIFY(!JournalWait::update(*storage, entryWith("word", "def")));
}

void TestJournalFile::foreignTableIsReportedAndLeftAsItIs_data()
{
    QTest::addColumn<QByteArray>("createTable");
    QTest::addColumn<QByteArray>("insertRow");
    QTest::newRow("other columns") << QByteArray("CREATE TABLE word_entries (id INTEGER PRIMARY KEY, text TEXT)")
                                   << QByteArray("INSERT INTO word_entries VALUES (7, 'theirs')");
    QTest::newRow("ours and one more")
        << QByteArray("CREATE TABLE word_entries (id TEXT PRIMARY KEY, word TEXT NOT NULL, definition TEXT NOT NULL, "
                      "part_of_speech TEXT NOT NULL, example TEXT, date_looked_up REAL NOT NULL, notes TEXT, "
                      "rating INTEGER NOT NULL)")
        << QByteArray("INSERT INTO word_entries VALUES ('A', 'w', 'd', 'noun', '', 1.0, '', 5)");
    QTest::newRow("ours without the date")
        << QByteArray("CREATE TABLE word_entries (id TEXT PRIMARY KEY, word TEXT NOT NULL, definition TEXT NOT NULL, "
                      "part_of_speech TEXT NOT NULL, example TEXT, notes TEXT)")
        << QByteArray("INSERT INTO word_entries VALUES ('A', 'w', 'd', 'noun', '', '')");
}

// Only the app's own table is ever migrated; a file whose word_entries is
// someone else's stays byte for byte as it was.
void TestJournalFile::foreignTableIsReportedAndLeftAsItIs()
{
    QFETCH(QByteArray, createTable);
    QFETCH(QByteArray, insertRow);
    {
        RawDb raw(path());
        QVERIFY(raw.exec(createTable));
        QVERIFY(raw.exec(insertRow));
    }
    QFile file(path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    {
        LogCapture log;
        auto storage = openLoaded(path());
        QVERIFY(storage->entries().isEmpty());
        QCOMPARE(storage->openFailure().value_or(QString()),
                 QStringLiteral("The journal could not be opened (its word_entries table is not a journal's); the "
                                "file was left untouched."));
        QVERIFY(!log.contains("JournalStorage: ✅ Added source column"));
        QCOMPARE(JournalWait::add(*storage, entryWith("word", "A definition.")), JournalAddResult::notAdded);
        QVERIFY(!JournalWait::addBlank(*storage));
        QVERIFY(!JournalWait::update(*storage, entryWith("word", "A definition.")));
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

QByteArray TestJournalFile::writeDamagedPage(const QString& path)
{
    constexpr int rows = 3000;
    {
        auto storage = openLoaded(path);
        RawDb raw(path);
        raw.exec("BEGIN");
        for (int i = 0; i < rows; ++i) {
            raw.insert(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), QStringLiteral("word%1").arg(i),
                       QStringLiteral("A definition of word %1, long enough to fill pages.").arg(i), "noun", "",
                       1.0e9 + i, "", "NOAD");
        }
        raw.exec("COMMIT");
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        return {};
    }
    const QByteArray good = file.readAll();
    const qint64 pageSize = RawDb(path).value("PRAGMA page_size").toLongLong();
    if (pageSize <= 0 || good.size() / pageSize <= 10) {
        return {};
    }
    QByteArray noise(1024, Qt::Uninitialized);
    QRandomGenerator random(20261215);
    for (char& byte : noise) {
        byte = char(random.bounded(256));
    }
    file.seek((good.size() / pageSize / 2) * pageSize);
    file.write(noise);
    return good;
}

// A page of random bytes in a journal of many rows: the app shows that the
// file is damaged (never an empty journal) and writes nothing to it, so the
// rows a repair tool could still read stay there; a good copy put back opens.
void TestJournalFile::damagedPageIsReportedAndNeverWritten()
{
    const QByteArray good = writeDamagedPage(path());
    QVERIFY(!good.isEmpty());
    QFile file(path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray damaged = file.readAll();
    file.close();
    QVERIFY(damaged != good);

    {
        LogCapture log;
        auto storage = openLoaded(path());
        QVERIFY(storage->entries().isEmpty());
        QCOMPARE(storage->openFailure().value_or(QString()),
                 QStringLiteral("The journal could not be opened (database disk image is malformed); the file was "
                                "left untouched."));
        QVERIFY2(log.contains("JournalStorage: ❌ Could not open the journal: database disk image is malformed"),
                 qPrintable(log.lines().join('\n')));
        QCOMPARE(JournalWait::add(*storage, entryWith("new", "Not written.")), JournalAddResult::notAdded);
        QVERIFY(!JournalWait::addBlank(*storage));
        QVERIFY(!JournalWait::update(*storage, entryWith("word1", "Not written.")));
        JournalWait::reopen(*storage);
        QVERIFY(storage->openFailure());
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), damaged);
    file.close();

    // The user puts a good copy in its place: it opens with every row.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(good), good.size());
    file.close();
    auto storage = openLoaded(path());
    QVERIFY(!storage->openFailure());
    // With the add and the blank row the damaged file did not take, kept
    // when its store closed and made now.
    QCOMPARE(storage->entries().size(), 3002);
    QCOMPARE(storage->savedEntries().size(), 3002);
    QCOMPARE(RawDb(path()).value("SELECT count(*) FROM word_entries"), QStringLiteral("3002"));
}

void TestJournalFile::damagedJournalIsNotReadAgainByItself_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("not a database") << "not a database";
    QTest::newRow("word_entries of another program") << "foreign table";
    QTest::newRow("damaged page") << "damaged page";
}

// A file that is no journal, or a damaged one, does not mend itself as
// another program's lock goes: the store says so once and does not read it
// again by itself (each open checks the whole file), even once a good copy
// is back; the copy opens when the user next acts (the tab shown again).
void TestJournalFile::damagedJournalIsNotReadAgainByItself()
{
    QFETCH(QString, damage);
    QByteArray good;
    {
        const QString other = path("good.db");
        {
            auto storage = openLoaded(other);
            QCOMPARE(JournalWait::add(*storage, entryWith("kept", "In the good copy.")), JournalAddResult::stored);
        }
        QFile file(other);
        QVERIFY(file.open(QIODevice::ReadOnly));
        good = file.readAll();
    }
    if (damage == "not a database") {
        QVERIFY(QFile::copy(TestEnvironment::dataDir() + "/journal-not-sqlite.db", path()));
    } else if (damage == "foreign table") {
        QVERIFY(RawDb(path()).exec("CREATE TABLE word_entries (id INTEGER PRIMARY KEY, text TEXT)"));
    } else {
        QVERIFY(!writeDamagedPage(path()).isEmpty());
    }
    auto storage = openLoaded(path());
    QVERIFY(storage->openFailure());

    {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(good), good.size());
    }
    // Time for the store's own first try again, had it made one: its timer
    // is due by the end of this wait and fires in the events run after it,
    // however late they run. The delete then answers after anything the try
    // asked of the file (a delete asks for no open).
    QTest::qWait(2 * JournalStorage::firstRetryMs);
    QCoreApplication::processEvents();
    JournalWait::remove(*storage, QUuid::createUuid());
    QVERIFY(storage->openFailure());
    QVERIFY(storage->entries().isEmpty());

    JournalWait::reopen(*storage);
    QVERIFY(!storage->openFailure());
    QCOMPARE(words(storage->entries()), QStringList({"kept"}));
}

void TestJournalFile::filesAreTheUsersAlone_data()
{
    QTest::addColumn<int>("folderBefore"); // -1: missing
    QTest::addColumn<int>("fileBefore");
    QTest::addColumn<int>("folderAfter");
    QTest::addColumn<int>("fileAfter");
    QTest::newRow("new") << -1 << -1 << 0700 << 0600;
    QTest::newRow("made by an older version") << 0755 << 0644 << 0700 << 0600;
    QTest::newRow("open to all") << 0777 << 0666 << 0700 << 0600;
    QTest::newRow("group only") << 0750 << 0640 << 0700 << 0600;
    QTest::newRow("narrower kept") << 0700 << 0400 << 0700 << 0400;
}

// Whatever the umask: the journal's folder is the user's alone, and so are
// the journal and the files SQLite writes beside it.
void TestJournalFile::filesAreTheUsersAlone()
{
    QFETCH(int, folderBefore);
    QFETCH(int, fileBefore);
    QFETCH(int, folderAfter);
    QFETCH(int, fileAfter);
    const QString folder = m_dir->filePath("Quillomarch");
    const QString file = folder + "/journal.db";
    auto mode = [](const QString& target) {
        struct stat info {};
        return ::stat(QFile::encodeName(target).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    const mode_t previousMask = ::umask(0022);
    if (fileBefore >= 0) {
        { openLoaded(file); }
        QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(fileBefore)) == 0);
    }
    if (folderBefore >= 0) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(folderBefore)) == 0);
    }
    auto storage = openLoaded(file);
    ::umask(previousMask);
    QCOMPARE(mode(folder), folderAfter);
    QCOMPARE(mode(file), fileAfter);
    if (fileAfter & 0200) {
        // A write in progress: its rollback journal takes the file's mode.
        RawDb raw(file);
        QVERIFY(raw.exec("BEGIN IMMEDIATE"));
        QVERIFY(raw.exec("INSERT INTO word_entries VALUES ('A', 'w', 'd', 'noun', '', 1.0, '', '')"));
        QCOMPARE(mode(file + "-journal"), fileAfter);
        QVERIFY(raw.exec("ROLLBACK"));
    }
}

QUILLOMARCH_TEST_MAIN(TestJournalFile)
#include "TestJournalFile.moc"
