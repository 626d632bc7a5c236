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
    // Shown again, the no-results page takes up the search text set last.
    void showPage(Page page);

    // While the first load waits for the file, the empty page says so
    // instead of "No words yet".
    void setLoaded(bool loaded);
    // The search the no-results page names, from when that page is next shown.
    void setSearchText(const QString& text);
    void setOpenFailure(const QString& why);

    // "No results for" and the search text in quotes.
    static QString noResultsText(const QString& searchText);

private:
    QWidget* buildEmptyState();
    QWidget* buildNoResults();
    QWidget* buildOpenFailure(const QString& databasePath);
    QWidget* widgetFor(Page page) const;
    void showSearchText();

    QWidget* m_emptyState = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyHint = nullptr;
    QWidget* m_noResults = nullptr;
    QLabel* m_noResultsLabel = nullptr;
    QString m_searchText;
    QWidget* m_openFailure = nullptr;
    QLabel* m_openFailureLabel = nullptr;
    QWidget* m_table = nullptr;
};
