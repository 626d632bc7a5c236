#include "AtspiReader.h"
#include "JournalViewFixture.h"
#include "TestBuildPaths.h"
#include "TestEnvironment.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>

#include <sqlite3.h>

#include <memory>

// The journal's table worked over the AT-SPI bus as a screen reader works
// it: this process serves the bus on the test run's X server, and the bus's
// own Python client (in a child process) reads the table's column headers
// through its Table interface and does their actions and the cells'.
class TestJournalAccessibilityBus : public QObject, public JournalViewFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void headerActionSortsAndTellsTheChange();
    void rowButtonActsAsItsClick_data();
    void rowButtonActsAsItsClick();
    void editorNamedByItsColumn_data();
    void editorNamedByItsColumn();
    void tabIntoTheTableFocusesTheHeaderThenACell();
    void cellsSayWhetherTheyCanBeEdited_data();
    void cellsSayWhetherTheyCanBeEdited();
    void editedCellIsHeardByItsNewName_data();
    void editedCellIsHeardByItsNewName();
    void deleteLeavesTheFocusOnTheRowInItsPlace_data();
    void deleteLeavesTheFocusOnTheRowInItsPlace();
    void keysWhileADeleteWaitsAreHeardAtOnce_data();
    void keysWhileADeleteWaitsAreHeardAtOnce();
    void refusedWriteIsHeardWithoutMovingTheFocus_data();
    void refusedWriteIsHeardWithoutMovingTheFocus();
    void lastRowDeletedLeavesTheFocusOnTheEmptyPage();
    void addWordTakesTheKeyboardToTheNewWordCell_data();
    void addWordTakesTheKeyboardToTheNewWordCell();

private:
    // A screen reader on the journal's table for the length of a test, in a
    // child process: it keeps the cells it was handed, and tells what it
    // heard (atspi-table-reader.py).
    class Listener
    {
    public:
        explicit Listener(const QString& python);
        ~Listener();
        bool isReady() const { return m_ready; }
        // The reader's answer to one command; empty when it did not answer.
        QJsonObject ask(const QString& command);
        // What was heard since the last call: the objects that took the
        // focus; names() then gives the names that changed, and spoken() the
        // alerts and notifications that came into sight.
        QJsonArray focused();
        QJsonArray names() const { return m_names; }
        QJsonArray spoken() const { return m_spoken; }

    private:
        QProcess m_process;
        bool m_ready = false;
        QJsonArray m_names;
        QJsonArray m_spoken;
        // Its description changed is the mark the reader waits for: it
        // comes in after everything this process told before it.
        QWidget m_mark;
        int m_marks = 0;
    };

    // A new view over five fruits, its writes waiting up to busyTimeoutMs
    // for a lock, in front; and another program's connection to the journal,
    // to hold a lock with (the caller closes it). Null when a step failed.
    sqlite3* fiveFruitsInFront(int busyTimeoutMs);
    // The reader's command on the journal's table; its answer, empty when
    // the reader did not finish.
    QJsonObject onTable(const QStringList& command);
    static QJsonObject headerNamed(const QJsonArray& headers, const QString& name);
    int rowOfWord(const QString& word) const;
    // The delete's confirmation once it is the active window; none when it
    // did not come.
    QMessageBox* activeDeleteConfirmation() const;
    // The keyboard on the table's cell at row and column; false when it
    // never got there.
    bool keyboardOnCell(int row, int column);
    // Space on the row's delete cell: its confirmation once it is the
    // active window, or none.
    QMessageBox* askToDelete(int row);
    // "role: name" of each object that took the focus, "gone" for one that no longer exists.
    static QStringList heard(const QJsonArray& focused);

    QString m_python;
};

namespace {
const char* const treeScript = QUILLOMARCH_SOURCE_DIR "/tests/support/atspi-tree.py";
const char* const readerScript = QUILLOMARCH_SOURCE_DIR "/tests/support/atspi-table-reader.py";
const QString tableName = QStringLiteral("Saved words");
constexpr int readerWaitMs = 180000;
// What a busy machine may take: a key reaches its widget once the bus has
// passed it by the reader's listeners; a window comes back to the front.
constexpr int slowWaitMs = 60000;
} // namespace

