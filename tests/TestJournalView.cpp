/*
 * GUI tests for the journal tab, driving a JournalView over a real JournalStorage through QtTest.
 * init gives every test function a fresh temporary database, a loaded store, and a shown view with
 * a FakeSpeaker and FakeLookup plugged in; cleanup restores the shared busy time-out, closes
 * leftover message boxes, and destroys the view before the store it refers to. Tests add rows
 * through JournalWait, act on the table by mouse, keyboard, accessibility interfaces or a directly
 * opened cell editor, then compare what the store holds with what the view's model shows. Several
 * tests rebuild the view or store mid-test, and a few hold a second raw SQLite connection to lock
 * the file. The contrast tests grab painted pixels and measure them with Contrast::ratio.
 */
#include "JournalWait.h"
#include "TestSpeakers.h"
#include "LogCapture.h"
#include "LoopbackHttpServer.h"
#include "ManualClock.h"
#include "AccessibilityWalk.h"
#include "FocusWalk.h"
#include "TestEnvironment.h"
#include "TextContrast.h"

#include "services/JournalStorage.h"
#include "services/PronunciationPlayer.h"
#include "services/WordLookup.h"
#include "utilities/Contrast.h"
#include "utilities/Settings.h"
#include "views/widgets/AccessibleRoles.h"
#include "views/widgets/CountBadge.h"
#include "views/journal/BrandButton.h"
#include "views/journal/JournalCellDelegate.h"
#include "views/journal/JournalCsvExport.h"
#include "views/journal/JournalFilterProxy.h"
#include "views/journal/JournalHeaderView.h"
#include "views/journal/JournalTableModel.h"
#include "views/journal/JournalView.h"
#include "views/journal/WordSpeaker.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSemaphore>
#include <QTableView>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>
#include <mutex>

#include <sqlite3.h>

namespace {

// Counts the paints a widget gets while it lives.
class PaintCounter : public QObject
{
public:
    // The count lives in the caller and is held by reference, so the caller's int must outlive
    // this filter; the filter is installed on the widget at construction.
    PaintCounter(QWidget* widget, int& count) : m_count(count) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The comparison yields 0 or 1, so only Paint events raise the count; returning false lets
        // every event, paints included, still reach the widget.
        m_count += event->type() == QEvent::Paint;
        return false;
    }

private:
    int& m_count;
};

// Records what the journal asked of its player; Play All words can be held
// until the test releases them.
class FakeSpeaker : public WordSpeaker
{
public:
    // Row-button pronunciations are appended without the lock; only the Play All lists below are
    // read through locked accessors.
    void pronounce(const QString& word) override { pronounced << word; }
    // Records the word and its time under the lock, then optionally blocks; the lock is released
    // before blocking so playedWords and playTimes never wait on a held word.
    bool playWordSync(const QString& word) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            played << word;
            // Milliseconds since this fake was built; tests subtract two entries to measure the
            // pause between Play All words.
            playedAtMs << clock.elapsed();
        }
        // With holdWords set, each word blocks until the test calls release.release(), so one
        // permit lets exactly one word finish; the return value reports the word as played.
        if (holdWords) {
            release.acquire();
        }
        return true;
    }
    // Counts stop requests so a test can check that Stop reached the player exactly once.
    void stop() override { ++stops; }

    QStringList playedWords()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return played;
    }
    QList<qint64> playTimes()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return playedAtMs;
    }

    QStringList pronounced;
    int stops = 0;
    bool holdWords = false;
    // Starts with no permits, so a held word stays blocked until the test releases it.
    QSemaphore release;

private:
    std::mutex mutex;
    QStringList played;
    QList<qint64> playedAtMs;
    // QElapsedTimer must be started before elapsed() means anything, so the lambda starts it as
    // the member is initialised.
    QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
};

// A dictionary whose answers the test hands out when it wants.
struct FakeLookup : WordLookup
{
    QStringList words;
    QList<Completion> pending;

    // Answers nothing at once: each completion is queued in call order, so a test decides when and
    // with what the lookup answers, and can change the row in between.
    void lookup(const QString& word, bool recordRecentLookup, Completion completion) override
    {
        // On failure QVERIFY records it and returns from this function, so the word is then not
        // recorded; a lookup that does not record the word as recently looked up fails the test.
        QVERIFY(recordRecentLookup); // a filled word counts as looked up
        words << word;
        pending << std::move(completion);
    }
    void answer(Decoded<DictionaryResult> result)
    {
        QVERIFY(!pending.isEmpty());
        // Completions are answered oldest first; the check stops a test that answers when nothing
        // was asked.
        pending.takeFirst()(std::move(result));
    }
};

// The result has two meanings: the first carries the given part of speech, definition and example,
// the second a verb with "Never used.", so a filled row showing the given definition shows that
// the fill took the first meaning.
DictionaryResult resultWith(const QString& word, const QString& pos, const QString& definition,
                            std::optional<QString> example)
{
    DictionaryResult result;
    result.word = word;
    Meaning meaning;
    meaning.partOfSpeech = pos;
    meaning.definitions.push_back(Definition{definition, std::move(example), std::nullopt, std::nullopt});
    Meaning second;
    second.partOfSpeech = "verb";
    second.definitions.push_back(Definition{"Never used.", std::nullopt, std::nullopt, std::nullopt});
    result.meanings = {meaning, second};
    return result;
}

// Argument order differs from WordEntry::make, which takes part of speech and example before
// notes; defaults give a noun with no notes, no source and no example.
WordEntry entry(const QString& word, const QString& definition, const QString& notes = {},
                std::optional<QString> source = std::nullopt, const QString& pos = "noun", const QString& example = {})
{
    return WordEntry::make(word, definition, pos, example, notes, std::move(source));
}

// The palettes the table is read in: the application's light one and a
// dark one as desktops set it (dark rows, light text).
QPalette tablePalette(bool dark)
{
    // The light palette: white base rows, a slightly grey alternate row and black text.
    if (!dark) {
        QPalette light;
        light.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
        light.setColor(QPalette::WindowText, Qt::black);
        light.setColor(QPalette::Base, Qt::white);
        light.setColor(QPalette::AlternateBase, QColor(0xF5, 0xF5, 0xF5));
        light.setColor(QPalette::Text, Qt::black);
        light.setColor(QPalette::Button, QColor(0xEF, 0xEF, 0xEF));
        light.setColor(QPalette::ButtonText, Qt::black);
        light.setColor(QPalette::Highlight, QColor(0x30, 0x8C, 0xC6));
        light.setColor(QPalette::HighlightedText, Qt::white);
        return light;
    }
    // The dark palette: near-black base rows, a lighter alternate row and light grey text; both
    // palettes share the same highlight colours.
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x32, 0x32, 0x32));
    palette.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    palette.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    palette.setColor(QPalette::AlternateBase, QColor(0x36, 0x36, 0x36));
    palette.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
    palette.setColor(QPalette::Button, QColor(0x3C, 0x3C, 0x3C));
    palette.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
    palette.setColor(QPalette::Highlight, QColor(0x30, 0x8C, 0xC6));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

} // namespace

// Test fixture whose private slots QtTest runs in declaration order, each wrapped by init and
// cleanup.
class TestJournalView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Slots with a matching _data slot run once per row that their data function adds; QFETCH
    // reads that row's columns by name.
    void emptyJournalShowsEmptyState();
    void journalThatCannotOpenSaysSoAndLoadsWhenShownAgain();
    void writesTheFileDoesNotTakeAreSaidAndKept();
    void firstLoadWaitsForTheFileWithTheTabOnScreen();
    void search_data();
    void search();
    void searchIgnoresAccents_data();
    void searchIgnoresAccents();
    void headersSortAndTheButtonColumnsDoNot();
    void editCommitsOnReturnAndOnLeavingTheCell();
    void tabStopsAtHeadersEditableCellsAndButtonsThenLeaves();
    void headersSortByKeyboard();
    void keysOnACell_data();
    void keysOnACell();
    void screenReaderHearsTheRowButtonsAndHeaders();
    void cellOpenWhenTheViewEndsIsSavedWhileTheViewIsWhole_data();
    void cellOpenWhenTheViewEndsIsSavedWhileTheViewIsWhole();
    void blankRowFillsItsDefinitionByLookup();
    void autoLookupKeepsWhatChangedMeanwhile_data();
    void autoLookupKeepsWhatChangedMeanwhile();
    void editorOpenedBeforeAFillDoesNotUndoIt();
    void cellsByKind_data();
    void cellsByKind();
    void sourceCellNamesTheSource_data();
    void sourceCellNamesTheSource();
    void columnsFitTheWidth_data();
    void columnsFitTheWidth();
    void deleteAsksFirst();
    void exportWritesTheEditedJournalToTheDesktop();
    void exportFailureIsShown();
    void exportFileName_data();
    void exportFileName();
    void pronounceButtonSpeaksTheRowsWord();
    void playAllPlaysTheListedWordsWithPauses();
    void stopEndsPlayAllAfterTheCurrentWord();
    void realPlayerSpeaksThroughTheSpeechService();
    void screenReaderFindsEveryControlNamed();
    void pillColoursRead_data();
    void pillColoursRead();
    void pillsReadOnEveryRow_data();
    void pillsReadOnEveryRow();
    void textReadsInEveryPalette_data();
    void textReadsInEveryPalette();
    void buttonsReadInEveryState_data();
    void buttonsReadInEveryState();
    void screenshot();

private:
    void addEntries(const QList<WordEntry>& entries);
    void addFifteenWords();
    void addFiveFruits();
    QStringList wordsInOrder() const;
    QModelIndex cell(int row, int column) const;
    QLineEdit* openEditor(int row, int column);
    void commitWithReturn(int row, int column, const QString& text);
    void pressReturn(QLineEdit* editor);
    QString buttonText(const char* name) const;
    // Polls for a named child of the view until it is visible; returns whatever it found last,
    // which may be null or hidden after the time-out.
    template <typename T>
    T* waitForChild(const QString& name);

    // Replaced in every init; the previous directory and its database are removed when the old
    // QTemporaryDir is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<JournalStorage> m_storage;
    // Declared after the storage so that, even without cleanup, the view is destroyed before the
    // store it holds a reference to.
    std::unique_ptr<JournalView> m_view;
    // Shared with the view through setSpeaker, so the test keeps reading what the view asked of
    // it.
    std::shared_ptr<FakeSpeaker> m_speaker;
    // A fixture member that outlives every view; the view only holds its address, and its lists
    // are cleared in each init.
    FakeLookup m_lookup;
};

