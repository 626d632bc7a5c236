/*
 * Checks which rows the journal tab lists for a search and in what order the header clicks put
 * them. Each slot gets a view from the fixture in init, fills it through addEntries, then reads
 * the table model row by row. Data functions feed the search cases to their slot, so one slot runs
 * once for each row. The last slot checks that the match count is spoken only in answer to typing.
 */
#include "JournalViewFixture.h"
#include "TestEnvironment.h"

#include "views/journal/JournalToolbar.h"
#include "views/widgets/CountBadge.h"
#include "views/widgets/ReaderNotice.h"

#include <QAccessible>
#include <QHeaderView>
#include <QLabel>

// Which rows the tab lists and in what order: the search field and the
// column headers clicked.
class TestJournalViewSearch : public QObject, public JournalViewFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void search_data();
    void search();
    void searchIgnoresAccents_data();
    void searchIgnoresAccents();
    void sourceAnswersToTheNameItShows_data();
    void sourceAnswersToTheNameItShows();
    void headersSortAndTheButtonColumnsDoNot();
    void countIsToldOnlyAsAnAnswerToTyping();
};

void TestJournalViewSearch::init()
{
    // Runs before every slot, so each one works on a view the fixture has just opened; cleanup
    // closes it after each slot.
    openView();
}

void TestJournalViewSearch::cleanup()
{
    closeView();
}

void TestJournalViewSearch::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("listed");

    QTest::newRow("empty search lists all, newest first") << "" << QStringList{"Gamma", "beta", "alpha"};
    // Only alpha's source "AI" holds "ai", so the source column is searched and case is ignored.
    QTest::newRow("source AI matches lower-case ai") << "ai" << QStringList{"alpha"};
    // Gamma matches by its word and beta by its notes "comes before gamma"; alpha has neither.
    QTest::newRow("word or notes, case ignored") << "GAMMA" << QStringList{"Gamma", "beta"};
    QTest::newRow("definition") << "second" << QStringList{"beta"};
    // Gamma's part of speech and example both hold "interjection", yet nothing is listed, so
    // neither field is searched.
    QTest::newRow("part of speech and example are not searched") << "interjection" << QStringList{};
    // No field holds "alpha" followed by a space, so the typed text is matched as it stands,
    // trailing space and all.
    QTest::newRow("not trimmed") << "alpha " << QStringList{};
}

void TestJournalViewSearch::search()
{
    QFETCH(QString, text);
    QFETCH(QStringList, listed);
    // Advanced between adds so each entry is later than the one before, which fixes the
    // newest-first order the rows expect.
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
    // The badge counts the rows the search leaves, while journalTotal keeps counting the whole
    // journal (3) and is hidden when nothing matches.
    QCOMPARE(m_view->findChild<CountBadge*>("journalCountBadge")->text(), QString::number(listed.size()));
    QCOMPARE(m_view->findChild<QAbstractButton*>("playAll")->isEnabled(), !listed.isEmpty());
    QCOMPARE(m_view->findChild<QLabel*>("journalTotal")->isVisible(), !listed.isEmpty());
    QCOMPARE(m_view->findChild<QLabel*>("journalTotal")->text(), QStringLiteral("3 total words in journal"));
    // With no match the tab shows its no-results content, quoting the text as typed; clearing the
    // search brings the table back.
    if (listed.isEmpty()) {
        QCOMPARE(m_view->content(), JournalView::Content::noResults);
        QCOMPARE(m_view->findChild<QLabel*>("journalNoResultsText")->text(), "No results for \"" + text + "\"");
        m_view->setSearchText(QString());
        QCOMPARE(m_view->content(), JournalView::Content::table);
    }
}

void TestJournalViewSearch::searchIgnoresAccents_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("plain finds accented") << "naive" << QStringList{"naïve"};
    QTest::newRow("accented finds accented, case ignored") << "NAÏVE" << QStringList{"naïve"};
    // The diaeresis comes as a separate combining mark after the i, and it must still match the
    // stored word.
    QTest::newRow("decomposed as typed") << QString::fromUtf8("nai\xCC\x88ve") << QStringList{"naïve"};
    QTest::newRow("accented finds plain") << "café" << QStringList{"cafe"};
    QTest::newRow("inside a word") << "sume" << QStringList{"résumé"};
    QTest::newRow("in the definition") << "cliche" << QStringList{"résumé"};
    // The f is a different letter, not an accented e, so folding accents does not make it match.
    QTest::newRow("another letter is no accent") << "naïf" << QStringList{};
}

void TestJournalViewSearch::searchIgnoresAccents()
{
    QFETCH(QString, text);
    QFETCH(QStringList, listed);
    ManualClock clock;
    addEntries({entry("naïve", "Innocent.")});
    clock.advance(1000);
    addEntries({entry("cafe", "A coffee house.")});
    clock.advance(1000);
    addEntries({entry("résumé", "A summary, often a cliché.")});

    m_view->setSearchText(text);
    QStringList shown;
    for (int row = 0; row < m_view->table()->model()->rowCount(); ++row) {
        shown << cell(row, JournalTableModel::WordColumn).data().toString();
    }
    QCOMPARE(shown, listed);
}

