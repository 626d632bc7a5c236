#pragma once

#include "models/WordEntry.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QUuid>

#include <functional>
#include <utility>

#include <optional>

class JournalStorage;

// The journal's rows for the table, kept in step with the store's published
// list. Changes reach the view as the smallest model signal that describes
// them (one cell, one inserted or removed row), so an editor open in another
// cell survives an automatic fill, and an editor is refreshed only when its
// own field changed.
class JournalTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        PronounceColumn,
        WordColumn,
        DefinitionColumn,
        ExampleColumn,
        PartOfSpeechColumn,
        SourceColumn,
        DateColumn,
        NotesColumn,
        DeleteColumn,
        ColumnCount
    };
    enum Role {
        EntryIdRole = Qt::UserRole + 1,
        LookingUpRole,
        // True on the cells that are buttons (pronounce, delete): a stop for
        // the keyboard like an editable cell, acted on rather than edited.
        ButtonRole,
    };

    explicit JournalTableModel(JournalStorage& storage, QObject* parent = nullptr);

    const WordEntry& entryAt(int row) const { return m_rows.at(row); }
    // The row's date as milliseconds since 1970, kept ready for sorting.
    qint64 dateMsAt(int row) const { return m_dateMs.at(row); }
    int rowOf(const QUuid& id) const;

    std::optional<QUuid> lookingUpEntryID() const { return m_lookingUp; }
    void setLookingUpEntryID(std::optional<QUuid> id);

    // AI notes that carry word lists are shown one list a line and not edited.
    static bool hasReadOnlyNotes(const WordEntry& entry);
    static QString notesDisplayText(const WordEntry& entry);
    static QString dateText(const QDateTime& date);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A commit from a cell: always written, even when the text is unchanged;
    // the cell shows it while the file takes it.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Writes the row's text fields; the row shows them from now on. When the
    // file does not take them, the row keeps showing them (they are not lost
    // with the editor) until a retry saves them or the user discards them.
    // done (optional) hears whether the file took them.
    void saveEntry(const WordEntry& entry, std::function<void(bool written)> done = {});
    bool hasUnsaved() const { return !m_unsaved.isEmpty(); }
    // The unsaved rows as last committed, but for those a save now on its
    // way carries (it holds their text too).
    QList<WordEntry> unsavedNotSaving() const;
    // Tries every unsaved row again.
    void retryUnsaved();
    // The rows show what the file holds again.
    void discardUnsaved();

signals:
    // A word was committed to a row that still has no definition.
    void autoLookupRequested(const QString& word, const QUuid& entryID);
    void unsavedChanged();

private:
    void sync();
    void emitChangedCells(int row, const WordEntry& before, const WordEntry& after);

    JournalStorage& m_storage;
    void setRows(const QList<WordEntry>& rows);
    // Shows the store's rows again, each with its unsaved text over it.
    void showUnsaved();

    QList<WordEntry> m_rows;
    QList<qint64> m_dateMs;
    std::optional<QUuid> m_lookingUp;
    // By row id: the row as the user last committed it, not yet in the file.
    QHash<QUuid, WordEntry> m_unsaved;
    // By row id: the row as last committed while the file is taking it, with
    // the number of that save; it shows over the unsaved text.
    QHash<QUuid, std::pair<WordEntry, quint64>> m_saving;
    quint64 m_saveCount = 0;
};