void TestJournalView::init()
{
    // Installed before the view is built, so every widget the view creates afterwards is made with
    // the roles in place.
    AccessibleRoles::install();
    m_dir = std::make_unique<QTemporaryDir>();
    // QTRY_VERIFY polls until the store's first load finishes, so the view starts over a loaded
    // store rather than a loading one.
    m_storage = std::make_unique<JournalStorage>(m_dir->filePath("journal.db"));
    QTRY_VERIFY(m_storage->hasLoaded());
    // Built without a dictionary; the fake lookup is attached a few lines below, after its records
    // are cleared.
    m_view = std::make_unique<JournalView>(*m_storage, testSpeakers(), nullptr);
    m_speaker = std::make_shared<FakeSpeaker>();
    m_view->setSpeaker(m_speaker);
    m_lookup.words.clear();
    m_lookup.pending.clear();
    m_view->setDictionary(&m_lookup);
    // Wide enough that every column, including the button columns, is on screen for mouse clicks
    // at cell centres.
    m_view->resize(1400, 520);
    m_view->show();
    // Waits until the window is mapped; clicks, focus, grabs and paint checks need a visible
    // window.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void TestJournalView::cleanup()
{
    // The busy time-out is a setting of the class, not of one store, so a test that lowered or
    // raised it and then failed would otherwise pass its value on to the next test.
    JournalStorage::setBusyTimeoutMs(JournalStorage::defaultBusyTimeoutMs);
    if (m_view) {
        // A test that stops before answering a confirmation or alert leaves it open; closing boxes
        // here keeps them from outliving the view that owns them.
        for (QMessageBox* box : m_view->findChildren<QMessageBox*>()) {
            box->close();
        }
    }
    // The view goes first because it refers to the store; a test may already have reset the view,
    // hence the null check above.
    m_view.reset();
    m_storage.reset();
}

void TestJournalView::addEntries(const QList<WordEntry>& entries)
{
    for (const WordEntry& e : entries) {
        // JournalWait::add waits for the write and reports how it ended; a failed comparison
        // returns from this helper at the first entry not stored.
        QCOMPARE(JournalWait::add(*m_storage, e), JournalAddResult::stored);
    }
}

// Five words added a second apart, newest last, to be sorted every way.
void TestJournalView::addFiveFruits()
{
    // Each advance gives the next word a date one second later, so newest first lists cherry,
    // banana, mango, Apple, pear, and "Apple" checks that word sorting ignores case.
    ManualClock clock;
    for (const char* word : {"pear", "Apple", "mango", "banana", "cherry"}) {
        addEntries({entry(word, QStringLiteral("fruit ") + word)});
        clock.advance(1000);
    }
}

// Reads the word column through the view's model, so the list follows the current sort and filter,
// not the store's order.
QStringList TestJournalView::wordsInOrder() const
{
    QStringList words;
    for (int row = 0; row < m_view->table()->model()->rowCount(); ++row) {
        words << cell(row, JournalTableModel::WordColumn).data().toString();
    }
    return words;
}

// A journal as a user's looks after a while: every source, long and short
// parts of speech, a row with nothing but a word.
void TestJournalView::addFifteenWords()
{
    // The empty string stands for no source: with i % 5, words 4, 9 and 14 get none, the others
    // cycle through the four tags.
    const QStringList sources = {"NOAD", "AI", "Wiktionary", "Free Dictionary API", ""};
    const QStringList kinds = {"adjective", "noun", "verb", "adverb", "interjection"};
    const QStringList words = {"ephemeral", "serendipity", "laconic", "quell", "petrichor", "halcyon", "ebullient",
                               "mellifluous", "sonder", "limerence", "apricity", "vellichor", "eloquence",
                               "sempiternal", "ineffable"};
    ManualClock clock(QDateTime(QDate(2026, 9, 28), QTime(9, 30)));
    for (int i = 0; i < words.size(); ++i) {
        const QString source = sources.at(i % sources.size());
        // Rows with i % 3 == 0 (0, 3, 6, 9, 12) get notes in the synonyms and antonyms form; even
        // rows get an example; every advance of 86,400,000 ms moves the next word one day later.
        addEntries({entry(words.at(i), "A definition long enough to need more room than its column has here.",
                          i % 3 ? QString() : QString("Synonyms: one, two. Antonyms: three"),
                          source.isEmpty() ? std::nullopt : std::optional<QString>(source), kinds.at(i % kinds.size()),
                          i % 2 ? QString() : QString("An example sentence, also rather long."))});
        clock.advance(86'400'000);
    }
}

QModelIndex TestJournalView::cell(int row, int column) const
{
    return m_view->table()->model()->index(row, column);
}

QLineEdit* TestJournalView::openEditor(int row, int column)
{
    QTableView* table = m_view->table();
    const QModelIndex index = cell(row, column);
    // When the target is already current, it is cleared first so that setting it again is a real
    // change of current cell.
    if (table->currentIndex() == index) {
        table->setCurrentIndex(QModelIndex());
    }
    table->setCurrentIndex(index);
    table->edit(index); // as a click, F2 or Return does
    // The editor is found by geometry: any visible line edit in the viewport overlapping the cell;
    // nullptr means no editor opened, for example on a read-only cell.
    const QRect area = table->visualRect(index);
    for (QLineEdit* e : table->viewport()->findChildren<QLineEdit*>()) {
        if (e->isVisible() && area.intersects(e->geometry())) {
            return e;
        }
    }
    return nullptr;
}

void TestJournalView::commitWithReturn(int row, int column, const QString& text)
{
    QLineEdit* editor = openEditor(row, column);
    QVERIFY(editor);
    // Existing text is selected and deleted, so the typed text replaces rather than extends the
    // cell.
    editor->selectAll();
    editor->del();
    // Typed key by key only when every character is printable ASCII (0x20 to 0x7E); "café; first
    // seen" holds é and is inserted instead. Empty text stays typeable and types nothing before
    // Return.
    bool typeable = true;
    for (QChar c : text) {
        typeable = typeable && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    }
    if (typeable) {
        QTest::keyClicks(editor, text);
    } else {
        editor->insert(text); // QTest types only ASCII
    }
    pressReturn(editor);
}

// The delegate commits a Return on the next turn of the event loop.
void TestJournalView::pressReturn(QLineEdit* editor)
{
    QTest::keyClick(editor, Qt::Key_Return);
    // A single pass of the event loop runs the queued commit, so callers see the model updated
    // when this returns.
    QCoreApplication::processEvents();
}

QString TestJournalView::buttonText(const char* name) const
{
    auto* button = m_view->findChild<QAbstractButton*>(QString::fromLatin1(name));
    // An empty string when no button of that object name exists, so a comparison fails instead of
    // crashing.
    return button ? button->text() : QString();
}

template <typename T>
T* TestJournalView::waitForChild(const QString& name)
{
    T* found = nullptr;
    (void)QTest::qWaitFor([&] {
        found = m_view->findChild<T*>(name);
        return found && found->isVisible();
    }, 3000);
    return found;
}

void TestJournalView::emptyJournalShowsEmptyState()
{
    // The store from init holds no rows, so the view starts on its empty page.
    QCOMPARE(m_view->content(), JournalView::Content::emptyState);
    QCOMPARE(m_view->findChild<CountBadge*>("journalCountBadge")->text(), QStringLiteral("0"));
    // Play All has nothing to play, yet Export stays enabled with an empty journal.
    QVERIFY(!m_view->findChild<QAbstractButton*>("playAll")->isEnabled());
    QVERIFY(m_view->findChild<QAbstractButton*>("export")->isEnabled());
    QVERIFY(!m_view->findChild<QLabel*>("journalTotal")->isVisible());
    const QStringList texts = [&] {
        QStringList list;
        // Every label inside the empty page is gathered; the second check joins them, so the
        // message may be split across labels.
        for (QLabel* label : m_view->findChild<QWidget*>("journalEmptyState")->findChildren<QLabel*>()) {
            list << label->text();
        }
        return list;
    }();
    QVERIFY(texts.contains("No words yet"));
    QVERIFY(texts.join(' ').contains("Look up a word to get started, or click<br>the + button below to add one manually."));

    // Adding through the store alone updates the view; no call on the view is made.
    addEntries({entry("first", "The first one.")});
    QCOMPARE(m_view->content(), JournalView::Content::table);
    QCOMPARE(m_view->findChild<CountBadge*>("journalCountBadge")->text(), QStringLiteral("1"));
    QVERIFY(m_view->findChild<QAbstractButton*>("playAll")->isEnabled());
    QCOMPARE(m_view->findChild<QLabel*>("journalTotal")->text(), QStringLiteral("1 total words in journal"));
    QVERIFY(m_view->findChild<QLabel*>("journalTotal")->isVisible());
}

// A file that is no journal must not read as "No words yet"; once a good file
// is back (a restored backup, another program's lock gone) showing the tab
// again lists its words.
void TestJournalView::journalThatCannotOpenSaysSoAndLoadsWhenShownAgain()
{
    // 4096 bytes of 'x' cannot pass as a SQLite database, so opening gives the "file is not a
    // database" error the label quotes.
    const QString path = m_dir->filePath("damaged.db");
    {
        QFile damaged(path);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(4096, 'x'));
    }
    JournalStorage storage(path);
    // hasLoaded turns true even when opening failed; the failure shows in the view's content
    // instead.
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
    // Add Word is disabled while the journal could not be opened.
    QVERIFY(!view.findChild<QAbstractButton*>("addWord")->isEnabled());
    QVERIFY(view.grab().save(TestEnvironment::artifactsDir() + "/journal-open-failure.png"));

    // The good file comes back while the tab is hidden.
    view.hide();
    // The damaged file is removed while the view is hidden, then a second store creates a good one
    // and writes a row; its scope closes that store before the view is shown again.
    QVERIFY(QFile::remove(path));
    {
        JournalStorage good(path);
        QTRY_VERIFY(good.hasLoaded());
        QCOMPARE(JournalWait::add(good, entry("halcyon", "Calm and peaceful.")), JournalAddResult::stored);
    }
    view.show();
    // Showing the tab again makes the same store retry, which QTRY_COMPARE waits for.
    QTRY_COMPARE(view.content(), JournalView::Content::table);
    QCOMPARE(view.filteredCount(), 1);
    // The store the view was built on now reports no failure, so reopening happened inside it, not
    // in a new object.
    QVERIFY(!storage.openFailure());
    QVERIFY(view.findChild<QAbstractButton*>("addWord")->isEnabled());
}

// Another program holds the file past the time-out: Add Word, a typed note
// and a delete each fail. The bar says so, the note stays in its cell, and a
// click on the bar once the file is free saves them all; "Discard Changes"
// gives up what is still unsaved.
// Another program holds the file when the tab is made: the tab is on screen
// at once, repaints, and says the journal is loading (not "No words yet");
// the rows come in once the file is free. The lock's holder here lives on
// this thread, so a load that waited on it would wait out the time-out and
// find the file locked.
void TestJournalView::firstLoadWaitsForTheFileWithTheTabOnScreen()
{
    // A stored word, then view and store are torn down so the next store opens the file from
    // scratch under the lock.
    addEntries({entry("lucid", "Clear.")});
    m_view.reset();
    m_storage.reset();
    // A long busy time-out: a store that waited on the lock on this thread would block for a
    // minute, far past the test's polling, instead of failing quickly.
    JournalStorage::setBusyTimeoutMs(60000);
    const QString path = m_dir->filePath("journal.db");
    sqlite3* other = nullptr;
    // A second SQLite connection on the same file; BEGIN EXCLUSIVE holds a lock that keeps other
    // connections from reading or writing until it ends.
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    m_storage = std::make_unique<JournalStorage>(path);
    m_view = std::make_unique<JournalView>(*m_storage, testSpeakers(), &m_lookup);
    m_view->resize(1400, 520);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    // The content is still the empty page while loading; only its title tells loading apart from
    // an empty journal.
    QCOMPARE(m_view->content(), JournalView::Content::emptyState);
    auto* title = m_view->findChild<QLabel*>("journalEmptyTitle");
    QVERIFY(title && title->isVisible());
    QCOMPARE(title->text(), QStringLiteral("Loading journal…"));
    int paints = 0;
    PaintCounter counter(title, paints);
    // Asking for a repaint and waiting for the counted paint shows the event loop running while
    // the lock is held, so the load is not blocking this thread.
    title->update();
    QTRY_VERIFY(paints > 0);
    // The store has still not loaded while the file is locked.
    QVERIFY(!m_storage->hasLoaded());

    // ROLLBACK ends the exclusive transaction without changes, releasing the lock; QTRY then waits
    // for the load to finish and the table to appear.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    QTRY_COMPARE(m_view->content(), JournalView::Content::table);
    QCOMPARE(m_view->filteredCount(), 1);
    QVERIFY(!m_storage->openFailure());
    QCOMPARE(cell(0, JournalTableModel::WordColumn).data().toString(), QStringLiteral("lucid"));
}

