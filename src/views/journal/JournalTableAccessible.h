#pragma once

// The journal's table as a screen reader finds it. Qt's own table gives
// column headers that cannot be focused or acted on and cells whose one
// action selects (and the journal selects nothing); here the headers in the
// table's tree are the ones the keyboard moves between, each with its sort
// state and, on a column that sorts, the action a click is, and each cell's
// action is what a click on it does: a row button pronounces or asks to
// delete, a text cell opens its editor.
//
// The table's children are laid out as Qt lays them out (a corner, the
// column headers, then each row behind its row header), so the focus and
// selection events Qt sends for the table name the right child. A cell a
// reader was handed keeps to its row's entry while rows come, go or move,
// and tells the reader its new name when a change of its data gives it one
// (a reader reads a cell from its own copy).
class QAccessibleInterface;
class QAbstractItemView;

namespace JournalTableAccessible {

// Once per process; later calls do nothing.
void install();

// The column header of the table's tree for section, or null when table is
// not the journal's table.
QAccessibleInterface* columnHeader(QAbstractItemView* table, int section);
// The section of a column header from columnHeader(), or -1.
int sectionOf(const QAccessibleInterface* header);

// Call as the focus comes to the table or its headers. On its way Qt tells
// a reader of each widget the focus passes (the table as it hands the focus
// on to its headers, the row of headers before the header the keyboard is
// on), the last of them after the one that matters. Until the event loop
// turns, the focus events of the table and its headers are held back; then
// the reader is told the one part the focus settled on.
void tellFocusOnceSettled(QAbstractItemView* table);
// Tells the reader the one part of the table the focus is on now, when the
// table or its headers have it (the end of a hold on the table's focus news).
void tellFocus(QAbstractItemView* table);

} // namespace JournalTableAccessible
