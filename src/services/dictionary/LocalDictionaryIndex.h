#pragma once

#include "models/LocalDictionaryEntry.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// The shipped phrase list, kept as one packed UTF-8 block with a sorted
// index instead of a hash of strings: the list has tens of thousands of
// phrases, and as separate QStrings it would be most of the idle app's memory.
class LocalDictionaryIndex
{
public:
    // Keys are the lower-cased words; where two entries share a key, the later one wins.
    void build(std::vector<LocalDictionaryEntry> entries);
    std::optional<LocalDictionaryEntry> find(const QString& key) const;
    qsizetype size() const { return qsizetype(m_offsets.size()); }
    void swap(LocalDictionaryIndex& other) noexcept;

private:
    QByteArray m_block;
    std::vector<quint32> m_offsets; // record starts, sorted by key bytes
};