void TestJournalView::writesTheFileDoesNotTakeAreSaidAndKept()
{
    const WordEntry kept = entry("lucid", "Clear.");
    const WordEntry doomed = entry("murky", "Dark and gloomy.");
    addEntries({kept, doomed});
    // Opened again with a short time-out, so a held lock fails a write at once.
    JournalStorage::setBusyTimeoutMs(50);
    // The view is destroyed before the store it refers to is replaced; the assignment below
    // destroys the old store.
    m_view.reset();
    m_storage = std::make_unique<JournalStorage>(m_dir->filePath("journal.db"));
    QTRY_VERIFY(m_storage->hasLoaded());
    m_view = std::make_unique<JournalView>(*m_storage, testSpeakers(), &m_lookup);
    m_view->resize(1400, 520);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    // Rows are found by entry id because positions shift as blank rows are added and rows deleted;
    // -1 when the row is not listed.
    auto rowOf = [&](const QUuid& id) {
        for (int row = 0; row < m_view->table()->model()->rowCount(); ++row) {
            if (cell(row, 0).data(JournalTableModel::EntryIdRole).toUuid() == id) {
                return row;
            }
        }
        return -1;
    };

    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(m_storage->databasePath()).constData(), &other), SQLITE_OK);
    // Each call starts a new exclusive transaction on the second connection; releaseLock rolls it
    // back.
    auto holdLock = [&] { return sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK; };
    auto releaseLock = [&] { sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr); };
    QVERIFY(holdLock());
    auto* bar = m_view->findChild<QWidget*>("journalSaveFailure");
    // The save-failure bar starts hidden while nothing has failed.
    QVERIFY(bar && !bar->isVisible());

    // Add Word under the lock fails within the short time-out: the store keeps its two rows and
    // the bar appears.
    QTest::mouseClick(m_view->findChild<QAbstractButton*>("addWord"), Qt::LeftButton);
    JournalWait::settled(*m_storage);
    QCOMPARE(m_storage->entries().size(), 2);
    QVERIFY(bar->isVisible());
    QCOMPARE(m_view->findChild<QAbstractButton*>("journalSaveRetry")->text(),
             QStringLiteral("Could not save to Journal. Click to try again."));

    // The note's write fails, so the store still has empty notes, yet the cell keeps showing the
    // typed text, even after the cell is left.
    commitWithReturn(rowOf(kept.id), JournalTableModel::NotesColumn, "from a poem");
    JournalWait::settled(*m_storage);
    QCOMPARE(m_storage->entry(kept.id)->notes, QString());
    QCOMPARE(cell(rowOf(kept.id), JournalTableModel::NotesColumn).data().toString(), QStringLiteral("from a poem"));
    m_view->table()->setCurrentIndex(QModelIndex());
    QCOMPARE(cell(rowOf(kept.id), JournalTableModel::NotesColumn).data().toString(), QStringLiteral("from a poem"));

    // confirmDelete asks as the trash button does; the Delete answer is clicked by its text, and
    // the row survives in the store because the write failed.
    m_view->confirmDelete(doomed.id);
    auto* confirm = waitForChild<QMessageBox>("deleteConfirmation");
    QVERIFY(confirm);
    for (QAbstractButton* button : confirm->buttons()) {
        if (button->text() == "Delete") {
            button->click();
        }
    }
    JournalWait::settled(*m_storage);
    QVERIFY(m_storage->entry(doomed.id));

    // Still held: a try changes nothing and the bar stays.
    QTest::mouseClick(m_view->findChild<QAbstractButton*>("journalSaveRetry"), Qt::LeftButton);
    JournalWait::settled(*m_storage);
    QVERIFY(bar->isVisible());
    QCOMPARE(cell(rowOf(kept.id), JournalTableModel::NotesColumn).data().toString(), QStringLiteral("from a poem"));

    // With the lock released, one retry saves all three failed writes: the note, the delete and
    // the new blank row.
    releaseLock();
    QTest::mouseClick(m_view->findChild<QAbstractButton*>("journalSaveRetry"), Qt::LeftButton);
    JournalWait::settled(*m_storage);
    QVERIFY(!bar->isVisible());
    QCOMPARE(m_storage->entry(kept.id)->notes, QStringLiteral("from a poem"));
    QTRY_VERIFY(!m_storage->entry(doomed.id));
    // Two rows remain: kept and the blank row added by the earlier Add Word; QTRY allows the
    // pending writes to finish later.
    QTRY_COMPARE(m_storage->entries().size(), 2); // kept and the new blank row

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
    // Restored here as well as in cleanup, since the test ends with its own store still open.
    JournalStorage::setBusyTimeoutMs(JournalStorage::defaultBusyTimeoutMs);
}

void TestJournalView::search_data()
{
    // The listed words, in the table's order, for each search text over alpha (source AI), beta
    // (notes naming gamma) and Gamma (interjection with an example).
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("listed");

    QTest::newRow("empty search lists all, newest first") << "" << QStringList{"Gamma", "beta", "alpha"};
    QTest::newRow("source AI matches lower-case ai") << "ai" << QStringList{"alpha"};
    // "GAMMA" lists Gamma by its word and beta by its notes, both regardless of case.
    QTest::newRow("word or notes, case ignored") << "GAMMA" << QStringList{"Gamma", "beta"};
    QTest::newRow("definition") << "second" << QStringList{"beta"};
    QTest::newRow("part of speech and example are not searched") << "interjection" << QStringList{};
    // The trailing space is kept in the search, and no word or field contains "alpha ".
    QTest::newRow("not trimmed") << "alpha " << QStringList{};
}

void TestJournalView::searchIgnoresAccents_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("plain finds accented") << "naive" << QStringList{"naïve"};
    QTest::newRow("accented finds accented, case ignored") << "NAÏVE" << QStringList{"naïve"};
    QTest::newRow("decomposed as typed") << QString::fromUtf8("nai\xCC\x88ve") << QStringList{"naïve"};
    QTest::newRow("accented finds plain") << "café" << QStringList{"cafe"};
    // "sume" matches inside "résumé" once accents are set aside, and "cliche" matches its
    // definition.
    QTest::newRow("inside a word") << "sume" << QStringList{"résumé"};
    QTest::newRow("in the definition") << "cliche" << QStringList{"résumé"};
    // "naïf" differs from "naïve" by a letter, not only an accent, so nothing is listed.
    QTest::newRow("another letter is no accent") << "naïf" << QStringList{};
}

void TestJournalView::searchIgnoresAccents()
{
    QFETCH(QString, text);
    QFETCH(QStringList, listed);
    ManualClock clock;
    // Three words added one second apart, so the order of any listed words is fixed.
    addEntries({entry("naïve", "Innocent.")});
    clock.advance(1000);
    addEntries({entry("cafe", "A coffee house.")});
    clock.advance(1000);
    addEntries({entry("résumé", "A summary, often a cliché.")});

    // The filter applies at once, so the rows are read without waiting.
    m_view->setSearchText(text);
    QStringList shown;
    for (int row = 0; row < m_view->table()->model()->rowCount(); ++row) {
        shown << cell(row, JournalTableModel::WordColumn).data().toString();
    }
    QCOMPARE(shown, listed);
}

void TestJournalView::search()
{
    QFETCH(QString, text);
    QFETCH(QStringList, listed);
    ManualClock clock;
    addEntries({entry("alpha", "First letter.", "", "AI")});
    clock.advance(1000);
    addEntries({entry("beta", "The second letter.", "comes before gamma", "NOAD")});
    clock.advance(1000);
    addEntries({entry("Gamma", "Third letter.", "", std::nullopt, "interjection", "an interjection example")});

    m_view->setSearchText(text);
    QStringList shown;
    for (int row = 0; row < m_view->table()->model()->rowCount(); ++row) {
        shown << cell(row, JournalTableModel::WordColumn).data().toString();
    }
    QCOMPARE(shown, listed);
    // The badge counts the filtered rows, while the total label always counts all three stored
    // words and is hidden when nothing is listed.
    QCOMPARE(m_view->findChild<CountBadge*>("journalCountBadge")->text(), QString::number(listed.size()));
    QCOMPARE(m_view->findChild<QAbstractButton*>("playAll")->isEnabled(), !listed.isEmpty());
    QCOMPARE(m_view->findChild<QLabel*>("journalTotal")->isVisible(), !listed.isEmpty());
    QCOMPARE(m_view->findChild<QLabel*>("journalTotal")->text(), QStringLiteral("3 total words in journal"));
    // With no match the view switches to its no-results page quoting the search text; clearing the
    // search brings back the table.
    if (listed.isEmpty()) {
        QCOMPARE(m_view->content(), JournalView::Content::noResults);
        QCOMPARE(m_view->findChild<QLabel*>("journalNoResultsText")->text(), "No results for \"" + text + "\"");
        m_view->setSearchText(QString());
        QCOMPARE(m_view->content(), JournalView::Content::table);
    }
}

void TestJournalView::headersSortAndTheButtonColumnsDoNot()
{
    addFiveFruits();
    const auto order = [&] { return wordsInOrder(); };
    // Without a header click the table lists newest first.
    QCOMPARE(order(), QStringList({"cherry", "banana", "mango", "Apple", "pear"}));

    QHeaderView* header = m_view->table()->horizontalHeader();
    // Clicks 10 px inside the section's left edge at half the header's height, in header viewport
    // coordinates.
    auto clickHeader = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    };
    // The first click on Word sorts ascending, ignoring case; the second turns it descending.
    clickHeader(JournalTableModel::WordColumn);
    QCOMPARE(order(), QStringList({"Apple", "banana", "cherry", "mango", "pear"}));
    clickHeader(JournalTableModel::WordColumn);
    QCOMPARE(order(), QStringList({"pear", "mango", "cherry", "banana", "Apple"}));
    // Clicks on the Source and both button columns leave the order and the sort indicator on Word.
    for (int column : {int(JournalTableModel::SourceColumn), int(JournalTableModel::PronounceColumn),
                       int(JournalTableModel::DeleteColumn)}) {
        clickHeader(column);
        QCOMPARE(order(), QStringList({"pear", "mango", "cherry", "banana", "Apple"}));
        QCOMPARE(header->sortIndicatorSection(), int(JournalTableModel::WordColumn));
    }
}

void TestJournalView::editCommitsOnReturnAndOnLeavingTheCell()
{
    const WordEntry saved = entry("lucid", "Clear.");
    addEntries({saved});

    commitWithReturn(0, JournalTableModel::DefinitionColumn, "Expressed clearly, easy to understand");
    // QTRY because the write reaches the store after the commit.
    QTRY_COMPARE(m_storage->entry(saved.id)->definition, QStringLiteral("Expressed clearly, easy to understand"));
    // Editing a definition leaves the date the word was looked up unchanged.
    QCOMPARE(m_storage->entry(saved.id)->dateLookedUp, saved.dateLookedUp);

    // Typing alone writes nothing; moving to another cell commits.
    QLineEdit* notes = openEditor(0, JournalTableModel::NotesColumn);
    QVERIFY(notes);
    QTest::keyClicks(notes, "from a poem");
    QCOMPARE(m_storage->entry(saved.id)->notes, QString());
    m_view->table()->setCurrentIndex(cell(0, JournalTableModel::ExampleColumn));
    QTRY_COMPARE(m_storage->entry(saved.id)->notes, QStringLiteral("from a poem"));

    // Reopened from the file: the edits were stored, not only listed.
    m_view.reset();
    m_storage = std::make_unique<JournalStorage>(m_dir->filePath("journal.db"));
    QTRY_VERIFY(m_storage->hasLoaded());
    QCOMPARE(m_storage->entries().at(0).notes, QStringLiteral("from a poem"));
    QCOMPARE(m_storage->entries().at(0).definition, QStringLiteral("Expressed clearly, easy to understand"));
}

// A user who types in a cell and quits with it still open: the text is saved,
// and the store's news of it reaches no half-destroyed view (whose slots would
// run on members already gone).
void TestJournalView::cellOpenWhenTheViewEndsIsSavedWhileTheViewIsWhole_data()
{
    // Each ending destroys the view in a different way while a cell editor is open with
    // uncommitted text.
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("ending");
    QTest::newRow("notes, view deleted") << int(JournalTableModel::NotesColumn) << "deleted";
    QTest::newRow("definition, view deleted") << int(JournalTableModel::DefinitionColumn) << "deleted";
    QTest::newRow("notes, window around it deleted") << int(JournalTableModel::NotesColumn) << "parentDeleted";
    QTest::newRow("notes, closed, then deleted") << int(JournalTableModel::NotesColumn) << "closed";
}

