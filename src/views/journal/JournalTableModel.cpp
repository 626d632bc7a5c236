/*
 * Keeps a flat copy of the store's entries as the journal table's rows and answers the view's
 * questions about them. The constructor takes the store's list once, then calls sync on each
 * entriesChanged. sync compares the new list with the held one by entry id and tells the view as
 * little as it can: changed cells, one inserted or removed row, or a full reset. Edits go the
 * other way: setData hands one field to the store and changes no row itself, so a row shows an
 * edit only when the store's change comes back through sync. The looking-up mark and
 * autoLookupRequested tie a row to a lookup by its entry id.
 */
#include "views/journal/JournalTableModel.h"

#include "models/SourceTags.h"

#include "services/journal/JournalStorage.h"

#include <QLocale>
#include <QPointer>

JournalTableModel::JournalTableModel(JournalStorage& storage, QObject* parent)
    : QAbstractTableModel(parent), m_storage(storage)
{
    // Rows are filled before the connection, so the first entriesChanged is compared against this
    // list.
    setRows(storage.entries());
    connect(&m_storage, &JournalStorage::entriesChanged, this, &JournalTableModel::sync);
}

// m_dateMs is rebuilt beside m_rows so dateMsAt(row) stays index for index with entryAt(row);
// m_rows is assigned nowhere else.
void JournalTableModel::setRows(const QList<WordEntry>& rows)
{
    m_rows = rows;
    m_dateMs.resize(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        m_dateMs[i] = rows.at(i).dateLookedUp.toMSecsSinceEpoch();
    }
}

// Linear scan by id: with two rows of one id the first wins, and -1 means the entry is not a row
// now.
int JournalTableModel::rowOf(const QUuid& id) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).id == id) {
            return row;
        }
    }
    return -1;
}

void JournalTableModel::setLookingUpEntryID(std::optional<QUuid> id)
{
    const std::optional<QUuid> previous = m_lookingUp;
    m_lookingUp = id;
    // Both the old and the new row's Word cell are told, so the mark leaves the one and appears on
    // the other; a row no longer present is skipped, and the same id twice is told twice.
    for (const std::optional<QUuid>& changed : {previous, id}) {
        if (changed) {
            const int row = rowOf(*changed);
            if (row >= 0) {
                emit dataChanged(index(row, WordColumn), index(row, WordColumn), {LookingUpRole});
            }
        }
    }
}

bool JournalTableModel::hasReadOnlyNotes(const WordEntry& entry)
{
    // True only when the source equals the AI tag and the notes carry a Synonyms: or Antonyms:
    // list; an entry with no source never matches.
    return entry.source == SourceTags::ai() &&
           (entry.notes.contains(QLatin1String("Synonyms:")) || entry.notes.contains(QLatin1String("Antonyms:")));
}

QString JournalTableModel::notesDisplayText(const WordEntry& entry)
{
    if (!hasReadOnlyNotes(entry)) {
        return entry.notes;
    }
    QString text = entry.notes;
    // Each list gets a line of its own in place of the period before it: "Synonyms: big, large.
    // Antonyms: small" shows as "Synonyms: big, large", then "Antonyms: small" below; the stored
    // notes are untouched.
    text.replace(QLatin1String(". Antonyms:"), QLatin1String("\nAntonyms:"));
    text.replace(QLatin1String(". Synonyms:"), QLatin1String("\nSynonyms:"));
    return text;
}

QString JournalTableModel::dateText(const QDateTime& date)
{
    // The month is abbreviated as the default locale writes it, for the local calendar day of the
    // moment.
    return QLocale().toString(date.toLocalTime().date(), QStringLiteral("MMM d, yyyy"));
}

int JournalTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the root has rows or columns.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int JournalTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant JournalTableModel::data(const QModelIndex& index, int role) const
{
    // An index left over from before a removal may point past the end; it reads as no data.
    if (!index.isValid() || index.row() >= m_rows.size()) {
        return {};
    }
    const WordEntry& entry = m_rows.at(index.row());
    switch (role) {
    case EntryIdRole:
        return entry.id;
    case LookingUpRole:
        // Compared per row, so only the row whose entry is being looked up reads true.
        return m_lookingUp == entry.id;
    case ButtonRole:
        return index.column() == PronounceColumn || index.column() == DeleteColumn;
    case Qt::AccessibleTextRole:
        // The button cells show only a symbol: named by what they do to which
        // word, or, on a row with no word yet, to which row. The source cell
        // is named by the source it shows. A cell with nothing in it shows a
        // dash; a reader hears that it is empty, rather than nothing at all
        // (as on the new row Add Word puts the keyboard on).
        if (index.column() != PronounceColumn && index.column() != DeleteColumn &&
            data(index, Qt::DisplayRole).toString().isEmpty()) {
            return tr("empty");
        }
        // Other text cells get no name here, so a reader uses their shown text.
        if (index.column() != PronounceColumn && index.column() != DeleteColumn && index.column() != SourceColumn) {
            return {};
        }
        // A word of only spaces counts as none.
        if (index.column() != SourceColumn && entry.word.trimmed().isEmpty()) {
            return index.column() == PronounceColumn ? tr("Pronounce row without a word")
                                                     : tr("Delete row without a word");
        }
        // A button with a word, and a source cell, are named as their tooltip is.
        [[fallthrough]];
    case Qt::ToolTipRole:
        if (index.column() == PronounceColumn) {
            return tr("Pronounce ") + entry.word;
        }
        if (index.column() == DeleteColumn) {
            return tr("Delete ") + entry.word;
        }
        // A row with no source, or an empty one, has no tooltip.
        if (index.column() == SourceColumn && entry.source && !entry.source->isEmpty()) {
            return SourceTags::displayName(*entry.source); // as the badge names it
        }
        return {};
    case Qt::DisplayRole:
    case Qt::EditRole:
        break;
    default:
        return {};
    }
    switch (index.column()) {
    case WordColumn:
        return entry.word;
    case DefinitionColumn:
        return entry.definition;
    case ExampleColumn:
        return entry.example;
    case PartOfSpeechColumn:
        return entry.partOfSpeech;
    case SourceColumn:
        return entry.source.value_or(QString());
    case DateColumn:
        // The view shows the formatted day; EditRole gives the full QDateTime.
        return role == Qt::DisplayRole ? QVariant(dateText(entry.dateLookedUp)) : QVariant(entry.dateLookedUp);
    case NotesColumn:
        // An editor gets the notes as stored, without the line breaks added for display.
        return role == Qt::DisplayRole ? notesDisplayText(entry) : entry.notes;
    default:
        return {};
    }
}

QVariant JournalTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers have no data here.
    if (orientation != Qt::Horizontal) {
        return {};
    }
    if (role == Qt::TextAlignmentRole) {
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // The button columns show no title; a screen reader hears what they are.
    if (role == Qt::AccessibleTextRole) {
        if (section == PronounceColumn) {
            return tr("Pronounce");
        }
        if (section == DeleteColumn) {
            return tr("Delete");
        }
        return {};
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
    case WordColumn:
        return tr("Word");
    case DefinitionColumn:
        return tr("Definition");
    case ExampleColumn:
        return tr("Example");
    case PartOfSpeechColumn:
        return tr("POS");
    case SourceColumn:
        return tr("Source");
    case DateColumn:
        return tr("Date");
    case NotesColumn:
        return tr("Notes");
    default:
        return QString();
    }
}

Qt::ItemFlags JournalTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // Cells are enabled but never selectable: no branch adds Qt::ItemIsSelectable.
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    const WordEntry& entry = m_rows.at(index.row());
    switch (index.column()) {
    case WordColumn:
    case DefinitionColumn:
    case ExampleColumn:
        return flags | Qt::ItemIsEditable;
    case PartOfSpeechColumn:
        // A part of speech can be typed only while it is empty; once set it is read-only here.
        return entry.partOfSpeech.isEmpty() ? flags | Qt::ItemIsEditable : flags;
    case NotesColumn:
        // Notes are locked while they are AI word lists, and open again if they stop being ones.
        return hasReadOnlyNotes(entry) ? flags : flags | Qt::ItemIsEditable;
    default:
        return flags;
    }
}

bool JournalTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // flags() is checked again, so a write through the model cannot reach a read-only cell.
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable)) {
        return false;
    }
    // The row as the journal shows it now, not this row's copy: a fill that
    // came since the row was drawn must not be written over.
    const QUuid id = m_rows.at(index.row()).id;
    const std::optional<WordEntry> current = m_storage.entry(id);
    if (!current) {
        // An entry that left the store since the row was drawn is not written.
        return false;
    }
    const QString text = value.toString();
    // Only the one field is filled in values; field names which it is, the word unless a later
    // case changes it.
    WordEntry values;
    WordEntry::Field field = WordEntry::Field::word;
    switch (index.column()) {
    case WordColumn:
        values.word = text;
        break;
    case DefinitionColumn:
        field = WordEntry::Field::definition;
        values.definition = text;
        break;
    case ExampleColumn:
        field = WordEntry::Field::example;
        values.example = text;
        break;
    case PartOfSpeechColumn:
        field = WordEntry::Field::partOfSpeech;
        values.partOfSpeech = text;
        break;
    case NotesColumn:
        field = WordEntry::Field::notes;
        values.notes = text;
        break;
    default:
        return false;
    }
    // A lookup follows only a non-blank word put on a row that has no definition in the store's
    // current copy; typing "  cat " on such a row asks to look up "cat", while the stored word
    // keeps its spaces.
    const bool lookUp = index.column() == WordColumn && current->definition.isEmpty() && !text.trimmed().isEmpty();
    // If the model is destroyed before the callback runs, the QPointer makes the callback do
    // nothing.
    QPointer<JournalTableModel> self(this);
    m_storage.editEntry(id, field, values, [self, lookUp, word = text.trimmed(), id](bool written) {
        // A word the file did not take is not looked up: its fill could not be saved either.
        if (self && written && lookUp) {
            emit self->autoLookupRequested(word, id);
        }
    });
    // True means the edit was handed to the store, not that it was written; the row changes when
    // sync brings the store's list back.
    return true;
}

