#pragma once

#include "models/AIRecommendation.h"
#include "shell/ShellHooks.h"
#include "views/explore/DailyWordEntry.h"
#include "views/explore/DailyWords.h"
#include "views/explore/RecentLookupsRow.h"
#include "views/explore/WordOfTheDayCard.h"
#include "views/widgets/SymbolName.h"

#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class AIConfigStore;
class AIRecommendationCache;
class AIRecommendationService;
class DictionaryService;
class DismissedWOTDStore;
class DismissedWordsStore;
class JournalStorage;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class ActivitySpinner;
class ReaderNotice;
class CountBadge;
class CountLine;
class WordCardGrid;

// Explore: the search field, the journal count, the recent lookups and three
// sections of word cards (Words of the Day, "Recommended for you", and with
// AI set up "AI Recommended Words"). Every list is derived afresh from the
// stores whenever one of them changes (ExploreLists); only the AI list is
// kept here.
class LookupTabView : public QWidget
{
    Q_OBJECT

public:
    struct Stores
    {
        JournalStorage* journal = nullptr;
        DictionaryService* dictionary = nullptr;
        DismissedWordsStore* dismissed = nullptr;
        DismissedWOTDStore* dismissedWOTD = nullptr;
        AIConfigStore* aiConfig = nullptr;
        AIRecommendationService* aiRecommendations = nullptr;
        // Its clearing empties the AI list.
        AIRecommendationCache* aiRecommendationCache = nullptr;
        WordOfTheDayCard::Pictures pictures;
        // Whether a word has a picture; the AI list puts those first.
        DailyWords::AvailabilityCheck pictureCheck;
    };

    static constexpr int defaultCardGap = 14;
    static constexpr int defaultCardVerticalSpacing = 22;

    LookupTabView(MainWindowCallbacks callbacks, Stores stores, QList<DailyWordEntry> wordsOfTheDay,
                  QWidget* parent = nullptr);

    // Return in the search field: a non-blank text opens or selects its word tab.
    void performLookup(const QString& text);
    // A card's word in the floating card: a single word lower-cased, a phrase as it is.
    void performLookupInPopup(const QString& text);
    // Serves the AI list from the cache unless forced, else asks the provider.
    void fetchAIRecommendations(bool forceRefresh);

    // For tests: what is on screen.
    const QList<AIRecommendation>& aiRecommendations() const { return m_aiRecommendations; }
    bool aiRecommendationsLoading() const { return m_aiLoading; }
    WordCardGrid* wordsOfTheDayGrid() const { return m_wotdGrid; }
    WordCardGrid* recommendedGrid() const { return m_recommendedGrid; }
    WordCardGrid* aiGrid() const { return m_aiGrid; }
    QWidget* wordsOfTheDaySection() const { return m_wotdSection; }
    QWidget* aiSection() const { return m_aiSection; }
    QLabel* aiEmptyText() const { return m_aiEmpty; }
    QToolButton* refreshButton() const { return m_refresh; }
    QWidget* recentRow() const { return m_recentRow; }
    QLineEdit* searchField() const { return m_search; }
    CountBadge* journalBadge() const;
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeSection(const QString& objectName, SymbolName symbol, const QString& title,
                         WordCardGrid* grid, QWidget* headerExtras = nullptr, QWidget* below = nullptr);
    QSet<QString> todaysWordSet() const;
    QSet<QString> excludedWords() const;
    void render();
    void renderRecents();
    void setAIList(const QList<AIRecommendation>& list);
    void finishAIRun(quint64 run, const QList<AIRecommendation>& raw, const QSet<QString>& excluded,
                     std::function<void(const QList<AIRecommendation>&)> store);
    // A run once the journal's rows are read: the key, then the cache, else the provider.
    void askForAIRecommendations(quint64 run, bool forceRefresh);
    // The run ended and shows its list: told once when the user asked for it.
    void tellAIResult(quint64 run);

    MainWindowCallbacks m_callbacks;
    Stores m_stores;
    QList<DailyWordEntry> m_wordsOfTheDay;
    // The journal's words in comparison form, rebuilt only when it changes.
    QSet<QString> m_journalWords;

    QList<AIRecommendation> m_aiRecommendations;
    bool m_aiLoading = false;
    // Each AI run's number; a run whose number is no longer the latest (the
    // cache was cleared or AI switched off meanwhile) shows and asks nothing.
    quint64 m_aiRun = 0;
    // The run that waits for the journal's rows: a cache key or a prompt made
    // before they are read would stand for an empty journal.
    std::function<void()> m_waitingForJournal;
    bool m_hasPerformedInitialLoad = false;
    bool m_refreshDimmed = false;
    // The run the refresh button asked for, whose list a reader hears once it shows.
    std::optional<quint64> m_askedRun;

    QLineEdit* m_search = nullptr;
    QToolButton* m_clear = nullptr;
    CountLine* m_count = nullptr;
    RecentLookupsRow* m_recentRow = nullptr;
    QWidget* m_recentDivider = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_wotdSection = nullptr;
    QWidget* m_recommendedSection = nullptr;
    QWidget* m_aiSection = nullptr;
    WordCardGrid* m_wotdGrid = nullptr;
    WordCardGrid* m_recommendedGrid = nullptr;
    WordCardGrid* m_aiGrid = nullptr;
    QToolButton* m_refresh = nullptr;
    ActivitySpinner* m_aiSpinner = nullptr;
    QLabel* m_aiEmpty = nullptr;
    ReaderNotice* m_aiNotice = nullptr;
};