void TestJournalView::cellOpenWhenTheViewEndsIsSavedWhileTheViewIsWhole()
{
    QFETCH(int, column);
    QFETCH(QString, ending);
    const WordEntry saved = entry("lucid", "Clear.");
    addEntries({saved});

    std::unique_ptr<QWidget> window;
    // For "parentDeleted" the view is moved into a layout of a plain window, which then owns it.
    if (ending == "parentDeleted") {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(m_view.get());
        window->resize(1400, 520);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    QLineEdit* editor = openEditor(0, column);
    QVERIFY(editor);
    // Replaces the cell's text without committing it; only the view's ending can save it.
    editor->selectAll();
    editor->del();
    QTest::keyClicks(editor, "typed before quitting");

    // Both connections end with this object, so their lambdas, which capture locals by reference,
    // never run after the test returns.
    QObject context;
    const QObject* view = m_view.get();
    bool viewDestroyed = false;
    connect(view, &QObject::destroyed, &context, [&] { viewDestroyed = true; });
    int changesSeenHalfDestroyed = 0;
    // QObject::destroyed is emitted from ~QObject, after JournalView's own destructor has run;
    // between the two, inherits("JournalView") is false, so any change signal counted here reached
    // a view already taken apart.
    connect(m_storage.get(), &JournalStorage::entriesChanged, &context, [&] {
        if (!viewDestroyed && !view->inherits("JournalView")) {
            ++changesSeenHalfDestroyed;
        }
    });

    // For "closed" the view is closed first, then destroyed like the "deleted" case.
    if (ending == "closed") {
        m_view->close();
    }
    if (ending == "parentDeleted") {
        // Ownership passes to the window: release stops the unique_ptr deleting it, and the
        // window's destruction deletes the view with it.
        m_view.release(); // the window owns it
        window.reset();
    } else {
        m_view.reset();
    }
    QVERIFY(viewDestroyed);

    const auto text = [&] {
        const std::optional<WordEntry> e = m_storage->entry(saved.id);
        // Dereferences the stored entry, which must still exist; the column decides which field is
        // read.
        return column == JournalTableModel::NotesColumn ? e->notes : e->definition;
    };
    // QTRY because the saved text may reach the store after the view is gone.
    QTRY_COMPARE(text(), QStringLiteral("typed before quitting"));
    QCOMPARE(changesSeenHalfDestroyed, 0);
}

// The keyboard's way through the journal: Tab from Export CSV enters the
// table at its column headers, then stops at the cells where something can
// be typed or pressed (the row buttons; never at a badge, a date or
// read-only notes), and after the last one goes on to Add Word; Shift+Tab
// walks back the same way and out to Export CSV. Nothing wraps round, and
// no stop opens an editor.
void TestJournalView::tabStopsAtHeadersEditableCellsAndButtonsThenLeaves()
{
    ManualClock clock(QDateTime(QDate(2026, 9, 28), QTime(9, 30)));
    // Listed newest first: "sonder" (all text empty but the word), then "halcyon".
    addEntries({entry("halcyon", "Calm and peaceful.", "Synonyms: calm. Antonyms: stormy", "AI", "adjective")});
    clock.advance(60'000);
    // The newer row has only a word, so its empty part of speech and notes are editable stops; the
    // older row's AI source with both lists makes its notes read-only and its part of speech is
    // set, so neither is a stop.
    addEntries({entry("sonder", "", "", std::nullopt, "")});
    QTRY_COMPARE(m_view->filteredCount(), 2);
    m_view->activateWindow();
    QTRY_VERIFY(m_view->isActiveWindow());

    using C = JournalTableModel;
    const auto at = [](int row, int column) { return QStringLiteral("%1,%2").arg(row).arg(column); };
    const QStringList stops{"headers",
                            at(0, C::PronounceColumn),  at(0, C::WordColumn),  at(0, C::DefinitionColumn),
                            at(0, C::ExampleColumn),    at(0, C::PartOfSpeechColumn), at(0, C::NotesColumn),
                            at(0, C::DeleteColumn),     at(1, C::PronounceColumn),    at(1, C::WordColumn),
                            at(1, C::DefinitionColumn), at(1, C::ExampleColumn),      at(1, C::DeleteColumn)};
    QTableView* table = m_view->table();
    QHeaderView* header = table->horizontalHeader();
    auto* exportButton = m_view->findChild<QAbstractButton*>("export");
    auto* addWord = m_view->findChild<QAbstractButton*>("addWord");
    // Presses on whatever has focus and waits until focus moves, or stays on the table, which
    // keeps focus while its current cell moves.
    auto press = [](Qt::Key key) {
        QWidget* before = QApplication::focusWidget();
        QVERIFY(before);
        QTest::keyClick(before, key);
        QTRY_VERIFY(QApplication::focusWidget() &&
                    (QApplication::focusWidget() != before ||
                     QApplication::focusWidget()->inherits("JournalTableView")));
        QCoreApplication::processEvents();
    };
    // Names the focus position: "headers", a row and column for the table's current cell, a
    // description when a child of the table such as an editor has focus, or empty once focus has
    // left the table.
    auto where = [&]() -> QString {
        QWidget* focused = QApplication::focusWidget();
        if (focused == header) {
            return QStringLiteral("headers");
        }
        if (focused != table && !table->isAncestorOf(focused)) {
            return {};
        }
        if (focused != table) {
            return FocusWalk::describe(focused) + " inside the table";
        }
        const QModelIndex current = table->currentIndex();
        return at(current.row(), current.column());
    };

    exportButton->setFocus(Qt::TabFocusReason);
    QStringList walked;
    // One press more than there are stops, so leaving the table ends the loop; a walk that wraps
    // round makes the extra stop fail the comparison.
    for (int step = 0; step < stops.size() + 1; ++step) {
        press(Qt::Key_Tab);
        const QString now = where();
        if (now.isEmpty()) {
            break;
        }
        walked << now;
    }
    QCOMPARE(walked, stops);
    QCOMPARE(QApplication::focusWidget(), addWord);

    QStringList back;
    for (int step = 0; step < stops.size() + 1; ++step) {
        press(Qt::Key_Backtab);
        const QString now = where();
        if (now.isEmpty()) {
            break;
        }
        // Backtab visits the stops in reverse, so prepending rebuilds forward order for the same
        // comparison.
        back.prepend(now);
    }
    QCOMPARE(back, stops);
    QCOMPARE(QApplication::focusWidget(), exportButton);

    // Back in from below, the last stop current and not being edited: the
    // cell the keyboard is on shows it, and so does the header it is on.
    table->setFocus(Qt::BacktabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(table));
    QCOMPARE(where(), stops.last());
    QVERIFY2(FocusWalk::showsFocus(table), "the cell with the focus looks like the others");
    table->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(header));
    QVERIFY2(FocusWalk::showsFocus(header), "the header with the focus looks like the others");
    // Lists focusable controls without an accessible name, printed in the failure message.
    const QStringList unnamed = FocusWalk::controlsWithoutName(m_view.get());
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
}

// The headers by keyboard as by the pointer: Home, End and the arrows move
// between them, Return or Space sorts by the one the keyboard is on and
// turns the sort round; the button and source columns leave the order as it was.
void TestJournalView::headersSortByKeyboard()
{
    addFiveFruits();
    const auto order = [&] { return wordsInOrder(); };
    m_view->activateWindow();
    QTRY_VERIFY(m_view->isActiveWindow());
    // The cast checks the header is the journal's own header view, which has a keyboard current
    // section.
    auto* header = qobject_cast<JournalHeaderView*>(m_view->table()->horizontalHeader());
    QVERIFY(header);
    m_view->findChild<QAbstractButton*>("export")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(header));
    // Tab from Export reaches the header on the sorted column, which starts as the date.
    QCOMPARE(header->currentSection(), int(JournalTableModel::DateColumn)); // the sorted one first

    const QStringList newest{"cherry", "banana", "mango", "Apple", "pear"};
    const QStringList az{"Apple", "banana", "cherry", "mango", "pear"};
    const QStringList za{"pear", "mango", "cherry", "banana", "Apple"};
    QCOMPARE(order(), newest);
    // Home goes to the first section and Right to Word; Return sorts ascending and Space turns it
    // round.
    QTest::keyClick(header, Qt::Key_Home);
    QCOMPARE(header->currentSection(), int(JournalTableModel::PronounceColumn));
    QTest::keyClick(header, Qt::Key_Right);
    QCOMPARE(header->currentSection(), int(JournalTableModel::WordColumn));
    QTest::keyClick(header, Qt::Key_Return);
    QCOMPARE(order(), az);
    QTest::keyClick(header, Qt::Key_Space);
    QCOMPARE(order(), za);
    // End reaches Delete, where Return changes nothing; three Lefts pass Notes and Date to Source,
    // whose Return also leaves the order.
    QTest::keyClick(header, Qt::Key_End);
    QCOMPARE(header->currentSection(), int(JournalTableModel::DeleteColumn));
    QTest::keyClick(header, Qt::Key_Return);
    for (int step = 0; step < 3; ++step) {
        QTest::keyClick(header, Qt::Key_Left);
    }
    QCOMPARE(header->currentSection(), int(JournalTableModel::SourceColumn));
    QTest::keyClick(header, Qt::Key_Return);
    QCOMPARE(order(), za);
    QCOMPARE(header->sortIndicatorSection(), int(JournalTableModel::WordColumn));
    // Nothing was edited on the way.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(header));
}

void TestJournalView::keysOnACell_data()
{
    using C = JournalTableModel;
    // Column order in these rows: Pronounce 0, Word 1, Definition 2, Example 3, POS 4, Source 5,
    // Date 6, Notes 7, Delete 8; "drop", the newer row, is row 0.
    QTest::addColumn<int>("column"); // on the first row, "drop"; "keep" below
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("outcome");

    QTest::newRow("F2 opens the editor") << int(C::WordColumn) << int(Qt::Key_F2) << "editor: drop";
    QTest::newRow("Return opens the editor") << int(C::DefinitionColumn) << int(Qt::Key_Return) << "editor: Goes.";
    // A typed key opens the editor with that character replacing the text; without Shift, X types
    // "x".
    QTest::newRow("typing opens the editor") << int(C::WordColumn) << int(Qt::Key_X) << "editor: x";
    QTest::newRow("Right moves on") << int(C::WordColumn) << int(Qt::Key_Right) << "cell: 0,2";
    QTest::newRow("Down moves on") << int(C::WordColumn) << int(Qt::Key_Down) << "cell: 1,1";
    QTest::newRow("Left onto the speaker") << int(C::WordColumn) << int(Qt::Key_Left) << "cell: 0,0";
    // Right from Source (5) lands on the date (6), a read-only cell, without opening anything.
    QTest::newRow("Right onto a date") << int(C::SourceColumn) << int(Qt::Key_Right) << "cell: 0,6";
    QTest::newRow("Return on the speaker") << int(C::PronounceColumn) << int(Qt::Key_Return) << "pronounced: drop";
    QTest::newRow("Space on the speaker") << int(C::PronounceColumn) << int(Qt::Key_Space) << "pronounced: drop";
    QTest::newRow("Return on the trash") << int(C::DeleteColumn) << int(Qt::Key_Return) << "asks: drop";
    QTest::newRow("Space on the trash") << int(C::DeleteColumn) << int(Qt::Key_Space) << "asks: drop";
    QTest::newRow("Delete on a word") << int(C::WordColumn) << int(Qt::Key_Delete) << "asks: drop";
    QTest::newRow("Delete on a date") << int(C::DateColumn) << int(Qt::Key_Delete) << "asks: drop";
}