void TestJournalViewSearch::sourceAnswersToTheNameItShows_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("name");
    QTest::newRow("the shown name") << "NOAD" << "WordNet" << true << "WordNet";
    QTest::newRow("the shown name, case ignored") << "NOAD" << "wordnet" << true << "WordNet";
    // The stored tag matches as well as the name shown in its place.
    QTest::newRow("the stored tag still finds it") << "NOAD" << "noad" << true << "WordNet";
    QTest::newRow("another source's name") << "NOAD" << "Wiktionary" << false << "WordNet";
    QTest::newRow("a tag shown as stored") << "Free Dictionary API" << "dictionary" << true << "Free Dictionary API";
    QTest::newRow("a tag of the user's own") << "From a novel" << "novel" << true << "From a novel";
}

// The source cell shows a stored tag by its display name: search finds the
// row by that name, and a screen reader reads that name, not the tag.
void TestJournalViewSearch::sourceAnswersToTheNameItShows()
{
    QFETCH(QString, stored);
    QFETCH(QString, text);
    QFETCH(bool, found);
    QFETCH(QString, name);
    addEntries({entry("tranquil", "Free from disturbance.", QString(), stored)});
    // Row 0 is the only row, since the slot adds one entry.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(m_view->table());
    QVERIFY(table && table->tableInterface());
    QAccessibleInterface* source = table->tableInterface()->cellAt(0, JournalTableModel::SourceColumn);
    QVERIFY(source);
    QCOMPARE(source->text(QAccessible::Name), name);

    m_view->setSearchText(text);
    // The row count after filtering is 1 when the text matches the entry and 0 when it does not.
    QCOMPARE(m_view->table()->model()->rowCount(), found ? 1 : 0);
}

void TestJournalViewSearch::headersSortAndTheButtonColumnsDoNot()
{
    addFiveFruits();
    const auto order = [&] { return wordsInOrder(); };
    // Before any click the rows are in the default order.
    QCOMPARE(order(), QStringList({"cherry", "banana", "mango", "Apple", "pear"}));

    QHeaderView* header = m_view->table()->horizontalHeader();
    auto clickHeader = [&](int column) {
        // Aims 10 pixels into the section, at half the header's height, so the click lands on that
        // column's header.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    };
    // The first click sorts ascending with case ignored ("Apple" before "banana"); the second
    // click reverses the order.
    clickHeader(JournalTableModel::WordColumn);
    QCOMPARE(order(), QStringList({"Apple", "banana", "cherry", "mango", "pear"}));
    clickHeader(JournalTableModel::WordColumn);
    QCOMPARE(order(), QStringList({"pear", "mango", "cherry", "banana", "Apple"}));
    // Clicks on these columns must leave both the order and the sort indicator on the Word column.
    for (int column : {int(JournalTableModel::SourceColumn), int(JournalTableModel::PronounceColumn),
                       int(JournalTableModel::DeleteColumn)}) {
        clickHeader(column);
        QCOMPARE(order(), QStringList({"pear", "mango", "cherry", "banana", "Apple"}));
        QCOMPARE(header->sortIndicatorSection(), int(JournalTableModel::WordColumn));
    }
}

QUILLOMARCH_GUITEST_MAIN(TestJournalViewSearch)
#include "TestJournalViewSearch.moc"

// A reader in the search field hears the count as the answer to what was
// typed; a word added or deleted elsewhere while the field has the keyboard
// is told by what changed it, not as a search count out of nowhere.
void TestJournalViewSearch::countIsToldOnlyAsAnAnswerToTyping()
{
    addFiveFruits();
    // The window must be active before the field can take keyboard focus.
    m_view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    auto* field = m_view->findChild<QLineEdit*>("journalSearchField");
    auto* settle = m_view->findChild<QTimer*>("journalSearchSettle");
    auto* notice = m_view->findChild<ReaderNotice*>("journalMatchesNotice");
    QVERIFY(field && settle && notice);
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    // rested waits up to 60 seconds for the settle timer to stop; told reads the notice only while
    // it is shown and treats a hidden one as silent.
    const auto rested = [settle] { return QTest::qWaitFor([settle] { return !settle->isActive(); }, 60000); };
    const auto told = [notice] { return notice->isHidden() ? QString() : notice->accessibleName(); };
    QVERIFY(rested());
    QCOMPARE(told(), QString());

    // The count changes while the field has focus, but not because of typing, so the notice must
    // stay silent.
    addEntries({entry("kiwi", "fruit kiwi")});
    QTRY_COMPARE(m_view->findChild<CountBadge*>("journalCountBadge")->text(), QStringLiteral("6"));
    QVERIFY(rested());
    QVERIFY2(told().isEmpty(), qPrintable("told unasked: " + told()));

    // "an" matches banana and mango, and kiwi's definition "fruit kiwi" lacks it, so the notice
    // reads 2.
    QTest::keyClicks(field, "an");
    QVERIFY(rested());
    QCOMPARE(told(), QStringLiteral("2 entries"));
}
