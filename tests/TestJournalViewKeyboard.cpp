#include "FocusWalk.h"
#include "JournalViewFixture.h"
#include "TestEnvironment.h"

#include "views/journal/JournalHeaderView.h"

#include <QApplication>
#include <QHeaderView>
#include <QVBoxLayout>

// Editing a cell and working the table by keyboard: commits, the Tab order,
// the headers and the keys on a cell, and a cell left open as the tab ends.
class TestJournalViewKeyboard : public QObject, public JournalViewFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void editCommitsOnReturnAndOnLeavingTheCell();
    void tabStopsAtHeadersEditableCellsAndButtonsThenLeaves();
    void headersSortByKeyboard();
    void keysOnACell_data();
    void keysOnACell();
    void cellOpenWhenTheViewEndsIsSavedWhileTheViewIsWhole_data();
    void cellOpenWhenTheViewEndsIsSavedWhileTheViewIsWhole();
};

void TestJournalViewKeyboard::init()
{
    openView();
}

void TestJournalViewKeyboard::cleanup()
{
    closeView();
}

void TestJournalViewKeyboard::editCommitsOnReturnAndOnLeavingTheCell()
{
    const WordEntry saved = entry("lucid", "Clear.");
    addEntries({saved});

    commitWithReturn(0, JournalTableModel::DefinitionColumn, "Expressed clearly, easy to understand");
    QTRY_COMPARE(m_storage->entry(saved.id)->definition, QStringLiteral("Expressed clearly, easy to understand"));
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

// The keyboard's way through the journal: Tab from Export CSV enters the
// table at its column headers, then stops at the cells where something can
// be typed or pressed (the row buttons; never at a badge, a date or
// read-only notes), and after the last one goes on to Add Word; Shift+Tab
// walks back the same way and out to Export CSV. Nothing wraps round, and
// no stop opens an editor.
void TestJournalViewKeyboard::tabStopsAtHeadersEditableCellsAndButtonsThenLeaves()
{
    ManualClock clock(QDateTime(QDate(2026, 9, 28), QTime(9, 30)));
    // Listed newest first: "sonder" (all text empty but the word), then "halcyon".
    addEntries({entry("halcyon", "Calm and peaceful.", "Synonyms: calm. Antonyms: stormy", "AI", "adjective")});
    clock.advance(60'000);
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
    auto press = [](Qt::Key key) {
        QWidget* before = QApplication::focusWidget();
        QVERIFY(before);
        QTest::keyClick(before, key);
        QTRY_VERIFY(QApplication::focusWidget() &&
                    (QApplication::focusWidget() != before ||
                     QApplication::focusWidget()->inherits("JournalTableView")));
        QCoreApplication::processEvents();
    };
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
    const QStringList unnamed = FocusWalk::controlsWithoutName(m_view.get());
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
}

// The headers by keyboard as by the pointer: Home, End and the arrows move
// between them, Return or Space sorts by the one the keyboard is on and
// turns the sort round; the button and source columns leave the order as it was.
void TestJournalViewKeyboard::headersSortByKeyboard()
{
    addFiveFruits();
    const auto order = [&] { return wordsInOrder(); };
    m_view->activateWindow();
    QTRY_VERIFY(m_view->isActiveWindow());
    auto* header = qobject_cast<JournalHeaderView*>(m_view->table()->horizontalHeader());
    QVERIFY(header);
    m_view->findChild<QAbstractButton*>("export")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(header));
    QCOMPARE(header->currentSection(), int(JournalTableModel::DateColumn)); // the sorted one first

    const QStringList newest{"cherry", "banana", "mango", "Apple", "pear"};
    const QStringList az{"Apple", "banana", "cherry", "mango", "pear"};
    const QStringList za{"pear", "mango", "cherry", "banana", "Apple"};
    QCOMPARE(order(), newest);
    QTest::keyClick(header, Qt::Key_Home);
    QCOMPARE(header->currentSection(), int(JournalTableModel::PronounceColumn));
    QTest::keyClick(header, Qt::Key_Right);
    QCOMPARE(header->currentSection(), int(JournalTableModel::WordColumn));
    QTest::keyClick(header, Qt::Key_Return);
    QCOMPARE(order(), az);
    QTest::keyClick(header, Qt::Key_Space);
    QCOMPARE(order(), za);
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

void TestJournalViewKeyboard::keysOnACell_data()
{
    using C = JournalTableModel;
    QTest::addColumn<int>("column"); // on the first row, "drop"; "keep" below
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("outcome");

    QTest::newRow("F2 opens the editor") << int(C::WordColumn) << int(Qt::Key_F2) << "editor: drop";
    QTest::newRow("Return opens the editor") << int(C::DefinitionColumn) << int(Qt::Key_Return) << "editor: Goes.";
    QTest::newRow("typing opens the editor") << int(C::WordColumn) << int(Qt::Key_X) << "editor: x";
    QTest::newRow("Right moves on") << int(C::WordColumn) << int(Qt::Key_Right) << "cell: 0,2";
    QTest::newRow("Down moves on") << int(C::WordColumn) << int(Qt::Key_Down) << "cell: 1,1";
    QTest::newRow("Left onto the speaker") << int(C::WordColumn) << int(Qt::Key_Left) << "cell: 0,0";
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
void TestJournalViewKeyboard::keysOnACell()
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

    QTest::keyClick(table, Qt::Key(key));
    QCoreApplication::processEvents();
    QString happened;
    auto* alert = m_view->findChild<QMessageBox*>("deleteConfirmation");
    if (!editors().isEmpty()) {
        happened = "editor: " + editors().first()->text();
        QVERIFY(editors().first()->hasFocus());
    } else if (!m_speaker->pronounced.isEmpty()) {
        happened = "pronounced: " + m_speaker->pronounced.join(", ");
    } else if (alert && alert->isVisible()) {
        happened = alert->informativeText().contains("\"drop\"") ? "asks: drop" : "asks: " + alert->informativeText();
        alert->reject();
    } else {
        happened = QStringLiteral("cell: %1,%2").arg(table->currentIndex().row()).arg(table->currentIndex().column());
    }
    QCOMPARE(happened, outcome);
    QCOMPARE(m_storage->entries().size(), 2);
}

// A user who types in a cell and quits with it still open: the text is saved,
// and the store's news of it reaches no half-destroyed view (whose slots would
// run on members already gone).
void TestJournalViewKeyboard::cellOpenWhenTheViewEndsIsSavedWhileTheViewIsWhole_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("ending");
    QTest::newRow("notes, view deleted") << int(JournalTableModel::NotesColumn) << "deleted";
    QTest::newRow("definition, view deleted") << int(JournalTableModel::DefinitionColumn) << "deleted";
    QTest::newRow("notes, window around it deleted") << int(JournalTableModel::NotesColumn) << "parentDeleted";
    QTest::newRow("notes, closed, then deleted") << int(JournalTableModel::NotesColumn) << "closed";
}

void TestJournalViewKeyboard::cellOpenWhenTheViewEndsIsSavedWhileTheViewIsWhole()
{
    QFETCH(int, column);
    QFETCH(QString, ending);
    const WordEntry saved = entry("lucid", "Clear.");
    addEntries({saved});

    std::unique_ptr<QWidget> window;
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
    editor->selectAll();
    editor->del();
    QTest::keyClicks(editor, "typed before quitting");

    QObject context;
    const QObject* view = m_view.get();
    bool viewDestroyed = false;
    connect(view, &QObject::destroyed, &context, [&] { viewDestroyed = true; });
    int changesSeenHalfDestroyed = 0;
    connect(m_storage.get(), &JournalStorage::entriesChanged, &context, [&] {
        if (!viewDestroyed && !view->inherits("JournalView")) {
            ++changesSeenHalfDestroyed;
        }
    });

    if (ending == "closed") {
        m_view->close();
    }
    if (ending == "parentDeleted") {
        m_view.release(); // the window owns it
        window.reset();
    } else {
        m_view.reset();
    }
    QVERIFY(viewDestroyed);

    const auto text = [&] {
        const std::optional<WordEntry> e = m_storage->entry(saved.id);
        return column == JournalTableModel::NotesColumn ? e->notes : e->definition;
    };
    QTRY_COMPARE(text(), QStringLiteral("typed before quitting"));
    QCOMPARE(changesSeenHalfDestroyed, 0);
}

QUILLOMARCH_GUITEST_MAIN(TestJournalViewKeyboard)
#include "TestJournalViewKeyboard.moc"