// A cell by keyboard: moving onto it opens no editor, so the arrows go on
// moving between cells; F2, Return or a typed key opens one; Return or Space
// on a row button does what its click does, and Delete anywhere on a row asks
// first, as the trash button does (nothing goes without the answer).
void TestJournalView::keysOnACell()
{
    QFETCH(int, column);
    QFETCH(int, key);
    QFETCH(QString, outcome);
    ManualClock clock;
    addEntries({entry("keep", "Stays.")});
    clock.advance(1000);
    addEntries({entry("drop", "Goes.")});
    m_view->activateWindow();
    QTRY_VERIFY(m_view->isActiveWindow());
    QTableView* table = m_view->table();
    table->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(table->hasFocus());
    // Moving onto the cell must not open its editor, otherwise the arrow keys would type into it.
    table->setCurrentIndex(cell(0, column));
    auto editors = [&] {
        QList<QLineEdit*> open;
        for (QLineEdit* editor : table->viewport()->findChildren<QLineEdit*>()) {
            if (editor->isVisible()) {
                open << editor;
            }
        }
        return open;
    };
    QVERIFY2(editors().isEmpty(), "moving onto the cell opened its editor");

    // The key is stored as an int in the data table and cast back to Qt::Key here.
    QTest::keyClick(table, Qt::Key(key));
    QCoreApplication::processEvents();
    QString happened;
    auto* alert = m_view->findChild<QMessageBox*>("deleteConfirmation");
    // The outcome is read in this order: an open editor, then a pronunciation, then a visible
    // confirmation, otherwise the current cell.
    if (!editors().isEmpty()) {
        happened = "editor: " + editors().first()->text();
        QVERIFY(editors().first()->hasFocus());
    } else if (!m_speaker->pronounced.isEmpty()) {
        happened = "pronounced: " + m_speaker->pronounced.join(", ");
    } else if (alert && alert->isVisible()) {
        // The confirmation is rejected, which answers Cancel, so the two-row check below shows no
        // key deleted without an answer.
        happened = alert->informativeText().contains("\"drop\"") ? "asks: drop" : "asks: " + alert->informativeText();
        alert->reject();
    } else {
        happened = QStringLiteral("cell: %1,%2").arg(table->currentIndex().row()).arg(table->currentIndex().column());
    }
    QCOMPARE(happened, outcome);
    QCOMPARE(m_storage->entries().size(), 2);
}

// What a screen reader hears of the row buttons and the headers: each cell
// names what it does to which word, each header is named (the button
// columns by what their buttons do), and a header's action sorts as its
// click does.
void TestJournalView::screenReaderHearsTheRowButtonsAndHeaders()
{
    addEntries({entry("ubiquitous", "Found everywhere.")});
    QTableView* table = m_view->table();
    // The table's accessible interface, queried for its cells and their column headers.
    QAccessibleTableInterface* cells = QAccessible::queryAccessibleInterface(table)->tableInterface();
    QVERIFY(cells);
    QCOMPARE(cells->cellAt(0, JournalTableModel::PronounceColumn)->text(QAccessible::Name),
             QStringLiteral("Pronounce ubiquitous"));
    QCOMPARE(cells->cellAt(0, JournalTableModel::DeleteColumn)->text(QAccessible::Name),
             QStringLiteral("Delete ubiquitous"));
    QStringList tableHeaders;
    for (int column = 0; column < JournalTableModel::ColumnCount; ++column) {
        const auto headerCells = cells->cellAt(0, column)->tableCellInterface()->columnHeaderCells();
        tableHeaders << (headerCells.isEmpty() ? QStringLiteral("<none>") : headerCells.first()->text(QAccessible::Name));
    }
    // The header names follow the column order, the button columns named by what their buttons do.
    const QStringList names{"Pronounce", "Word", "Definition", "Example", "POS", "Source", "Date", "Notes", "Delete"};
    QCOMPARE(tableHeaders, names);

    auto* header = qobject_cast<JournalHeaderView*>(table->horizontalHeader());
    QAccessibleInterface* headers = QAccessible::queryAccessibleInterface(header);
    QCOMPARE(headers->childCount(), int(JournalTableModel::ColumnCount));
    QStringList headerNames;
    for (int section = 0; section < headers->childCount(); ++section) {
        QAccessibleInterface* one = headers->child(section);
        // Each header child is a column header, found again at its own index, focusable, and
        // offering an action.
        QCOMPARE(one->role(), QAccessible::ColumnHeader);
        QCOMPARE(headers->indexOfChild(one), section);
        QVERIFY(one->state().focusable);
        QVERIFY(one->actionInterface());
        headerNames << one->text(QAccessible::Name);
    }
    QCOMPARE(headerNames, names);
    QAccessibleActionInterface* word = headers->child(JournalTableModel::WordColumn)->actionInterface();
    // The first action sorts as a click does: once ascending, again descending, with the sort
    // state given as the description.
    word->doAction(word->actionNames().first());
    QCOMPARE(header->sortIndicatorSection(), int(JournalTableModel::WordColumn));
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    word->doAction(word->actionNames().first());
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(headers->child(JournalTableModel::WordColumn)->text(QAccessible::Description),
             QStringLiteral("Sorted descending"));
}

void TestJournalView::screenReaderFindsEveryControlNamed()
{
    addFifteenWords();
    // Walks every control of a fifteen-row journal and lists those a screen reader would not find
    // named.
    const QStringList faults = AccessibilityWalk::faults(m_view.get());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

void TestJournalView::pillColoursRead_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("alternate");
    QTest::newRow("light, plain row") << false << false;
    QTest::newRow("light, alternate row") << false << true;
    QTest::newRow("dark, plain row") << true << false;
    QTest::newRow("dark, alternate row") << true << true;
}

// Every colour a pill's text takes, along the whole gradient, against the
// row and the pill's fill over it.
void TestJournalView::pillColoursRead()
{
    QFETCH(bool, dark);
    QFETCH(bool, alternate);
    const QPalette palette = tablePalette(dark);
    // The row colour the pill sits on: Base for plain rows, AlternateBase for alternate ones.
    const QColor row = palette.color(alternate ? QPalette::AlternateBase : QPalette::Base);
    // The text gradient is chosen from the row colour, so a dark row and a light row can get
    // different inks.
    const BrandGradient text = JournalCellDelegate::readableBrandText(row);
    const BrandGradient& wash = AppGradients::brandWash();
    // 21 samples from 0.0 to 1.0 in steps of 0.05; each ink is checked against the bare row and
    // against the wash composited over it.
    for (int step = 0; step <= 20; ++step) {
        const double at = step / 20.0;
        const QColor ink = text.colorAt(at);
        for (const QColor& under : {row, Contrast::composite(wash.colorAt(at), row)}) {
            QVERIFY2(Contrast::ratio(ink, under) >= 4.5,
                     qPrintable(QStringLiteral("%1 on %2 at %3: %4:1")
                                    .arg(ink.name(), under.name())
                                    .arg(at)
                                    .arg(Contrast::ratio(ink, under), 0, 'f', 2)));
        }
    }
}

void TestJournalView::pillsReadOnEveryRow_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// The part-of-speech pills as painted: in each strip of a pill's text the
// strongest ink reaches 4.5:1 against the pill under it, on plain and
// alternate rows.
void TestJournalView::pillsReadOnEveryRow()
{
    QFETCH(bool, dark);
    // The palette is set before rows are added, so the table paints with it from the start.
    m_view->setPalette(tablePalette(dark));
    addEntries({entry("ephemeral", "Lasting a very short time.", {}, QString("NOAD"), "adjective"),
                entry("serendipity", "Happy chance.", {}, QString("NOAD"), "adjective"),
                entry("petrichor", "The smell of rain.", {}, QString("NOAD"), "adjective")});
    QTableView* table = m_view->table();
    QTRY_COMPARE(table->model()->rowCount(), 3);
    // Selection, current cell and focus are cleared so no highlight or focus frame paints over the
    // pills.
    table->clearSelection();
    table->setCurrentIndex(QModelIndex());
    table->clearFocus();
    QCoreApplication::processEvents();
    const QImage image = table->viewport()->grab().toImage();
    for (int row = 0; row < 3; ++row) {
        const QRect cellRect = table->visualRect(table->model()->index(row, JournalTableModel::PartOfSpeechColumn));
        QVERIFY(!cellRect.isEmpty());
        // The fill beside the text, inside the pill's round start.
        const QColor under = image.pixelColor(cellRect.left() + JournalCellDelegate::horizontalPadding + 3,
                                              cellRect.center().y());
        // In each third of the text (the gradient's start, middle and end)
        // the strongest ink: a stroke drawn in the full colour. Single
        // letters are not enough, a thin one never shows its colour whole.
        const int textLeft = cellRect.left() + JournalCellDelegate::horizontalPadding + 4;
        // The text is searched between padding plus 4 px from each edge of the cell.
        const int textRight = cellRect.right() - JournalCellDelegate::horizontalPadding - 4;
        int inkLeft = -1;
        int inkRight = -1;
        // Indexed directly by x; every entry starts at 1.0, the ratio of a colour against itself.
        QList<double> strongest(textRight + 1, 1.0);
        for (int x = textLeft; x <= textRight; ++x) {
            // A 15-pixel band around the centre line covers the text's height.
            for (int y = cellRect.center().y() - 7; y <= cellRect.center().y() + 7; ++y) {
                strongest[x] = std::max(strongest[x], Contrast::ratio(image.pixelColor(x, y), under));
            }
            // A column whose strongest pixel reaches 1.3:1 counts as ink; the first and last such
            // columns bound the text.
            if (strongest[x] >= 1.3) {
                inkLeft = inkLeft < 0 ? x : inkLeft;
                inkRight = x;
            }
        }
        QVERIFY2(inkLeft >= 0 && inkRight - inkLeft >= 12, "the pill's text is drawn");
        // For ink from x 100 to 159 the width is 60 and a third 20, giving 100 to 119, 120 to 139
        // and 140 to 159; the last part takes any remainder.
        const int third = (inkRight - inkLeft + 1) / 3;
        for (int part = 0; part < 3; ++part) {
            const int from = inkLeft + part * third;
            const int to = part == 2 ? inkRight : from + third - 1;
            const double best = *std::max_element(strongest.begin() + from, strongest.begin() + to + 1);
            QVERIFY2(best >= 4.5, qPrintable(QStringLiteral("row %1, x %2-%3: the strongest ink is %4:1 on %5")
                                                 .arg(row)
                                                 .arg(from)
                                                 .arg(to)
                                                 .arg(best, 0, 'f', 2)
                                                 .arg(under.name())));
        }
    }
}

