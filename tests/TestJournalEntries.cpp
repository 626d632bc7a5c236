/*
 * Tests everyday changes to the journal through `JournalStorage`: adds with their duplicate skip,
 * updates, deletes and blank entries. Each one is checked in the listed entries, in the database
 * as `RawDb` reads it, and after reopening. Every test begins from `freshFolder` and drives
 * storage through `JournalWait` helpers that return each call's outcome. Where order or dates
 * matter, time is fixed with `ManualClock`. Some tests write or delete rows directly through
 * `RawDb`, as another program would. They then check that storage finds rows by id as the file
 * spells them, and that changes to rows that vanished are reported and dropped rather than kept
 * pending.
 */
#include "JournalStorageFixture.h"
#include "LogCapture.h"
#include "ManualClock.h"
#include "TestEnvironment.h"

#include <QSignalSpy>

// Ordinary work on the journal: adds (and the copies they skip), updates,
// deletes and blank rows, as listed and as stored.
class TestJournalEntries : public QObject, public JournalStorageFixture
{
    Q_OBJECT

private slots:
    void init();

    void duplicateRuleComparesWordAndDefinitionIgnoringCase();
    void storedFormAndReload();
    void updateKeepsDateAndDeleteRemoves();
    void blankEntryIsListedFirstAtOnce();
    void entriesWithTheSameInstantKeepAppendOrder();
    void idsAreMatchedAsTheFileSpellsThem_data();
    void idsAreMatchedAsTheFileSpellsThem();
    void changeOfARowAnotherProgramDeletedIsToldAsGone();
};

void TestJournalEntries::init()
{
    freshFolder();
}

void TestJournalEntries::duplicateRuleComparesWordAndDefinitionIgnoringCase()
{
    auto storage = openLoaded(path());
    QCOMPARE(JournalWait::add(*storage, entryWith("Ubiquitous", "Found everywhere.", "NOAD")), JournalAddResult::stored);

    LogCapture log;
    // The same word and definition in other letter case, from another source, is still a
    // duplicate: case is ignored and the source is not compared.
    const WordEntry again = entryWith("uBIQUITOUS", "FOUND everywhere.", "AI");
    QCOMPARE(JournalWait::add(*storage, again), JournalAddResult::duplicate);
    // The skip is logged with the incoming word's spelling, not the stored one.
    QVERIFY(log.contains("JournalStorage: ⚠️ 'uBIQUITOUS' with same definition already exists, skipping duplicate"));

    // The same word with a new definition is a new entry.
    QCOMPARE(JournalWait::add(*storage, entryWith("Ubiquitous", "Present in many places.")), JournalAddResult::stored);
    // No trimming: a trailing blank makes another word.
    QCOMPARE(JournalWait::add(*storage, entryWith("Ubiquitous ", "Found everywhere.")), JournalAddResult::stored);
    QCOMPARE(storage->entries().size(), 3);
    RawDb raw(path());
    // The table also holds three rows, so the skipped duplicate never reached the database.
    QCOMPARE(raw.value("SELECT count(*) FROM word_entries"), QStringLiteral("3"));
}

void TestJournalEntries::storedFormAndReload()
{
    // Fixing the clock to the millisecond gives the stored seconds value a known fraction, checked
    // below.
    ManualClock clock(QDateTime::fromMSecsSinceEpoch(Q_INT64_C(1765704580123), Qt::UTC));
    WordEntry withoutSource = entryWith("lucid", "Clear and easy to understand.");
    withoutSource.example = "a lucid account";
    // `quell` is dated a second later and so listed ahead of `lucid`.
    clock.advance(1000);
    const WordEntry withSource = entryWith("quell", "To put an end to.", "Wiktionary");
    {
        auto storage = openLoaded(path());
        LogCapture log;
        QCOMPARE(JournalWait::add(*storage, withoutSource), JournalAddResult::stored);
        QCOMPARE(JournalWait::add(*storage, withSource), JournalAddResult::stored);
        // For the first add, the database save is logged before the list grows.
        QCOMPARE(log.lines().mid(0, 3),
                 QStringList({"JournalStorage: addEntry() called for word: 'lucid'",
                              "JournalStorage: ✅ Entry saved to database: 'lucid'",
                              "JournalStorage: ✅ Entry added to list. Total entries: 1"}));
        QCOMPARE(words(storage->entries()), QStringList({"quell", "lucid"}));
    }
    RawDb raw(path());
    // `idText` gives 36 upper-case characters: the id with hyphens and no braces.
    const QString idText = JournalStorage::idText(withoutSource.id);
    QCOMPARE(idText, idText.toUpper());
    QCOMPARE(idText.size(), 36);
    QCOMPARE(raw.column("SELECT id FROM word_entries WHERE word = 'lucid'"), QStringList{idText});
    // Dates are stored as REAL seconds since the epoch with milliseconds as the fraction:
    // 1765704580123 ms becomes 1765704580.123.
    QCOMPARE(raw.value("SELECT typeof(date_looked_up) FROM word_entries WHERE word = 'lucid'"), QStringLiteral("real"));
    QCOMPARE(raw.value("SELECT date_looked_up = 1765704580.123 FROM word_entries WHERE word = 'lucid'"),
             QStringLiteral("1"));
    // A missing source is written as an empty string rather than NULL.
    QCOMPARE(raw.value("SELECT quote(source) FROM word_entries WHERE word = 'lucid'"), QStringLiteral("''"));

    // The reopened storage reads everything back from the file alone.
    auto reopened = openLoaded(path());
    QCOMPARE(words(reopened->entries()), QStringList({"quell", "lucid"}));
    const WordEntry lucid = reopened->entries().at(1);
    QCOMPARE(lucid.id, withoutSource.id);
    QCOMPARE(lucid.example, QStringLiteral("a lucid account"));
    QCOMPARE(lucid.dateLookedUp, withoutSource.dateLookedUp);
    // The empty string reads back as no source, so an absent source survives a reload as absent.
    QVERIFY(!lucid.source.has_value());
    QCOMPARE(reopened->entries().at(0).source, std::optional<QString>("Wiktionary"));
}

