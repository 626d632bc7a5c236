#include "JournalStorageFixture.h"
#include "JournalViewFixture.h"
#include "LogCapture.h"
#include "SmallDisk.h"
#include "TestEnvironment.h"
#include "TestHttp.h"

#include "services/dictionary/DictionaryService.h"
#include "services/journal/JournalKeptFile.h"
#include "views/menubar/MenuBarView.h"
#include "views/widgets/CountBadge.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>

#include <sqlite3.h>

namespace {

// Counts the paints a widget gets while it lives.
class PaintCounter : public QObject
{
public:
    PaintCounter(QWidget* widget, int& count) : m_count(count) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        m_count += event->type() == QEvent::Paint;
        return false;
    }

private:
    int& m_count;
};

} // namespace

// What the tab shows before and besides its rows: the empty journal, a file
// that cannot be opened, a first load that waits for the file, and writes
// the file does not take.
class TestJournalViewStates : public QObject, public JournalViewFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void emptyJournalShowsEmptyState();
    void journalThatCannotOpenSaysSoAndLoadsWhenShownAgain();
    void writesTheFileDoesNotTakeAreSaidAndKept();
    void barSaysWhatFailed();
    void changesThatCannotBeKeptAreSaidInTheBar();
    void writesNotGivenUpAreKeptWhenTheJournalCloses_data();
    void writesNotGivenUpAreKeptWhenTheJournalCloses();
    void retryWhileANewerEditWaitsEndsWithTheNewerText_data();
    void retryWhileANewerEditWaitsEndsWithTheNewerText();
    void firstLoadWaitsForTheFileWithTheTabOnScreen();
    void journalHeldAtStartComesBackByItself();

private:
    // The tab over its journal opened again with this busy time-out (a short
    // one fails a write under a held lock at once).
    void reopenWithBusyTimeout(int milliseconds);
    int rowOf(const QUuid& id) const;
    // Add Word, a typed note on `noted` and a confirmed delete of `doomed`,
    // each while another program holds the file.
    void failAddNoteAndDelete(const WordEntry& noted, const WordEntry& doomed);
    // Asks to delete the row and answers "Delete", then waits for the file's answer.
    void deleteConfirmed(const QUuid& id);
};

