#pragma once

#include <QList>
#include <QObject>

class QTableView;
class QWidget;
struct WordEntry;

// Fits the journal table's columns to its width: the ideal widths as
// proportions, the badge, source and date columns wide enough for their
// content, the text columns taking the rest. A column the user drags keeps
// its width (not below its minimum) until the table's own width changes and
// the columns are fitted again.
class JournalColumnFitter : public QObject
{
    Q_OBJECT

public:
    // Gives the table's columns their ideal widths and follows its width from now on.
    explicit JournalColumnFitter(QTableView* table);

    void fit();
    // The width the widest stored source tag needs; refits when it changes.
    void measureSources(const QList<WordEntry>& entries);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView* m_table;
    QWidget* m_viewport = nullptr;
    bool m_fitting = false;
    bool m_fitted = true;
    int m_sourceNeed = 0;
};
