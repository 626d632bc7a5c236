/*
 * Subclasses QTableView so that Tab and Shift+Tab step through the column headers and then through
 * only the editable and button cells, in reading order, and leave the table at either end instead
 * of wrapping. stopAfter walks a flat, row-major numbering of the visible cells, and moveCursor,
 * focusNextPrevChild, closeEditor and enterCells all share it. enterHeader and leaveTable hand the
 * focus to the header or on out of the table. Focus holds are a list of tokens that keep
 * currentChanged from announcing cells until the last one is released. rowsAboutToBeRemoved takes
 * a hold, and placeAfterRemoval, connected in setModel, moves the keyboard and releases it; a key,
 * a click, or the keyboard coming in by Tab or mouse drops every hold.
 */
#include "views/journal/JournalTableView.h"

#include "views/journal/JournalTableAccessible.h"
#include "views/journal/JournalTableModel.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <utility>

JournalTableView::JournalTableView(QWidget* parent) : QTableView(parent)
{
    // Moving onto a cell leaves it as it is: the arrows go on moving. A
    // click, F2, Return or a typed key opens the editor.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    // Tracking lets mouseMoveEvent run with no button pressed, so the pointer shape follows the
    // row buttons under it.
    viewport()->setMouseTracking(true);
    JournalTableAccessible::install();
}

void JournalTableView::pressCell(const QModelIndex& index)
{
    // Indexes of another model (for instance a source index not mapped through the view's proxy)
    // and disabled cells are ignored, so the press neither moves the keyboard nor acts.
    if (!index.isValid() || index.model() != model() || !(index.flags() & Qt::ItemIsEnabled)) {
        return;
    }
    // The focus comes first, so the currentChanged raised by setCurrentIndex sees hasFocus and
    // takes QTableView's announcing path.
    setFocus(Qt::OtherFocusReason);
    setCurrentIndex(index);
    // A button cell acts even if it is also editable; the state check keeps a second editor from
    // opening over one already open.
    if (index.data(JournalTableModel::ButtonRole).toBool()) {
        emit buttonCellActivated(index);
    } else if ((index.flags() & Qt::ItemIsEditable) && state() != EditingState) {
        // AllEditTriggers with no event opens the editor whatever the view's own edit triggers
        // are.
        edit(index, AllEditTriggers, nullptr);
    }
}

void JournalTableView::setModel(QAbstractItemModel* rows)
{
    // Setting the same model again would otherwise drop and remake the connections and count a
    // layout change for nothing.
    if (rows == model()) {
        return;
    }
    // Only this view's own connections to the old model are cut, so other receivers of that
    // model's signals keep theirs.
    for (const QMetaObject::Connection& connection : std::as_const(m_modelConnections)) {
        disconnect(connection);
    }
    m_modelConnections.clear();
    QTableView::setModel(rows);
    // A new model, or none, counts as a layout change, because places kept under the old model are
    // stale.
    ++m_rowLayoutChanges;
    if (!rows) {
        return;
    }
    // After Qt's own handling of the removal, which has moved the keyboard
    // to the row above by then.
    m_modelConnections << connect(rows, &QAbstractItemModel::rowsRemoved, this,
                                  &JournalTableView::placeAfterRemoval);
    // rowsRemoved ends up connected twice, first to placeAfterRemoval and then to the counter, and
    // both run on each removal in that order.
    const auto counted = [this] { ++m_rowLayoutChanges; };
    m_modelConnections << connect(rows, &QAbstractItemModel::rowsInserted, this, counted)
                       << connect(rows, &QAbstractItemModel::rowsRemoved, this, counted)
                       << connect(rows, &QAbstractItemModel::rowsMoved, this, counted)
                       << connect(rows, &QAbstractItemModel::columnsInserted, this, counted)
                       << connect(rows, &QAbstractItemModel::columnsRemoved, this, counted)
                       << connect(rows, &QAbstractItemModel::columnsMoved, this, counted)
                       << connect(rows, &QAbstractItemModel::layoutChanged, this, counted)
                       << connect(rows, &QAbstractItemModel::modelReset, this, counted);
}

// Tokens start at 1 and only grow, so a token released late can never match a newer hold; several
// holds may run at once.
int JournalTableView::holdFocusNews()
{
    m_focusHolds.append(++m_lastFocusHold);
    return m_lastFocusHold;
}

void JournalTableView::releaseFocusNews(int hold)
{
    // removeOne fails for a token already released or cleared by a key, click or focus-in, so only
    // the release that empties the list tells the reader, and only once.
    if (m_focusHolds.removeOne(hold) && m_focusHolds.isEmpty()) {
        JournalTableAccessible::tellFocus(this);
    }
}

void JournalTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // QTableView's own tells a reader the new cell has the focus, also while
    // the keyboard is elsewhere (the cell made current on the way in is then
    // told twice, once more as the table takes the focus).
    if (holdsFocusNews() || !hasFocus()) {
        // Skipping QTableView's override keeps the item view's own handling of the move but leaves
        // out its announcement of the new cell.
        QAbstractItemView::currentChanged(current, previous);
        return;
    }
    QTableView::currentChanged(current, previous);
}

void JournalTableView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    const QModelIndex current = currentIndex();
    // Only top-level removals that take the current row are recorded, and only while no place is
    // pending. Example: current at row 5, rows 3–6 removed, so the place is row 3 in the same
    // column.
    if (!m_removedPlace && !parent.isValid() && current.isValid() && current.row() >= start && current.row() <= end) {
        m_removedPlace = RemovedPlace{start, current.column(), holdFocusNews()};
    }
    // currentIndex has to be read before this base call, which is where the item view moves the
    // current index off the rows that are going.
    QTableView::rowsAboutToBeRemoved(parent, start, end);
}

void JournalTableView::placeAfterRemoval()
{
    if (!m_removedPlace) {
        return;
    }
    // The pending place is cleared before it is used, so the next removal can record its own.
    const RemovedPlace place = *std::exchange(m_removedPlace, std::nullopt);
    const int rows = model()->rowCount(rootIndex());
    if (rows > 0) {
        // Clamped to the last row left. Example: 7 rows with rows 3–6 removed leaves 3 rows, so
        // row 3 becomes row 2, the one above.
        setCurrentIndex(model()->index(std::min(place.row, rows - 1), place.column, rootIndex()));
    }
    // Released even when no row is left, so the hold never outlives the removal.
    releaseFocusNews(place.hold);
}

bool JournalTableView::isStop(const QModelIndex& index) const
{
    // A disabled cell never stops the keyboard, even if its flags say it is editable.
    if (!(index.flags() & Qt::ItemIsEnabled)) {
        return false;
    }
    return (index.flags() & Qt::ItemIsEditable) || index.data(JournalTableModel::ButtonRole).toBool();
}

QModelIndex JournalTableView::stopAfter(const QModelIndex& from, bool forward) const
{
    const QAbstractItemModel* rowsModel = model();
    if (!rowsModel) {
        return {};
    }
    const int rows = rowsModel->rowCount(rootIndex());
    const int columns = rowsModel->columnCount(rootIndex());
    // With no rows or no columns, cells is 0 and the first step leaves the range, so the division
    // by columns below never sees zero.
    const int cells = rows * columns;
    // Cell (r, c) is numbered r*columns+c. With no start, the walk begins just outside an end: -1
    // going forward, cells going backward. Example: with 3 columns, (1,2) is 5, so forward tries
    // 6, which is (2,0).
    int position = from.isValid() ? from.row() * columns + from.column() : (forward ? -1 : cells);
    for (;;) {
        position += forward ? 1 : -1;
        // Reaching either end gives an invalid index rather than wrapping, and that is what lets
        // callers leave the table.
        if (position < 0 || position >= cells) {
            return {};
        }
        const int row = position / columns;
        const int column = position % columns;
        // Hidden rows and columns are skipped but still keep their place in the numbering.
        if (isRowHidden(row) || isColumnHidden(column)) {
            continue;
        }
        const QModelIndex index = rowsModel->index(row, column, rootIndex());
        if (isStop(index)) {
            return index;
        }
    }
}

QModelIndex JournalTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // MoveNext and MovePrevious follow the same stops as Tab, while the arrows keep QTableView's
    // cell-by-cell movement.
    if (action == MoveNext || action == MovePrevious) {
        return stopAfter(currentIndex(), action == MoveNext);
    }
    return QTableView::moveCursor(action, modifiers);
}

bool JournalTableView::focusNextPrevChild(bool next)
{
    const QModelIndex target = stopAfter(currentIndex(), next);
    if (target.isValid()) {
        setCurrentIndex(target);
        return true;
    }
    // Backward past the first stop lands on the header when it can take the focus; forward past
    // the last stop goes straight out.
    if (!next && enterHeader()) {
        return true;
    }
    return leaveTable(next);
}

void JournalTableView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    const bool tabbing = hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
    const bool forward = hint == QAbstractItemDelegate::EditNextItem;
    // With a Tab hint and no stop that way, the hint is dropped, so the base class does not go on
    // to edit another cell.
    if (tabbing && !stopAfter(currentIndex(), forward).isValid()) {
        // The editor commits as usual; the focus goes on past the cells.
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        // Backward, the header is tried before leaving, as in focusNextPrevChild.
        if (forward || !enterHeader()) {
            leaveTable(forward);
        }
        return;
    }
    QTableView::closeEditor(editor, hint);
}