void TestJournalView::textReadsInEveryPalette_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// Every text of the journal reaches 4.5:1 against what is drawn under it:
// the empty page's lines, the toolbar's ("entries", the total, the search
// field's placeholder) and, in the table, the column titles, the dates and
// the faint placeholders of a blank row's empty cells.
void TestJournalView::textReadsInEveryPalette()
{
    QFETCH(bool, dark);
    // The application palette is swapped for the test and restored by the scope guard even when a
    // check returns early.
    const QPalette before = QApplication::palette();
    QApplication::setPalette(TextContrast::palette(dark));
    const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
    // A new view is built after the palette change so it starts with it; the one from init is
    // destroyed by the assignment.
    m_view = std::make_unique<JournalView>(*m_storage, testSpeakers(), nullptr);
    m_view->resize(1400, 520);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    // The empty page is checked before any rows exist.
    QStringList faults = TextContrast::faults(m_view.get()); // the empty page
    addEntries({entry("ephemeral", "Lasting a very short time.")});
    // Add Word adds a blank row beside the stored one, so its faint placeholders are measured too.
    QTest::mouseClick(m_view->findChild<QAbstractButton*>("addWord"), Qt::LeftButton);
    QTableView* table = m_view->table();
    QTRY_COMPARE(table->model()->rowCount(), 2);
    table->clearSelection();
    table->setCurrentIndex(QModelIndex());
    table->clearFocus();
    faults << TextContrast::faults(m_view.get());

    // Painted cells: a text's strongest pixel (one its letters cover whole)
    // against the row beside it.
    const QImage image = TextContrast::picture(table->viewport());
    const int scale = TextContrast::pictureScale;
    for (int row = 0; row < 2; ++row) {
        for (const int column : {int(JournalTableModel::WordColumn), int(JournalTableModel::DefinitionColumn),
                                 int(JournalTableModel::ExampleColumn), int(JournalTableModel::SourceColumn),
                                 int(JournalTableModel::DateColumn), int(JournalTableModel::NotesColumn)}) {
            const QModelIndex index = table->model()->index(row, column);
            // A source cell with text is a pill and is skipped; an empty one, as on the blank row,
            // is measured for its placeholder.
            if (!table->model()->data(index, Qt::DisplayRole).toString().isEmpty() &&
                column == JournalTableModel::SourceColumn) {
                continue; // a pill, measured on its own
            }
            // The cell is inset 2 px on each side and scaled: with scale 2 a 100x30 cell at (10,5)
            // becomes 96x26 at (12,7), then 192x52 at (24,14).
            const QRect rect(table->visualRect(index).adjusted(2, 2, -2, -2).topLeft() * scale,
                             table->visualRect(index).adjusted(2, 2, -2, -2).size() * scale);
            // The colour under the text is taken at the inset rectangle's left edge, on its centre
            // line.
            const QColor under = image.pixelColor(rect.left(), rect.center().y());
            double strongest = 1;
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                for (int x = rect.left(); x <= rect.right(); ++x) {
                    strongest = std::max(strongest, Contrast::ratio(image.pixelColor(x, y), under));
                }
            }
            if (strongest < Contrast::textMinimum) {
                faults << QStringLiteral("cell %1,%2: %3:1 on %4")
                              .arg(row)
                              .arg(column)
                              .arg(strongest, 0, 'f', 2)
                              .arg(under.name());
            }
        }
    }
    const QImage header = TextContrast::picture(table->horizontalHeader()->viewport());
    // The header's own background, read from its top-left corner.
    const QColor headerUnder = header.pixelColor(1, 1);
    for (int column = 0; column < JournalTableModel::ColumnCount; ++column) {
        // Columns whose header has no title text are skipped.
        if (table->model()->headerData(column, Qt::Horizontal).toString().isEmpty()) {
            continue;
        }
        const int left = table->horizontalHeader()->sectionViewportPosition(column) * scale;
        const int width = table->horizontalHeader()->sectionSize(column) * scale;
        double strongest = 1;
        // Stops 2 * scale rows above the bottom, leaving out the line under the titles.
        for (int y = 0; y < header.height() - 2 * scale; ++y) { // above the line under the titles
            for (int x = std::max(0, left); x < std::min(header.width(), left + width); ++x) {
                strongest = std::max(strongest, Contrast::ratio(header.pixelColor(x, y), headerUnder));
            }
        }
        if (strongest < Contrast::textMinimum) {
            faults << QStringLiteral("column title %1: %2:1").arg(column).arg(strongest, 0, 'f', 2);
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

void TestJournalView::blankRowFillsItsDefinitionByLookup()
{
    // The blank row from Add Word is newer and lists first, which the id check confirms.
    addEntries({entry("older", "Already here.")});
    QTest::mouseClick(m_view->findChild<QAbstractButton*>("addWord"), Qt::LeftButton);
    JournalWait::settled(*m_storage);
    QCOMPARE(m_storage->entries().size(), 2);
    const QUuid blankId = m_storage->entries().at(0).id;
    QCOMPARE(cell(0, JournalTableModel::WordColumn).data(JournalTableModel::EntryIdRole).toUuid(), blankId);

    // A part of speech committed before the word is later replaced by the lookup's, as the filled
    // row shows "noun".
    commitWithReturn(0, JournalTableModel::PartOfSpeechColumn, "adverb");
    LogCapture log;
    // The word is stored with its spaces as typed, but looked up trimmed.
    commitWithReturn(0, JournalTableModel::WordColumn, "  serendipity ");
    JournalWait::settled(*m_storage);
    QCOMPARE(m_storage->entry(blankId)->word, QStringLiteral("  serendipity "));
    QCOMPARE(m_lookup.words, QStringList{"serendipity"});
    // While the lookup is pending, only the blank row reports that it is being looked up.
    QCOMPARE(m_view->lookingUpEntryID(), std::optional<QUuid>(blankId));
    QVERIFY(cell(0, JournalTableModel::WordColumn).data(JournalTableModel::LookingUpRole).toBool());
    QVERIFY(!cell(1, JournalTableModel::WordColumn).data(JournalTableModel::LookingUpRole).toBool());

    // The answer's first meaning fills the definition and part of speech; its missing example
    // leaves the example empty, and the source becomes the system dictionary's tag.
    m_lookup.answer(resultWith("serendipity", "noun", "Luck in finding good things.", std::nullopt));
    QTRY_VERIFY(log.contains("JournalStorage: ✅ Auto-populated entry for 'serendipity'"));
    JournalWait::settled(*m_storage);
    const WordEntry filled = *m_storage->entry(blankId);
    QCOMPARE(filled.definition, QStringLiteral("Luck in finding good things."));
    QCOMPARE(filled.example, QString());
    QCOMPARE(filled.partOfSpeech, QStringLiteral("noun"));
    QCOMPARE(filled.source, std::optional<QString>("NOAD"));
    QCOMPARE(filled.word, QStringLiteral("  serendipity "));
    // The pending marker is cleared once the fill is stored.
    QCOMPARE(m_view->lookingUpEntryID(), std::nullopt);
    QCOMPARE(cell(0, JournalTableModel::DefinitionColumn).data().toString(), filled.definition);
}

// What happens to a row between its word's commit and the lookup's answer.
void TestJournalView::autoLookupKeepsWhatChangedMeanwhile_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("lookups");
    QTest::addColumn<QString>("definition");
    QTest::addColumn<QString>("logLine");

    const QString filledLine = "JournalStorage: ✅ Auto-populated entry for 'quell'";
    // Blanks alone start no lookup; the word stays as typed and the definition empty.
    QTest::newRow("only blanks typed: no lookup") << "   " << "" << "" << QStringList{} << "" << "";
    QTest::newRow("definition typed meanwhile is kept")
        << "quell" << "typeDefinition" << "ok" << QStringList{"quell"} << "My own words" << "";
    // The answer arrives for a row already deleted; the row must stay gone.
    QTest::newRow("row deleted meanwhile") << "quell" << "delete" << "ok" << QStringList{"quell"} << "" << "";
    QTest::newRow("lookup failure leaves the row")
        << "quell" << "" << "fail" << QStringList{"quell"} << ""
        << "JournalStorage: Auto-lookup failed for 'quell': No definition found";
    // An answer without meanings is logged as a fill, yet leaves the definition empty and the
    // source unset.
    QTest::newRow("answer without meanings rewrites unchanged")
        << "quell" << "" << "empty" << QStringList{"quell"} << "" << filledLine;
    // Return on the unchanged word starts a second lookup; both are answered and the row is
    // filled.
    QTest::newRow("Return again without a change looks up again")
        << "quell" << "returnAgain" << "ok" << QStringList{"quell", "quell"} << "To suppress." << filledLine;
}

void TestJournalView::autoLookupKeepsWhatChangedMeanwhile()
{
    QFETCH(QString, typed);
    QFETCH(QString, meanwhile);
    QFETCH(QString, answer);
    QFETCH(QStringList, lookups);
    QFETCH(QString, definition);
    QFETCH(QString, logLine);

    const WordEntry blank = JournalWait::addBlank(*m_storage).value();
    LogCapture log;
    // The word commit starts the lookup; what happens next runs before any answer.
    commitWithReturn(0, JournalTableModel::WordColumn, typed);
    if (meanwhile == "typeDefinition") {
        commitWithReturn(0, JournalTableModel::DefinitionColumn, "My own words");
    } else if (meanwhile == "delete") {
        QVERIFY(JournalWait::remove(*m_storage, blank.id));
    } else if (meanwhile == "returnAgain") {
        QLineEdit* editor = openEditor(0, JournalTableModel::WordColumn);
        QVERIFY(editor);
        pressReturn(editor);
    }
    JournalWait::settled(*m_storage);
    QCOMPARE(m_lookup.words, lookups);
    // Every pending completion is answered in order with the same kind of answer.
    while (!m_lookup.pending.isEmpty()) {
        if (answer == "fail") {
            m_lookup.answer(Decoded<DictionaryResult>::failure("No definition found"));
        } else if (answer == "empty") {
            DictionaryResult none;
            none.word = "quell";
            m_lookup.answer(none);
        } else {
            m_lookup.answer(resultWith("quell", "verb", "To suppress.", QString("quell a riot")));
        }
    }
    // The short wait lets answer handling that runs on later turns of the event loop finish before
    // the store is waited on.
    QTest::qWait(20);
    JournalWait::settled(*m_storage);
    QCOMPARE(m_view->lookingUpEntryID(), std::nullopt);
    if (meanwhile == "delete") {
        QVERIFY(!m_storage->entry(blank.id));
        return;
    }
    QCOMPARE(m_storage->entry(blank.id)->definition, definition);
    QCOMPARE(m_storage->entry(blank.id)->word, typed);
    if (!logLine.isEmpty()) {
        QVERIFY2(log.contains(logLine), qPrintable(log.lines().join('\n')));
    }
    // Without a definition the row keeps no source.
    if (definition.isEmpty()) {
        QCOMPARE(m_storage->entry(blank.id)->source, std::nullopt);
    }
}

// The notes editor was opened before the definition arrived; committing it
// must not write the row back as it was when the editor opened.
void TestJournalView::editorOpenedBeforeAFillDoesNotUndoIt()
{
    const WordEntry blank = JournalWait::addBlank(*m_storage).value();
    commitWithReturn(0, JournalTableModel::WordColumn, "quell");
    JournalWait::settled(*m_storage);
    // The notes editor opens after the lookup starts and before it answers, so it holds the row as
    // it was before the fill.
    QLineEdit* notes = openEditor(0, JournalTableModel::NotesColumn);
    QVERIFY(notes);
    QTest::keyClicks(notes, "heard on the radio");
    m_lookup.answer(resultWith("quell", "verb", "To suppress.", QString("quell a riot")));
    QTRY_COMPARE(m_storage->entry(blank.id)->definition, QStringLiteral("To suppress."));
    QCOMPARE(notes->text(), QStringLiteral("heard on the radio")); // its own field did not change
    // Committing the notes writes only their field, so the filled definition, example and source
    // stay.
    pressReturn(notes);
    JournalWait::settled(*m_storage);
    const WordEntry stored = *m_storage->entry(blank.id);
    QCOMPARE(stored.notes, QStringLiteral("heard on the radio"));
    QCOMPARE(stored.definition, QStringLiteral("To suppress."));
    QCOMPARE(stored.example, QStringLiteral("quell a riot"));
    QCOMPARE(stored.source, std::optional<QString>("NOAD"));
}

void TestJournalView::cellsByKind_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("pos");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<bool>("posEditable");
    QTest::addColumn<bool>("notesEditable");
    QTest::addColumn<QString>("notesShown");

    // Notes from the AI source with both lists are shown split on two lines and read-only; a
    // non-empty part of speech is read-only and an empty one editable in every row here.
    QTest::newRow("AI notes with both lists: two lines, read-only")
        << "AI" << "noun" << "Synonyms: calm, still. Antonyms: loud" << false << false
        << "Synonyms: calm, still\nAntonyms: loud";
    QTest::newRow("AI notes without lists stay editable") << "AI" << "" << "just a note" << true << true << "just a note";
    // The AI check is case-sensitive: "ai" keeps its notes editable.
    QTest::newRow("tag differing in case is not AI")
        << "ai" << "noun" << "Synonyms: calm" << false << true << "Synonyms: calm";
    QTest::newRow("dictionary notes stay editable")
        << "NOAD" << "noun" << "Synonyms: calm. Antonyms: loud" << false << true << "Synonyms: calm. Antonyms: loud";
}

