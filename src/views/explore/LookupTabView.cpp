/*
 * Builds and drives Explore's lookup tab: a search header with a journal count, a row of recent
 * lookups, and card sections for words of the day, static recommendations and AI recommendations.
 * Every store signal funnels into render(), which recomputes each section from the stores through
 * ExploreLists and DailyWords and sets what is visible. AI lists arrive asynchronously:
 * fetchAIRecommendations may wait for the journal, askForAIRecommendations gets the key and then
 * uses the cache or the provider, and finishAIRun filters the list and orders it by pictures.
 * m_aiRun numbers each attempt, and every callback compares its captured run against it, so
 * bumping the counter makes any answer still in flight be dropped.
 */
#include "views/explore/LookupTabView.h"

#include "services/explore/DismissedWOTDStore.h"
#include "services/explore/DismissedWordsStore.h"
#include "services/ai/AIConfigStore.h"
#include "services/ai/AIRecommendationCache.h"
#include "services/ai/AIRecommendationService.h"
#include "services/dictionary/DictionaryService.h"
#include "services/journal/JournalStorage.h"
#include "views/card/DefinitionStyle.h"
#include "views/explore/ExploreLists.h"
#include "views/explore/ExploreParts.h"
#include "views/explore/RecentLookupsRow.h"
#include "views/explore/WordCardGrid.h"
#include "views/widgets/ActivitySpinner.h"
#include "views/widgets/CountBadge.h"
#include "views/widgets/CountLine.h"
#include "views/widgets/Divider.h"
#include "views/widgets/GradientLabel.h"
#include "views/widgets/GradientPainter.h"
#include "views/widgets/HintedLineEdit.h"
#include "views/widgets/ReaderNotice.h"
#include "views/widgets/Symbols.h"
#include "views/widgets/SystemColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {
// The search box: a rounded field on the text background with a faint outline.
class SearchBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // Insetting by half a pixel puts the one-pixel outline on pixel centres, so antialiasing
    // neither blurs it nor clips it at the widget's edges.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter.fillPath(path, SystemColors::textBackground(this));
        painter.setPen(QPen(SystemColors::withOpacity(SystemColors::secondary(this), 0.2), 1));
        painter.drawPath(path);
    }
};

} // namespace