void TestJournalEntries::updateKeepsDateAndDeleteRemoves()
{
    auto storage = openLoaded(path());
    const WordEntry first = entryWith("terse", "Brief.");
    const WordEntry second = entryWith("verbose", "Wordy.");
    JournalWait::add(*storage, first);
    JournalWait::add(*storage, second);

    // Edits a copy of the listed entry; the list changes only through `update`.
    WordEntry edited = *storage->entry(first.id);
    edited.definition = "Sparing in words; brief.";
    edited.notes = "opposite of verbose";
    edited.source = std::nullopt;
    edited.dateLookedUp = QDateTime::fromSecsSinceEpoch(5); // never written
    QVERIFY(JournalWait::update(*storage, edited));
    QCOMPARE(storage->entry(first.id)->definition, QStringLiteral("Sparing in words; brief."));
    // The date still matches the one stored at the add, so `update` leaves the lookup date as it
    // was.
    QCOMPARE(storage->entry(first.id)->dateLookedUp, first.dateLookedUp);

    QVERIFY(JournalWait::remove(*storage, second.id));
    QCOMPARE(words(storage->entries()), QStringList({"terse"}));

    // Updating a row that is gone changes neither the file nor the list.
    WordEntry ghost = second;
    ghost.word = "ghost";
    JournalWait::update(*storage, ghost);
    QCOMPARE(words(storage->entries()), QStringList({"terse"}));

    // Reopening shows that both the edit and the delete reached the file.
    auto reopened = openLoaded(path());
    QCOMPARE(reopened->entries().size(), 1);
    QCOMPARE(reopened->entries().at(0).notes, QStringLiteral("opposite of verbose"));
    QCOMPARE(reopened->entries().at(0).dateLookedUp, first.dateLookedUp);
}

void TestJournalEntries::blankEntryIsListedFirstAtOnce()
{
    auto storage = openLoaded(path());
    JournalWait::add(*storage, entryWith("older", "Made before."));
    LogCapture log;
    // Returns the new entry, or nothing if it was not created.
    const std::optional<WordEntry> made = JournalWait::addBlank(*storage);
    QVERIFY(made);
    const WordEntry blank = *made;
    QCOMPARE(storage->entries().size(), 2);
    // Listed at index 0 as soon as the call returns, ahead of the older entry.
    QCOMPARE(storage->entries().at(0).id, blank.id);
    QVERIFY(log.contains("JournalStorage: ✅ Blank entry created"));
    RawDb raw(path());
    // `quote()` of an empty string is `''`, so three empty text columns give six apostrophes; a
    // NULL would read `NULL`.
    QCOMPARE(raw.value("SELECT quote(word) || quote(notes) || quote(source) FROM word_entries WHERE id = '" +
                       JournalStorage::idText(blank.id).toLatin1() + "'"),
             QStringLiteral("''''''"));
}

void TestJournalEntries::entriesWithTheSameInstantKeepAppendOrder()
{
    // The clock stays put, so `one` and `two` share one instant.
    ManualClock clock;
    auto storage = openLoaded(path());
    JournalWait::add(*storage, entryWith("one", "1"));
    JournalWait::add(*storage, entryWith("two", "2"));
    clock.advance(1);
    JournalWait::add(*storage, entryWith("newest", "3"));
    JournalWait::add(*storage, entryWith("three", "4"));
    // Newer entries come first; within one instant the earlier add stays ahead, so `one` precedes
    // `two` and `newest` precedes `three`.
    QCOMPARE(words(storage->entries()), QStringList({"newest", "three", "one", "two"}));
}