void TestJournalView::cellsByKind()
{
    QFETCH(QString, source);
    QFETCH(QString, pos);
    QFETCH(QString, notes);
    QFETCH(bool, posEditable);
    QFETCH(bool, notesEditable);
    QFETCH(QString, notesShown);

    addEntries({entry("tranquil", "Free from disturbance.", notes, source, pos)});
    QCOMPARE(bool(cell(0, JournalTableModel::PartOfSpeechColumn).flags() & Qt::ItemIsEditable), posEditable);
    QCOMPARE(bool(cell(0, JournalTableModel::NotesColumn).flags() & Qt::ItemIsEditable), notesEditable);
    QCOMPARE(cell(0, JournalTableModel::NotesColumn).data().toString(), notesShown);
    // Source and date are never editable, whatever the row holds.
    QVERIFY(!(cell(0, JournalTableModel::SourceColumn).flags() & Qt::ItemIsEditable));
    QVERIFY(!(cell(0, JournalTableModel::DateColumn).flags() & Qt::ItemIsEditable));
    // The button cells' tooltips name the row's word.
    QCOMPARE(cell(0, JournalTableModel::PronounceColumn).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Pronounce tranquil"));
    QCOMPARE(cell(0, JournalTableModel::DeleteColumn).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Delete tranquil"));
}

void TestJournalView::sourceCellNamesTheSource_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    // The system dictionary here is WordNet; its stored tag stays.
    QTest::newRow("system dictionary") << "NOAD" << "WordNet";
    QTest::newRow("AI") << "AI" << "AI";
    QTest::newRow("Wiktionary") << "Wiktionary" << "Wiktionary";
    QTest::newRow("free dictionary") << "Free Dictionary API" << "Free Dictionary API";
    QTest::newRow("a tag of the user's own") << "From a novel" << "From a novel";
}

void TestJournalView::sourceCellNamesTheSource()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    addEntries({entry("tranquil", "Free from disturbance.", QString(), stored)});
    const QModelIndex source = cell(0, JournalTableModel::SourceColumn);
    // sourceText maps the stored tag to the shown name; the tooltip shows the same.
    QCOMPARE(JournalCellDelegate::sourceText(source.data().toString()), shown);
    QCOMPARE(source.data(Qt::ToolTipRole).toString(), shown);
    // Stored values are what the store and the CSV keep.
    QCOMPARE(*m_storage->entries().first().source, stored);
    // Source is the CSV's last column, so the only row's line ends with the stored tag.
    QVERIFY(m_storage->exportToCSV().endsWith("," + stored + "\n"));
}

void TestJournalView::columnsFitTheWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("the default window") << 800;
    QTest::newRow("the smallest window") << 700;
    QTest::newRow("a wide window") << 1600;
}

void TestJournalView::columnsFitTheWidth()
{
    // No horizontal scrolling at any window size the main window allows,
    // and every badge and date whole.
    QFETCH(int, width);
    addFifteenWords();
    // Resizing after the rows exist; QTRY waits for the columns to be refitted until their sum
    // equals the viewport's width.
    m_view->resize(width, 560);
    QTableView* table = m_view->table();
    QHeaderView* header = table->horizontalHeader();
    auto total = [&] {
        int sum = 0;
        for (int column = 0; column < JournalTableModel::ColumnCount; ++column) {
            sum += header->sectionSize(column);
        }
        return sum;
    };
    QTRY_COMPARE(total(), table->viewport()->width());
    // A zero maximum means no horizontal scrolling range.
    QCOMPARE(table->horizontalScrollBar()->maximum(), 0);

    // Each column is at least as wide as its longest text in the data: the longest part of speech,
    // the longest source and a date.
    QVERIFY(header->sectionSize(JournalTableModel::PartOfSpeechColumn) >=
            JournalCellDelegate::partOfSpeechCellWidth("adjective"));
    QVERIFY(header->sectionSize(JournalTableModel::SourceColumn) >=
            JournalCellDelegate::sourceCellWidth("Free Dictionary API"));
    QVERIFY(header->sectionSize(JournalTableModel::DateColumn) >=
            JournalCellDelegate::dateCellWidth(JournalTableModel::dateText(QDateTime(QDate(2026, 9, 30), QTime(9, 0)))));
    // The button columns keep fixed widths of 30 and 40 px.
    QCOMPARE(header->sectionSize(JournalTableModel::PronounceColumn), 30);
    QCOMPARE(header->sectionSize(JournalTableModel::DeleteColumn), 40);
    QVERIFY(header->sectionSize(JournalTableModel::WordColumn) >= 100);
    // The text columns keep the proportions of their ideal widths (150:300:250:280).
    const double word = header->sectionSize(JournalTableModel::WordColumn);
    const double example = header->sectionSize(JournalTableModel::ExampleColumn);
    const double notes = header->sectionSize(JournalTableModel::NotesColumn);
    QVERIFY(header->sectionSize(JournalTableModel::DefinitionColumn) >= example);
    // Notes over example must stay within 0.05 of 280/250 = 1.12: an example column of 200 px
    // allows notes from 214 to 234 px.
    QVERIFY(qAbs(notes / example - 280.0 / 250.0) < 0.05);
    // At 1600 px the part-of-speech and date columns keep 100 and 110 px, and word and example
    // grow past 150 and 250.
    if (width >= 1600) {
        // With room to spare the others stay at their ideal widths and the text columns take the rest.
        QCOMPARE(header->sectionSize(JournalTableModel::PartOfSpeechColumn), 100);
        QCOMPARE(header->sectionSize(JournalTableModel::DateColumn), 110);
        QVERIFY(word > 150 && example > 250);
    }

    if (width == 800) {
        QVERIFY(m_view->grab().save(TestEnvironment::artifactsDir() + "/journal-fifteen-words-800.png"));
    }

    // A column the user widens keeps its width until the table's width changes.
    header->resizeSection(JournalTableModel::NotesColumn, 400);
    addEntries({entry("another", "One more.", QString(), QString("NOAD"))});
    QCOMPARE(header->sectionSize(JournalTableModel::NotesColumn), 400);
    m_view->resize(width + 20, 560);
    QTRY_COMPARE(total(), table->viewport()->width());
}

void TestJournalView::deleteAsksFirst()
{
    ManualClock clock;
    addEntries({entry("keep", "Stays.")});
    clock.advance(1000);
    addEntries({entry("drop", "Goes.")});
    QTableView* table = m_view->table();
    // Clicks the centre of a row's trash cell.
    auto clickDelete = [&](int row) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(cell(row, JournalTableModel::DeleteColumn)).center());
    };
    // "drop" is newer, so it is row 0.
    QCOMPARE(cell(0, JournalTableModel::WordColumn).data().toString(), QStringLiteral("drop"));

    clickDelete(0);
    auto* alert = waitForChild<QMessageBox>("deleteConfirmation");
    QVERIFY(alert);
    QCOMPARE(alert->windowTitle(), QStringLiteral("Delete Entry"));
    QCOMPARE(alert->informativeText(),
             QStringLiteral("Are you sure you want to delete \"drop\" from your journal? This cannot be undone."));
    // The Cancel answer is found by its text; cancelling leaves both rows.
    QPushButton* cancel = nullptr;
    for (QAbstractButton* b : alert->buttons()) {
        if (b->text() == "Cancel") {
            cancel = qobject_cast<QPushButton*>(b);
        }
    }
    QVERIFY(cancel);
    cancel->click();
    QCOMPARE(m_storage->entries().size(), 2);

    clickDelete(0);
    // The assignment inside the condition takes the newest box, waiting until it is visible.
    QTRY_VERIFY((alert = m_view->findChild<QMessageBox*>("deleteConfirmation")) && alert->isVisible());
    for (QAbstractButton* b : alert->buttons()) {
        if (b->text() == "Delete") {
            b->click();
        }
    }
    QTRY_COMPARE(m_storage->entries().size(), 1);
    QCOMPARE(cell(0, JournalTableModel::WordColumn).data().toString(), QStringLiteral("keep"));

    // By keyboard, through the same question.
    m_view->activateWindow();
    QTRY_VERIFY(m_view->isActiveWindow());
    table->setFocus(Qt::OtherFocusReason);
    table->setCurrentIndex(cell(0, JournalTableModel::DefinitionColumn));
    QTest::keyClick(table, Qt::Key_Delete);
    QTRY_VERIFY((alert = m_view->findChild<QMessageBox*>("deleteConfirmation")) && alert->isVisible());
    QVERIFY(alert->informativeText().contains("\"keep\""));
    QCOMPARE(m_storage->entries().size(), 1);
    for (QAbstractButton* b : alert->buttons()) {
        if (b->text() == "Delete") {
            b->click();
        }
    }
    QTRY_COMPARE(m_storage->entries().size(), 0);
}

