#pragma once

#include "models/WordEntry.h"

#include <QList>
#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>

class JournalStorage;
class JournalTableModel;

// The journal tab's adds and deletes, and those of them the file did not
// take, besides the table's unsaved cells: what the save-failure bar offers
// to make again or to give up. What the user has not given up when the
// journal closes (the app's end) is asked of it once more, so it is made
// then or kept for the next start.
class JournalFailedWrites : public QObject
{
    Q_OBJECT

public:
    // Both outlive this object.
    JournalFailedWrites(JournalStorage& storage, JournalTableModel& model, QObject* parent);

    // A failure counts towards the writes to make again. done (optional)
    // hears the answer: the listed row, or none; whether the row went.
    void addBlankEntry(std::function<void(const std::optional<WordEntry>&)> done = {});
    void deleteEntry(const QUuid& entryID, std::function<void(bool removed)> done = {});
    // Each write is made once more; what fails again stays for the next try.
    void retry();
    // Gives them up: the table shows what the file holds.
    void discard();
    bool any() const;

signals:
    // A write failed or was given up, or a delete ended.
    void changed();

private:
    void askAgainAtClose();

    JournalStorage& m_storage;
    JournalTableModel& m_model;
    int m_blankAdds = 0;
    QList<QUuid> m_deletes;
};