// Builds the widget tree first, then connects the store signals, then renders once. render()
// touches every grid, section and m_count, so no signal that calls it may be connected before they
// exist.
LookupTabView::LookupTabView(MainWindowCallbacks callbacks, Stores stores,
                             QList<DailyWordEntry> wordsOfTheDay, QWidget* parent)
    : QWidget(parent), m_callbacks(std::move(callbacks)), m_stores(std::move(stores)),
      m_wordsOfTheDay(std::move(wordsOfTheDay))
{
    setObjectName(QStringLiteral("exploreView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(new Divider);

    m_recentRow = new RecentLookupsRow;
    connect(m_recentRow, &RecentLookupsRow::lookupRequested, this, &LookupTabView::performLookup);
    // Only the dictionary is told; the row itself changes when recentLookupsChanged triggers
    // render().
    connect(m_recentRow, &RecentLookupsRow::removeRequested, this,
            [this](const QString& word) { m_stores.dictionary->removeFromRecentLookups(word); });
    column->addWidget(m_recentRow);
    m_recentDivider = new Divider;
    column->addWidget(m_recentDivider);

    // All three grids open a tapped card in the popup. Dismissing differs: word-of-the-day cards
    // go to the WOTD store, while both recommendation grids write to the same dismissed store.
    auto onTap = [this](const DailyWordEntry& entry) { performLookupInPopup(entry.word); };
    auto dismissWOTD = [this](const DailyWordEntry& entry) { m_stores.dismissedWOTD->add(entry.word); };
    auto dismissRecommended = [this](const DailyWordEntry& entry) { m_stores.dismissed->add(entry.word); };
    m_wotdGrid = new WordCardGrid(WordCardGrid::Arrangement::singleRow, m_stores.pictures, defaultCardGap,
                                  defaultCardVerticalSpacing, onTap, dismissWOTD);
    m_recommendedGrid =
        new WordCardGrid(WordCardGrid::Arrangement::rowsOfTwo, m_stores.pictures, defaultCardGap,
                         defaultCardVerticalSpacing, onTap, dismissRecommended);
    m_aiGrid = new WordCardGrid(WordCardGrid::Arrangement::rowsOfTwo, m_stores.pictures, defaultCardGap,
                                defaultCardVerticalSpacing, onTap, dismissRecommended);
    m_wotdGrid->setCardKind(tr("word of the day"));
    m_recommendedGrid->setCardKind(tr("recommended for you"));
    m_aiGrid->setCardKind(tr("AI recommended word"));
    // A card looked up leaves the recommendations for the recent lookups:
    // the keyboard that was on it comes back to its word there.
    m_recommendedGrid->setFocusElsewhere([this](const DailyWordEntry& gone) -> QWidget* {
        // Matching by comparison form finds the chip whatever spelling the recent list keeps. When
        // no recent word matches, nullptr is returned.
        const QString key = DailyWords::comparisonForm(gone.word);
        for (const QString& recent : m_stores.dictionary->recentLookups()) {
            if (DailyWords::comparisonForm(recent) == key) {
                return m_recentRow->chipFor(recent);
            }
        }
        return nullptr;
    });

    auto* aiExtras = new QWidget;
    auto* extrasRow = new QHBoxLayout(aiExtras);
    extrasRow->setContentsMargins(0, 0, 0, 0);
    extrasRow->setSpacing(8);
    m_refresh = ExploreParts::symbolButton("arrow.clockwise"_sym, 14, SystemColors::secondary(this));
    m_refresh->setObjectName(QStringLiteral("aiRefresh"));
    m_refresh->setCursor(Qt::PointingHandCursor);
    m_refresh->setToolTip(tr("Get new AI recommendations"));
    m_refresh->setAccessibleName(tr("Get new AI recommendations"));
    // While a list is on its way the button stays where the keyboard is (a
    // disabled one would hand the keyboard down the page), dimmed, and a
    // press asks for nothing more.
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        // Queued, so the fetch starts after the click has been fully handled rather than inside
        // it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_aiLoading) {
                    return;
                }
                fetchAIRecommendations(true);
                // Recorded after the fetch has bumped m_aiRun, so it names the run this press
                // started; tellAIResult speaks only for that run.
                m_askedRun = m_aiRun;
            },
            Qt::QueuedConnection);
    });
    // Reads the AI result aloud, but only for runs the refresh button started.
    m_aiNotice = new ReaderNotice(this);
    m_aiNotice->setObjectName(QStringLiteral("aiRecommendationsNotice"));
    extrasRow->addWidget(m_refresh);
    // Tab goes from the button to the list it brings.
    m_aiGrid->setTabFollows(m_refresh);
    m_aiSpinner = new ActivitySpinner(13);
    m_aiSpinner->setObjectName(QStringLiteral("aiSpinner"));
    extrasRow->addWidget(m_aiSpinner);
    // Its text also serves as the spoken result when a requested run ends with no cards.
    m_aiEmpty = DefinitionStyle::plainLabel(tr("No AI suggestions yet. Tap refresh."),
                                            DefinitionStyle::font(13), SystemColors::readableText(SystemColors::secondary(this), this));
    m_aiEmpty->setObjectName(QStringLiteral("aiEmptyText"));
    m_aiEmpty->setContentsMargins(20, 0, 20, 8);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("exploreContent"));
    auto* sections = new QVBoxLayout(content);
    sections->setContentsMargins(0, 12, 0, 36);
    sections->setSpacing(24);
    m_wotdSection = makeSection(QStringLiteral("wordsOfTheDaySection"), "sun.max"_sym, tr("Words of the Day"),
                                m_wotdGrid);
    m_recommendedSection = makeSection(QStringLiteral("recommendedSection"), "star"_sym,
                                       tr("Recommended for you"), m_recommendedGrid);
    m_aiSection = makeSection(QStringLiteral("aiSection"), "sparkles"_sym, tr("AI Recommended Words"),
                              m_aiGrid, aiExtras, m_aiEmpty);
    sections->addWidget(m_wotdSection);
    sections->addWidget(m_recommendedSection);
    sections->addWidget(m_aiSection);
    sections->addStretch(1);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("exploreScroll"));
    m_scroll->setAccessibleName(tr("Explore words"));
    // Not a Tab stop of its own, where it would show nothing: Tab goes from
    // the recent words to the cards, and the area scrolls to the one focused.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content fills the area's width; with the horizontal bar off, the cards never scroll
    // sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only while the sections are taller than the view: an idle bar with
    // arrows and no handle reads as something broken. The cards' height does
    // not follow the width, so the bar coming and going cannot swing the layout.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidget(content);
    column->addWidget(m_scroll, 1);

    // Held as a set and rebuilt only when entriesChanged fires, before render() reads it, so
    // renders do not rebuild it.
    m_journalWords = DailyWords::journalComparisonSet(m_stores.journal->entries());
    connect(m_stores.journal, &JournalStorage::entriesChanged, this, [this] {
        m_journalWords = DailyWords::journalComparisonSet(m_stores.journal->entries());
        render();
        // Runs a fetch that was parked until the journal was read. std::exchange empties the slot
        // before the call, so the parked fetch runs at most once even if it leads to another
        // entriesChanged.
        if (m_waitingForJournal && m_stores.journal->hasReadJournal()) {
            std::exchange(m_waitingForJournal, nullptr)();
        }
    });
    connect(m_stores.dictionary, &DictionaryService::recentLookupsChanged, this, &LookupTabView::render);
    connect(m_stores.dismissed, &DismissedWordsStore::wordsChanged, this, &LookupTabView::render);
    connect(m_stores.dismissedWOTD, &DismissedWOTDStore::wordsChanged, this, &LookupTabView::render);
    // Gaining a valid config starts a fetch that uses the cache when it can. Losing the config
    // bumps m_aiRun so any answer in flight is dropped, and clears the list and the loading state.
    connect(m_stores.aiConfig, &AIConfigStore::hasValidConfigChanged, this, [this](bool valid) {
        if (valid) {
            fetchAIRecommendations(false);
        } else {
            ++m_aiRun;
            m_aiRecommendations.clear();
            m_aiLoading = false;
        }
        render();
    });
    // A clear ends the run under way too: its keyring answer may come after
    // the clear, and must neither ask the provider nor bring the list back.
    connect(m_stores.aiRecommendationCache, &AIRecommendationCache::aiRecommendationCacheDidClear, this,
            [this] {
                ++m_aiRun;
                m_aiLoading = false;
                // setAIList renders as well, so the cards, spinner and empty text update at once.
                setAIList({});
            });
    // The first render fills the static sections; the AI fetch waits until the tab is first shown.
    render();
}

