#include "views/journal/JournalTableAccessible.h"

#include "views/journal/JournalFilterProxy.h"
#include "views/journal/JournalHeaderView.h"
#include "views/journal/JournalTableModel.h"
#include "views/journal/JournalTableView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QWindow>

namespace {

// One part of the table's tree that is not a widget of its own.
class TableItem : public QAccessibleInterface
{
public:
    explicit TableItem(JournalTableView* view) : m_view(view) {}

    // Its place among the table's children.
    virtual int indexInTable() const = 0;

    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}

protected:
    int columns() const { return m_view && m_view->model() ? m_view->model()->columnCount(m_view->rootIndex()) : 0; }

    QPointer<JournalTableView> m_view;
};

// The corner and the row headers: the table has none on screen, but Qt
// counts them when it names a child in its events.
class HiddenPart : public TableItem
{
public:
    HiddenPart(JournalTableView* view, int index, QAccessible::Role role)
        : TableItem(view), m_index(index), m_role(role)
    {
    }

    int indexInTable() const override { return m_index; }
    bool isValid() const override { return m_view; }
    QAccessible::Role role() const override { return m_role; }
    QString text(QAccessible::Text) const override { return {}; }
    QRect rect() const override { return {}; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = true;
        return state;
    }

private:
    int m_index;
    QAccessible::Role m_role;
};

// A column header: named by its title (or by what its column's buttons do),
// focused while the keyboard is on it, its description the sort it holds,
// and on a column that sorts, its action the click that sorts by it.
class ColumnHeader : public TableItem, public QAccessibleActionInterface
{
public:
    ColumnHeader(JournalTableView* view, int section) : TableItem(view), m_section(section) {}

    int section() const { return m_section; }
    int indexInTable() const override { return m_section + 1; }

