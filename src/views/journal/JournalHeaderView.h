#pragma once

#include <QHeaderView>

// The journal table's column headers, drawn like its rows: the row colour
// behind, titles in small semibold secondary text aligned with the cells'
// text, a hairline below, and a plain chevron on the sorted column. Columns
// without a title (the speaker and trash buttons) show nothing at all.
//
// The keyboard reaches the headers too (the table hands it the focus, see
// JournalTableView): Left and Right move between them, Return or Space acts
// on one as a click does. A screen reader finds each header as a column
// header named by its title (or by what its column's buttons do) whose
// action is that click, in the table's tree (see JournalTableAccessible) and
// as this row's children, and hears when a column's sort state changes; a
// sort chosen from the keyboard is told in words once it settles.
class JournalHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit JournalHeaderView(QWidget* parent = nullptr);

    static constexpr int height = 28;
    QSize sizeHint() const override;

    // The header the keyboard is on (a logical index).
    int currentSection() const { return m_current; }
    void setCurrentSection(int section);
    // What a click on the section does: the sort moves to it, or turns round.
    void activateSection(int section);
    // The title, or the name a screen reader gives a column without one.
    QString sectionName(int section) const;
    // The section's place on screen.
    QRect sectionRect(int section) const;

signals:
    // A sort the keyboard (or a reader's action) chose has settled: the
    // words a reader hears of it, as a description change reaches a reader
    // without them.
    void sortChosen(const QString& spoken);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The visible section next to the current one in reading order, or the
    // current one at either end.
    int neighbour(int step) const;
    // From a visual position (one outside the row is allowed), the next
    // visible section that way; m_current when there is none.
    int nextVisible(int visual, int step) const;
    void announceCurrent();
    // Tells a screen reader which columns' sort state changed since it was last told.
    void announceSort();

    int m_current = -1;
    int m_announcedSort = -1;
    // A sort asked for from the keyboard waits to be told once it settles.
    bool m_sortAsked = false;
    Qt::SortOrder m_announcedOrder = Qt::AscendingOrder;
};