sqlite3* TestJournalAccessibilityBus::fiveFruitsInFront(int busyTimeoutMs)
{
    closeView();
    JournalStorage::setBusyTimeoutMs(busyTimeoutMs);
    openView();
    addFiveFruits();
    sqlite3* other = nullptr;
    if (sqlite3_open(QFile::encodeName(m_storage->databasePath()).constData(), &other) != SQLITE_OK) {
        sqlite3_close(other);
        return nullptr;
    }
    m_view->activateWindow();
    if (!QTest::qWaitFor([this] { return m_view->isActiveWindow(); }, slowWaitMs)) {
        sqlite3_close(other);
        return nullptr;
    }
    return other;
}

TestJournalAccessibilityBus::Listener::Listener(const QString& python)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(python, {QString::fromUtf8(readerScript), QString::number(QCoreApplication::applicationPid()),
                             tableName});
    // The reader's calls are answered by this process's event loop, which
    // must go on turning while it waits.
    (void)QTest::qWaitFor([&] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; },
                          readerWaitMs);
    m_ready = QJsonDocument::fromJson(m_process.readLine()).object().value("ready").toBool();
}

TestJournalAccessibilityBus::Listener::~Listener()
{
    m_process.closeWriteChannel();
    if (!QTest::qWaitFor([&] { return m_process.state() == QProcess::NotRunning; }, readerWaitMs)) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

QJsonObject TestJournalAccessibilityBus::Listener::ask(const QString& command)
{
    m_process.write(command.toUtf8() + '\n');
    if (!QTest::qWaitFor([&] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; },
                         readerWaitMs)) {
        return {};
    }
    return QJsonDocument::fromJson(m_process.readLine()).object();
}

QJsonArray TestJournalAccessibilityBus::Listener::focused()
{
    // Whatever this process still has to say goes out first.
    QCoreApplication::processEvents();
    const QString mark = QStringLiteral("mark-%1").arg(++m_marks);
    m_mark.setAccessibleDescription(mark);
    const QJsonObject answer = ask("heard " + mark);
    m_names = answer.value("names").toArray();
    m_spoken = answer.value("spoken").toArray();
    return answer.value("focused").toArray();
}

QStringList TestJournalAccessibilityBus::heard(const QJsonArray& focused)
{
    QStringList lines;
    for (const QJsonValue& value : focused) {
        const QJsonObject object = value.toObject();
        lines << (object.value("gone").toBool()
                      ? QStringLiteral("gone")
                      : object.value("role").toString() + ": " + object.value("name").toString());
    }
    return lines;
}

QMessageBox* TestJournalAccessibilityBus::activeDeleteConfirmation() const
{
    QMessageBox* alert = nullptr;
    const bool active = QTest::qWaitFor(
        [&] {
            alert = m_view->findChild<QMessageBox*>("deleteConfirmation");
            return alert && alert->isActiveWindow();
        },
        slowWaitMs);
    return active ? alert : nullptr;
}

bool TestJournalAccessibilityBus::keyboardOnCell(int row, int column)
{
    QTableView* table = m_view->table();
    table->setFocus(Qt::OtherFocusReason);
    table->setCurrentIndex(cell(row, column));
    return QTest::qWaitFor([table] { return table->hasFocus(); }, slowWaitMs);
}

QMessageBox* TestJournalAccessibilityBus::askToDelete(int row)
{
    if (!keyboardOnCell(row, JournalTableModel::DeleteColumn)) {
        return nullptr;
    }
    QTest::keyClick(m_view->table(), Qt::Key_Space);
    return activeDeleteConfirmation();
}

int TestJournalAccessibilityBus::rowOfWord(const QString& word) const
{
    return int(wordsInOrder().indexOf(word));
}

void TestJournalAccessibilityBus::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("needs the test run's X server (DISPLAY)");
    }
    m_python = AtspiReader::python();
    QVERIFY2(AtspiReader::available(), AtspiReader::missing);
}

void TestJournalAccessibilityBus::init()
{
    openView();
    addFiveFruits();
    m_view->activateWindow();
    // On the bus with its rows: the reader finds the table and its headers.
    QJsonObject answer;
    QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired() && !(answer = onTable({"headers"})).contains("headers")) {
        QTest::qWait(200);
    }
    QVERIFY2(answer.contains("headers"), "the journal's table never showed on the accessibility bus");
}

void TestJournalAccessibilityBus::cleanup()
{
    closeView();
}