void TestJournalViewStates::reopenWithBusyTimeout(int milliseconds)
{
    JournalStorage::setBusyTimeoutMs(milliseconds);
    m_view.reset();
    m_storage = std::make_unique<JournalStorage>(m_dir->filePath("journal.db"));
    QTRY_VERIFY(m_storage->hasLoaded());
    m_view = std::make_unique<JournalView>(*m_storage, testSpeakers(), &m_lookup);
    m_view->resize(1400, 520);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

int TestJournalViewStates::rowOf(const QUuid& id) const
{
    for (int row = 0; row < m_view->table()->model()->rowCount(); ++row) {
        if (cell(row, 0).data(JournalTableModel::EntryIdRole).toUuid() == id) {
            return row;
        }
    }
    return -1;
}

void TestJournalViewStates::deleteConfirmed(const QUuid& id)
{
    m_view->confirmDelete(id);
    auto* confirm = waitForChild<QMessageBox>("deleteConfirmation");
    QVERIFY(confirm);
    for (QAbstractButton* button : confirm->buttons()) {
        if (button->text() == "Delete") {
            button->click();
        }
    }
    JournalWait::settled(*m_storage);
}

void TestJournalViewStates::failAddNoteAndDelete(const WordEntry& noted, const WordEntry& doomed)
{
    auto* bar = m_view->findChild<QWidget*>("journalSaveFailure");
    QVERIFY(bar && !bar->isVisible());
    QTest::mouseClick(m_view->findChild<QAbstractButton*>("addWord"), Qt::LeftButton);
    JournalWait::settled(*m_storage);
    // The new row stays listed, failed, beside the file's two.
    QCOMPARE(m_storage->entries().size(), 3);
    QCOMPARE(m_storage->savedEntries().size(), 2);
    QVERIFY(bar->isVisible());
    commitWithReturn(rowOf(noted.id), JournalTableModel::NotesColumn, "from a poem");
    JournalWait::settled(*m_storage);
    QCOMPARE(m_storage->savedEntry(noted.id)->notes, QString());
    QCOMPARE(cell(rowOf(noted.id), JournalTableModel::NotesColumn).data().toString(), QStringLiteral("from a poem"));
    m_view->table()->setCurrentIndex(QModelIndex());
    QCOMPARE(cell(rowOf(noted.id), JournalTableModel::NotesColumn).data().toString(), QStringLiteral("from a poem"));
    deleteConfirmed(doomed.id);
    if (QTest::currentTestFailed()) {
        return;
    }
    // Still in the file, but no longer listed: the user asked it to go.
    QVERIFY(m_storage->savedEntry(doomed.id));
    QVERIFY(!m_storage->entry(doomed.id));
    QCOMPARE(m_storage->changeState(doomed.id), std::optional(JournalChanges::State::failed));
}

void TestJournalViewStates::init()
{
    openView();
}

void TestJournalViewStates::cleanup()
{
    closeView();
}

void TestJournalViewStates::emptyJournalShowsEmptyState()
{
    QCOMPARE(m_view->content(), JournalView::Content::emptyState);
    QCOMPARE(m_view->findChild<CountBadge*>("journalCountBadge")->text(), QStringLiteral("0"));
    QVERIFY(!m_view->findChild<QAbstractButton*>("playAll")->isEnabled());
    QVERIFY(m_view->findChild<QAbstractButton*>("export")->isEnabled());
    QVERIFY(!m_view->findChild<QLabel*>("journalTotal")->isVisible());
    const QStringList texts = [&] {
        QStringList list;
        for (QLabel* label : m_view->findChild<QWidget*>("journalEmptyState")->findChildren<QLabel*>()) {
            list << label->text();
        }
        return list;
    }();
    QVERIFY(texts.contains("No words yet"));
    QVERIFY(texts.join(' ').contains("Look up a word to get started, or click<br>the + button below to add one manually."));

    addEntries({entry("first", "The first one.")});
    QCOMPARE(m_view->content(), JournalView::Content::table);
    QCOMPARE(m_view->findChild<CountBadge*>("journalCountBadge")->text(), QStringLiteral("1"));
    QVERIFY(m_view->findChild<QAbstractButton*>("playAll")->isEnabled());
    QCOMPARE(m_view->findChild<QLabel*>("journalTotal")->text(), QStringLiteral("1 total word in journal"));
    QVERIFY(m_view->findChild<QLabel*>("journalTotal")->isVisible());
}

// A file that is no journal must not read as "No words yet"; once a good file
// is back (a restored backup, another program's lock gone) showing the tab
// again lists its words.
void TestJournalViewStates::journalThatCannotOpenSaysSoAndLoadsWhenShownAgain()
{
    const QString path = m_dir->filePath("damaged.db");
    {
        QFile damaged(path);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(4096, 'x'));
    }
    JournalStorage storage(path);
    QTRY_VERIFY(storage.hasLoaded());
    JournalView view(storage, testSpeakers(), nullptr);
    view.resize(900, 420);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.content(), JournalView::Content::openFailure);
    const auto* line = view.findChild<QLabel*>("journalOpenFailure");
    QVERIFY(line && line->isVisible());
    QCOMPARE(line->text(), QStringLiteral("The journal could not be opened (file is not a database); the file was "
                                          "left untouched."));
    // Where the file is, so it can be copied away; and nothing that writes.
    const auto* where = view.findChild<QLabel*>("journalOpenFailurePath");
    QVERIFY(where && where->isVisible());
    QCOMPARE(where->text(), "The journal file is " + path);
    QVERIFY(!view.findChild<QAbstractButton*>("addWord")->isEnabled());
    QVERIFY(view.grab().save(TestEnvironment::artifactsDir() + "/journal-open-failure.png"));

    // The good file comes back while the tab is hidden.
    view.hide();
    QVERIFY(QFile::remove(path));
    {
        JournalStorage good(path);
        QTRY_VERIFY(good.hasLoaded());
        QCOMPARE(JournalWait::add(good, entry("halcyon", "Calm and peaceful.")), JournalAddResult::stored);
    }
    view.show();
    QTRY_COMPARE(view.content(), JournalView::Content::table);
    QCOMPARE(view.filteredCount(), 1);
    QVERIFY(!storage.openFailure());
    QVERIFY(view.findChild<QAbstractButton*>("addWord")->isEnabled());
}

