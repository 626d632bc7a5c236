#pragma once

#include "models/JournalAddResult.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

// What became of each add button of one view, by row key. Rows that share a
// key (two meanings with the same part of speech) share the mark. Marks live
// as long as the view and are never read back from the journal.
class AddedDefinitions : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    std::optional<JournalAddResult> outcome(const QString& key) const;
    bool contains(const QString& key) const { return outcome(key) == JournalAddResult::stored; }
    void record(const QString& key, JournalAddResult outcome);

signals:
    void changed(const QString& key);

private:
    QHash<QString, JournalAddResult> m_outcomes;
};