QJsonObject TestJournalAccessibilityBus::onTable(const QStringList& command)
{
    QProcess reader;
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start(m_python, QStringList{QString::fromUtf8(treeScript), QString::number(QCoreApplication::applicationPid()),
                                       "--table", tableName} +
                               command);
    // The reader's calls are answered by this process's event loop, which
    // must go on turning while it waits.
    if (!QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 180000)) {
        reader.kill();
        reader.waitForFinished(10000);
        return {};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

QJsonObject TestJournalAccessibilityBus::headerNamed(const QJsonArray& headers, const QString& name)
{
    for (const QJsonValue& header : headers) {
        if (header.toObject().value("name").toString() == name) {
            return header.toObject();
        }
    }
    return {};
}

// The headers in the table's own tree can be focused; the ones whose column
// sorts have an action, and it sorts as a click does. Each column's sort is
// its description, and a change of it is told to the reader, for the
// column that lost the sort and for the one that took it.
void TestJournalAccessibilityBus::headerActionSortsAndTellsTheChange()
{
    const QStringList names{"Pronounce", "Word", "Definition", "Example", "POS", "Source", "Date", "Notes", "Delete"};
    const QJsonArray headers = onTable({"headers"}).value("headers").toArray();
    QStringList found;
    for (const QJsonValue& value : headers) {
        const QJsonObject header = value.toObject();
        found << header.value("name").toString();
        QCOMPARE(header.value("role").toString(), QStringLiteral("table column header"));
        QVERIFY2(header.value("states").toArray().contains("focusable"), qPrintable(found.last()));
    }
    QCOMPARE(found, names);
    QCOMPARE(headerNamed(headers, "Date").value("description").toString(), QStringLiteral("Sorted descending"));
    QCOMPARE(headerNamed(headers, "Word").value("description").toString(), QString());
    QCOMPARE(headerNamed(headers, "Word").value("actions").toArray(), QJsonArray{"Press"});
    // A column that does not sort offers nothing to do.
    QCOMPARE(headerNamed(headers, "Source").value("actions").toArray(), QJsonArray{});

    const QStringList az{"Apple", "banana", "cherry", "mango", "pear"};
    const QStringList za{"pear", "mango", "cherry", "banana", "Apple"};
    QJsonObject sorted = onTable({"sort", QString::number(JournalTableModel::WordColumn), "2"});
    QVERIFY(sorted.value("acted").toBool());
    QCOMPARE(wordsInOrder(), az);
    QHeaderView* header = m_view->table()->horizontalHeader();
    QCOMPARE(header->sortIndicatorSection(), int(JournalTableModel::WordColumn));
    QJsonArray events = sorted.value("events").toArray();
    QCOMPARE(events.size(), 2);
    QVERIFY2(events.contains(QJsonObject{{"name", "Date"}, {"description", ""}}),
             QJsonDocument(events).toJson().constData());
    QVERIFY2(events.contains(QJsonObject{{"name", "Word"}, {"description", "Sorted ascending"}}),
             QJsonDocument(events).toJson().constData());
    QCOMPARE(headerNamed(sorted.value("headers").toArray(), "Word").value("description").toString(),
             QStringLiteral("Sorted ascending"));
    QCOMPARE(headerNamed(sorted.value("headers").toArray(), "Date").value("description").toString(), QString());

    // Again on the same column: the sort turns round, and the reader hears it.
    sorted = onTable({"sort", QString::number(JournalTableModel::WordColumn), "1"});
    QCOMPARE(wordsInOrder(), za);
    events = sorted.value("events").toArray();
    QCOMPARE(events, (QJsonArray{QJsonObject{{"name", "Word"}, {"description", "Sorted descending"}}}));
}

void TestJournalAccessibilityBus::rowButtonActsAsItsClick_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("name");
    QTest::newRow("pronounce") << int(JournalTableModel::PronounceColumn) << "Pronounce cherry";
    QTest::newRow("delete") << int(JournalTableModel::DeleteColumn) << "Delete cherry";
}

// A row button's action on the bus does what its click does: the speaker
// says the row's word, the trash asks before anything goes.
void TestJournalAccessibilityBus::rowButtonActsAsItsClick()
{
    QFETCH(int, column);
    QFETCH(QString, name);
    const QJsonObject pressed = onTable({"press", "0", QString::number(column)});
    QCOMPARE(pressed.value("cell").toObject().value("name").toString(), name);
    QCOMPARE(pressed.value("cell").toObject().value("actions").toArray().first().toString(), QStringLiteral("Press"));
    QVERIFY(pressed.value("acted").toBool());
    if (column == JournalTableModel::PronounceColumn) {
        QCOMPARE(m_speaker->pronounced, QStringList{"cherry"});
        QVERIFY(!m_view->findChild<QMessageBox*>("deleteConfirmation"));
        return;
    }
    QVERIFY(m_speaker->pronounced.isEmpty());
    auto* alert = waitForChild<QMessageBox>("deleteConfirmation");
    QVERIFY(alert);
    QVERIFY2(alert->informativeText().contains("\"cherry\""), qPrintable(alert->informativeText()));
    // Nothing goes without the answer.
    QCOMPARE(m_storage->entries().size(), 5);
}