void JournalTableView::focusInEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason) {
        // Arriving by Tab, Shift+Tab or a click means the user moved on, so pending holds are
        // dropped.
        m_focusHolds.clear();
    }
    JournalTableAccessible::tellFocusOnceSettled(this);
    QTableView::focusInEvent(event);
    if (event->reason() == Qt::TabFocusReason) {
        // Reading order: the headers above the cells come first.
        if (!enterHeader()) {
            enterCells(true);
        }
    } else if (event->reason() == Qt::BacktabFocusReason) {
        // Shift+Tab from after the table lands on the last stop.
        enterCells(false);
    }
}

void JournalTableView::enterCells(bool forward)
{
    if (!hasFocus()) {
        setFocus(Qt::OtherFocusReason);
    }
    // The first or last stop. setCurrentIndex is skipped when that cell is already current, since
    // it would change nothing.
    const QModelIndex start = stopAfter(QModelIndex(), forward);
    if (start.isValid() && start != currentIndex()) {
        setCurrentIndex(start);
    }
}

bool JournalTableView::enterHeader()
{
    QHeaderView* header = horizontalHeader();
    // The header is offered only while it is visible and has rows under it, so the header of an
    // empty table is no tab stop.
    if (!header || !header->isVisible() || !model() || model()->rowCount(rootIndex()) == 0) {
        return false;
    }
    if (header->hasFocus()) {
        return true;
    }
    // The filter lets eventFilter catch Tab and Shift+Tab on the header.
    header->installEventFilter(this);
    header->setFocus(Qt::OtherFocusReason);
    // Reports whether the header really took the focus; on false, callers fall through to the
    // cells or out of the table.
    return header->hasFocus();
}

bool JournalTableView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == horizontalHeader() && event->type() == QEvent::KeyPress) {
        // Any key on the header ends the holds, as a key in the table does.
        m_focusHolds.clear();
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        // Tab from the header goes down to the first stop, and Shift+Tab or Backtab goes out
        // backward; other keys reach the header as usual.
        if (plain && key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier)) {
            enterCells(true);
            return true;
        }
        if (plain && (key->key() == Qt::Key_Backtab ||
                      (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier)))) {
            leaveTable(false);
            return true;
        }
    }
    return QTableView::eventFilter(watched, event);
}

void JournalTableView::keyPressEvent(QKeyEvent* event)
{
    // Any key ends every hold, because the user has moved on and hears where to.
    m_focusHolds.clear();
    const QModelIndex current = currentIndex();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // With an editor open, or with a modifier held, these keys take the base handling.
    if (current.isValid() && plain && state() != EditingState) {
        const bool button = current.data(JournalTableModel::ButtonRole).toBool();
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (button) {
                emit buttonCellActivated(current);
            } else if (!edit(current, EditKeyPressed, nullptr)) { // the key itself would commit the editor at once
                // Nothing to edit here: the window's default button may take it.
                event->ignore();
                return;
            }
            event->accept();
            return;
        case Qt::Key_Space:
            if (button) {
                emit buttonCellActivated(current);
                event->accept();
                return;
            }
            // Space on a text cell falls through to the base class, where, as a typed key, it may
            // open the editor.
            break;
        case Qt::Key_Delete:
            // Delete on any column asks for the row to go; the view itself removes nothing.
            emit deleteRequested(current);
            event->accept();
            return;
        default:
            break;
        }
    }
    QTableView::keyPressEvent(event);
}

void JournalTableView::mousePressEvent(QMouseEvent* event)
{
    m_focusHolds.clear();
    // The base press runs first and makes the clicked cell current, which is what the test below
    // compares against.
    QTableView::mousePressEvent(event);
    // A click on an editable cell opens its editor at once, the way an
    // always-editable cell behaves.
    const QModelIndex index = indexAt(event->position().toPoint());
    // Left button only, on the cell now current, editable, with no editor open.
    if (event->button() == Qt::LeftButton && index.isValid() && index == currentIndex() &&
        (index.flags() & Qt::ItemIsEditable) && state() != EditingState) {
        // Without the press itself: handed on, it would place the editor's
        // cursor by the table's coordinates.
        edit(index, AllEditTriggers, nullptr);
    }
}

void JournalTableView::mouseMoveEvent(QMouseEvent* event)
{
    // A point outside the cells gives column -1, which matches neither button column, so the arrow
    // shows.
    const int column = indexAt(event->position().toPoint()).column();
    const bool button = column == JournalTableModel::PronounceColumn || column == JournalTableModel::DeleteColumn;
    viewport()->setCursor(button ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QTableView::mouseMoveEvent(event);
}

bool JournalTableView::leaveTable(bool forward)
{
    // From the table itself, not from an editor or the headers inside it: the
    // window's chain goes on from the focus widget.
    setFocus(Qt::OtherFocusReason);
    // QWidget's own version moves along the window's tab chain and bypasses this view's override,
    // which would step between cells.
    return QWidget::focusNextPrevChild(forward);
}
