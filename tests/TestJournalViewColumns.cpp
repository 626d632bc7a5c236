/*
 * Checks the journal table's columns through the fixture's view and storage. It covers which cells
 * can be edited and what they show for each kind of source, and how JournalCellDelegate names a
 * stored source tag. It also checks how the header shares the viewport width among all columns at
 * several window sizes. init opens a fresh view for each test and cleanup closes it.
 */
#include "JournalViewFixture.h"
#include "TestEnvironment.h"

#include "views/journal/JournalCellDelegate.h"

#include <QHeaderView>
#include <QScrollBar>

// The table's columns and cells: which cells can be edited, what the source
// cell names, and columns that fit the width of the tab.
class TestJournalViewColumns : public QObject, public JournalViewFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cellsByKind_data();
    void cellsByKind();
    void sourceCellNamesTheSource_data();
    void sourceCellNamesTheSource();
    void columnsFitTheWidth_data();
    void columnsFitTheWidth();
};

void TestJournalViewColumns::init()
{
    openView();
}

void TestJournalViewColumns::cleanup()
{
    closeView();
}

void TestJournalViewColumns::cellsByKind_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("pos");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<bool>("posEditable");
    QTest::addColumn<bool>("notesEditable");
    QTest::addColumn<QString>("notesShown");

    // In these rows the part of speech is editable only when it is empty. Notes are read-only only
    // for the exact tag "AI" with list-shaped notes, which are shown split into one line per list.
    QTest::newRow("AI notes with both lists: two lines, read-only")
        << "AI" << "noun" << "Synonyms: calm, still. Antonyms: loud" << false << false
        << "Synonyms: calm, still\nAntonyms: loud";
    QTest::newRow("AI notes without lists stay editable") << "AI" << "" << "just a note" << true << true << "just a note";
    // The tag comparison is case-sensitive, so "ai" notes are shown verbatim and stay editable.
    QTest::newRow("tag differing in case is not AI")
        << "ai" << "noun" << "Synonyms: calm" << false << true << "Synonyms: calm";
    QTest::newRow("dictionary notes stay editable")
        << "NOAD" << "noun" << "Synonyms: calm. Antonyms: loud" << false << true << "Synonyms: calm. Antonyms: loud";
}

void TestJournalViewColumns::cellsByKind()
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
    // Source and date cells are read-only in every row; the pronounce and delete cells name the
    // word in their tooltips.
    QVERIFY(!(cell(0, JournalTableModel::SourceColumn).flags() & Qt::ItemIsEditable));
    QVERIFY(!(cell(0, JournalTableModel::DateColumn).flags() & Qt::ItemIsEditable));
    QCOMPARE(cell(0, JournalTableModel::PronounceColumn).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Pronounce tranquil"));
    QCOMPARE(cell(0, JournalTableModel::DeleteColumn).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Delete tranquil"));
}

void TestJournalViewColumns::sourceCellNamesTheSource_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    // The system dictionary here is WordNet; its stored tag stays.
    QTest::newRow("system dictionary") << "NOAD" << "WordNet";
    // Only "NOAD" is renamed for display; every other tag, including free text from the user, is
    // shown unchanged.
    QTest::newRow("AI") << "AI" << "AI";
    QTest::newRow("Wiktionary") << "Wiktionary" << "Wiktionary";
    QTest::newRow("free dictionary") << "Free Dictionary API" << "Free Dictionary API";
    QTest::newRow("a tag of the user's own") << "From a novel" << "From a novel";
}

void TestJournalViewColumns::sourceCellNamesTheSource()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    addEntries({entry("tranquil", "Free from disturbance.", QString(), stored)});
    const QModelIndex source = cell(0, JournalTableModel::SourceColumn);
    QCOMPARE(JournalCellDelegate::sourceText(source.data().toString()), shown);
    QCOMPARE(source.data(Qt::ToolTipRole).toString(), shown);
    // The store keeps the stored value; the CSV names the source as the column shows it.
    QCOMPARE(*m_storage->entries().first().source, stored);
    // The last CSV column holds the shown name, not the stored tag.
    QVERIFY2(m_storage->exportToCSV().endsWith("," + shown + "\n"), qPrintable(m_storage->exportToCSV()));
}

void TestJournalViewColumns::columnsFitTheWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("the default window") << 800;
    QTest::newRow("the smallest window") << 700;
    QTest::newRow("a wide window") << 1600;
}

void TestJournalViewColumns::columnsFitTheWidth()
{
    // No horizontal scrolling at any window size the main window allows,
    // and every badge and date whole.
    QFETCH(int, width);
    // Fifteen rows fill the table before its columns are sized.
    addFifteenWords();
    m_view->resize(width, 560);
    QTableView* table = m_view->table();
    QHeaderView* header = table->horizontalHeader();
    // Adds up every section's width. It must equal the viewport width exactly, with no gap and no
    // overflow.
    auto total = [&] {
        int sum = 0;
        for (int column = 0; column < JournalTableModel::ColumnCount; ++column) {
            sum += header->sectionSize(column);
        }
        return sum;
    };
    // Polling is needed because the header is laid out again only after the resize is processed.
    QTRY_COMPARE(total(), table->viewport()->width());
    QCOMPARE(table->horizontalScrollBar()->maximum(), 0);

    // Each badge column must fit its widest expected content as the delegate measures it:
    // "adjective", the longest source name and a sample date's text.
    QVERIFY(header->sectionSize(JournalTableModel::PartOfSpeechColumn) >=
            JournalCellDelegate::partOfSpeechCellWidth("adjective"));
    QVERIFY(header->sectionSize(JournalTableModel::SourceColumn) >=
            JournalCellDelegate::sourceCellWidth("Free Dictionary API"));
    QVERIFY(header->sectionSize(JournalTableModel::DateColumn) >=
            JournalCellDelegate::dateCellWidth(JournalTableModel::dateText(QDateTime(QDate(2026, 9, 30), QTime(9, 0)))));
    // The pronounce and delete columns stay at fixed widths of 30 and 40 at every window size.
    QCOMPARE(header->sectionSize(JournalTableModel::PronounceColumn), 30);
    QCOMPARE(header->sectionSize(JournalTableModel::DeleteColumn), 40);
    QVERIFY(header->sectionSize(JournalTableModel::WordColumn) >= 100);
    // The text columns keep the proportions of their ideal widths (150:300:250:280).
    const double word = header->sectionSize(JournalTableModel::WordColumn);
    const double example = header->sectionSize(JournalTableModel::ExampleColumn);
    const double notes = header->sectionSize(JournalTableModel::NotesColumn);
    // The definition column keeps at least the example's width, as its ideal of 300 exceeds 250.
    QVERIFY(header->sectionSize(JournalTableModel::DefinitionColumn) >= example);
    // The ideal ratio is 280/250 = 1.12, so an example column of 250 needs notes between about
    // 267.5 and 292.5.
    QVERIFY(qAbs(notes / example - 280.0 / 250.0) < 0.05);
    if (width >= 1600) {
        // With room to spare the others stay at their ideal widths and the text columns take the rest.
        QCOMPARE(header->sectionSize(JournalTableModel::PartOfSpeechColumn), 100);
        QCOMPARE(header->sectionSize(JournalTableModel::DateColumn), 110);
        QVERIFY(word > 150 && example > 250);
    }

    // Only the default width saves a screenshot to the artifacts folder.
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

QUILLOMARCH_GUITEST_MAIN(TestJournalViewColumns)
#include "TestJournalViewColumns.moc"
