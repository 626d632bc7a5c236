#pragma once

#include "models/JournalAddResult.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

// Where each add button's save of one view stands, by row key, as the
// journal tells it each time that changes: the buttons show the journal's
// word for their save, so one that failed and then landed shows as added,
// and one whose row was deleted before it landed offers the add again. Rows
// that share a key (two meanings with the same part of speech) share the
// mark. A view starts with no marks: they are not read from the journal's rows.
class AddedDefinitions : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    std::optional<JournalAddResult> outcome(const QString& key) const;
    std::optional<JournalAddNews> news(const QString& key) const;
    bool contains(const QString& key) const { return outcome(key) == JournalAddResult::stored; }
    void record(const QString& key, const JournalAddNews& news);
    // Records what the journal tells of one save under the key, while this lives.
    JournalAddDone recorder(const QString& key);

signals:
    // The key's save stands elsewhere than it did.
    void changed(const QString& key);

private:
    QHash<QString, JournalAddNews> m_news;
};