// Called from the constructor. The search field starts from, and keeps writing back to, the main
// window's lookup text through m_callbacks.
QWidget* LookupTabView::makeHeader()
{
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("exploreHeader"));
    header->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(12);

    auto* box = new SearchBox;
    box->setObjectName(QStringLiteral("searchBox"));
    box->setMaximumWidth(400);
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(14, 10, 14, 10);
    boxRow->setSpacing(10);
    auto* glass = new QLabel;
    Symbols::apply(glass, "magnifyingglass"_sym, 16, SystemColors::secondary(this));
    boxRow->addWidget(glass);
    auto* search = new HintedLineEdit;
    search->setHint(tr("Look up a word or phrase..."));
    m_search = search;
    m_search->setObjectName(QStringLiteral("exploreSearch"));
    m_search->setFrame(false);
    SystemColors::makePlaceholderReadable(m_search);
    m_search->setAccessibleName(tr("Look up a word or phrase"));
    m_search->setFont(DefinitionStyle::font(15));
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // Seeds the field from the main window's lookup text when that callback is given, and leaves
    // it empty otherwise.
    m_search->setText(m_callbacks.lookupText ? m_callbacks.lookupText() : QString());
    boxRow->addWidget(m_search, 1);
    m_clear = ExploreParts::symbolButton("xmark.circle.fill"_sym, 14,
                           SystemColors::withOpacity(SystemColors::secondary(this), 0.5));
    m_clear->setObjectName(QStringLiteral("clearSearch"));
    m_clear->setToolTip(tr("Clear"));
    m_clear->setVisible(!m_search->text().isEmpty());
    boxRow->addWidget(m_clear);
    row->addWidget(box, 1);
    row->addStretch(0);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_callbacks.setLookupText) {
            m_callbacks.setLookupText(text);
        }
        // Shown for any character, a lone space too.
        m_clear->setVisible(!text.isEmpty());
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { performLookup(m_search->text()); });
    // Clearing empties the field; textChanged then hides the button and passes the empty text to
    // the main window.
    connect(m_clear, &QToolButton::clicked, m_search, &QLineEdit::clear);

    QLabel* inJournal = DefinitionStyle::plainLabel(tr("in journal"), DefinitionStyle::font(12),
                                                    SystemColors::readableText(SystemColors::secondary(this), this));
    // The "in journal" label is shown next to the count badge that render() keeps equal to the
    // number of journal entries.
    m_count = new CountLine(tr("in journal"), tr("in journal"), inJournal, 6);
    m_count->setObjectName(QStringLiteral("journalCount"));
    m_count->badge()->setObjectName(QStringLiteral("journalBadge"));
    row->addWidget(m_count);
    return header;
}

