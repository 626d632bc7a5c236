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
    m_outcomes.insert(key, outcome);
    emit changed(key);
}
