#include "services/journal/JournalChanges.h"

#include <QtTest>

using Kind = JournalChanges::Kind;
using State = JournalChanges::State;
using KeptWrite = JournalKeptFile::Write;

namespace {

WordEntry row(const char* word, const char* definition, qint64 ms = 1000)
{
    return WordEntry{QUuid::createUuid(),
                     QString::fromUtf8(word),
                     QString::fromUtf8(definition),
                     QStringLiteral("noun"),
                     {},
                     QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC),
                     {},
                     std::nullopt};
}

WordEntry blankRow()
{
    return WordEntry{QUuid::createUuid(), {}, {}, {}, {}, QDateTime::fromMSecsSinceEpoch(5000, Qt::UTC), {},
                     std::nullopt};
}

WordEntry withDefinition(const char* definition)
{
    WordEntry values;
    values.definition = QString::fromUtf8(definition);
    return values;
}

WordEntry withExample(const char* example)
{
    WordEntry values;
    values.example = QString::fromUtf8(example);
    return values;
}

// The write a queued row gets when its turn comes; none when nothing is queued.
std::optional<JournalChanges::Write> turn(JournalChanges& changes, const QUuid& id)
{
    changes.queue(id);
    return changes.take(id);
}

QStringList kinds(const QList<KeptWrite>& writes)
{
    QStringList names;
    for (const KeptWrite& write : writes) {
        names << JournalKeptFile::describe(write);
    }
    return names;
}

} // namespace

// The one owner of the user's journal changes, without a file: what each
// write of a row carries, what the list shows meanwhile, and what the user
// and the app's end may still do with a change the file did not take.
class TestJournalChanges : public QObject
{
    Q_OBJECT

private slots:
    void retryWhileANewerEditWaitsSendsTheNewerTextOnce();
    void editOfOneFieldKeepsTheOthersAsShown_data();
    void editOfOneFieldKeepsTheOthersAsShown();
    void addEditedBeforeItLandsIsOneRow();
    void discardShowsTheFileAgainButKeepsWhatWaits();
    void deleteOfARowThatNeverReachedTheFileWritesNothing();
    void appEndKeepsEveryChangeNotMadeOnce();
};

// An edit to A fails; an edit to B is asked; the user clicks "try again":
// one write of the row follows, with B, and once it lands nothing is left.
void TestJournalChanges::retryWhileANewerEditWaitsSendsTheNewerTextOnce()
{
    const WordEntry saved = row("lucid", "Clear.");
    JournalChanges changes;
    changes.setSaved(JournalList({saved}));

    QVERIFY(changes.edit(saved.id, WordEntry::Field::definition, withDefinition("A")));
    const auto first = turn(changes, saved.id);
    QVERIFY(first);
    changes.answered(*first, false, true);
    QCOMPARE(changes.stateOf(saved.id), std::optional<State>(State::failed));
    QCOMPARE(changes.shown().find(saved.id)->definition, QStringLiteral("A"));

    QVERIFY(changes.edit(saved.id, WordEntry::Field::definition, withDefinition("B")));
    QVERIFY(changes.queue(saved.id));
    QCOMPARE(changes.stateOf(saved.id), std::optional<State>(State::waiting));
    // The click: the row waits already, so it is not queued again.
    QVERIFY(changes.failedToTryAgain(true).isEmpty());
    QVERIFY(!changes.queue(saved.id));
    const auto second = changes.take(saved.id);
    QVERIFY(second);
    QCOMPARE(second->row.definition, QStringLiteral("B"));
    QVERIFY(!changes.take(saved.id));
    changes.answered(*second, true, false);
    QVERIFY(!changes.stateOf(saved.id));
    QCOMPARE(changes.saved().find(saved.id)->definition, QStringLiteral("B"));
    QCOMPARE(changes.shown().find(saved.id)->definition, QStringLiteral("B"));
    QVERIFY(changes.isEmpty());
}

