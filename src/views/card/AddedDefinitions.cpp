#include "views/card/AddedDefinitions.h"

#include <QPointer>

std::optional<JournalAddResult> AddedDefinitions::outcome(const QString& key) const
{
    const auto it = m_news.constFind(key);
    if (it == m_news.constEnd())
        return std::nullopt;
    return it->result;
}

std::optional<JournalAddNews> AddedDefinitions::news(const QString& key) const
{
    const auto it = m_news.constFind(key);
    if (it == m_news.constEnd())
        return std::nullopt;
    return *it;
}

void AddedDefinitions::record(const QString& key, const JournalAddNews& news)
{
    // A second click while the first add was on its way finds the word
    // stored: the row stays "added".
    if (news.result == JournalAddResult::duplicate && contains(key))
        return;
    // Two clicks on one save follow it twice: each change is one mark.
    if (this->news(key) == news)
        return;
    m_news.insert(key, news);
    emit changed(key);
}

JournalAddDone AddedDefinitions::recorder(const QString& key)
{
    return [self = QPointer<AddedDefinitions>(this), key](const JournalAddNews& news) {
        if (self)
            self->record(key, news);
    };
}
