#include "views/journal/JournalFailedWrites.h"

#include "services/journal/JournalStorage.h"
#include "views/journal/JournalTableModel.h"

#include <QPointer>

#include <utility>

JournalFailedWrites::JournalFailedWrites(JournalStorage& storage, JournalTableModel& model, QObject* parent)
    : QObject(parent), m_storage(storage), m_model(model)
{
    connect(&m_storage, &JournalStorage::closing, this, &JournalFailedWrites::askAgainAtClose);
}

void JournalFailedWrites::askAgainAtClose()
{
    // No completion comes while the journal closes, and nothing on screen
    // changes: the app is ending. A blank row that never reached the file is
    // made anew, as a retry makes it. Deletes go last: a row the user deleted
    // stays deleted whatever was written to it before.
    for (int blank = 0; blank < m_blankAdds; ++blank) {
        m_storage.addBlankEntry();
    }
    for (const WordEntry& entry : m_model.unsavedNotSaving()) {
        m_storage.updateEntry(entry);
    }
    for (const QUuid& id : std::as_const(m_deletes)) {
        m_storage.deleteEntry(id);
    }
}

void JournalFailedWrites::addBlankEntry(std::function<void(const std::optional<WordEntry>&)> done)
{
    m_storage.addBlankEntry([self = QPointer<JournalFailedWrites>(this), done](const auto& made) {
        if (self && !made) {
            ++self->m_blankAdds;
            emit self->changed();
        }
        if (self && done) {
            done(made);
        }
    });
}

void JournalFailedWrites::deleteEntry(const QUuid& entryID, std::function<void(bool removed)> done)
{
    m_storage.deleteEntry(entryID, [self = QPointer<JournalFailedWrites>(this), entryID, done](bool removed) {
        if (!self) {
            return;
        }
        if (!removed && self->m_storage.entry(entryID) && !self->m_deletes.contains(entryID)) {
            self->m_deletes.append(entryID);
        }
        emit self->changed();
        if (done) {
            done(removed);
        }
    });
}

void JournalFailedWrites::retry()
{
    int blanks = std::exchange(m_blankAdds, 0);
    while (blanks-- > 0) {
        addBlankEntry();
    }
    for (const QUuid& id : std::exchange(m_deletes, {})) {
        deleteEntry(id);
    }
    m_model.retryUnsaved();
    emit changed();
}

void JournalFailedWrites::discard()
{
    m_blankAdds = 0;
    m_deletes.clear();
    m_model.discardUnsaved();
    emit changed();
}

bool JournalFailedWrites::any() const
{
    return m_blankAdds > 0 || !m_deletes.isEmpty() || m_model.hasUnsaved();
}