void TestJournalAccessibilityBus::editorNamedByItsColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("name");
    QTest::newRow("word") << int(JournalTableModel::WordColumn) << "Word";
    QTest::newRow("definition") << int(JournalTableModel::DefinitionColumn) << "Definition";
}

// A text cell's action opens its editor, as a click does; the editor that
// takes the focus is named by its column.
void TestJournalAccessibilityBus::editorNamedByItsColumn()
{
    QFETCH(int, column);
    QFETCH(QString, name);
    const QJsonObject pressed = onTable({"press", "0", QString::number(column), "text"});
    QVERIFY(pressed.value("acted").toBool());
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY2(field && m_view->table()->isAncestorOf(field), "no cell editor took the focus");
    const QJsonObject editor = pressed.value("focused").toObject();
    QCOMPARE(editor.value("name").toString(), name);
}

// Tab into the table: the reader hears the column header the keyboard is on
// and then, at the next Tab, the first cell; nothing between them, and not
// the table or the row of headers after the header.
void TestJournalAccessibilityBus::tabIntoTheTableFocusesTheHeaderThenACell()
{
    QTRY_VERIFY(m_view->isActiveWindow());
    auto* exportButton = m_view->findChild<QAbstractButton*>("export");
    QVERIFY(exportButton);
    exportButton->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(exportButton->hasFocus());

    QProcess reader;
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start(m_python, {QString::fromUtf8(treeScript), QString::number(QCoreApplication::applicationPid()),
                            "--focus-until", "table cell"});
    QByteArray output;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     output += reader.readAllStandardOutput();
                     return output.contains("listening") || reader.state() == QProcess::NotRunning;
                 },
                 180000),
             "the reader never listened");
    QVERIFY2(output.contains("listening"), output.constData());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), m_view->table()->horizontalHeader());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_view->table()));
    QVERIFY(QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 180000));
    output += reader.readAllStandardOutput();
    // The last line is the answer, after the one that said it listened.
    const QJsonObject answer = QJsonDocument::fromJson(output.trimmed().split('\n').last()).object();
    QStringList heard;
    for (const QJsonValue& value : answer.value("focused").toArray()) {
        heard << value.toObject().value("role").toString() + ": " + value.toObject().value("name").toString();
    }
    const QStringList wanted{"table column header: Date", "table cell: Pronounce cherry"};
    QVERIFY2(heard == wanted, qPrintable(heard.join(" | ")));
}

void TestJournalAccessibilityBus::cellsSayWhetherTheyCanBeEdited_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("readOnly");
    using C = JournalTableModel;
    QTest::newRow("word") << "cherry" << int(C::WordColumn) << true << false;
    QTest::newRow("definition") << "cherry" << int(C::DefinitionColumn) << true << false;
    QTest::newRow("example") << "cherry" << int(C::ExampleColumn) << true << false;
    QTest::newRow("notes") << "cherry" << int(C::NotesColumn) << true << false;
    QTest::newRow("empty part of speech") << "kiwi" << int(C::PartOfSpeechColumn) << true << false;
    QTest::newRow("part of speech badge") << "cherry" << int(C::PartOfSpeechColumn) << false << true;
    QTest::newRow("AI notes with word lists") << "lime" << int(C::NotesColumn) << false << true;
    QTest::newRow("source") << "lime" << int(C::SourceColumn) << false << true;
    QTest::newRow("date") << "cherry" << int(C::DateColumn) << false << true;
    // Buttons: acted on, neither edited nor only read.
    QTest::newRow("pronounce") << "cherry" << int(C::PronounceColumn) << false << false;
    QTest::newRow("delete") << "cherry" << int(C::DeleteColumn) << false << false;
}