void TestJournalChanges::editOfOneFieldKeepsTheOthersAsShown_data()
{
    QTest::addColumn<bool>("keptFromLastRun"); // else a failed edit of this run
    QTest::newRow("a definition kept at the last quit") << true;
    QTest::newRow("a definition edit that failed") << false;
}

// The definition was changed and is not in the file yet; the user edits the
// example: the write carries both, never the file's older definition.
void TestJournalChanges::editOfOneFieldKeepsTheOthersAsShown()
{
    QFETCH(bool, keptFromLastRun);
    const WordEntry saved = row("lucid", "Clear.");
    JournalChanges changes;
    changes.setSaved(JournalList({saved}));
    if (keptFromLastRun) {
        WordEntry edited = saved;
        edited.definition = QStringLiteral("Bright.");
        changes.setKeptFromLastRun({{KeptWrite::Kind::update, edited}});
    } else {
        changes.edit(saved.id, WordEntry::Field::definition, withDefinition("Bright."));
        changes.answered(*turn(changes, saved.id), false, true);
    }
    QCOMPARE(changes.shown().find(saved.id)->definition, QStringLiteral("Bright."));

    changes.edit(saved.id, WordEntry::Field::example, withExample("A lucid dream."));
    const auto write = turn(changes, saved.id);
    QVERIFY(write);
    QCOMPARE(write->kind, Kind::edit);
    QCOMPARE(write->row.definition, QStringLiteral("Bright."));
    QCOMPARE(write->row.example, QStringLiteral("A lucid dream."));
    QCOMPARE(write->row.word, QStringLiteral("lucid"));
    QCOMPARE(write->row.dateLookedUp, saved.dateLookedUp);
}

// A blank row is typed into before the file has taken it: the insert that
// was under way lands, and the next write is an edit of the row it made.
void TestJournalChanges::addEditedBeforeItLandsIsOneRow()
{
    const WordEntry blank = blankRow();
    JournalChanges changes;
    changes.add(blank, true);
    QCOMPARE(changes.shown().entries().first().id, blank.id);
    const auto insert = turn(changes, blank.id);
    QVERIFY(insert);
    QCOMPARE(insert->kind, Kind::add);

    WordEntry typed;
    typed.word = QStringLiteral("fervent");
    changes.edit(blank.id, WordEntry::Field::word, typed);
    QVERIFY(changes.queue(blank.id));
    changes.answered(*insert, true, false);
    QCOMPARE(changes.stateOf(blank.id), std::optional<State>(State::waiting));
    QCOMPARE(changes.saved().size(), 1);

    const auto update = changes.take(blank.id);
    QVERIFY(update);
    QCOMPARE(update->kind, Kind::edit);
    QCOMPARE(update->row.word, QStringLiteral("fervent"));
    changes.answered(*update, true, false);
    QVERIFY(changes.isEmpty());
    QCOMPARE(changes.saved().find(blank.id)->word, QStringLiteral("fervent"));

    // Failed before it ever landed, then typed into: one insert with the word.
    const WordEntry other = blankRow();
    changes.add(other, true);
    changes.answered(*turn(changes, other.id), false, true);
    changes.edit(other.id, WordEntry::Field::word, typed);
    const auto retried = turn(changes, other.id);
    QCOMPARE(retried->kind, Kind::add);
    QCOMPARE(retried->row.word, QStringLiteral("fervent"));
}