// Another program holds the file past the time-out: Add Word, a typed note
// and a delete each fail. The bar says so, the note stays in its cell, and a
// click on the bar once the file is free saves them all; "Discard Changes"
// gives up what is still unsaved.
void TestJournalViewStates::writesTheFileDoesNotTakeAreSaidAndKept()
{
    const WordEntry kept = entry("lucid", "Clear.");
    const WordEntry doomed = entry("murky", "Dark and gloomy.");
    addEntries({kept, doomed});
    reopenWithBusyTimeout(50);

    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(m_storage->databasePath()).constData(), &other), SQLITE_OK);
    auto holdLock = [&] { return sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK; };
    auto releaseLock = [&] { sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr); };
    QVERIFY(holdLock());
    auto* bar = m_view->findChild<QWidget*>("journalSaveFailure");
    failAddNoteAndDelete(kept, doomed);
    QCOMPARE(m_view->findChild<QAbstractButton*>("journalSaveRetry")->text(),
             QStringLiteral("Could not save to Journal. Try again?"));

    // Still held: a try changes nothing and the bar stays.
    QTest::mouseClick(m_view->findChild<QAbstractButton*>("journalSaveRetry"), Qt::LeftButton);
    JournalWait::settled(*m_storage);
    QVERIFY(bar->isVisible());
    QCOMPARE(cell(rowOf(kept.id), JournalTableModel::NotesColumn).data().toString(), QStringLiteral("from a poem"));

    releaseLock();
    QTest::mouseClick(m_view->findChild<QAbstractButton*>("journalSaveRetry"), Qt::LeftButton);
    JournalWait::settled(*m_storage);
    QVERIFY(!bar->isVisible());
    QCOMPARE(m_storage->savedEntry(kept.id)->notes, QStringLiteral("from a poem"));
    QVERIFY(!m_storage->savedEntry(doomed.id));
    QCOMPARE(m_storage->savedEntries().size(), 2); // kept and the new blank row
    QCOMPARE(m_storage->entries().size(), 2);

    // Given up: the cell shows what the file holds again.
    QVERIFY(holdLock());
    commitWithReturn(rowOf(kept.id), JournalTableModel::NotesColumn, "second thoughts");
    JournalWait::settled(*m_storage);
    QVERIFY(bar->isVisible());
    QTest::mouseClick(m_view->findChild<QAbstractButton*>("journalSaveDiscard"), Qt::LeftButton);
    QVERIFY(!bar->isVisible());
    QCOMPARE(cell(rowOf(kept.id), JournalTableModel::NotesColumn).data().toString(), QStringLiteral("from a poem"));
    releaseLock();
    sqlite3_close(other);
    JournalStorage::setBusyTimeoutMs(JournalStorage::defaultBusyTimeoutMs);
}

// The bar names what the file did not take, in words for any way of
// pressing it: a delete alone is a delete; a delete with an edit, a save.
void TestJournalViewStates::barSaysWhatFailed()
{
    const WordEntry noted = entry("lucid", "Clear.");
    const WordEntry doomed = entry("murky", "Dark and gloomy.");
    addEntries({noted, doomed});
    reopenWithBusyTimeout(50);
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(m_storage->databasePath()).constData(), &other), SQLITE_OK);
    const auto release = qScopeGuard([other] {
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        JournalStorage::setBusyTimeoutMs(JournalStorage::defaultBusyTimeoutMs);
    });
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto said = [this] { return m_view->findChild<QAbstractButton*>("journalSaveRetry")->text(); };

    deleteConfirmed(doomed.id);
    if (QTest::currentTestFailed()) {
        return;
    }
    QVERIFY(m_view->findChild<QWidget*>("journalSaveFailure")->isVisible());
    QCOMPARE(said(), QStringLiteral("Could not delete from Journal. Try again?"));

    commitWithReturn(rowOf(noted.id), JournalTableModel::NotesColumn, "from a poem");
    JournalWait::settled(*m_storage);
    QCOMPARE(said(), QStringLiteral("Could not save to Journal. Try again?"));
}

