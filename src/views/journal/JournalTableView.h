#pragma once

#include <QTableView>

#include <QList>

#include <optional>

// The journal's table as the keyboard sees it. Tab and Shift+Tab stop at the
// column headers first, then at the cells that can be edited and at the row
// buttons (pronounce, delete), in reading order (row by row, left to right),
// and after the last one (or before the headers) they leave the table for
// the next control instead of wrapping round. The arrows move between cells
// without opening an editor; F2, Return or typing opens one, as a click on
// the cell does. Return or Space on a button cell acts as its click does,
// and Delete on any cell of a row asks to delete the row. Over a row button
// the pointer shows a hand, as over any button. When the row the keyboard is
// on goes, the keyboard stays in its column on the row that takes its place
// (the one above, when it was the last).
class JournalTableView : public QTableView
{
    Q_OBJECT

public:
    explicit JournalTableView(QWidget* parent = nullptr);

    // The cell the keyboard stops at after (or before) the given one; from
    // an invalid index, the first (or last). Invalid when there is none.
    QModelIndex stopAfter(const QModelIndex& from, bool forward) const;
    // What a click on the cell does: a row button acts, a text cell opens
    // its editor; the keyboard is on the cell afterwards.
    void pressCell(const QModelIndex& index);

    void setModel(QAbstractItemModel* model) override;

    // While a hold lasts, a screen reader is not told where the keyboard is
    // in the table: the cells it passes on the way (a row on its way out,
    // the row Qt steps to before the right one) would be heard after the
    // one it stops at. When the last hold ends, the reader is told the one
    // cell the keyboard is on. A key or a click in the table, or the
    // keyboard brought into it, ends every hold: the user has moved on, and
    // hears where to.
    int holdFocusNews();
    // Of a hold still running; once more, or after the user moved on, nothing.
    void releaseFocusNews(int hold);
    bool holdsFocusNews() const { return !m_focusHolds.isEmpty(); }

    // Counts the changes that moved cells (rows or columns came, went or
    // moved, a sort, a reset, another model), so what keeps parts of the
    // table by place can tell whether its places may be stale without
    // looking at each.
    quint64 rowLayoutChanges() const { return m_rowLayoutChanges; }

signals:
    // Return or Space on a button cell, or a screen reader's press of it.
    void buttonCellActivated(const QModelIndex& index);
    // Delete on a cell of the row.
    void deleteRequested(const QModelIndex& index);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    bool focusNextPrevChild(bool next) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isStop(const QModelIndex& index) const;
    // Into the cells from the headers (forward) or from the end.
    void enterCells(bool forward);
    // To the column headers, when they are there to take the focus.
    bool enterHeader();
    bool leaveTable(bool forward);
    // After rows went: the keyboard goes to the row in the place of its own.
    void placeAfterRemoval();

    quint64 m_rowLayoutChanges = 0;
    QList<QMetaObject::Connection> m_modelConnections;
    QList<int> m_focusHolds;
    int m_lastFocusHold = 0;
    // Where the keyboard was while its row is being removed, and the hold on
    // the news of its way to the next row.
    struct RemovedPlace
    {
        int row;
        int column;
        int hold;
    };
    std::optional<RemovedPlace> m_removedPlace;
};