// "Discard Changes" gives up the failed changes: their rows show the file's
// text again, a deleted row comes back, an added one goes. A change whose
// write is under way is not the user's to give up yet.
void TestJournalChanges::discardShowsTheFileAgainButKeepsWhatWaits()
{
    const WordEntry edited = row("lucid", "Clear.", 3000);
    const WordEntry deleted = row("murky", "Dark.", 2000);
    const WordEntry waiting = row("serene", "Calm.", 1000);
    JournalChanges changes;
    changes.setSaved(JournalList({edited, deleted, waiting}));
    const WordEntry added = row("ocean", "A sea.", 4000);
    changes.add(added, false);
    changes.edit(edited.id, WordEntry::Field::definition, withDefinition("Bright."));
    changes.remove(deleted.id);
    changes.edit(waiting.id, WordEntry::Field::definition, withDefinition("Still."));
    for (const QUuid& id : {added.id, edited.id, deleted.id}) {
        changes.answered(*turn(changes, id), false, true);
    }
    const auto underWay = turn(changes, waiting.id);
    QCOMPARE(changes.failedCount(), 3);
    QCOMPARE(changes.shown().size(), 3);

    changes.discardFailed();
    QCOMPARE(changes.failedCount(), 0);
    QStringList shown;
    for (const WordEntry& entry : changes.shown().entries()) {
        shown << entry.word + QLatin1Char(':') + entry.definition;
    }
    QCOMPARE(shown, QStringList({"lucid:Clear.", "murky:Dark.", "serene:Still."}));
    changes.answered(*underWay, true, false);
    QVERIFY(changes.isEmpty());
}

void TestJournalChanges::deleteOfARowThatNeverReachedTheFileWritesNothing()
{
    const WordEntry blank = blankRow();
    JournalChanges changes;
    changes.add(blank, true);
    changes.answered(*turn(changes, blank.id), false, true);
    QVERIFY(changes.remove(blank.id));
    QVERIFY(!changes.stateOf(blank.id));
    QVERIFY(!turn(changes, blank.id));
    QCOMPARE(changes.shown().size(), 0);
    QVERIFY(changes.isEmpty());
}

// At the app's end every change the file has not taken is kept once, in the
// order it was asked for, as the row stands; one a rule of the table refused
// is not, nor one given up; a later end keeps only what came since.
void TestJournalChanges::appEndKeepsEveryChangeNotMadeOnce()
{
    const WordEntry saved = row("lucid", "Clear.", 3000);
    const WordEntry doomed = row("murky", "Dark.", 2000);
    JournalChanges changes;
    changes.setSaved(JournalList({saved, doomed}));
    const WordEntry blank = blankRow();
    changes.add(blank, true);
    changes.edit(saved.id, WordEntry::Field::notes, [] {
        WordEntry values;
        values.notes = QStringLiteral("from a poem");
        return values;
    }());
    changes.remove(doomed.id);
    const WordEntry refused = row("spam", "Refused.", 4000);
    changes.add(refused, false);
    changes.answered(*turn(changes, refused.id), false, false);
    const WordEntry added = row("ocean", "A sea.", 4500);
    changes.add(added, false);
    changes.answered(*turn(changes, added.id), false, true);

    const QList<KeptWrite> kept = changes.keepAll();
    QCOMPARE(kinds(kept),
             QStringList({"a blank row", "edit of 'lucid'", "delete of " + WordEntry::idText(doomed.id),
                          "add 'ocean'"}));
    QCOMPARE(kept.at(1).entry.notes, QStringLiteral("from a poem"));
    QCOMPARE(kept.at(1).entry.definition, QStringLiteral("Clear."));
    QCOMPARE(changes.stateOf(added.id), std::optional<State>(State::kept));
    QCOMPARE(changes.stateOf(refused.id), std::optional<State>(State::failed));

    changes.edit(saved.id, WordEntry::Field::definition, withDefinition("Bright."));
    const QList<KeptWrite> later = changes.keepAll();
    QCOMPARE(kinds(later), QStringList({"edit of 'lucid'"}));
    QCOMPARE(later.at(0).entry.notes, QStringLiteral("from a poem"));
    QCOMPARE(later.at(0).entry.definition, QStringLiteral("Bright."));
}

QTEST_GUILESS_MAIN(TestJournalChanges)
#include "TestJournalChanges.moc"