void TestJournalViewStates::writesNotGivenUpAreKeptWhenTheJournalCloses_data()
{
    QTest::addColumn<bool>("givenUp");
    QTest::addColumn<bool>("tabLeft");
    QTest::newRow("left on the bar") << false << false;
    QTest::newRow("left on the bar, the tab left and shown again") << false << true;
    QTest::newRow("discarded") << true << false;
}

// Add Word, a note and a delete failed under another program's lock, and the
// app ends (a quit, the X session gone) with the lock still held: what the
// bar still offers is kept beside the journal like the writes that wait, and
// the next start makes it (the blank row is listed then); what the user
// discarded is gone for good. The main window makes the tab's content anew
// each time the tab is chosen: a tab left and shown again still shows them,
// and they are kept all the same.
void TestJournalViewStates::writesNotGivenUpAreKeptWhenTheJournalCloses()
{
    QFETCH(bool, givenUp);
    QFETCH(bool, tabLeft);
    const WordEntry noted = entry("lucid", "Clear.");
    const WordEntry doomed = entry("murky", "Dark and gloomy.");
    addEntries({noted, doomed});
    reopenWithBusyTimeout(50);
    const QString path = m_storage->databasePath();
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    failAddNoteAndDelete(noted, doomed);
    if (givenUp) {
        QTest::mouseClick(m_view->findChild<QAbstractButton*>("journalSaveDiscard"), Qt::LeftButton);
    }
    if (tabLeft) {
        m_view.reset();
        m_view = std::make_unique<JournalView>(*m_storage, testSpeakers(), &m_lookup);
        m_view->resize(1400, 520);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QVERIFY(m_view->findChild<QWidget*>("journalSaveFailure")->isVisible());
        QCOMPARE(m_view->filteredCount(), 2); // the blank row and the noted one; the deleted one is not listed
        QCOMPARE(cell(rowOf(noted.id), JournalTableModel::NotesColumn).data().toString(),
                 QStringLiteral("from a poem"));
        QCOMPARE(rowOf(doomed.id), -1);
    }

    // The app's end: the journal closes while the tab still stands.
    m_storage->close();
    const JournalKeptFile::Read kept = JournalKeptFile::read(JournalKeptFile::pathFor(path));
    QVERIFY(!kept.problem);
    using Kind = JournalKeptFile::Write::Kind;
    QList<Kind> kinds;
    for (const JournalKeptFile::Write& write : kept.writes) {
        kinds << write.kind;
    }
    QCOMPARE(kinds, givenUp ? QList<Kind>{} : QList<Kind>({Kind::blank, Kind::update, Kind::remove}));
    m_view.reset();
    m_storage.reset();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    JournalStorage::setBusyTimeoutMs(JournalStorage::defaultBusyTimeoutMs);
    JournalStorage next(path);
    QSignalSpy notice(&next, &JournalStorage::notice);
    QTRY_VERIFY(next.hasLoaded());
    QStringList words;
    for (const WordEntry& e : next.entries()) {
        words << e.word;
    }
    words.sort();
    QCOMPARE(words, givenUp ? QStringList({"lucid", "murky"}) : QStringList({"", "lucid"}));
    QCOMPARE(next.entry(noted.id)->notes, givenUp ? QString() : QStringLiteral("from a poem"));
    QCOMPARE(notice.count(), givenUp ? 0 : 1);
}

void TestJournalViewStates::retryWhileANewerEditWaitsEndsWithTheNewerText_data()
{
    QTest::addColumn<bool>("quitWhileHeld");
    QTest::newRow("the other program lets go") << false;
    QTest::newRow("the app quits while it holds the file") << true;
}

