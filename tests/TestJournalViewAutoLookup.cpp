/*
 * Checks automatic definition lookup in the journal view, using the fixture's view, storage and a
 * scripted lookup (m_lookup) that records each requested word and answers pending requests only
 * when told to. Each test commits a word into a blank row and may change the row before the answer
 * arrives. It then feeds an answer and checks the stored entry, which row is marked as looking up,
 * and the log. init opens a fresh view before every test and cleanup closes it.
 */
#include "JournalViewFixture.h"
#include "LogCapture.h"
#include "TestEnvironment.h"

namespace {

// Builds a result with two meanings: the given one first, then a verb meaning whose definition the
// tests never expect to see. The fills therefore take the first meaning's first definition, so "To
// suppress." wins and "Never used." does not.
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

} // namespace

// A blank row whose word is typed in: its definition is looked up and filled,
// keeping whatever changed in the row meanwhile.
class TestJournalViewAutoLookup : public QObject, public JournalViewFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void blankRowFillsItsDefinitionByLookup();
    void autoLookupKeepsWhatChangedMeanwhile_data();
    void autoLookupKeepsWhatChangedMeanwhile();
    void editorOpenedBeforeAFillDoesNotUndoIt();
};

void TestJournalViewAutoLookup::init()
{
    openView();
}

void TestJournalViewAutoLookup::cleanup()
{
    closeView();
}

void TestJournalViewAutoLookup::blankRowFillsItsDefinitionByLookup()
{
    addEntries({entry("older", "Already here.")});
    // The new blank entry is listed first, above "older", so its id is read from storage and row 0
    // is checked to carry it.
    QTest::mouseClick(m_view->findChild<QAbstractButton*>("addWord"), Qt::LeftButton);
    JournalWait::settled(*m_storage);
    QCOMPARE(m_storage->entries().size(), 2);
    const QUuid blankId = m_storage->entries().at(0).id;
    QCOMPARE(cell(0, JournalTableModel::WordColumn).data(JournalTableModel::EntryIdRole).toUuid(), blankId);

    // Setting the part of speech by hand before the word lets the test show that the answer's
    // "noun" replaces "adverb".
    commitWithReturn(0, JournalTableModel::PartOfSpeechColumn, "adverb");
    LogCapture log;
    // The word is stored exactly as typed, spaces included, but the request uses the trimmed
    // "serendipity".
    commitWithReturn(0, JournalTableModel::WordColumn, "  serendipity ");
    JournalWait::settled(*m_storage);
    QCOMPARE(m_storage->entry(blankId)->word, QStringLiteral("  serendipity "));
    QCOMPARE(m_lookup.words, QStringList{"serendipity"});
    // While the request is pending, only the blank row is flagged as looking up; the older row is
    // not.
    QCOMPARE(m_view->lookingUpEntryID(), std::optional<QUuid>(blankId));
    QVERIFY(cell(0, JournalTableModel::WordColumn).data(JournalTableModel::LookingUpRole).toBool());
    QVERIFY(!cell(1, JournalTableModel::WordColumn).data(JournalTableModel::LookingUpRole).toBool());

    // No example is passed, so the filled example stays empty; the source is still set to "NOAD".
    m_lookup.answer(resultWith("serendipity", "noun", "Luck in finding good things.", std::nullopt));
    // The answer is applied later, so the test polls for the log line before reading storage.
    QTRY_VERIFY(log.contains("JournalStorage: ✅ Auto-populated entry for 'serendipity'"));
    JournalWait::settled(*m_storage);
    const WordEntry filled = *m_storage->entry(blankId);
    QCOMPARE(filled.definition, QStringLiteral("Luck in finding good things."));
    QCOMPARE(filled.example, QString());
    QCOMPARE(filled.partOfSpeech, QStringLiteral("noun"));
    QCOMPARE(filled.source, std::optional<QString>("NOAD"));
    QCOMPARE(filled.word, QStringLiteral("  serendipity "));
    QCOMPARE(m_view->lookingUpEntryID(), std::nullopt);
    QCOMPARE(cell(0, JournalTableModel::DefinitionColumn).data().toString(), filled.definition);
}