void TestJournalEntries::idsAreMatchedAsTheFileSpellsThem_data()
{
    QTest::addColumn<QString>("spelling"); // of the id "0a1b2c3d-..." this app would write upper-case
    const QString id = QStringLiteral("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
    QTest::newRow("lower case") << id;
    QTest::newRow("in braces") << QStringLiteral("{%1}").arg(id.toUpper());
    QTest::newRow("lower case in braces") << QStringLiteral("{%1}").arg(id);
    // Upper case up to character 18, lower case after it.
    QTest::newRow("mixed case") << id.left(18).toUpper() + id.mid(18);
}

// Other tools write a row's id in lower case or in braces, and the load
// reads every spelling: an edit and a delete must find the row as the file
// spells it, and leave the spelling as it was.
void TestJournalEntries::idsAreMatchedAsTheFileSpellsThem()
{
    QFETCH(QString, spelling);
    const QUuid editedId = QUuid::fromString(spelling);
    QVERIFY(!editedId.isNull());
    QString deletedSpelling = spelling;
    // Changes the second-to-last character, a hex digit in every spelling, to `9`. The result is a
    // different id written in the same style.
    deletedSpelling.replace(deletedSpelling.size() - 2, 1, QLatin1Char('9'));
    const QUuid deletedId = QUuid::fromString(deletedSpelling);
    QVERIFY(deletedId != editedId);
    {
        // The first open creates the database so `RawDb` can insert rows into it.
        openLoaded(path());
    }
    {
        RawDb raw(path());
        raw.insert(spelling, "terse", "Brief.", "adjective", "", 100, "", "NOAD");
        raw.insert(deletedSpelling, "verbose", "Wordy.", "adjective", "", 200, "", "NOAD");
    }
    {
        auto storage = openLoaded(path());
        QCOMPARE(words(storage->entries()), QStringList({"verbose", "terse"}));
        WordEntry edited = *storage->entry(editedId);
        edited.definition = QStringLiteral("Sparing in words.");
        QVERIFY(JournalWait::update(*storage, edited));
        QVERIFY(JournalWait::remove(*storage, deletedId));
        // Neither change is left failed or waiting.
        QCOMPARE(storage->failedChangeCount(), 0);
        QCOMPARE(words(storage->entries()), QStringList({"terse"}));
    }
    // Only the edited row remains, and its id text is still the inserted spelling, not rewritten
    // to upper case.
    QCOMPARE(RawDb(path()).column("SELECT id || '|' || definition FROM word_entries"),
             QStringList{spelling + QStringLiteral("|Sparing in words.")});
    auto reopened = openLoaded(path());
    QCOMPARE(words(reopened->entries()), QStringList({"terse"}));
    QCOMPARE(reopened->entries().first().definition, QStringLiteral("Sparing in words."));
}

// Another program deleted rows this one still shows: an edit of one has
// nothing to change and is told as such, never as saved; a delete of one
// finds it gone. Neither row stays listed, nor waits to be tried again.
void TestJournalEntries::changeOfARowAnotherProgramDeletedIsToldAsGone()
{
    auto storage = openLoaded(path());
    const WordEntry edited = entryWith("terse", "Brief.");
    const WordEntry deleted = entryWith("verbose", "Wordy.");
    QCOMPARE(JournalWait::add(*storage, edited), JournalAddResult::stored);
    QCOMPARE(JournalWait::add(*storage, deleted), JournalAddResult::stored);
    // Empties the table behind storage's back, while its list still shows both entries.
    QVERIFY(RawDb(path()).exec("DELETE FROM word_entries"));

    // `notice` carries messages meant for the user.
    QSignalSpy notice(storage.get(), &JournalStorage::notice);
    LogCapture log;
    WordEntry withNote = edited;
    withNote.notes = QStringLiteral("a note");
    // `update` reports false when no row matched, rather than reporting a save.
    QVERIFY(!JournalWait::update(*storage, withNote));
    QVERIFY(!JournalWait::remove(*storage, deleted.id));
    // Only the edit raises a notice; the delete of a row already gone raises none.
    QCOMPARE(notice.count(), 1);
    QCOMPARE(notice.at(0).at(0).toString(),
             QStringLiteral("Your change to \"terse\" was not saved: that word is no longer in the journal. "
                            "Another program removed it."));
    QVERIFY2(log.contains(
                 QStringLiteral("JournalStorage: ⚠️ Did not update an entry: its row (%1) is no longer "
                                "in the journal")
                     .arg(JournalStorage::idText(edited.id))),
             qPrintable(log.lines().join('\n')));
    // Both entries leave the list and `savedEntries`, and neither keeps a change state, so nothing
    // is retried.
    QVERIFY(storage->entries().isEmpty());
    QVERIFY(storage->savedEntries().isEmpty());
    QCOMPARE(storage->failedChangeCount(), 0);
    QVERIFY(!storage->changeState(edited.id));
    QVERIFY(!storage->changeState(deleted.id));
}

QUILLOMARCH_TEST_MAIN(TestJournalEntries)
#include "TestJournalEntries.moc"