    bool isValid() const override { return header() && m_section < header()->count(); }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid()) {
            return {};
        }
        JournalHeaderView* h = header();
        if (t == QAccessible::Name) {
            return h->sectionName(m_section);
        }
        if (t == QAccessible::Description && h->isSortIndicatorShown() && h->sortIndicatorSection() == m_section) {
            return h->sortIndicatorOrder() == Qt::AscendingOrder ? QObject::tr("Sorted ascending")
                                                                  : QObject::tr("Sorted descending");
        }
        return {};
    }

    QRect rect() const override
    {
        if (!isValid()) {
            return {};
        }
        const QRect local = header()->sectionRect(m_section);
        return QRect(header()->viewport()->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        JournalHeaderView* h = header();
        if (!isValid() || h->isSectionHidden(m_section) || !h->isVisible()) {
            state.invisible = true;
            return state;
        }
        state.focusable = true;
        state.focused = h->hasFocus() && h->currentSection() == m_section;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        return isValid() && JournalFilterProxy::isSortable(m_section) ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& action) override
    {
        if (action == pressAction() && isValid() && JournalFilterProxy::isSortable(m_section)) {
            header()->activateSection(m_section);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    JournalHeaderView* header() const
    {
        return m_view ? qobject_cast<JournalHeaderView*>(m_view->horizontalHeader()) : nullptr;
    }

    int m_section;
};

// A cell of a row: named by what it shows (a row button by what it does to
// which word), its action what a click on it does. It stays with its row's
// entry while the rows around it come, go or move.
class Cell : public TableItem, public QAccessibleTableCellInterface, public QAccessibleActionInterface
{
public:
    Cell(JournalTableView* view, const QModelIndex& index) : TableItem(view), m_index(index), m_toldName(name()) {}

    const QPersistentModelIndex& index() const { return m_index; }
    int indexInTable() const override
    {
        return m_index.isValid() ? (m_index.row() + 1) * (columns() + 1) + m_index.column() + 1 : -1;
    }

    bool isValid() const override { return m_view && m_index.isValid(); }
    QAccessible::Role role() const override { return QAccessible::Cell; }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name) {
            return {};
        }
        m_toldName = name();
        return m_toldName;
    }

    // A reader keeps the name it was given: whether the cell's data has
    // changed it since (and the reader is to be told).
    bool takeNameChange()
    {
        const QString now = name();
        if (now == m_toldName) {
            return false;
        }
        m_toldName = now;
        return true;
    }

    QRect rect() const override
    {
        if (!isValid()) {
            return {};
        }
        const QRect local = m_view->visualRect(m_index);
        return QRect(m_view->viewport()->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid() || m_view->isRowHidden(m_index.row()) || m_view->isColumnHidden(m_index.column())) {
            state.invisible = true;
            return state;
        }
        if (!m_view->visualRect(m_index).intersects(m_view->viewport()->rect())) {
            state.offscreen = true;
        }
        state.focusable = true;
        state.focused = m_view->hasFocus() && m_view->currentIndex() == m_index;
        state.editable = bool(m_index.flags() & Qt::ItemIsEditable);
        state.readOnly = !state.editable && !isButton();
        state.selectable = m_view->selectionMode() != QAbstractItemView::NoSelection;
        state.selected = isSelected();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface) {
            return static_cast<QAccessibleTableCellInterface*>(this);
        }
        if (type == QAccessible::ActionInterface) {
            return static_cast<QAccessibleActionInterface*>(this);
        }
        return nullptr;
    }

    // As a cell of the table.
    bool isSelected() const override
    {
        return isValid() && m_view->selectionModel() && m_view->selectionModel()->isSelected(m_index);
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override
    {
        QAccessibleInterface* header =
            isValid() ? JournalTableAccessible::columnHeader(m_view, m_index.column()) : nullptr;
        return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>{};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_index.column(); }
    int rowIndex() const override { return m_index.row(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    // A row button and a text cell act as their click does; any cell can
    // take the keyboard.
    QStringList actionNames() const override
    {
        if (!isValid()) {
            return {};
        }
        if (isButton() || (m_index.flags() & Qt::ItemIsEditable)) {
            return {pressAction(), setFocusAction()};
        }
        return {setFocusAction()};
    }
    void doAction(const QString& action) override
    {
        if (!isValid()) {
            return;
        }
        if (action == pressAction()) {
            m_view->pressCell(m_index);
        } else if (action == setFocusAction()) {
            m_view->setFocus(Qt::OtherFocusReason);
            m_view->setCurrentIndex(m_index);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    bool isButton() const { return m_index.data(JournalTableModel::ButtonRole).toBool(); }
    QString name() const
    {
        if (!isValid()) {
            return {};
        }
        const QString named = m_index.data(Qt::AccessibleTextRole).toString();
        return named.isEmpty() ? m_index.data(Qt::DisplayRole).toString() : named;
    }

    QPersistentModelIndex m_index;
    mutable QString m_toldName;
};

class TableAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit TableAccessible(JournalTableView* view) : QAccessibleWidget(view, QAccessible::Table) {}

    ~TableAccessible() override
    {
        forget(m_parts);
        forget(m_headers);
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface) {
            return static_cast<QAccessibleTableInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override { return model() ? (rowCount() + 1) * (columnCount() + 1) : 0; }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        const int row = index / (columnCount() + 1) - 1;
        const int column = index % (columnCount() + 1) - 1;
        if (row < 0 && column >= 0) {
            return header(column);
        }
        if (QAccessibleInterface* part = cached(index)) {
            return part;
        }
        // Rows moved while no reader was on the bus (Qt tells the tree of a
        // change only then): each cell asked for before goes to its row's place.
        if (m_placedAt != view()->rowLayoutChanges()) {
            placeParts();
            if (QAccessibleInterface* part = cached(index)) {
                return part;
            }
        }
        TableItem* part = nullptr;
        if (row < 0 || column < 0) {
            part = new HiddenPart(view(), index, row < 0 ? QAccessible::Pane : QAccessible::RowHeader);
        } else {
            part = new Cell(view(), model()->index(row, column, view()->rootIndex()));
        }
        m_parts.insert(index, QAccessible::registerAccessibleInterface(part));
        return part;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* item = dynamic_cast<const TableItem*>(child);
        return item && child->parent() == this ? item->indexInTable() : -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint global(x, y);
        QHeaderView* columns = view()->horizontalHeader();
        if (columns && columns->isVisible()) {
            const QPoint inHeader = columns->viewport()->mapFromGlobal(global);
            if (columns->viewport()->rect().contains(inHeader)) {
                const int section = columns->logicalIndexAt(inHeader);
                return section >= 0 ? header(section) : nullptr;
            }
        }
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(global));
        return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        auto* columns = qobject_cast<JournalHeaderView*>(view()->horizontalHeader());
        if (columns && columns->hasFocus() && columns->currentSection() >= 0) {
            return header(columns->currentSection());
        }
        const QModelIndex current = view()->currentIndex();
        if (view()->hasFocus() && current.isValid()) {
            return cellAt(current.row(), current.column());
        }
        return nullptr;
    }

    // The table's rows and columns.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QString columnDescription(int column) const override
    {
        QAccessibleInterface* h = header(column);
        return h ? h->text(QAccessible::Name) : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int columnCount() const override { return model() ? model()->columnCount(view()->rootIndex()) : 0; }
    int rowCount() const override { return model() ? model()->rowCount(view()->rootIndex()) : 0; }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) {
            return nullptr;
        }
        return child((row + 1) * (columnCount() + 1) + column + 1);
    }

    // The journal's table selects nothing (a row is acted on, not picked):
    // the selection is read as the view holds it and never set from here.
    int selectedCellCount() const override { return int(selectedIndexes().size()); }
    int selectedColumnCount() const override { return int(selectedColumns().size()); }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> cells;
        for (const QModelIndex& index : selectedIndexes()) {
            cells << cellAt(index.row(), index.column());
        }
        return cells;
    }
    QList<int> selectedColumns() const override
    {
        QList<int> columns;
        if (view()->selectionModel()) {
            for (const QModelIndex& index : view()->selectionModel()->selectedColumns()) {
                columns << index.column();
            }
        }
        return columns;
    }
    QList<int> selectedRows() const override
    {
        QList<int> rows;
        if (view()->selectionModel()) {
            for (const QModelIndex& index : view()->selectionModel()->selectedRows()) {
                rows << index.row();
            }
        }
        return rows;
    }
    bool isColumnSelected(int column) const override
    {
        return view()->selectionModel() && view()->selectionModel()->isColumnSelected(column, view()->rootIndex());
    }
    bool isRowSelected(int row) const override
    {
        return view()->selectionModel() && view()->selectionModel()->isRowSelected(row, view()->rootIndex());
    }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }

    // While the focus settles, Qt calls this twice for each change (once
    // more as the handler holding the focus back passes the event on): each
    // step looks at what is, not at what changed, so the second call finds
    // nothing to do.
    void modelChange(QAccessibleTableModelChangeEvent* event) override
    {
        if (event->modelChangeType() == QAccessibleTableModelChangeEvent::DataChanged) {
            tellNewNames(*event);
            return;
        }
        // Rows came, went or moved. A cell a reader holds (the focused one
        // among them) stays with its row and is found at the row's new place;
        // the cells of a row that went go with it. The headers stay, so a
        // reader's hold on one survives a sort.
        placeParts();
        for (auto it = m_headers.begin(); it != m_headers.end();) {
            if (it.key() >= columnCount()) {
                QAccessible::deleteAccessibleInterface(it.value());
                it = m_headers.erase(it);
            } else {
                ++it;
            }
        }
    }

    QAccessibleInterface* header(int section) const
    {
        if (section < 0 || section >= columnCount()) {
            return nullptr;
        }
        if (const auto found = m_headers.constFind(section); found != m_headers.cend()) {
            return QAccessible::accessibleInterface(found.value());
        }
        auto* created = new ColumnHeader(view(), section);
        m_headers.insert(section, QAccessible::registerAccessibleInterface(created));
        return created;
    }

