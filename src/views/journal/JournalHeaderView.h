#pragma once

#include <QHeaderView>

// The journal table's column headers, drawn like its rows: the row colour
// behind, titles in small semibold secondary text aligned with the cells'
// text, a hairline below, and a plain chevron on the sorted column. Columns
// without a title (the speaker and trash buttons) show nothing at all.
class JournalHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit JournalHeaderView(QWidget* parent = nullptr);

    static constexpr int height = 28;
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent* event) override;
};
