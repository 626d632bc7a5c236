#pragma once

#include <QStackedWidget>

class QLabel;

// What fills the journal tab between its bars: the table, or one of the
// pages that stand in for it (no words yet, no results for the search, a
// journal file that did not open).
class JournalContentPages : public QStackedWidget
{
    Q_OBJECT

public:
    // openFailure: the journal file could not be opened; one line says why.
    enum class Page { emptyState, noResults, table, openFailure };

    // The path is the journal file's, which the open-failure page names.
    JournalContentPages(const QString& databasePath, QWidget* parent);

    // The table goes last, after the pages made here.
    void addTable(QWidget* table);
    Page page() const;
    void showPage(Page page);

    // While the first load waits for the file, the empty page says so
    // instead of "No words yet".
    void setLoaded(bool loaded);
    void setSearchText(const QString& text);
    void setOpenFailure(const QString& why);

private:
    QWidget* buildEmptyState();
    QWidget* buildNoResults();
    QWidget* buildOpenFailure(const QString& databasePath);
    QWidget* widgetFor(Page page) const;

    QWidget* m_emptyState = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyHint = nullptr;
    QWidget* m_noResults = nullptr;
    QLabel* m_noResultsLabel = nullptr;
    QWidget* m_openFailure = nullptr;
    QLabel* m_openFailureLabel = nullptr;
    QWidget* m_table = nullptr;
};
