#pragma once

#include "models/WordEntry.h"

#include <QAbstractTableModel>
#include <QList>
#include <QUuid>

#include <optional>

class JournalStorage;

// The journal's rows for the table, kept in step with the list the store
// shows (its changes not made yet included). Changes reach the view as the smallest model signal that describes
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
    // A commit from a cell: always written, even when the text is unchanged.
    // The journal holds the change from then on, and the row shows it, until
    // the file takes it or the user gives it up.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // A word was committed to a row that still has no definition, and landed.
    void autoLookupRequested(const QString& word, const QUuid& entryID);

private:
    void sync();
    void emitChangedCells(int row, const WordEntry& before, const WordEntry& after);
    void setRows(const QList<WordEntry>& rows);

    JournalStorage& m_storage;
    QList<WordEntry> m_rows;
    QList<qint64> m_dateMs;
    std::optional<QUuid> m_lookingUp;
};
