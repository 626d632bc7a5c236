#pragma once

#include "models/WordEntry.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// The journal's rows newest first, with the duplicate rule's key of each and
// how many rows hold it, so that the add's test costs one look-up however long
// the journal is. The keys change only with the list: every change goes
// through here. A plain value, read and changed on one thread at a time.
class JournalList
{
public:
    JournalList() = default;
    // Rows already newest first, no id twice.
    explicit JournalList(QList<WordEntry> entries);

    const QList<WordEntry>& entries() const { return m_entries; }
    qsizetype size() const { return m_entries.size(); }
    // Where the row with this id is listed; -1 when it is not.
    qsizetype indexOf(const QUuid& id) const;
    std::optional<WordEntry> find(const QUuid& id) const;
    // A row with the same word and definition (letter case ignored) is listed.
    bool holdsCopyOf(const WordEntry& entry) const;

    // After every row of the same instant, so that rows stored one after the
    // other keep their order. Does nothing when the id is listed already (the
    // load may have read the row).
    void insertSorted(const WordEntry& entry);
    // First, whatever its date: a blank row the user is about to fill in.
    void prepend(const WordEntry& entry);
    // The listed row with the entry's id takes its fields, keeping its date
    // (an update never writes it). False when the id is not listed.
    bool replace(const WordEntry& entry);
    // False when the id is not listed.
    bool remove(const QUuid& id);

private:
    // Lower-cased word and definition: what the duplicate rule compares.
    static QString duplicateKey(const WordEntry& entry);
    void noteListed(const WordEntry& entry);
    void noteUnlisted(const WordEntry& entry);

    QList<WordEntry> m_entries;
    QHash<QString, int> m_duplicateKeys;
    // So that an id not listed, as every new row's, is told in one look-up:
    // a start that makes thousands of kept adds asks for each.
    QSet<QUuid> m_ids;
};
