#include "views/card/AddedDefinitions.h"

std::optional<JournalAddResult> AddedDefinitions::outcome(const QString& key) const
{
    const auto it = m_outcomes.constFind(key);
    if (it == m_outcomes.constEnd())
        return std::nullopt;
    return *it;
}

void AddedDefinitions::record(const QString& key, JournalAddResult outcome)
{
    // A second click while the first add was on its way finds the word
    // stored: the row stays "added".
    if (outcome == JournalAddResult::duplicate && contains(key))
        return;
    m_outcomes.insert(key, outcome);
    emit changed(key);
}