private:
    JournalTableView* view() const { return static_cast<JournalTableView*>(widget()); }
    QAbstractItemModel* model() const { return view()->model(); }

    QAccessibleInterface* cached(int index) const
    {
        const auto found = m_parts.constFind(index);
        QAccessibleInterface* part =
            found != m_parts.cend() ? QAccessible::accessibleInterface(found.value()) : nullptr;
        return part && static_cast<const TableItem*>(part)->indexInTable() == index ? part : nullptr;
    }

    // Each cell kept at its row's place now, a hidden part at its own while
    // the table still has it; a cell whose row is gone is let go.
    void placeParts() const
    {
        QHash<int, QAccessible::Id> placed;
        for (QAccessible::Id id : std::as_const(m_parts)) {
            const auto* part = static_cast<const TableItem*>(QAccessible::accessibleInterface(id));
            const int at = part && part->isValid() ? part->indexInTable() : -1;
            if (at >= 0 && at < childCount() && !placed.contains(at)) {
                placed.insert(at, id);
            } else {
                QAccessible::deleteAccessibleInterface(id);
            }
        }
        m_parts = std::move(placed);
        m_placedAt = view()->rowLayoutChanges();
    }

    // The cells a reader was handed whose name the change gave another: a
    // reader reads its cells from its own copy, which is mended only so.
    void tellNewNames(const QAccessibleTableModelChangeEvent& change)
    {
        auto within = [](int at, int first, int last) {
            return (first < 0 || at >= first) && (last < 0 || at <= last);
        };
        const QHash<int, QAccessible::Id> parts = m_parts;
        for (QAccessible::Id id : parts) {
            auto* cell = dynamic_cast<Cell*>(QAccessible::accessibleInterface(id));
            if (!cell || !cell->isValid() || !within(cell->rowIndex(), change.firstRow(), change.lastRow()) ||
                !within(cell->columnIndex(), change.firstColumn(), change.lastColumn()) || !cell->takeNameChange()) {
                continue;
            }
            QAccessibleEvent renamed(cell, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&renamed);
        }
    }
    QModelIndexList selectedIndexes() const
    {
        return view()->selectionModel() ? view()->selectionModel()->selectedIndexes() : QModelIndexList{};
    }

    static void forget(QHash<int, QAccessible::Id>& parts)
    {
        for (QAccessible::Id id : std::as_const(parts)) {
            QAccessible::deleteAccessibleInterface(id);
        }
        parts.clear();
    }

    mutable QHash<int, QAccessible::Id> m_parts;
    // The view's count of row moves when the parts were last put in place.
    mutable quint64 m_placedAt = 0;
    mutable QHash<int, QAccessible::Id> m_headers;
};