// What happens to a row between its word's commit and the lookup's answer.
void TestJournalViewAutoLookup::autoLookupKeepsWhatChangedMeanwhile_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("lookups");
    QTest::addColumn<QString>("definition");
    QTest::addColumn<QString>("logLine");

    const QString filledLine = "JournalStorage: ✅ Auto-populated entry for 'quell'";
    // Trimming leaves nothing, so no request is made. An empty logLine in any row means the log is
    // not checked.
    QTest::newRow("only blanks typed: no lookup") << "   " << "" << "" << QStringList{} << "" << "";
    // The hand-typed definition committed before the answer survives, and the answer's text is
    // dropped.
    QTest::newRow("definition typed meanwhile is kept")
        << "quell" << "typeDefinition" << "ok" << QStringList{"quell"} << "My own words" << "";
    // The row is removed before the answer comes; the answer must not bring it back.
    QTest::newRow("row deleted meanwhile") << "quell" << "delete" << "ok" << QStringList{"quell"} << "" << "";
    // A failed lookup leaves the definition empty and logs the failure text.
    QTest::newRow("lookup failure leaves the row")
        << "quell" << "" << "fail" << QStringList{"quell"} << ""
        << "JournalStorage: Auto-lookup failed for 'quell': No definition found";
    // A result with no meanings still logs a fill, but the definition stays empty and the source
    // stays unset.
    QTest::newRow("answer without meanings rewrites unchanged")
        << "quell" << "" << "empty" << QStringList{"quell"} << "" << filledLine;
    // Pressing Return in the word editor with unchanged text sends a second request for the same
    // word.
    QTest::newRow("Return again without a change looks up again")
        << "quell" << "returnAgain" << "ok" << QStringList{"quell", "quell"} << "To suppress." << filledLine;
}

void TestJournalViewAutoLookup::autoLookupKeepsWhatChangedMeanwhile()
{
    QFETCH(QString, typed);
    QFETCH(QString, meanwhile);
    QFETCH(QString, answer);
    QFETCH(QStringList, lookups);
    QFETCH(QString, definition);
    QFETCH(QString, logLine);

    // The table starts empty, so the blank entry is row 0.
    const WordEntry blank = JournalWait::addBlank(*m_storage).value();
    LogCapture log;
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
    // Every pending request gets the same kind of answer, so both requests in the "returnAgain"
    // row are answered.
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
    // The short wait lets queued answer handling run. After it, no row may still be marked as
    // looking up, even after a failure or a delete.
    QTest::qWait(20);
    JournalWait::settled(*m_storage);
    QCOMPARE(m_view->lookingUpEntryID(), std::nullopt);
    if (meanwhile == "delete") {
        QVERIFY(!m_storage->entry(blank.id));
        return;
    }
    QCOMPARE(m_storage->entry(blank.id)->definition, definition);
    // In every row the word keeps exactly what was typed, including the all-blank "   ".
    QCOMPARE(m_storage->entry(blank.id)->word, typed);
    if (!logLine.isEmpty()) {
        QVERIFY2(log.contains(logLine), qPrintable(log.lines().join('\n')));
    }
    // An empty expected definition also means the source was never filled.
    if (definition.isEmpty()) {
        QCOMPARE(m_storage->entry(blank.id)->source, std::nullopt);
    }
}

// The notes editor was opened before the definition arrived; committing it
// must not write the row back as it was when the editor opened.
void TestJournalViewAutoLookup::editorOpenedBeforeAFillDoesNotUndoIt()
{
    const WordEntry blank = JournalWait::addBlank(*m_storage).value();
    commitWithReturn(0, JournalTableModel::WordColumn, "quell");
    JournalWait::settled(*m_storage);
    QLineEdit* notes = openEditor(0, JournalTableModel::NotesColumn);
    QVERIFY(notes);
    // Typing without committing leaves the editor holding the row as it was before the fill.
    QTest::keyClicks(notes, "heard on the radio");
    m_lookup.answer(resultWith("quell", "verb", "To suppress.", QString("quell a riot")));
    QTRY_COMPARE(m_storage->entry(blank.id)->definition, QStringLiteral("To suppress."));
    QCOMPARE(notes->text(), QStringLiteral("heard on the radio")); // its own field did not change
    // Committing the notes must merge into the stored row: notes change, and the definition,
    // example and source from the fill stay.
    pressReturn(notes);
    JournalWait::settled(*m_storage);
    const WordEntry stored = *m_storage->entry(blank.id);
    QCOMPARE(stored.notes, QStringLiteral("heard on the radio"));
    QCOMPARE(stored.definition, QStringLiteral("To suppress."));
    QCOMPARE(stored.example, QStringLiteral("quell a riot"));
    QCOMPARE(stored.source, std::optional<QString>("NOAD"));
}

QUILLOMARCH_GUITEST_MAIN(TestJournalViewAutoLookup)
#include "TestJournalViewAutoLookup.moc"