// A definition edited to A fails under another program's lock; edited again
// to B, whose write waits on the lock; then a click on "try again": the row's
// newest text, B, is written once, and A never lands over it, whether the
// lock goes or the app quits while it is held (B kept, made at the next start).
void TestJournalViewStates::retryWhileANewerEditWaitsEndsWithTheNewerText()
{
    QFETCH(bool, quitWhileHeld);
    const WordEntry lucid = entry("lucid", "Clear.");
    addEntries({lucid});
    // Long enough that B still waits on the lock when the bar is clicked.
    reopenWithBusyTimeout(3000);
    const QString path = m_storage->databasePath();
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    commitWithReturn(rowOf(lucid.id), JournalTableModel::DefinitionColumn, "A");
    JournalWait::settled(*m_storage);
    auto* retry = m_view->findChild<QAbstractButton*>("journalSaveRetry");
    QVERIFY(retry->isVisible());
    commitWithReturn(rowOf(lucid.id), JournalTableModel::DefinitionColumn, "B");
    QCOMPARE(m_storage->changeState(lucid.id), std::optional(JournalChanges::State::waiting));
    retry->click();
    if (!quitWhileHeld) {
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    JournalWait::settled(*m_storage);
    if (quitWhileHeld) {
        m_storage->close();
        const JournalKeptFile::Read kept = JournalKeptFile::read(JournalKeptFile::pathFor(path));
        QCOMPARE(kept.writes.size(), 1);
        QCOMPARE(kept.writes.first().entry.definition, QStringLiteral("B"));
        m_view.reset();
        m_storage.reset();
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        JournalStorage::setBusyTimeoutMs(JournalStorage::defaultBusyTimeoutMs);
        m_storage = std::make_unique<JournalStorage>(path);
        QSignalSpy notice(m_storage.get(), &JournalStorage::notice);
        QTRY_VERIFY(m_storage->hasLoaded());
        QCOMPARE(notice.count(), 1);
        QCOMPARE(notice.at(0).at(0).toString(),
                 QStringLiteral("A journal change made just before Quillomarch last quit could not reach the "
                                "journal then; it has been saved now."));
    } else {
        QVERIFY(!m_view->findChild<QWidget*>("journalSaveFailure")->isVisible());
    }
    sqlite3_close(other);
    QCOMPARE(m_storage->savedEntry(lucid.id)->definition, QStringLiteral("B"));
    QCOMPARE(JournalStorageFixture::RawDb(path).value("SELECT definition FROM word_entries"), QStringLiteral("B"));
}

// Another program holds the file when the tab is made: the tab is on screen
// at once, repaints, and says the journal is loading (not "No words yet");
// the rows come in once the file is free. The lock's holder here lives on
// this thread, so a load that waited on it would wait out the time-out and
// find the file locked.
void TestJournalViewStates::firstLoadWaitsForTheFileWithTheTabOnScreen()
{
    addEntries({entry("lucid", "Clear.")});
    m_view.reset();
    m_storage.reset();
    JournalStorage::setBusyTimeoutMs(60000);
    const QString path = m_dir->filePath("journal.db");
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    m_storage = std::make_unique<JournalStorage>(path);
    m_view = std::make_unique<JournalView>(*m_storage, testSpeakers(), &m_lookup);
    m_view->resize(1400, 520);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QCOMPARE(m_view->content(), JournalView::Content::emptyState);
    auto* title = m_view->findChild<QLabel*>("journalEmptyTitle");
    QVERIFY(title && title->isVisible());
    QCOMPARE(title->text(), QStringLiteral("Loading journal…"));
    int paints = 0;
    PaintCounter counter(title, paints);
    title->update();
    QTRY_VERIFY(paints > 0);
    QVERIFY(!m_storage->hasLoaded());

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    QTRY_COMPARE(m_view->content(), JournalView::Content::table);
    QCOMPARE(m_view->filteredCount(), 1);
    QVERIFY(!m_storage->openFailure());
    QCOMPARE(cell(0, JournalTableModel::WordColumn).data().toString(), QStringLiteral("lucid"));
}

// Another program held the file when the app started, past the time-out:
// the tab says the journal could not be opened. Once the program lets go,
// with nothing shown again and nothing added, the tab lists the rows and
// offers Add Word, and the menu-bar window counts them.
void TestJournalViewStates::journalHeldAtStartComesBackByItself()
{
    addEntries({entry("lucid", "Clear."), entry("serene", "Calm.")});
    m_view.reset();
    m_storage.reset();
    JournalStorage::setBusyTimeoutMs(100);
    const QString path = m_dir->filePath("journal.db");
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    m_storage = std::make_unique<JournalStorage>(path);
    QTRY_VERIFY(m_storage->hasLoaded());
    m_view = std::make_unique<JournalView>(*m_storage, testSpeakers(), &m_lookup);
    m_view->resize(1400, 520);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    JournalWait::settled(*m_storage); // the tab's own try on being shown, while still held
    QCOMPARE(m_view->content(), JournalView::Content::openFailure);
    auto* addWord = m_view->findChild<QAbstractButton*>("addWord");
    QVERIFY(!addWord->isEnabled());

    DictionaryService::Dependencies dependencies;
    dependencies.cacheDir = m_dir->filePath("dictionary");
    dependencies.localDictionaryPath = m_dir->filePath("no-dictionary.json");
    DictionaryService dictionary(dependencies, testHttp());
    dictionary.waitForStartupLoad();
    MenuBarView menuBar(MenuBarActions{}, *m_storage, dictionary);
    auto* badge = menuBar.findChild<CountBadge*>("countBadge");
    QCOMPARE(badge->text(), QStringLiteral("0"));

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    QTRY_COMPARE_WITH_TIMEOUT(m_view->content(), JournalView::Content::table,
                              2 * JournalStorage::longestRetryMs);
    QCOMPARE(m_view->filteredCount(), 2);
    QVERIFY(addWord->isEnabled());
    QCOMPARE(badge->text(), QStringLiteral("2"));
    JournalStorage::setBusyTimeoutMs(JournalStorage::defaultBusyTimeoutMs);
}

// The disk is full before the tab opens: an edit the file turns away cannot
// be kept beside it either, and the failure bar says, after its own
// sentence, that the change would be lost with the app, and why. With room
// again, a try saves it and the bar goes.
void TestJournalViewStates::changesThatCannotBeKeptAreSaidInTheBar()
{
    const QString folder = m_dir->filePath("small");
    QVERIFY(QDir().mkpath(folder));
    SmallDisk disk(folder, 512 * 1024);
    if (disk.problem()) {
        QSKIP(qPrintable("no small disk can be made here (" + *disk.problem() + ")"));
    }
    const WordEntry lucid = entry("lucid", "Clear.");
    {
        JournalStorage storage(folder + "/journal.db");
        QTRY_VERIFY(storage.hasLoaded());
        QCOMPARE(JournalWait::add(storage, lucid), JournalAddResult::stored);
    }
    QVERIFY(disk.fill());
    m_view.reset();
    m_storage = std::make_unique<JournalStorage>(folder + "/journal.db");
    QTRY_VERIFY(m_storage->hasLoaded());
    m_view = std::make_unique<JournalView>(*m_storage, testSpeakers(), &m_lookup);
    m_view->resize(1400, 520);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    auto* bar = m_view->findChild<QWidget*>("journalSaveFailure");
    auto* notKept = m_view->findChild<QLabel*>("journalSaveNotKept");
    QVERIFY(bar && notKept);

    commitWithReturn(rowOf(lucid.id), JournalTableModel::NotesColumn, "from a poem");
    JournalWait::settled(*m_storage);
    QVERIFY(bar->isVisible());
    QCOMPARE(m_view->findChild<QAbstractButton*>("journalSaveRetry")->text(),
             QStringLiteral("Could not save to Journal. Try again?"));
    QTRY_VERIFY(notKept->isVisible());
    QCOMPARE(
        notKept->text(),
        QStringLiteral("These changes cannot be kept if Quillomarch quits now (No space left on device)."));

    QVERIFY(disk.makeRoom());
    QTest::mouseClick(m_view->findChild<QAbstractButton*>("journalSaveRetry"), Qt::LeftButton);
    JournalWait::settled(*m_storage);
    QVERIFY(!bar->isVisible());
    QCOMPARE(m_storage->savedEntry(lucid.id)->notes, QStringLiteral("from a poem"));
    // Nothing of the store may outlive the disk it writes to.
    closeView();
}

QUILLOMARCH_SMALL_DISK_TEST_MAIN(TestJournalViewStates, QApplication)
#include "TestJournalViewStates.moc"
