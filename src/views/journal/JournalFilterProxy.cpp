#include "views/journal/JournalFilterProxy.h"

#include "views/journal/JournalTableModel.h"
#include "models/SourceTags.h"
#include "utilities/UnicodeText.h"

JournalFilterProxy::JournalFilterProxy(QObject* parent) : QSortFilterProxyModel(parent)
{
    // Text columns sort the way people expect names to sort: letter case
    // aside, and "word2" before "word10".
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_collator.setNumericMode(true);
    setDynamicSortFilter(true);
}

void JournalFilterProxy::setSearchText(const QString& text)
{
    if (text == m_searchText) {
        return;
    }
    m_searchText = text;
    // One relayout instead of a remove or insert signal per run of rows: a
    // search over a long journal would otherwise emit thousands of them.
    invalidate();
}

bool JournalFilterProxy::matches(const WordEntry& entry, const QString& searchText)
{
    if (searchText.isEmpty()) {
        return true;
    }
    // Accents aside as well as case: "naive" finds "naïve", and "café" finds "cafe".
    const QString wanted = UnicodeText::withoutAccents(searchText);
    const auto holds = [&wanted](const QString& text) {
        return UnicodeText::withoutAccents(text).contains(wanted, Qt::CaseInsensitive);
    };
    // The source answers to the name its cell shows as well as to the stored tag.
    return holds(entry.word) || holds(entry.definition) || holds(entry.notes) ||
           (entry.source && (holds(*entry.source) || holds(SourceTags::displayName(*entry.source))));
}

bool JournalFilterProxy::isSortable(int column)
{
    switch (column) {
    case JournalTableModel::WordColumn:
    case JournalTableModel::DefinitionColumn:
    case JournalTableModel::ExampleColumn:
    case JournalTableModel::PartOfSpeechColumn:
    case JournalTableModel::DateColumn:
    case JournalTableModel::NotesColumn:
        return true;
    default:
        return false;
    }
}

bool JournalFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    const auto* model = static_cast<const JournalTableModel*>(sourceModel());
    return matches(model->entryAt(sourceRow), m_searchText);
}

bool JournalFilterProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const auto* model = static_cast<const JournalTableModel*>(sourceModel());
    const WordEntry& a = model->entryAt(left.row());
    const WordEntry& b = model->entryAt(right.row());
    switch (left.column()) {
    case JournalTableModel::WordColumn:
        return m_collator.compare(a.word, b.word) < 0;
    case JournalTableModel::DefinitionColumn:
        return m_collator.compare(a.definition, b.definition) < 0;
    case JournalTableModel::ExampleColumn:
        return m_collator.compare(a.example, b.example) < 0;
    case JournalTableModel::PartOfSpeechColumn:
        return m_collator.compare(a.partOfSpeech, b.partOfSpeech) < 0;
    case JournalTableModel::NotesColumn:
        return m_collator.compare(a.notes, b.notes) < 0;
    case JournalTableModel::DateColumn:
        return model->dateMsAt(left.row()) < model->dateMsAt(right.row());
    default:
        return false;
    }
}
