#pragma once

#include "platform/SystemDictionary.h"

#include <QHash>
#include <QMutex>
#include <QStringList>

// A system dictionary with canned entries: terms map to their plain text, the
// active list and names are set by the test, and every question is recorded.
class FakeSystemDictionary : public SystemDictionary
{
public:
    // The made-up entry the parser's reference example uses.
    static QString quendleText();

    FakeSystemDictionary();

    // One active dictionary named "WordNet 3.0" unless set otherwise.
    void setActiveDictionaries(const std::optional<QStringList>& names);
    void setEntry(const QString& term, const QString& text);
    // A term the dictionary finds but has no text for.
    void setEntryWithoutText(const QString& term);

    QStringList termsAsked() const;
    int activeDictionaryQueries() const;

    std::optional<QList<Dictionary>> activeDictionaries() override;
    QString name(const Dictionary& dictionary) override;
    TermRange termRange(const Dictionary& dictionary, const QString& text, qsizetype offset) override;
    std::optional<QString> textDefinition(const Dictionary& dictionary, const QString& text,
                                          TermRange range) override;

private:
    mutable QMutex m_mutex;
    std::optional<QStringList> m_names;
    QHash<QString, std::optional<QString>> m_entries;
    QStringList m_asked;
    int m_activeQueries = 0;
};