CountBadge* LookupTabView::journalBadge() const
{
    return m_count->badge();
}

// A heading row (brand-tinted icon, gradient title, optional extras such as the refresh button and
// spinner) sits above the grid. An optional widget below the grid holds, for example, the AI
// section's empty text.
QWidget* LookupTabView::makeSection(const QString& objectName, SymbolName symbol, const QString& title,
                                    WordCardGrid* grid, QWidget* headerExtras, QWidget* below)
{
    auto* section = new QWidget;
    section->setObjectName(objectName);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 0, 20, 0);
    header->setSpacing(8);
    auto* icon = new QLabel;
    Symbols::apply(icon, symbol, 18, AppGradients::brand());
    header->addWidget(icon);
    auto* heading = new GradientLabel(
        title, DefinitionStyle::font(22, QFont::Bold, DefinitionStyle::Face::rounded), AppGradients::brand());
    heading->setObjectName(QStringLiteral("sectionTitle"));
    heading->setHeading(true);
    header->addWidget(heading);
    if (headerExtras) {
        header->addWidget(headerExtras);
    }
    header->addStretch(1);
    column->addLayout(header);
    column->addWidget(grid);
    if (below) {
        column->addWidget(below);
    }
    return section;
}

// Text that is empty or only whitespace does nothing. After the window's lookup, the field is
// re-read from lookupText because the main window may have changed it.
void LookupTabView::performLookup(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return;
    }
    if (m_callbacks.onLookupInWindow) {
        m_callbacks.onLookupInWindow(trimmed);
    }
    // The main window cleared the search text.
    if (m_callbacks.lookupText) {
        m_search->setText(m_callbacks.lookupText());
    }
}

// Single words are sent lower-cased, while phrases (any whitespace inside) keep their case. For
// example, "Serendipity" becomes "serendipity", but "New York" is sent as it is.
void LookupTabView::performLookupInPopup(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !m_callbacks.onLookupWordInPopup) {
        return;
    }
    bool phrase = false;
    for (QChar c : trimmed) {
        phrase = phrase || c.isSpace();
    }
    m_callbacks.onLookupWordInPopup(phrase ? trimmed : trimmed.toLower());
}

// The first AI fetch waits until the tab is first shown and happens only once; later updates come
// from store signals and the refresh button.
void LookupTabView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_hasPerformedInitialLoad) {
        m_hasPerformedInitialLoad = true;
        fetchAIRecommendations(false);
    }
}

QSet<QString> LookupTabView::todaysWordSet() const
{
    QSet<QString> set;
    for (const DailyWordEntry& entry : m_wordsOfTheDay) {
        set.insert(DailyWords::comparisonForm(entry.word));
    }
    return set;
}

// Mixes forms: today's words are already in comparison form but the store sets are raw.
// askForAIRecommendations normalises the whole union before using it.
QSet<QString> LookupTabView::excludedWords() const
{
    QSet<QString> excluded = todaysWordSet();
    excluded.unite(m_stores.dismissed->words());
    excluded.unite(m_stores.dismissedWOTD->words());
    return excluded;
}

