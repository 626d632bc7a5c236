#pragma once

#include "models/DictionaryResult.h"
#include "utilities/Decoded.h"
#include "views/journal/JournalContentPages.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class BrandButton;
class JournalColumnFitter;
class JournalFilterProxy;
class JournalToolbar;
class SpeakerFactory;
class JournalStorage;
class JournalTableModel;
class PlayAllRunner;
class QLabel;
class QTableView;
class QTimer;
class ReaderNotice;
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
    // The table, or the page that stands in for it.
    using Content = JournalContentPages::Page;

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

private:
    QWidget* buildBottomBar();
    QWidget* buildSaveFailure();
    // What the save-failure bar says: a delete's failure, or a save's.
    QString failureWords() const;
    void buildTable();
    void showEvent(QShowEvent* event) override;
    void refresh();
    void onTableClicked(const QModelIndex& proxyIndex);
    // The keyboard to the row's Word cell, when the table lists the row.
    void focusWordCell(const QUuid& entryID);
    void onSortIndicatorChanged(int column, Qt::SortOrder order);
    // A message of normal size, whatever the length of its text.
    static constexpr int alertMinimumWidth = 380;
    void showAlert(const QString& objectName, const QString& title, const QString& message);

    JournalStorage& m_storage;
    JournalTableModel* m_model = nullptr;
    JournalFilterProxy* m_proxy = nullptr;
    PlayAllRunner* m_playAll = nullptr;
    WordLookup* m_dictionary = nullptr;
    std::shared_ptr<WordSpeaker> m_speaker;
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;

    JournalToolbar* m_toolbar = nullptr;
    QWidget* m_saveFailure = nullptr;
    // In the bar: the changes could not be kept beside the journal either.
    QLabel* m_notKept = nullptr;
    ReaderNotice* m_failureNotice = nullptr;
    JournalContentPages* m_pages = nullptr;
    QTableView* m_table = nullptr;
    JournalColumnFitter* m_columns = nullptr;
    BrandButton* m_addButton = nullptr;
    QLabel* m_totalLabel = nullptr;
    QTimer* m_spinnerTimer = nullptr;
};
