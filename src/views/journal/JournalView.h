#pragma once

#include "models/DictionaryResult.h"
#include "utilities/Decoded.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class BrandButton;
class CountBadge;
class JournalFilterProxy;
class SpeakerFactory;
class JournalStorage;
class JournalTableModel;
class PlayAllRunner;
class QLabel;
class QLineEdit;
class QMessageBox;
class QStackedWidget;
class QTableView;
class QTimer;
class WordLookup;
class WordSpeaker;

// The Journal tab: the saved words in a searchable, sortable table edited in
// place, with Play All, CSV export, Add Word and a confirmation before a
// delete. Every change goes through the journal store; the view keeps only
// what it shows.
class JournalView : public QWidget
{
    Q_OBJECT

public:
    // openFailure: the journal file could not be opened; one line says why.
    enum class Content { emptyState, noResults, table, openFailure };

    // The rows come from the storage; the dictionary (DictionaryService, or
    // none: nothing is filled) fills a row's empty definition, recording the
    // word among the recent lookups; the rows' player comes from the speaker
    // factory. All three outlive the view.
    JournalView(JournalStorage& storage, const SpeakerFactory& speakers, WordLookup* dictionary,
                QWidget* parent = nullptr);
    ~JournalView() override;

    void setDictionary(WordLookup* dictionary);
    void setSpeaker(std::shared_ptr<WordSpeaker> speaker);

    QString searchText() const;
    void setSearchText(const QString& text);
    int filteredCount() const;
    Content content() const;
    bool isPlayingAll() const;
    std::optional<QUuid> lookingUpEntryID() const;
    QTableView* table() const { return m_table; }

    // Fills a row from the first definition of a lookup of its word, unless
    // the row is gone or has gained a definition by the time the answer comes.
    void autoLookup(const QString& word, const QUuid& entryID);
    void playAllWords();
    void addWord();
    void exportToCSV();
    // Asks before deleting; the row goes only on "Delete".
    void confirmDelete(const QUuid& entryID);
    // Makes the writes that failed again (what a click on that bar does).
    void retryFailedWrites();
    // Gives them up: the table shows what the file holds.
    void discardFailedWrites();

    // "Quillomarch_" + seconds since 1970 in their shortest exact form + ".csv".
    static QString exportFileName(const QDateTime& time);

private:
    QWidget* buildToolbar();
    QWidget* buildBottomBar();
    QWidget* buildEmptyState();
    QWidget* buildNoResults();
    QWidget* buildOpenFailure();
    QWidget* buildSaveFailure();
    void deleteEntry(const QUuid& entryID);
    // A failure counts towards the writes the save-failure bar offers to make again.
    void addBlankEntry();
    void showEvent(QShowEvent* event) override;
    void buildTable();
    void refresh();
    // Fits the columns to the table's width: the ideal widths as proportions,
    // the badge, source and date columns wide enough for their content, the
    // text columns taking the rest.
    void fitColumns();
    // The width the widest stored source tag needs; refits when it changes.
    void measureSources();
    void onTableClicked(const QModelIndex& proxyIndex);
    void onSortIndicatorChanged(int column, Qt::SortOrder order);
    // A message of normal size, whatever the length of its text.
    static constexpr int alertMinimumWidth = 380;
    void showAlert(const QString& objectName, const QString& title, const QString& message);
    bool eventFilter(QObject* watched, QEvent* event) override;

    JournalStorage& m_storage;
    JournalTableModel* m_model = nullptr;
    JournalFilterProxy* m_proxy = nullptr;
    PlayAllRunner* m_playAll = nullptr;
    WordLookup* m_dictionary = nullptr;
    std::shared_ptr<WordSpeaker> m_speaker;
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;

    QLineEdit* m_searchField = nullptr;
    CountBadge* m_countBadge = nullptr;
    BrandButton* m_playAllButton = nullptr;
    BrandButton* m_exportButton = nullptr;
    QStackedWidget* m_content = nullptr;
    QWidget* m_emptyState = nullptr;
    // While the first load waits for the file, the empty page says so
    // instead of "No words yet".
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyHint = nullptr;
    QWidget* m_noResults = nullptr;
    QLabel* m_noResultsLabel = nullptr;
    QWidget* m_openFailure = nullptr;
    QLabel* m_openFailureLabel = nullptr;
    QLabel* m_openFailurePath = nullptr;
    BrandButton* m_addButton = nullptr;
    QWidget* m_saveFailure = nullptr;
    // Writes the file did not take, besides the table's unsaved cells.
    int m_failedBlankAdds = 0;
    QList<QUuid> m_failedDeletes;
    QTableView* m_table = nullptr;
    QLabel* m_totalLabel = nullptr;
    QTimer* m_spinnerTimer = nullptr;
    bool m_fittingColumns = false;
    bool m_columnsFitted = true;
    int m_sourceColumnNeed = 0;
};
