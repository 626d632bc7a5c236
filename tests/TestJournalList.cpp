#include "services/journal/JournalList.h"

#include <QtTest>

namespace {

WordEntry row(const char* word, const char* definition, qint64 ms = 0)
{
    return WordEntry{QUuid::createUuid(),
                     QString::fromUtf8(word),
                     QString::fromUtf8(definition),
                     {},
                     {},
                     QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC),
                     {},
                     std::nullopt};
}

} // namespace

// The duplicate rule's keys follow the list through every change: a key
// stays while any listed row holds it and goes with the last of them, so an
// add is never refused for a row already gone, nor let through beside one
// still listed.
class TestJournalList : public QObject
{
    Q_OBJECT

private slots:
    void keyStaysUntilItsLastRowGoes();
    void editMovesTheRowToItsNewKey();
    void rowListedAgainIsCountedOnce();
};

void TestJournalList::keyStaysUntilItsLastRowGoes()
{
    const WordEntry first = row("Run", "To move fast");
    const WordEntry second = row("run", "to MOVE fast");
    JournalList list({first, second});
    const WordEntry probe = row("RUN", "to move fast");
    QVERIFY(list.holdsCopyOf(probe));

    QVERIFY(list.remove(first.id));
    QVERIFY(list.holdsCopyOf(probe));
    QVERIFY(!list.remove(first.id));
    QVERIFY(list.holdsCopyOf(probe));

    QVERIFY(list.remove(second.id));
    QVERIFY(!list.holdsCopyOf(probe));
    QCOMPARE(list.size(), 0);
}

void TestJournalList::editMovesTheRowToItsNewKey()
{
    const WordEntry first = row("run", "to move fast", 1000);
    const WordEntry second = row("run", "to move fast", 2000);
    JournalList list;
    list.insertSorted(first);
    list.insertSorted(second);

    WordEntry edited = first;
    edited.word = QStringLiteral("walk");
    edited.dateLookedUp = QDateTime::fromMSecsSinceEpoch(5000, Qt::UTC);
    QVERIFY(list.replace(edited));
    QVERIFY(list.holdsCopyOf(second));
    QVERIFY(list.holdsCopyOf(edited));
    QCOMPARE(list.find(first.id)->word, QStringLiteral("walk"));
    QCOMPARE(list.find(first.id)->dateLookedUp, first.dateLookedUp);

    edited = second;
    edited.definition = QStringLiteral("to go");
    QVERIFY(list.replace(edited));
    QVERIFY(!list.holdsCopyOf(first));

    // An edit of a row not listed changes no key.
    const WordEntry other = row("stroll", "to walk slowly");
    QVERIFY(!list.replace(other));
    QVERIFY(!list.holdsCopyOf(other));
    QCOMPARE(list.size(), 2);
}

void TestJournalList::rowListedAgainIsCountedOnce()
{
    const WordEntry entry = row("run", "to move fast");
    JournalList list;
    list.insertSorted(entry);
    list.insertSorted(entry);
    QCOMPARE(list.size(), 1);

    QVERIFY(list.remove(entry.id));
    QVERIFY(!list.holdsCopyOf(entry));
}

QTEST_GUILESS_MAIN(TestJournalList)
#include "TestJournalList.moc"