void TestJournalView::exportWritesTheEditedJournalToTheDesktop()
{
    // A fixed clock makes the export's file name predictable.
    ManualClock clock(QDateTime::fromMSecsSinceEpoch(Q_INT64_C(1765704580000), Qt::UTC));
    const QDir desktop(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    // Earlier exports matching the name pattern are removed, since the test counts them at the
    // end.
    for (const QString& old : desktop.entryList({"Quillomarch_*.csv"})) {
        QFile::remove(desktop.filePath(old));
    }
    addEntries({entry("naive", "Lacking experience.")});
    // The definition has a comma and quotes, the notes a non-ASCII letter and a semicolon, to
    // exercise CSV quoting and encoding.
    commitWithReturn(0, JournalTableModel::DefinitionColumn, "Showing a lack of experience, \"wisdom\"");
    commitWithReturn(0, JournalTableModel::NotesColumn, "café; first seen");
    JournalWait::settled(*m_storage);

    QTest::mouseClick(m_view->findChild<QAbstractButton*>("export"), Qt::LeftButton);
    auto* alert = waitForChild<QMessageBox>("exportAlert");
    QVERIFY(alert);
    QCOMPARE(alert->windowTitle(), QStringLiteral("Export Complete"));
    // The message names the file it wrote; the box is wide enough for its
    // title (a 151 px box had it cut to "Ex… te").
    QCOMPARE(alert->informativeText(),
             QStringLiteral("CSV file has been saved to your Desktop.\n\n") +
                 QDir::toNativeSeparators(desktop.filePath("Quillomarch_1765704580.0.csv")));
    QTRY_VERIFY(alert->isVisible());
    QVERIFY2(alert->width() >= 360, qPrintable(QString::number(alert->width())));
    QCOMPARE(alert->buttons().size(), 1);
    QCOMPARE(alert->buttons().at(0)->text(), QStringLiteral("OK"));
    alert->buttons().at(0)->click();

    QFile file(desktop.filePath("Quillomarch_1765704580.0.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString csv = QString::fromUtf8(file.readAll());
    // The CSV columns run Word, Definition, Part of Speech, Example, Date, Notes, Source; the
    // definition is quoted with inner quotes doubled, and the empty example leaves two commas in a
    // row.
    QVERIFY2(csv.startsWith("Word,Definition,Part of Speech,Example,Date,Notes,Source\n"
                            "naive,\"Showing a lack of experience, \"\"wisdom\"\"\",noun,,"),
             qPrintable(csv));
    // The row ends with the notes and an empty source field.
    QVERIFY(csv.endsWith(",café; first seen,\n"));

    // A second export beside the first, never over it.
    QTest::mouseClick(m_view->findChild<QAbstractButton*>("export"), Qt::LeftButton);
    QCOMPARE(desktop.entryList({"Quillomarch_*.csv"}).size(), 2);
}

void TestJournalView::exportFailureIsShown()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // The Desktop folder is replaced by an ordinary file, so writing into it fails; the end of the
    // test restores a folder.
    QVERIFY(QDir(desktop).removeRecursively());
    QFile blocker(desktop);
    QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    LogCapture log;
    QTest::mouseClick(m_view->findChild<QAbstractButton*>("export"), Qt::LeftButton);
    // The error is logged during the click itself, checked without waiting.
    QVERIFY(!log.linesStartingWith("Error exporting CSV: ").isEmpty());
    auto* alert = waitForChild<QMessageBox>("exportFailedAlert");
    QVERIFY(alert);
    QCOMPARE(alert->windowTitle(), QStringLiteral("Export Failed"));
    // A failure shows only the failed alert, never the success one.
    QVERIFY(!m_view->findChild<QMessageBox*>("exportAlert"));
    QFile::remove(desktop);
    QDir().mkpath(desktop);
}

void TestJournalView::exportFileName_data()
{
    // Milliseconds since the epoch and the expected name: whole seconds, then a fraction without
    // trailing zeros, ".0" for a whole second and ".5" for 500 ms.
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("name");
    QTest::newRow("whole second ends in .0") << Q_INT64_C(1765704580000) << "Quillomarch_1765704580.0.csv";
    QTest::newRow("milliseconds, shortest form") << Q_INT64_C(1765704580123) << "Quillomarch_1765704580.123.csv";
    QTest::newRow("no trailing zeros") << Q_INT64_C(1765704580500) << "Quillomarch_1765704580.5.csv";
}

void TestJournalView::exportFileName()
{
    QFETCH(qint64, ms);
    QFETCH(QString, name);
    QCOMPARE(JournalCsvExport::fileName(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)), name);
}

void TestJournalView::pronounceButtonSpeaksTheRowsWord()
{
    addEntries({entry("ubiquitous", "Found everywhere.")});
    QTableView* table = m_view->table();
    // The click on the speaker cell calls pronounce at once, with no waiting needed.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(cell(0, JournalTableModel::PronounceColumn)).center());
    QCOMPARE(m_speaker->pronounced, QStringList{"ubiquitous"});
}

void TestJournalView::playAllPlaysTheListedWordsWithPauses()
{
    ManualClock clock;
    // Four words one second apart; "t" lists three and two, while one and skipped contain no "t"
    // in word or definition.
    for (const char* word : {"one", "two", "three", "skipped"}) {
        addEntries({entry(word, QStringLiteral("number ") + word)});
        clock.advance(1000);
    }
    m_view->setSearchText("t"); // three, two: the table's order, newest first
    // Holding words keeps Play All on its first word so its button text can be read.
    m_speaker->holdWords = true;
    LogCapture log;
    QTest::mouseClick(m_view->findChild<QAbstractButton*>("playAll"), Qt::LeftButton);
    QVERIFY(m_view->isPlayingAll());
    // The button shows the current word's position over the list length.
    QTRY_COMPARE(buttonText("playAll"), QStringLiteral("Stop (1/2)"));

    // The list was fixed at the start: clearing the search changes nothing.
    m_view->setSearchText(QString());
    m_speaker->release.release();
    // After the search is cleared the label's second number follows the four listed rows, while
    // the words played stay the two taken at the start.
    QTRY_COMPARE(buttonText("playAll"), QStringLiteral("Stop (2/4)"));
    m_speaker->release.release();
    QTRY_VERIFY(!m_view->isPlayingAll());
    QCOMPARE(buttonText("playAll"), QStringLiteral("Play All"));
    QCOMPARE(m_speaker->playedWords(), QStringList({"three", "two"}));
    QCOMPARE(log.linesStartingWith("PronunciationPlayer: Playing all"),
             QStringList({"PronunciationPlayer: Playing all - [1/2] 'three'",
                          "PronunciationPlayer: Playing all - [2/2] 'two'"}));
    const QList<qint64> times = m_speaker->playTimes();
    // At least 450 ms between the starts of the two words, the pause Play All leaves between them.
    QVERIFY2(times.at(1) - times.at(0) >= 450, qPrintable(QString::number(times.at(1) - times.at(0))));
}

void TestJournalView::stopEndsPlayAllAfterTheCurrentWord()
{
    addEntries({entry("alpha", "a"), entry("beta", "b"), entry("gamma", "c")});
    m_speaker->holdWords = true;
    QTest::mouseClick(m_view->findChild<QAbstractButton*>("playAll"), Qt::LeftButton);
    // Waits until the first word is playing and blocked.
    QTRY_COMPARE(m_speaker->playedWords().size(), 1);
    // The second click is Stop: Play All ends at once and the player's stop is called once.
    QTest::mouseClick(m_view->findChild<QAbstractButton*>("playAll"), Qt::LeftButton);
    QVERIFY(!m_view->isPlayingAll());
    QCOMPARE(buttonText("playAll"), QStringLiteral("Play All"));
    QCOMPARE(m_speaker->stops, 1);
    // Three permits free the held word and any later ones; 700 ms is longer than the pause between
    // words, so another word would have started.
    m_speaker->release.release(3);
    QTest::qWait(700);
    QCOMPARE(m_speaker->playedWords().size(), 1);
}

// The tab's own player, not a fake: the row button and Play All reach the
// text-to-speech service with the row's word.
void TestJournalView::realPlayerSpeaksThroughTheSpeechService()
{
    LoopbackHttpServer server;
    // A local server answers speech requests with a text body; the audio command "true" exits at
    // once, so nothing is actually heard.
    server.route("/translate_tts", LoopbackHttpServer::Reply::text("ID3 not really audio"));
    Settings::shared().setValue(SettingsKeys::ttsBaseURL, server.baseUrl().toString());
    Settings::shared().setValue(SettingsKeys::audioPlayerCommand, QStringLiteral("true"));
    // An empty audio cache makes the first play fetch from the server.
    QDir(PronunciationPlayer::cacheDirectory()).removeRecursively();

    ManualClock clock;
    addEntries({entry("zephyr", "A soft breeze.")});
    clock.advance(1000);
    addEntries({entry("yonder", "Over there.")});
    // A separate view without setSpeaker, so it uses its own player instead of the fake.
    JournalView view(*m_storage, testSpeakers(), nullptr);
    view.resize(1200, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto queries = [&] {
        QStringList words;
        for (const LoopbackHttpServer::Request& request : server.requests()) {
            // Each request's "q" query item holds the word asked for.
            words << QUrlQuery(QString::fromLatin1(request.query())).queryItemValue("q");
        }
        return words;
    };

    LogCapture log;
    QTableView* table = view.table();
    // Row 1 is zephyr, the older word.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(1, JournalTableModel::PronounceColumn)).center());
    QTRY_VERIFY(log.contains("PronunciationPlayer: ✅ Played audio from 127.0.0.1"));
    QCOMPARE(queries(), QStringList{"zephyr"});

    // The word heard a moment ago now plays from the audio cache.
    QTest::mouseClick(view.findChild<QAbstractButton*>("playAll"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!view.isPlayingAll(), 10000);
    QCOMPARE(queries(), QStringList({"zephyr", "yonder"}));
    // Play All speaks in the table's order, newest first.
    QCOMPARE(log.linesStartingWith("PronunciationPlayer: Playing all"),
             QStringList({"PronunciationPlayer: Playing all - [1/2] 'yonder'",
                          "PronunciationPlayer: Playing all - [2/2] 'zephyr'"}));

    // The shared settings persist beyond this test, so both keys are removed.
    Settings::shared().remove(SettingsKeys::audioPlayerCommand);
    Settings::shared().remove(SettingsKeys::ttsBaseURL);
}

void TestJournalView::buttonsReadInEveryState_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<bool>("pressed");
    // Twelve rows: each palette and mode in resting, hovered, and pressed state, where pressed is
    // also hovered.
    for (const bool dark : {false, true}) {
        const char* palette = dark ? "dark" : "light";
        for (const bool playing : {false, true}) {
            const char* mode = playing ? "playing" : "idle";
            QTest::addRow("%s, %s, resting", palette, mode) << dark << playing << false << false;
            QTest::addRow("%s, %s, hovered", palette, mode) << dark << playing << true << false;
            QTest::addRow("%s, %s, pressed", palette, mode) << dark << playing << true << true;
        }
    }
}

// The buttons that draw their own label and fill (Play All, its Stop while
// playing, Export CSV, Add Word): each label reaches 4.5:1 on the fill under
// it, resting on its faint wash, white on the full gradient under the
// pointer, and held down.
void TestJournalView::buttonsReadInEveryState()
{
    QFETCH(bool, dark);
    QFETCH(bool, playing);
    QFETCH(bool, hovered);
    QFETCH(bool, pressed);
    const QPalette before = QApplication::palette();
    QApplication::setPalette(TextContrast::palette(dark));
    const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
    // A new view after the palette change, given the fake speaker so Play All can be held.
    m_view = std::make_unique<JournalView>(*m_storage, testSpeakers(), nullptr);
    m_view->setSpeaker(m_speaker);
    m_view->resize(1400, 520);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    addEntries({entry("ephemeral", "Lasting a very short time.")});
    if (playing) {
        m_speaker->holdWords = true;
        QTest::mouseClick(m_view->findChild<QAbstractButton*>("playAll"), Qt::LeftButton);
        // One stored row, so the playing label reads "Stop (1/1)".
        QTRY_COMPARE(buttonText("playAll"), QStringLiteral("Stop (1/1)"));
    }
    // When playing, Stop is clicked and the held word released, so the player is not left blocked
    // when the test ends.
    const auto stop = qScopeGuard([this, playing] {
        if (playing) {
            QTest::mouseClick(m_view->findChild<QAbstractButton*>("playAll"), Qt::LeftButton);
            m_speaker->release.release();
        }
    });

    QStringList faults;
    for (const char* name : {"playAll", "export", "addWord"}) {
        auto* button = m_view->findChild<BrandButton*>(name);
        QVERIFY(button);
        if (hovered) {
            const QPointF inside(button->rect().center());
            // A synthetic enter event at the button's centre, with local, window and global
            // positions; isHovered confirms the button took it.
            QEnterEvent enter(inside, button->mapTo(m_view.get(), inside), button->mapToGlobal(inside));
            QApplication::sendEvent(button, &enter);
            QVERIFY(button->isHovered());
        }
        // setDown shows the pressed state without a click.
        button->setDown(pressed);
        // The lowest contrast between the button's label and the fill under it, as painted.
        const double ratio = TextContrast::lowest(m_view.get(), button);
        if (ratio < Contrast::textMinimum) {
            faults << QStringLiteral("%1: %2:1").arg(button->text()).arg(ratio, 0, 'f', 2);
        }
        // The button is let up and left again before the next one is measured.
        button->setDown(false);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

void TestJournalView::screenshot()
{
    ManualClock clock(QDateTime(QDate(2026, 12, 10), QTime(9, 30)));
    const QList<std::function<WordEntry()>> words = {
        [] { return entry("ephemeral", "Lasting for a very short time.", "", "NOAD", "adjective", "Fame in the age of feeds is ephemeral."); },
        [] { return entry("serendipity", "The occurrence of events by chance in a happy way.", "Heard in a podcast", "Wiktionary",
              "noun", "It was pure serendipity that we met."); },
        [] { return entry("laconic", "Using very few words.", "Synonyms: terse, brief. Antonyms: verbose, wordy", "AI",
              "adjective", "His laconic reply ended the debate."); },
        [] { return entry("quell", "Put an end to, typically by force.", "", "Free Dictionary API", "verb", ""); },
        [] { return entry("petrichor", "A pleasant smell that accompanies the first rain.", "my favourite word", std::nullopt, "noun",
              ""); },
    };
    for (const auto& make : words) {
        addEntries({make()});
        clock.advance(86'400'000);
    }
    // A blank row filled with a word whose lookup is never answered, so the picture shows a row
    // still being looked up.
    JournalWait::addBlank(*m_storage);
    commitWithReturn(0, JournalTableModel::WordColumn, "halcyon");
    JournalWait::settled(*m_storage);
    // No current cell, so no focus frame appears in the picture.
    m_view->table()->setCurrentIndex(QModelIndex());
    m_view->resize(1320, 420);
    // A short wait lets the resize lay the table out before the grab.
    QTest::qWait(50);
    const QString path = TestEnvironment::artifactsDir() + "/journal-tab.png";
    QVERIFY(m_view->grab().save(path));

    // A second database in the same temporary folder, for a picture of the empty page.
    JournalStorage empty(m_dir->filePath("empty.db"));
    QTRY_VERIFY(empty.hasLoaded());
    JournalView emptyView(empty, testSpeakers(), nullptr);
    emptyView.resize(900, 420);
    emptyView.show();
    QVERIFY(QTest::qWaitForWindowExposed(&emptyView));
    QVERIFY(emptyView.grab().save(TestEnvironment::artifactsDir() + "/journal-empty.png"));
}

QUILLOMARCH_GUITEST_MAIN(TestJournalView)
#include "TestJournalView.moc"