// A reader tells a cell that can be edited from one that can only be read.
void TestJournalAccessibilityBus::cellsSayWhetherTheyCanBeEdited()
{
    QFETCH(QString, word);
    QFETCH(int, column);
    QFETCH(bool, editable);
    QFETCH(bool, readOnly);
    addEntries({entry("kiwi", "fruit kiwi", {}, std::nullopt, QString()),
                entry("lime", "fruit lime", "Synonyms: citrus. Antonyms: none", QStringLiteral("AI"))});
    Listener reader(m_python);
    QVERIFY2(reader.isReady(), "the reader found no journal table");
    const QJsonObject cell = reader.ask(QStringLiteral("cell %1 %2").arg(rowOfWord(word)).arg(column));
    const QJsonArray states = cell.value("states").toArray();
    const QByteArray seen = QJsonDocument(cell).toJson(QJsonDocument::Compact);
    QCOMPARE(cell.value("role").toString(), QStringLiteral("table cell"));
    QVERIFY2(states.contains("editable") == editable, seen.constData());
    QVERIFY2(states.contains("read only") == readOnly, seen.constData());
}

void TestJournalAccessibilityBus::editedCellIsHeardByItsNewName_data()
{
    QTest::addColumn<int>("edited");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("read");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    using C = JournalTableModel;
    QTest::newRow("definition") << int(C::DefinitionColumn) << "a small red stone fruit" << int(C::DefinitionColumn)
                                << "fruit cherry"
                                << "a small red stone fruit";
    // The row's buttons are named by its word.
    QTest::newRow("word, its delete button") << int(C::WordColumn) << "morello" << int(C::DeleteColumn)
                                             << "Delete cherry"
                                             << "Delete morello";
}

// F2, new text, Return: the reader that held the cell before hears its new
// name, and reads it from then on; the focus comes back to the edited cell
// under that name.
void TestJournalAccessibilityBus::editedCellIsHeardByItsNewName()
{
    QFETCH(int, edited);
    QFETCH(QString, typed);
    QFETCH(int, read);
    QFETCH(QString, before);
    QFETCH(QString, after);
    const int row = rowOfWord("cherry");
    QTableView* table = m_view->table();
    QTRY_VERIFY(m_view->isActiveWindow());
    table->setFocus(Qt::OtherFocusReason);
    table->setCurrentIndex(cell(row, edited));
    QTRY_VERIFY(table->hasFocus());

    Listener reader(m_python);
    QVERIFY2(reader.isReady(), "the reader found no journal table");
    const QString held = QStringLiteral("cell %1 %2").arg(row).arg(read);
    QCOMPARE(reader.ask(held).value("name").toString(), before);
    (void)reader.focused();

    QTest::keyClick(table, Qt::Key_F2);
    QLineEdit* editor = nullptr;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                     return editor && table->isAncestorOf(editor);
                 },
                 slowWaitMs),
             "F2 opened no editor");
    editor->selectAll();
    QTest::keyClicks(editor, typed);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(table), slowWaitMs);
    JournalWait::settled(*m_storage);
    QCOMPARE(cell(row, edited).data().toString(), typed);

    const QStringList focus = heard(reader.focused());
    QVERIFY2(!focus.isEmpty() && focus.last() == "table cell: " + typed, qPrintable(focus.join(" | ")));
    QVERIFY2(reader.names().contains(QJsonObject{{"role", "table cell"}, {"name", after}}),
             QJsonDocument(reader.names()).toJson().constData());
    QCOMPARE(reader.ask(held).value("name").toString(), after);
}

void TestJournalAccessibilityBus::deleteLeavesTheFocusOnTheRowInItsPlace_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("focusAfter");
    QTest::addColumn<int>("rowAfter");
    // Newest first: cherry, banana, mango, Apple, pear.
    QTest::newRow("a row in the middle") << "banana" << "Delete mango" << 1;
    QTest::newRow("the first row") << "cherry" << "Delete banana" << 0;
    QTest::newRow("the last row: the one above") << "pear" << "Delete Apple" << 3;
}

// Delete on a row's trash, then "Delete" in the confirmation: once the row
// has gone, the reader hears one thing, the trash of the row that took its
// place, a cell that is there; nothing of the row that went.
void TestJournalAccessibilityBus::deleteLeavesTheFocusOnTheRowInItsPlace()
{
    QFETCH(QString, word);
    QFETCH(QString, focusAfter);
    QFETCH(int, rowAfter);
    QTableView* table = m_view->table();
    QTRY_VERIFY(m_view->isActiveWindow());
    QMessageBox* alert = askToDelete(rowOfWord(word));
    QVERIFY(alert);

    Listener reader(m_python);
    QVERIFY2(reader.isReady(), "the reader found no journal table");
    (void)reader.focused();
    QAbstractButton* confirm = nullptr;
    for (QAbstractButton* button : alert->buttons()) {
        confirm = button->text() == "Delete" ? button : confirm;
    }
    QVERIFY(confirm);
    confirm->click();
    // Back to the main window, as the window manager brings it back.
    m_view->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(table->hasFocus(), slowWaitMs);
    JournalWait::settled(*m_storage);
    QCOMPARE(m_storage->entries().size(), 4);
    QVERIFY(!wordsInOrder().contains(word));
    QCOMPARE(table->currentIndex(), cell(rowAfter, JournalTableModel::DeleteColumn));

    const QJsonArray focused = reader.focused();
    QVERIFY2(heard(focused) == QStringList{"table cell: " + focusAfter}, qPrintable(heard(focused).join(" | ")));
    const QJsonObject place = focused.first().toObject();
    QCOMPARE(place.value("row").toInt(), rowAfter);
    QCOMPARE(place.value("column").toInt(), int(JournalTableModel::DeleteColumn));
}

