/*
 * Keeps the journal's rows alongside two indexes: how many listed rows share each lower-cased
 * word-and-definition key, and the set of listed ids. Every change to the list passes through
 * noteListed and noteUnlisted, so both indexes stay in step with the rows.
 */
#include "services/journal/JournalList.h"

JournalList::JournalList(QList<WordEntry> entries) : m_entries(std::move(entries))
{
    m_duplicateKeys.reserve(m_entries.size());
    m_ids.reserve(m_entries.size());
    for (const WordEntry& entry : std::as_const(m_entries)) {
        noteListed(entry);
    }
}

qsizetype JournalList::indexOf(const QUuid& id) const
{
    // The id set turns away an unlisted id in one look-up; a listed id still needs the scan to
    // find its position.
    if (!m_ids.contains(id)) {
        return -1;
    }
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).id == id) {
            return i;
        }
    }
    return -1;
}

std::optional<WordEntry> JournalList::find(const QUuid& id) const
{
    const qsizetype index = indexOf(id);
    if (index < 0) {
        return std::nullopt;
    }
    return m_entries.at(index);
}

bool JournalList::holdsCopyOf(const WordEntry& entry) const
{
    return m_duplicateKeys.contains(duplicateKey(entry));
}

void JournalList::insertSorted(const WordEntry& entry)
{
    if (indexOf(entry.id) >= 0) {
        return;
    }
    // Scanning from the front is short: new rows are nearly always the newest.
    const qint64 ms = entry.dateLookedUp.toMSecsSinceEpoch();
    qsizetype position = 0;
    // Passes every row dated at or after the new one. For example, with dates 5, 3, 3, 1 a new row
    // dated 3 stops at position 3, after both rows of 3.
    while (position < m_entries.size() && m_entries.at(position).dateLookedUp.toMSecsSinceEpoch() >= ms) {
        ++position;
    }
    m_entries.insert(position, entry);
    noteListed(entry);
}

void JournalList::prepend(const WordEntry& entry)
{
    m_entries.prepend(entry);
    noteListed(entry);
}

bool JournalList::replace(const WordEntry& entry)
{
    const qsizetype index = indexOf(entry.id);
    if (index < 0) {
        return false;
    }
    WordEntry& listed = m_entries[index];
    const QDateTime storedDate = listed.dateLookedUp;
    // The old row's key is dropped before the row is overwritten, since the key is worked out from
    // the row's own text.
    noteUnlisted(listed);
    noteListed(entry);
    listed = entry;
    listed.dateLookedUp = storedDate;
    return true;
}

bool JournalList::remove(const QUuid& id)
{
    const qsizetype index = indexOf(id);
    if (index < 0) {
        return false;
    }
    noteUnlisted(m_entries.at(index));
    m_entries.removeAt(index);
    return true;
}

QString JournalList::duplicateKey(const WordEntry& entry)
{
    // The separator keeps word "ab" with definition "c" apart from word "a" with definition "bc".
    return entry.word.toLower() + QChar(0x1F) + entry.definition.toLower();
}

void JournalList::noteListed(const WordEntry& entry)
{
    ++m_duplicateKeys[duplicateKey(entry)];
    m_ids.insert(entry.id);
}

void JournalList::noteUnlisted(const WordEntry& entry)
{
    m_ids.remove(entry.id);
    const auto it = m_duplicateKeys.find(duplicateKey(entry));
    // A key whose count reaches zero is erased, so holdsCopyOf turns false once the last row
    // holding it leaves.
    if (it != m_duplicateKeys.end() && --it.value() <= 0) {
        m_duplicateKeys.erase(it);
    }
}