void LookupTabView::setAIList(const QList<AIRecommendation>& list)
{
    m_aiRecommendations = list;
    render();
}

// The common end of every run: drops excluded words, puts those with pictures first, and then, if
// the run is still current, stores, shows and announces the list. Cached lists pass a null store
// so they are not written back. The completion is tied to this view and is dropped once the view
// is gone.
void LookupTabView::finishAIRun(quint64 run, const QList<AIRecommendation>& raw, const QSet<QString>& excluded,
                                std::function<void(const QList<AIRecommendation>&)> store)
{
    QList<AIRecommendation> kept;
    for (const AIRecommendation& recommendation : raw) {
        if (!excluded.contains(DailyWords::comparisonForm(recommendation.word))) {
            kept.append(recommendation);
        }
    }
    DailyWords::prioritizeAIRecommendationsWithImages(
        kept, m_stores.pictureCheck,
        [this, run, store](QList<AIRecommendation> ordered) {
            // A newer run, a config change or a cache clear has bumped m_aiRun since this run
            // began, so its list is dropped.
            if (run != m_aiRun) {
                return;
            }
            if (store) {
                store(ordered);
            }
            m_aiRecommendations = ordered;
            m_aiLoading = false;
            render();
            tellAIResult(run);
        },
        this);
}

// Speaks only for the run the refresh button started, then resets m_askedRun so later runs started
// by signals stay silent. The words come from the grid after render(), so what is spoken matches
// the cards on screen after filtering and the six-card cap.
void LookupTabView::tellAIResult(quint64 run)
{
    if (m_askedRun != run) {
        return;
    }
    m_askedRun.reset();
    QStringList words;
    for (const WordOfTheDayCard* card : m_aiGrid->cards()) {
        words << card->entry().word.toLower();
    }
    m_aiNotice->say(words.isEmpty() ? m_aiEmpty->text()
                                    : tr("AI Recommended Words: %1").arg(words.join(QStringLiteral(", "))));
}

// Without a valid config it clears the list at once, without bumping the run. Otherwise it numbers
// a new run. If the journal is not read yet, the request is parked in m_waitingForJournal,
// replacing any request parked earlier, and stays there until entriesChanged finds the journal
// read; the spinner is not shown while it waits.
void LookupTabView::fetchAIRecommendations(bool forceRefresh)
{
    AIConfigStore& config = *m_stores.aiConfig;
    if (!config.hasValidConfig()) {
        m_aiRecommendations.clear();
        m_aiLoading = false;
        render();
        return;
    }
    const quint64 run = ++m_aiRun;
    if (m_stores.journal->hasReadJournal()) {
        askForAIRecommendations(run, forceRefresh);
        return;
    }
    m_waitingForJournal = [this, run, forceRefresh] {
        if (run == m_aiRun) {
            askForAIRecommendations(run, forceRefresh);
        }
    };
}

// The API key arrives by callback, and the run is checked again once it does. With no key, the
// list empties and the result is announced. When forceRefresh is false, a cache hit for the
// current journal and recents skips the provider; otherwise loading is shown and the provider is
// asked.
void LookupTabView::askForAIRecommendations(quint64 run, bool forceRefresh)
{
    m_stores.aiConfig->apiKey(
        [this, run, forceRefresh](std::optional<QString> key) {
            if (run != m_aiRun) {
                return;
            }
            if (!key) {
                m_aiRecommendations.clear();
                m_aiLoading = false;
                render();
                tellAIResult(run);
                return;
            }
            // Normalised so the provider and finishAIRun see one spelling per word. It is captured
            // by value, so the provider's answer is filtered with the same set the request was
            // built from.
            QSet<QString> excluded;
            for (const QString& word : excludedWords()) {
                excluded.insert(DailyWords::comparisonForm(word));
            }
            if (!forceRefresh) {
                if (const std::optional<QList<AIRecommendation>> cached = AIRecommendationCache::load(
                        m_stores.journal->entries(), m_stores.dictionary->recentLookups())) {
                    finishAIRun(run, *cached, excluded, nullptr);
                    return;
                }
            }
            // Loading is set only before a real provider request; render() derives the spinner and
            // the dimmed refresh button from it.
            m_aiLoading = true;
            render();
            m_stores.aiRecommendations->fetchRecommendations(
                m_stores.journal->entries(), m_stores.dictionary->recentLookups(), excluded,
                m_stores.aiConfig->provider(), *key,
                [this, run, excluded](AIResult<QList<AIRecommendation>> result, const QString& cacheKey) {
                    if (run != m_aiRun) {
                        return;
                    }
                    // A failed request is treated like an empty answer: the list empties, the
                    // empty text shows, and the result is announced.
                    if (!result) {
                        m_aiRecommendations.clear();
                        m_aiLoading = false;
                        render();
                        tellAIResult(run);
                        return;
                    }
                    // Filed under the history the request was built from: a word
                    // saved meanwhile must not file this list under the new one.
                    finishAIRun(run, result.value(), excluded, [cacheKey](const QList<AIRecommendation>& list) {
                        AIRecommendationCache::store(cacheKey, list);
                    });
                },
                this);
        },
        this);
}