void TestJournalAccessibilityBus::keysWhileADeleteWaitsAreHeardAtOnce_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QString>("heardThere");
    // cherry, (banana gone), mango, Apple, pear: the keyboard is on mango's trash.
    QTest::newRow("Down") << int(Qt::Key_Down) << false << "Delete Apple";
    QTest::newRow("Up") << int(Qt::Key_Up) << false << "Delete cherry";
    QTest::newRow("Tab") << int(Qt::Key_Tab) << false << "Pronounce Apple";
    QTest::newRow("Shift+Tab, to an empty Notes cell") << int(Qt::Key_Tab) << true << "empty";
}

// Another program holds the file while a delete waits for it: the row has
// left the list, and the reader hears the row in its place once. A key that
// moves the keyboard meanwhile is heard at once, where it goes, once; the
// file's answer moves nothing more.
void TestJournalAccessibilityBus::keysWhileADeleteWaitsAreHeardAtOnce()
{
    QFETCH(int, key);
    QFETCH(bool, shift);
    QFETCH(QString, heardThere);
    // The delete waits as long as the lock is held.
    sqlite3* other = fiveFruitsInFront(readerWaitMs);
    const auto closeOther = qScopeGuard([other] { sqlite3_close(other); });
    QVERIFY(other);
    QTableView* table = m_view->table();
    QVERIFY(keyboardOnCell(rowOfWord("banana"), JournalTableModel::DeleteColumn));
    m_view->confirmDelete(cell(rowOfWord("banana"), 0).data(JournalTableModel::EntryIdRole).toUuid());
    QMessageBox* alert = activeDeleteConfirmation();
    QVERIFY(alert);

    Listener reader(m_python);
    QVERIFY2(reader.isReady(), "the reader found no journal table");
    (void)reader.focused();
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    for (QAbstractButton* button : alert->buttons()) {
        if (button->text() == "Delete") {
            button->click();
        }
    }
    m_view->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(table->hasFocus(), slowWaitMs);
    // Gone from the list at once; the file has not taken the delete yet.
    QCOMPARE(m_storage->entries().size(), 4);
    QCOMPARE(m_storage->savedEntries().size(), 5);
    QCOMPARE(table->currentIndex(), cell(rowOfWord("mango"), JournalTableModel::DeleteColumn));
    QJsonArray focused = reader.focused();
    QVERIFY2(heard(focused) == QStringList{"table cell: Delete mango"}, qPrintable(heard(focused).join(" | ")));

    const QModelIndex before = table->currentIndex();
    QTest::keyClick(table, Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
    QTRY_VERIFY_WITH_TIMEOUT(table->currentIndex() != before, slowWaitMs);
    const QModelIndex there = table->currentIndex();
    QCOMPARE(m_storage->savedEntries().size(), 5); // still waiting for the file
    focused = reader.focused();
    QVERIFY2(heard(focused) == QStringList{"table cell: " + heardThere}, qPrintable(heard(focused).join(" | ")));

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    JournalWait::settled(*m_storage);
    QCOMPARE(m_storage->savedEntries().size(), 4);
    QCOMPARE(table->currentIndex(), there);
    focused = reader.focused();
    QVERIFY2(focused.isEmpty(), qPrintable(heard(focused).join(" | ")));
}

void TestJournalAccessibilityBus::refusedWriteIsHeardWithoutMovingTheFocus_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("focusAfter"); // what the keyboard is on once the write has failed
    QTest::addColumn<QString>("notice");
    const QString save = QStringLiteral("Could not save to Journal. Try again?");
    QTest::newRow("a delete") << "delete"
                              << "Delete mango"
                              << "Could not delete from Journal. Try again?";
    QTest::newRow("an edit") << "edit"
                             << "fruit banana, edited" << save;
    QTest::newRow("Add Word") << "add"
                              << "empty" << save;
}