void JournalTableModel::emitChangedCells(int row, const WordEntry& before, const WordEntry& after)
{
    // An empty role list tells the view that any role of the cell may have changed.
    auto changed = [&](int column, bool differs, const QList<int>& roles = {}) {
        if (differs) {
            emit dataChanged(index(row, column), index(row, column), roles);
        }
    };
    const bool wordChanged = before.word != after.word;
    // The button cells show no word but are named by it, so only their names are refreshed.
    changed(PronounceColumn, wordChanged, {Qt::ToolTipRole, Qt::AccessibleTextRole});
    changed(WordColumn, wordChanged);
    changed(DefinitionColumn, before.definition != after.definition);
    changed(ExampleColumn, before.example != after.example);
    changed(PartOfSpeechColumn, before.partOfSpeech != after.partOfSpeech);
    changed(SourceColumn, before.source != after.source);
    changed(DateColumn, before.dateLookedUp != after.dateLookedUp);
    // A change of source alone can make the notes read-only, which changes their shown text and
    // editability though the notes are equal.
    changed(NotesColumn, before.notes != after.notes || hasReadOnlyNotes(before) != hasReadOnlyNotes(after));
    changed(DeleteColumn, wordChanged, {Qt::ToolTipRole, Qt::AccessibleTextRole});
}

void JournalTableModel::sync()
{
    const QList<WordEntry>& fresh = m_storage.entries();
    const qsizetype oldSize = m_rows.size();
    const qsizetype newSize = fresh.size();

    // Length of the run of ids both lists share from the start; old A B C against fresh A X B C
    // gives 1.
    auto firstIdMismatch = [&]() {
        qsizetype i = 0;
        const qsizetype common = std::min(oldSize, newSize);
        while (i < common && m_rows.at(i).id == fresh.at(i).id) {
            ++i;
        }
        return i;
    };

    // Same ids in the same order: only cell contents can differ, so each differing cell is
    // reported on its own and editors in other cells stay open.
    if (newSize == oldSize && firstIdMismatch() == oldSize) {
        // A copy, since setRows replaces m_rows before the comparison.
        const QList<WordEntry> before = m_rows;
        setRows(fresh);
        for (int row = 0; row < newSize; ++row) {
            emitChangedCells(row, before.at(row), m_rows.at(row));
        }
        return;
    }
    // One row in or out, everything else in place: the common case of add,
    // blank and delete.
    const qsizetype at = firstIdMismatch();
    if (newSize == oldSize + 1) {
        bool rest = true;
        // Every old row from at on must sit one place later in fresh; for A B C against A X B C, B
        // and C do, so X is inserted at row 1. With at equal to oldSize the loop is empty and the
        // row is appended.
        for (qsizetype i = at; i < oldSize && rest; ++i) {
            rest = m_rows.at(i).id == fresh.at(i + 1).id;
        }
        if (rest) {
            // begin comes before m_rows changes and end after, as Qt requires for the view to
            // shift its rows.
            beginInsertRows({}, int(at), int(at));
            setRows(fresh);
            endInsertRows();
            return;
        }
    } else if (newSize + 1 == oldSize) {
        bool rest = true;
        // Every fresh row from at on must be the old row one place later; for A B C against A C, C
        // is, so row 1 is removed.
        for (qsizetype i = at; i < newSize && rest; ++i) {
            rest = m_rows.at(i + 1).id == fresh.at(i).id;
        }
        if (rest) {
            beginRemoveRows({}, int(at), int(at));
            setRows(fresh);
            endRemoveRows();
            return;
        }
    }
    // Anything else, such as a move, several rows at once or a replaced id, resets the model,
    // which a view takes as a whole new table.
    beginResetModel();
    setRows(fresh);
    endResetModel();
}