// Hides the row and its divider together whenever there are no recent lookups.
void LookupTabView::renderRecents()
{
    const QStringList recents = m_stores.dictionary->recentLookups();
    // The row first, which moves the keyboard off a chip that goes: hidden
    // with it, the keyboard would pass on down the page.
    m_recentRow->setRecents(recents, m_search);
    m_recentRow->setVisible(!recents.isEmpty());
    m_recentDivider->setVisible(!recents.isEmpty());
}

// Each call hands every grid a complete list computed from the current stores, so repeated calls
// leave the same result. The recent row goes first so the keyboard can leave a vanishing chip
// before the grids change.
void LookupTabView::render()
{
    m_count->setCount(m_stores.journal->entries().size());
    renderRecents();

    const QSet<QString>& dismissed = m_stores.dismissed->words();
    const QSet<QString>& dismissedWOTD = m_stores.dismissedWOTD->words();
    const QList<DailyWordEntry> wotd = ExploreLists::wordsOfTheDayDisplay(m_wordsOfTheDay, dismissedWOTD);
    m_wotdGrid->setEntries(wotd);
    m_wotdSection->setVisible(!wotd.isEmpty());

    // Candidates already exclude both dismissed sets and known words; staticRecommendedDisplay
    // then removes today's words, falling back as described there.
    const QList<DailyWordEntry> candidates = DailyWords::recommendedWordsFromSet(
        m_journalWords, m_stores.dictionary->recentLookups(), QSet<QString>(dismissed).unite(dismissedWOTD),
        DailyWords::dayNumber());
    const QList<DailyWordEntry> recommended =
        ExploreLists::staticRecommendedDisplay(candidates, dismissed, dismissedWOTD, m_wordsOfTheDay);
    m_recommendedGrid->setEntries(recommended);
    m_recommendedSection->setVisible(!recommended.isEmpty());

    const bool aiOn = m_stores.aiConfig->hasValidConfig();
    const QList<DailyWordEntry> ai =
        ExploreLists::aiRecommendedDisplay(aiOn, m_aiRecommendations, dismissed, dismissedWOTD, m_wordsOfTheDay);
    m_aiGrid->setEntries(ai);
    // The AI section shows whenever the config is valid, even with no cards, so the spinner or the
    // empty text has somewhere to appear.
    m_aiSection->setVisible(aiOn);
    // The empty text and the spinner never show together: while loading with no cards, only the
    // spinner is visible.
    m_aiEmpty->setVisible(ai.isEmpty() && !m_aiLoading);
    m_aiSpinner->setVisible(m_aiLoading);
    // The icon is repainted only when the loading state flips, not on every store change. While
    // loading it is drawn at half opacity with an arrow cursor.
    if (m_refreshDimmed != m_aiLoading) {
        m_refreshDimmed = m_aiLoading;
        m_refresh->setCursor(m_aiLoading ? Qt::ArrowCursor : Qt::PointingHandCursor);
        Symbols::apply(m_refresh, "arrow.clockwise"_sym, 14,
                       SystemColors::withOpacity(SystemColors::secondary(this), m_aiLoading ? 0.5 : 1.0));
    }
}