// Another program holds the file past the time-out: a delete, an edit or
// Add Word fails, and the save-failure bar comes. A reader hears its text
// (naming a delete that failed as a delete) once, as a notification, while the keyboard stays where the write
// left it (one focus event there, none after); the bar's "try again" from the keyboard leaves the keyboard on
// the rows, heard once, when the bar goes.
void TestJournalAccessibilityBus::refusedWriteIsHeardWithoutMovingTheFocus()
{
    QFETCH(QString, write);
    QFETCH(QString, focusAfter);
    QFETCH(QString, notice);
    sqlite3* other = fiveFruitsInFront(50);
    const auto closeOther = qScopeGuard([other] { sqlite3_close(other); });
    QVERIFY(other);
    QTableView* table = m_view->table();
    const int column = write == "edit" ? int(JournalTableModel::DefinitionColumn) : int(JournalTableModel::DeleteColumn);
    QVERIFY(keyboardOnCell(rowOfWord("banana"), column));
    QMessageBox* alert = nullptr;
    if (write == "delete") {
        QTest::keyClick(table, Qt::Key_Space);
        alert = activeDeleteConfirmation();
        QVERIFY(alert);
    }

    Listener reader(m_python);
    QVERIFY2(reader.isReady(), "the reader found no journal table");
    (void)reader.focused();
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    if (write == "delete") {
        for (QAbstractButton* button : alert->buttons()) {
            if (button->text() == "Delete") {
                button->click();
            }
        }
        m_view->activateWindow();
    } else if (write == "edit") {
        QTest::keyClick(table, Qt::Key_F2);
        QLineEdit* editor = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] { return (editor = qobject_cast<QLineEdit*>(QApplication::focusWidget())) != nullptr; }, slowWaitMs));
        editor->end(false);
        QTest::keyClicks(editor, ", edited");
        (void)reader.focused();
        QTest::keyClick(editor, Qt::Key_Return);
    } else {
        auto* addWord = m_view->findChild<QAbstractButton*>("addWord");
        addWord->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(addWord->hasFocus());
        (void)reader.focused();
        QTest::keyClick(addWord, Qt::Key_Space);
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_storage->hasFailedChanges(), slowWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(table->hasFocus(), slowWaitMs);
    JournalWait::settled(*m_storage);
    QJsonArray focused = reader.focused();
    QVERIFY2(reader.spoken() == QJsonArray({QJsonObject{{"role", "notification"}, {"name", notice}}}),
             QJsonDocument(reader.spoken()).toJson().constData());
    QVERIFY2(heard(focused) == QStringList{"table cell: " + focusAfter}, qPrintable(heard(focused).join(" | ")));

    // Try again from the keyboard, the file still held: the bar goes while
    // the try waits, the keyboard goes back to the rows, and the failure is
    // heard again when it comes.
    auto* retry = m_view->findChild<QAbstractButton*>("journalSaveRetry");
    retry->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(retry->hasFocus());
    (void)reader.focused();
    QTest::keyClick(retry, Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(table->hasFocus() && m_storage->hasFailedChanges(), slowWaitMs);
    JournalWait::settled(*m_storage);
    focused = reader.focused();
    QVERIFY2(heard(focused) == QStringList{"table cell: " + focusAfter}, qPrintable(heard(focused).join(" | ")));
    QVERIFY2(reader.spoken() == QJsonArray({QJsonObject{{"role", "notification"}, {"name", notice}}}),
             QJsonDocument(reader.spoken()).toJson().constData());
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
}

// The last row deleted: the page that stands in for the table says the
// journal is empty, and the reader hears its heading once, where the
// keyboard is now, not an unnamed page.
void TestJournalAccessibilityBus::lastRowDeletedLeavesTheFocusOnTheEmptyPage()
{
    for (const char* word : {"cherry", "banana", "mango", "Apple"}) {
        QVERIFY(JournalWait::remove(*m_storage, cell(rowOfWord(word), 0).data(JournalTableModel::EntryIdRole).toUuid()));
    }
    QTRY_VERIFY(m_view->isActiveWindow());
    QMessageBox* alert = askToDelete(0);
    QVERIFY(alert);

    Listener reader(m_python);
    QVERIFY2(reader.isReady(), "the reader found no journal table");
    (void)reader.focused();
    for (QAbstractButton* button : alert->buttons()) {
        if (button->text() == "Delete") {
            button->click();
        }
    }
    m_view->activateWindow();
    auto* heading = m_view->findChild<QLabel*>("journalEmptyTitle");
    QTRY_VERIFY_WITH_TIMEOUT(heading->hasFocus(), slowWaitMs);
    JournalWait::settled(*m_storage);
    QCOMPARE(m_view->content(), JournalView::Content::emptyState);
    const QJsonArray focused = reader.focused();
    QVERIFY2(heard(focused) == QStringList{"heading: No words yet"}, qPrintable(heard(focused).join(" | ")));
    QVERIFY(!focused.first().toObject().value("gone").toBool());
}

void TestJournalAccessibilityBus::addWordTakesTheKeyboardToTheNewWordCell_data()
{
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("Space on Add Word") << true;
    QTest::newRow("a click on Add Word") << false;
}

// Add Word: the reader hears the new row's Word cell, empty ("empty", not
// nothing) and ready to be edited, and nothing else; typing there writes the word (no editor opens
// by itself: a click leaves the row as it is until a key or a click on the
// cell). The row's buttons say which row they act on.
void TestJournalAccessibilityBus::addWordTakesTheKeyboardToTheNewWordCell()
{
    QFETCH(bool, byKeyboard);
    QTableView* table = m_view->table();
    auto* addWord = m_view->findChild<QAbstractButton*>("addWord");
    QVERIFY(addWord);
    QTRY_VERIFY(m_view->isActiveWindow());
    addWord->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(addWord->hasFocus());

    Listener reader(m_python);
    QVERIFY2(reader.isReady(), "the reader found no journal table");
    (void)reader.focused();
    if (byKeyboard) {
        QTest::keyClick(addWord, Qt::Key_Space);
    } else {
        QTest::mouseClick(addWord, Qt::LeftButton);
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_storage->entries().size(), 6, slowWaitMs);
    const QUuid blank = m_storage->entries().first().id;
    QCOMPARE(cell(0, 0).data(JournalTableModel::EntryIdRole).toUuid(), blank);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(table));
    QCOMPARE(table->currentIndex(), cell(0, JournalTableModel::WordColumn));
    for (const QLineEdit* editor : table->viewport()->findChildren<QLineEdit*>()) {
        QVERIFY2(!editor->isVisible(), "an editor opened by itself");
    }

    const QJsonArray focused = reader.focused();
    QVERIFY2(heard(focused) == QStringList{"table cell: empty"}, QJsonDocument(focused).toJson().constData());
    const QJsonObject wordCell = focused.first().toObject();
    QCOMPARE(wordCell.value("row").toInt(), 0);
    QCOMPARE(wordCell.value("column").toInt(), int(JournalTableModel::WordColumn));
    QVERIFY2(wordCell.value("states").toArray().contains("editable"),
             QJsonDocument(wordCell).toJson().constData());
    QCOMPARE(reader.ask(QStringLiteral("cell 0 %1").arg(JournalTableModel::DeleteColumn)).value("name").toString(),
             QStringLiteral("Delete row without a word"));
    QCOMPARE(reader.ask(QStringLiteral("cell 0 %1").arg(JournalTableModel::PronounceColumn)).value("name").toString(),
             QStringLiteral("Pronounce row without a word"));

    // Typed, the word goes into the cell; Return writes it and adds nothing.
    QTest::keyClick(table, 'q');
    QLineEdit* editor = nullptr;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                     return editor && table->isAncestorOf(editor);
                 },
                 slowWaitMs),
             "a typed key opened no editor");
    QTest::keyClicks(editor, "uokka");
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(table), slowWaitMs);
    JournalWait::settled(*m_storage);
    QCOMPARE(m_storage->entries().size(), 6);
    QCOMPARE(m_storage->entry(blank)->word, QStringLiteral("quokka"));
    (void)reader.focused();
    QVERIFY2(reader.names().contains(QJsonObject{{"role", "table cell"}, {"name", "Delete quokka"}}),
             QJsonDocument(reader.names()).toJson().constData());
    QCOMPARE(reader.ask(QStringLiteral("cell 0 %1").arg(JournalTableModel::DeleteColumn)).value("name").toString(),
             QStringLiteral("Delete quokka"));
}

int main(int argc, char** argv)
{
    // Qt serves the bus only when a reader asks for it, or always with this.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    TestEnvironment::setUp();
    QApplication app(argc, argv);
    TestJournalAccessibilityBus tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "TestJournalAccessibilityBus.moc"
