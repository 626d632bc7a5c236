#include "views/journal/JournalColumnFitter.h"

#include "models/WordEntry.h"
#include "views/journal/JournalCellDelegate.h"
#include "views/journal/JournalTableModel.h"

#include <QHeaderView>
#include <QResizeEvent>
#include <QSet>
#include <QTableView>

#include <algorithm>

namespace {

struct ColumnWidth
{
    int minimum;
    int ideal;
    bool fixed;
};

// Indexed by JournalTableModel::Column.
constexpr ColumnWidth columnWidths[] = {
    {30, 30, true},    {100, 150, false}, {200, 300, false}, {150, 250, false}, {80, 100, false},
    {50, 60, false},   {90, 110, false},  {180, 280, false}, {40, 40, true},
};

bool isTextColumn(int column)
{
    return column == JournalTableModel::WordColumn || column == JournalTableModel::DefinitionColumn ||
           column == JournalTableModel::ExampleColumn || column == JournalTableModel::NotesColumn;
}

// The widest date the table can show, whatever the month's name.
int widestDateCell()
{
    int widest = 0;
    for (int month = 1; month <= 12; ++month) {
        const QDateTime date(QDate(2000, month, 28), QTime(12, 0));
        widest = std::max(widest, JournalCellDelegate::dateCellWidth(JournalTableModel::dateText(date)));
    }
    return widest;
}

} // namespace

JournalColumnFitter::JournalColumnFitter(QTableView* table) : QObject(table), m_table(table)
{
    QHeaderView* header = m_table->horizontalHeader();
    for (int column = 0; column < JournalTableModel::ColumnCount; ++column) {
        header->resizeSection(column, columnWidths[column].ideal);
        if (columnWidths[column].fixed) {
            header->setSectionResizeMode(column, QHeaderView::Fixed);
        }
    }
    connect(header, &QHeaderView::sectionResized, this, [this, header](int column, int, int size) {
        if (m_fitting) {
            return;
        }
        m_fitted = false;
        if (column < JournalTableModel::ColumnCount && size < columnWidths[column].minimum) {
            header->resizeSection(column, columnWidths[column].minimum);
        }
    });
    m_viewport = m_table->viewport();
    m_viewport->installEventFilter(this);
}

bool JournalColumnFitter::eventFilter(QObject* watched, QEvent* event)
{
    // Only a change of width refits: a widened column that brings up the
    // horizontal scroll bar makes the viewport lower, and must keep its width.
    // The viewport is compared as stored: while the table is taken down its
    // children still send events here, and the table can no longer be asked.
    if (event->type() == QEvent::Resize && watched == m_viewport &&
        static_cast<QResizeEvent*>(event)->size().width() != static_cast<QResizeEvent*>(event)->oldSize().width()) {
        fit();
    }
    return QObject::eventFilter(watched, event);
}

void JournalColumnFitter::measureSources(const QList<WordEntry>& entries)
{
    QSet<QString> tags;
    for (const WordEntry& entry : entries) {
        if (entry.source && !entry.source->isEmpty()) {
            tags.insert(*entry.source);
        }
    }
    int need = 0;
    for (const QString& tag : std::as_const(tags)) {
        need = std::max(need, JournalCellDelegate::sourceCellWidth(JournalCellDelegate::sourceText(tag)));
    }
    if (need != m_sourceNeed) {
        m_sourceNeed = need;
        // A new source may need a wider column; a width the user chose stays.
        if (m_fitted) {
            fit();
        }
    }
}

void JournalColumnFitter::fit()
{
    const int available = m_table->viewport()->width();
    if (available <= 0) {
        return;
    }
    // The columns that show a whole badge or date get at least that much;
    // the source column as much as the widest tag in the journal needs.
    const int sourceNeed = m_sourceNeed;
    static const int dateNeed = widestDateCell();
    int floors[JournalTableModel::ColumnCount] = {};
    floors[JournalTableModel::PartOfSpeechColumn] =
        JournalCellDelegate::partOfSpeechCellWidth(QStringLiteral("adjective"));
    floors[JournalTableModel::SourceColumn] = sourceNeed;
    floors[JournalTableModel::DateColumn] = dateNeed;
    floors[JournalTableModel::WordColumn] = columnWidths[JournalTableModel::WordColumn].minimum;

    // The ideal widths, scaled to the room there is; the text columns take
    // what is left over once the others have what they need.
    int idealSum = 0;
    int fixedSum = 0;
    for (int column = 0; column < JournalTableModel::ColumnCount; ++column) {
        (columnWidths[column].fixed ? fixedSum : idealSum) += columnWidths[column].ideal;
    }
    const double scale = std::max(0, available - fixedSum) / double(idealSum);
    int widths[JournalTableModel::ColumnCount] = {};
    int textIdeal = 0;
    int rest = available;
    for (int column = 0; column < JournalTableModel::ColumnCount; ++column) {
        const ColumnWidth& width = columnWidths[column];
        if (isTextColumn(column)) {
            textIdeal += width.ideal;
            continue;
        }
        widths[column] = width.fixed ? width.ideal
                                     : std::max(floors[column], int(std::min(1.0, scale) * width.ideal));
        rest -= widths[column];
    }
    // Text columns share the rest by their ideal widths; one held at its
    // floor leaves the others a little less.
    int textRoom = std::max(0, rest);
    int shareIdeal = textIdeal;
    for (int column = 0; column < JournalTableModel::ColumnCount; ++column) {
        if (isTextColumn(column) && floors[column] > 0 &&
            textRoom * columnWidths[column].ideal / shareIdeal < floors[column]) {
            widths[column] = floors[column];
            textRoom = std::max(0, textRoom - floors[column]);
            shareIdeal -= columnWidths[column].ideal;
        }
    }
    int given = 0;
    for (int column = 0; column < JournalTableModel::ColumnCount; ++column) {
        if (isTextColumn(column) && widths[column] == 0) {
            widths[column] = textRoom * columnWidths[column].ideal / shareIdeal;
            given += widths[column];
        }
    }
    // What rounding left over goes to the definitions.
    widths[JournalTableModel::DefinitionColumn] += std::max(0, textRoom - given);

    QHeaderView* header = m_table->horizontalHeader();
    m_fitting = true;
    for (int column = 0; column < JournalTableModel::ColumnCount; ++column) {
        header->resizeSection(column, widths[column]);
    }
    m_fitting = false;
    m_fitted = true;
}