// The table whose focus events are held back, and the handler they would
// have gone to.
QPointer<JournalTableView> settlingTable;
bool settling = false;
QAccessible::UpdateHandler passedOn = nullptr;

void passOn(QAccessibleEvent* event)
{
    const QAccessible::UpdateHandler holding = QAccessible::installUpdateHandler(passedOn);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(holding);
}

void holdFocusEvents(QAccessibleEvent* event)
{
    QObject* object = event->object();
    const bool ours = settlingTable && object &&
                      (object == settlingTable.data() || object == settlingTable->horizontalHeader());
    if (event->type() == QAccessible::Focus && ours) {
        return;
    }
    passOn(event);
}

// The one part of the table the focus is on, if it is in the table.
void tellFocusNow(JournalTableView* table)
{
    const bool headerFocused = table->horizontalHeader() && table->horizontalHeader()->hasFocus();
    if (!table->hasFocus() && !headerFocused) {
        return; // gone on (to an editor, say), which told its own focus
    }
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(table);
    if (QAccessibleInterface* part = tree ? tree->focusChild() : nullptr) {
        QAccessibleEvent focus(part, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    } else if (table->hasFocus()) {
        QAccessibleEvent focus(table, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

void tellSettledFocus()
{
    QAccessible::installUpdateHandler(passedOn);
    passedOn = nullptr;
    settling = false;
    JournalTableView* table = settlingTable;
    settlingTable = nullptr;
    // A table whose focus is held is told of when the hold ends.
    if (table && QAccessible::isActive() && !table->holdsFocusNews()) {
        tellFocusNow(table);
    }
}

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (className == QLatin1String("JournalTableView") && object && object->isWidgetType()) {
        return new TableAccessible(static_cast<JournalTableView*>(object));
    }
    return nullptr;
}
} // namespace

void JournalTableAccessible::install()
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(factory);
    }
}

QAccessibleInterface* JournalTableAccessible::columnHeader(QAbstractItemView* table, int section)
{
    if (!qobject_cast<JournalTableView*>(table)) {
        return nullptr;
    }
    auto* tree = dynamic_cast<TableAccessible*>(QAccessible::queryAccessibleInterface(table));
    return tree ? tree->header(section) : nullptr;
}

int JournalTableAccessible::sectionOf(const QAccessibleInterface* header)
{
    const auto* column = dynamic_cast<const ColumnHeader*>(header);
    return column ? column->section() : -1;
}

void JournalTableAccessible::tellFocusOnceSettled(QAbstractItemView* table)
{
    auto* journal = qobject_cast<JournalTableView*>(table);
    if (!journal || !QAccessible::isActive()) {
        return;
    }
    settlingTable = journal;
    if (settling) {
        return;
    }
    settling = true;
    passedOn = QAccessible::installUpdateHandler(holdFocusEvents);
    QMetaObject::invokeMethod(qApp, &tellSettledFocus, Qt::QueuedConnection);
}

void JournalTableAccessible::tellFocus(QAbstractItemView* table)
{
    auto* journal = qobject_cast<JournalTableView*>(table);
    if (!journal || !QAccessible::isActive() || (settling && settlingTable == journal)) {
        return; // the settled focus is told on the way
    }
    tellFocusNow(journal);
}
