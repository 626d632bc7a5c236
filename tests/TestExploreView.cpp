/*
 * GUI tests of the Explore tab (LookupTabView): its Words of the Day, Recommended and AI sections,
 * the recent lookup chips, the search field, keyboard focus, accessible names and text contrast.
 * Each case runs at 9:00 on a ManualClock with fresh dismissal stores, a dictionary rig, a journal
 * in a new temporary folder and an emptied AI cache folder. The AI provider, the encyclopedia and
 * the photo service all answer from the loopback server that AIConfigFixture holds. explore()
 * builds the view with callbacks that record opened tabs, popup lookups and the lookup text into
 * members the cases then check. Pure helpers of ExploreLists and WordCardGrid are tested directly
 * from data rows. The AI cases route delayed, failing or normal chat replies and count requests to
 * the chat path to show when the provider is asked.
 */
#include "JournalWait.h"
#include "TestHttp.h"
#include "AIConfigFixture.h"
#include "AccessibilityWalk.h"
#include "DictionaryServiceRig.h"
#include "FocusWalk.h"
#include "ManualClock.h"
#include "NoticesTold.h"
#include "TestEnvironment.h"
#include "TextContrast.h"

#include "services/explore/DismissedWOTDStore.h"
#include "services/explore/DismissedWordsStore.h"
#include "services/ai/AIRecommendationCache.h"
#include "services/journal/JournalStorage.h"
#include "services/pictures/UnsplashImageService.h"
#include "services/pictures/WordImageCache.h"
#include "utilities/Settings.h"
#include "views/explore/ExploreLists.h"
#include "views/explore/LookupTabView.h"
#include "views/explore/WordCardGrid.h"
#include "views/explore/WordOfTheDayCard.h"
#include "views/explore/WordPool.h"
#include "views/widgets/AccessibleRoles.h"
#include "views/widgets/CountBadge.h"
#include "views/widgets/ReturnKeyActivation.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <sqlite3.h>

namespace {
// Returns the entries' words in order, so lists of entries compare as plain string lists.
QStringList words(const QList<DailyWordEntry>& entries)
{
    QStringList list;
    for (const DailyWordEntry& entry : entries) {
        list.append(entry.word);
    }
    return list;
}

// Returns the words on the grid's cards, in the order cards() gives them.
QStringList cardWords(const WordCardGrid* grid)
{
    QStringList list;
    for (const WordOfTheDayCard* card : grid->cards()) {
        list.append(card->entry().word);
    }
    return list;
}

// Counts only requests to the chat completions path; picture and encyclopedia lookups to the same
// server are skipped.
int chatRequests(const LoopbackHttpServer& server)
{
    int count = 0;
    for (const auto& request : server.requests()) {
        count += request.path() == "/v1/chat/completions" ? 1 : 0;
    }
    return count;
}

// Builds an entry with a fixed definition. Its gradient is taken from the pool's first word, so
// any word, even one outside the pool, gets one; this needs a non-empty pool.
DailyWordEntry entry(const QString& word)
{
    DailyWordEntry e;
    e.word = word;
    e.definition = QStringLiteral("A meaning");
    e.gradient = WordPool::wordPool().first().gradient;
    return e;
}

QList<DailyWordEntry> entries(const QStringList& list)
{
    QList<DailyWordEntry> result;
    for (const QString& word : list) {
        result.append(entry(word));
    }
    return result;
}

// How many requests reached the AI provider; the cards' picture lookups go to
// the same loopback server and do not count.
int providerRequests(const LoopbackHttpServer& server)
{
    int count = 0;
    for (const LoopbackHttpServer::Request& request : server.requests()) {
        count += request.path() == "/v1/chat/completions" ? 1 : 0;
    }
    return count;
}

// Returns once the keyring has answered everything asked of it before: it
// answers in order, so a question asked now comes back after them.
void waitForKeyringAnswers(AIConfigStore& config)
{
    // The flag is held through a shared_ptr, so the callback keeps its own reference to it.
    auto answered = std::make_shared<bool>(false);
    QObject context;
    config.apiKey([answered](std::optional<QString>) { *answered = true; }, &context);
    // Waits up to 30 seconds for the keyring's answer.
    QTRY_VERIFY_WITH_TIMEOUT(*answered, 30000);
}

// Builds a set from the list; duplicate words collapse into one.
QSet<QString> set(const QStringList& list)
{
    return QSet<QString>(list.begin(), list.end());
}

// Builds the provider's chat answer. The content is a compact JSON array with one object per word,
// and QJsonObject writes its keys sorted, so {"halo"} gives [{"definition":"Meaning of
// halo","why":"Because.","word":"halo"}] wrapped by chatReply.
QByteArray recommendationsReply(const QStringList& list)
{
    QJsonArray array;
    for (const QString& word : list) {
        array.append(QJsonObject{{"word", word}, {"definition", "Meaning of " + word}, {"why", "Because."}});
    }
    return AIConfigFixture::chatReply(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

// Gives the same recommendations that recommendationsReply would deliver, as values that can be
// stored straight into the cache.
QList<AIRecommendation> recommendations(const QStringList& list)
{
    QList<AIRecommendation> result;
    for (const QString& word : list) {
        result.append(AIRecommendation{word, "Meaning of " + word, QStringLiteral("Because.")});
    }
    return result;
}

// Returns the recommended words in list order.
QStringList recommendationWords(const QList<AIRecommendation>& list)
{
    QStringList result;
    for (const AIRecommendation& r : list) {
        result.append(r.word);
    }
    return result;
}
} // namespace

// Explore on a fixed day (15 January: Words of the Day Jubilant and
// Melancholy) over real stores in temporary folders, the dictionary and AI
// providers on the loopback server.
class TestExploreView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cardGeometry_data();
    void cardGeometry();
    void recommendedFiltersRelaxInOrder_data();
    void recommendedFiltersRelaxInOrder();
    void aiListDropsExcludedWordsWithoutRelaxing();

    void sectionsOnAFixedDay();
    void wideWindowCentresCappedCardsAndScrollsOnlyWhenNeeded();
    void historyChangesKeepTheCardsThatStay();
    void recentChipsOpenAndRemove();
    void searchAndCardLookups();
    void cardLeavingWithTheFocusHandsItOnOnce_data();
    void cardLeavingWithTheFocusHandsItOnOnce();
    void dismissingCards();
    void cardsAndRecentWordsAreNamedKeyboardStops();
    void textReadsInEveryPalette_data();
    void textReadsInEveryPalette();

    void aiCacheHitAsksNoProvider();
    void refreshReplacesTheListAndFailureEmptiesIt();
    void refreshFromTheKeyboardKeepsItsPlaceAndTellsTheList();
    void listIsFiledUnderTheHistoryOfItsRequest();
    void clearingTheCacheOrSwitchingAIOffEmptiesTheList();
    void keyringAnswerAfterAClearAsksNoProvider();
    void leavingWhileRecommendationsLoadDeliversNothing();
    void firstRecommendationsWaitForTheJournal_data();
    void firstRecommendationsWaitForTheJournal();

private:
    // Held by pointer so init can make a fresh clock for each case and cleanup can drop it.
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<DictionaryServiceRig> m_rig;
    // A new temporary folder for each case, so every journal starts empty.
    std::unique_ptr<QTemporaryDir> m_journalDir;
    std::unique_ptr<JournalStorage> m_journal;
    // One cache object serves all cases; init removes its folder so no earlier list is found.
    AIRecommendationCache m_recommendationCache;
    WordImageCache m_pictureCache;
    std::unique_ptr<DismissedWordsStore> m_dismissed;
    std::unique_ptr<DismissedWOTDStore> m_dismissedWOTD;
    std::unique_ptr<AIConfigFixture> m_ai;
    UnsplashImageService m_pictures{testHttp()};
    // Tabs opened through the onLookupInWindow callback, in order.
    QStringList m_openedTabs;
    // Words passed to onLookupWordInPopup, in order.
    QStringList m_popups;
    // Text kept through the lookupText and setLookupText callbacks; opening a tab clears it.
    QString m_lookupText;

    std::unique_ptr<LookupTabView> explore(int width = 700);
    void addToJournal(const QString& word);
};

void TestExploreView::initTestCase()
{
    // Installed once for the whole run, before any view is built.
    ReturnKeyActivation::install();
    AccessibleRoles::install();
    m_ai = std::make_unique<AIConfigFixture>();
    // Pictures: no photo key, and the encyclopedia has none, so every card keeps its gradient.
    Settings::shared().setValue(SettingsKeys::unsplashAccessKey, QString());
    // The encyclopedia and photo base URLs point at the loopback server, so picture lookups never
    // leave the machine.
    Settings::shared().setValue(SettingsKeys::wikipediaAPIBaseURL, m_ai->server.baseUrl().toString());
    Settings::shared().setValue(SettingsKeys::unsplashAPIBaseURL, m_ai->server.baseUrl().toString());
}

void TestExploreView::init()
{
    // The clock comes first, so the stores and the view built after it see 15 January at 9:00.
    m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 1, 15), QTime(9, 0)));
    // The dismissal keys are removed before the stores are constructed, because the stores read
    // them on construction.
    Settings::shared().remove(SettingsKeys::dismissedRecommendationWords);
    Settings::shared().remove(SettingsKeys::dismissedWOTDCalendarDay);
    Settings::shared().remove(SettingsKeys::dismissedWOTDWordsForDay);
    m_dismissed = std::make_unique<DismissedWordsStore>();
    m_dismissedWOTD = std::make_unique<DismissedWOTDStore>();
    m_rig = std::make_unique<DictionaryServiceRig>();
    m_rig->start();
    m_journalDir = std::make_unique<QTemporaryDir>();
    m_journal = std::make_unique<JournalStorage>(m_journalDir->filePath("journal.db"));
    // Waits for the journal to finish loading before any case adds to it or reads it.
    QTRY_VERIFY(m_journal->hasLoaded());
    QDir(AIRecommendationCache::cacheDirectory()).removeRecursively();
    // Routes and recorded requests are cleared, so request counts start at zero in each case.
    m_ai->server.clearRoutes();
    m_ai->server.clearRequests();
    m_openedTabs.clear();
    m_popups.clear();
    m_lookupText.clear();
}

void TestExploreView::cleanup()
{
    // AI is switched off and the journal closed before its busy time-out goes back to the default
    // that firstRecommendationsWaitForTheJournal changes.
    m_ai->setEnabled(false);
    m_journal.reset();
    JournalStorage::setBusyTimeoutMs(JournalStorage::defaultBusyTimeoutMs);
    m_rig.reset();
    m_clock.reset();
}

std::unique_ptr<LookupTabView> TestExploreView::explore(int width)
{
    MainWindowCallbacks callbacks;
    // Opening a word in the window clears the lookup text, which searchAndCardLookups expects
    // after Return.
    callbacks.onLookupInWindow = [this](const QString& text) {
        m_openedTabs.append(text);
        m_lookupText.clear();
    };
    callbacks.onLookupWordInPopup = [this](const QString& text) { m_popups.append(text); };
    callbacks.lookupText = [this] { return m_lookupText; };
    callbacks.setLookupText = [this](const QString& text) { m_lookupText = text; };
    LookupTabView::Stores stores;
    stores.journal = m_journal.get();
    stores.dictionary = &m_rig->service();
    stores.dismissed = m_dismissed.get();
    stores.dismissedWOTD = m_dismissedWOTD.get();
    stores.aiConfig = &m_ai->ai.config;
    stores.aiRecommendations = &m_ai->ai.recommendations;
    stores.aiRecommendationCache = &m_recommendationCache;
    stores.pictures.service = &m_pictures;
    stores.pictures.cache = &m_pictureCache;
    UnsplashImageService* pictures = &m_pictures;
    // The picture check forwards a single word to the service's availability check and passes its
    // answer back.
    stores.pictureCheck = [pictures](const QString& word, std::function<void(bool)> answer) {
        pictures->checkImageAvailability({word}, std::move(answer));
    };
    // The view is given today's words from DailyWords; it is shown at the requested width and 800
    // high.
    auto view =
        std::make_unique<LookupTabView>(callbacks, stores, DailyWords::todaysWords(DailyWords::dayNumber()));
    view->resize(width, 800);
    view->show();
    return view;
}

void TestExploreView::addToJournal(const QString& word)
{
    // JournalWait waits for the add to finish; the case fails unless the word was stored.
    QCOMPARE(JournalWait::add(*m_journal, WordEntry::make(word, "A meaning.", "noun", "", "", QStringLiteral("NOAD"))),
             JournalAddResult::stored);
}

// Each row pairs an area width with a card width for a 14 px gap, and a card count with a grid
// height for a 22 px gap between rows of 207 px cards.
void TestExploreView::cardGeometry_data()
{
    QTest::addColumn<int>("areaWidth");
    QTest::addColumn<int>("cardWidth");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("gridHeight");
    // Two columns inside 20 px margins: (700 − 40 − 14) / 2 = 323.
    QTest::newRow("700 wide, one card") << 700 << 323 << 1 << 207;
    // (454 − 54) / 2 = 200, exactly the floor.
    QTest::newRow("454 wide is where the floor starts, two cards") << 454 << 200 << 2 << 207;
    // (300 − 54) / 2 = 123 is raised to the 200 floor; three cards make two rows, 2·207 + 22 =
    // 436.
    QTest::newRow("300 wide runs past the edge, three cards") << 300 << 200 << 3 << 436;
    // (1000 − 54) / 2 = 473; five cards make three rows, 3·207 + 2·22 = 665.
    QTest::newRow("five cards make three rows") << 1000 << 473 << 5 << 665;
    // Eight cards are cut to six, which still makes three rows of 665 px.
    QTest::newRow("eight cards: only six shown") << 700 << 323 << 8 << 665;
    QTest::newRow("no cards") << 700 << 323 << 0 << 0;
    // (2540 − 54) / 2 = 1243 is held at the 560 cap.
    QTest::newRow("2560 wide: the cards stop growing") << 2540 << 560 << 2 << 207;
}

void TestExploreView::cardGeometry()
{
    QFETCH(int, areaWidth);
    QFETCH(int, cardWidth);
    QFETCH(int, count);
    QFETCH(int, gridHeight);
    QCOMPARE(WordCardGrid::cardWidth(areaWidth, 14), cardWidth);
    QCOMPARE(WordCardGrid::gridHeight(count, 22), gridHeight);
}

// Candidates lose recommended dismissals, dismissed Words of the Day and today's words. When
// nothing would remain, the filters are lifted one at a time. In the second row, Jubilant is
// today's, vivid is dismissed and gossamer is dismissed for today, so nothing is left; lifting the
// recommended dismissals first brings back Vivid alone. Words match regardless of case.
void TestExploreView::recommendedFiltersRelaxInOrder_data()
{
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<QStringList>("dismissed");
    QTest::addColumn<QStringList>("dismissedWOTD");
    QTest::addColumn<QStringList>("expected");
    // Today's words are Jubilant and Melancholy throughout.
    QTest::newRow("all three sets apply")
        << QStringList{"Jubilant", "Vivid", "Gossamer", "Reverie"} << QStringList{"vivid"}
        << QStringList{"gossamer"} << QStringList{"Reverie"};
    QTest::newRow("recommended dismissals relaxed first")
        << QStringList{"Jubilant", "Vivid", "Gossamer"} << QStringList{"vivid"} << QStringList{"gossamer"}
        << QStringList{"Vivid"};
    // Nothing here is a recommended dismissal, so the next filter lifted is the dismissed Words of
    // the Day, which brings back Gossamer.
    QTest::newRow("then dismissed Words of the Day") << QStringList{"Melancholy", "Gossamer"} << QStringList()
                                                     << QStringList{"gossamer"} << QStringList{"Gossamer"};
    // Today's words are the last filter lifted, so a list made only of them comes through as it
    // is.
    QTest::newRow("only today's words: shown unchanged")
        << QStringList{"Jubilant", "Melancholy"} << QStringList() << QStringList()
        << QStringList{"Jubilant", "Melancholy"};
    QTest::newRow("no candidates") << QStringList() << QStringList() << QStringList() << QStringList();
}

void TestExploreView::recommendedFiltersRelaxInOrder()
{
    QFETCH(QStringList, candidates);
    QFETCH(QStringList, dismissed);
    QFETCH(QStringList, dismissedWOTD);
    QFETCH(QStringList, expected);
    const QList<DailyWordEntry> today = entries({"Jubilant", "Melancholy"});
    QCOMPARE(words(ExploreLists::staticRecommendedDisplay(entries(candidates), set(dismissed),
                                                           set(dismissedWOTD), today)),
             expected);
}

// The AI list only filters and never relaxes. MELANCHOLY (today's, in any case), Dulcet
// (dismissed) and halo (dismissed for today) go, leaving candor. A list of only today's words
// comes back empty, and false as the first argument empties any list.
void TestExploreView::aiListDropsExcludedWordsWithoutRelaxing()
{
    const QList<DailyWordEntry> today = entries({"Jubilant", "Melancholy"});
    const QList<AIRecommendation> list = recommendations({"MELANCHOLY", "candor", "Dulcet", "halo"});
    QCOMPARE(words(ExploreLists::aiRecommendedDisplay(true, list, {"dulcet"}, {"halo"}, today)),
             QStringList{"candor"});
    QVERIFY(
        ExploreLists::aiRecommendedDisplay(true, recommendations({"jubilant"}), {}, {}, today).isEmpty());
    QVERIFY(ExploreLists::aiRecommendedDisplay(false, list, {}, {}, today).isEmpty());
}

void TestExploreView::sectionsOnAFixedDay()
{
    // At the default 700 px width, six recommended cards make three rows of 665 px; the empty
    // journal shows 0 and no lookups means no recent row.
    auto view = explore();
    QCOMPARE(cardWords(view->wordsOfTheDayGrid()), (QStringList{"Jubilant", "Melancholy"}));
    QCOMPARE(cardWords(view->recommendedGrid()),
             (QStringList{"Vivid", "Gossamer", "Labyrinth", "Momentum", "Reverie", "Opulent"}));
    QCOMPARE(view->recommendedGrid()->height(), 665);
    QCOMPARE(view->journalBadge()->text(), QStringLiteral("0"));
    QVERIFY(!view->recentRow()->isVisible());
    QVERIFY2(!view->aiSection()->isVisible(), "no AI section without a valid configuration");
    const int width = view->recommendedGrid()->width();
    const int w = WordCardGrid::cardWidth(width, 14);
    QCOMPARE(view->recommendedGrid()->cards().first()->size(), QSize(w, 207));
    // The second card starts after the 20 px margin, one card width and the 14 px gap.
    QCOMPARE(view->recommendedGrid()->cards().at(1)->x(), 20 + w + 14);
    // The third card opens the second row: one 207 px card plus the 22 px gap down.
    QCOMPARE(view->recommendedGrid()->cards().at(2)->y(), 207 + 22);
}

// At 2560 px the formula alone made cards 1230 px wide, and the scroll bar was
// drawn (arrows, no handle) with nothing to scroll.
void TestExploreView::wideWindowCentresCappedCardsAndScrollsOnlyWhenNeeded()
{
    auto view = explore(2560);
    view->resize(2560, 1400);
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    // QTRY waits for layout after the resize before checking the bar.
    QTRY_VERIFY2(!bar->isVisible(), "nothing to scroll, no bar");
    for (WordCardGrid* grid : {view->wordsOfTheDayGrid(), view->recommendedGrid()}) {
        const QList<WordOfTheDayCard*> cards = grid->cards();
        QVERIFY(cards.size() >= 2);
        QCOMPARE(cards.first()->width(), WordCardGrid::maxCardWidth);
        const int left = cards.at(0)->x();
        // The gap to the right edge is measured from the second card's end; centred rows may
        // differ by 1 px from an odd leftover pixel.
        const int right = grid->width() - (cards.at(1)->x() + cards.at(1)->width());
        QVERIFY2(qAbs(left - right) <= 1,
                 qPrintable(QStringLiteral("row from %1 px to %2 px from the right").arg(left).arg(right)));
        // The gap between cards stays at 14 px even when the cards are capped.
        QCOMPARE(cards.at(1)->x() - (cards.at(0)->x() + cards.at(0)->width()), 14);
    }

    // At 700 × 500 the content is taller than the view, so the bar shows and the cards return to
    // the 20 px margin.
    view->resize(700, 500);
    QTRY_VERIFY2(bar->isVisible(), "taller than the view: the bar shows");
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(view->recommendedGrid()->cards().first()->x(), 20);
}

void TestExploreView::historyChangesKeepTheCardsThatStay()
{
    auto view = explore();
    const QList<WordOfTheDayCard*> before = view->recommendedGrid()->cards();
    // A QPointer turns null once the card is deleted, which the last check relies on.
    QPointer<WordOfTheDayCard> vivid = before.first();
    addToJournal(QStringLiteral("vivid"));
    QTRY_COMPARE(view->journalBadge()->text(), QStringLiteral("1"));
    // One word more is known: the rotation moves on by one among 143 candidates.
    QCOMPARE(cardWords(view->recommendedGrid()),
             (QStringList{"Labyrinth", "Momentum", "Reverie", "Opulent", "Verdant", "Enigma"}));
    // Cards are reused rather than rebuilt: the new first card, Labyrinth, is the object that was
    // third before.
    QCOMPARE(view->recommendedGrid()->cards().first(), before.at(2));
    // Opulent's card is likewise the one that was sixth.
    QCOMPARE(view->recommendedGrid()->cards().at(3), before.at(5));
    QTRY_VERIFY2(vivid.isNull(), "the card of a word that left the list goes");
}

void TestExploreView::recentChipsOpenAndRemove()
{
    // Looking lantern up in the rig makes it a recent lookup before the view is built.
    m_rig->addSystemEntries({"lantern"});
    QVERIFY(m_rig->lookup("lantern"));
    auto view = explore();
    QTRY_VERIFY(view->recentRow()->isVisible());
    QWidget* chip = view->recentRow()->findChild<QWidget*>("recentChip");
    QVERIFY(chip);
    QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(m_openedTabs, QStringList{"lantern"});
    // The remove button opens nothing, hides the row and empties the service's recent lookups.
    QTest::mouseClick(chip->findChild<QToolButton*>("recentChipRemove"), Qt::LeftButton);
    QCOMPARE(m_openedTabs, QStringList{"lantern"});
    QTRY_VERIFY(!view->recentRow()->isVisible());
    QVERIFY(m_rig->service().recentLookups().isEmpty());
}

void TestExploreView::cardLeavingWithTheFocusHandsItOnOnce_data()
{
    QTest::addColumn<bool>("lookedUp");
    QTest::newRow("looked up in its card") << true;
    QTest::newRow("dismissed with its remove button") << false;
}

// A Recommended card opens its word's card (another window, which takes the
// keyboard); the word becomes a recent lookup, so its card leaves the list
// meanwhile. Back in Explore, the keyboard is on the word where it now is,
// its chip among the recent lookups, not on another card nor on the
// window's first control. A card dismissed from its remove button leaves the
// keyboard on the card now in its place. Either way it moves once.
void TestExploreView::cardLeavingWithTheFocusHandsItOnOnce()
{
    QFETCH(bool, lookedUp);
    auto view = explore();
    // The view must be the active window for focus changes to be real.
    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view.get()));
    const QList<WordOfTheDayCard*> before = view->recommendedGrid()->cards();
    QVERIFY(before.size() >= 3);
    WordOfTheDayCard* tapped = before.at(1);
    const QString word = tapped->entry().word;
    tapped->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), tapped);
    // Its remove button shows once the card has the keyboard: Tab reaches it.
    QWidget* start = tapped;
    if (!lookedUp) {
        start = tapped->removeButton();
        QTest::keyClick(tapped, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), start);
    }
    QList<QPointer<QWidget>> moves;
    QObject listening; // the connection ends with the case
    // Every focus change to a widget is recorded, so extra hops in between show up in the count.
    connect(qApp, &QApplication::focusChanged, &listening, [&moves](QWidget*, QWidget* now) {
        if (now) {
            moves << now;
        }
    });

    if (lookedUp) {
        QWidget cardWindow;
        // Activating another window takes the keyboard away from Explore while the word is looked
        // up.
        cardWindow.resize(200, 100);
        cardWindow.show();
        cardWindow.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&cardWindow));
        // Looking the word up makes it a recent lookup, which takes its card out of Recommended.
        m_rig->addSystemEntries({word.toLower()});
        QVERIFY(m_rig->lookup(word.toLower()));
        QTRY_VERIFY(!cardWords(view->recommendedGrid()).contains(word));
        cardWindow.close();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        // The chip is found by the lower-cased word, the form that was looked up.
        QWidget* chip = qobject_cast<RecentLookupsRow*>(view->recentRow())->chipFor(word.toLower());
        QVERIFY(chip);
        QTRY_COMPARE(QApplication::focusWidget(), chip);
    } else {
        // Space on the focused remove button dismisses the card.
        QTest::keyClick(start, Qt::Key_Space);
        QTRY_VERIFY(!cardWords(view->recommendedGrid()).contains(word));
        // The card that moved into index 1 now holds the keyboard.
        QTRY_COMPARE(QApplication::focusWidget(), view->recommendedGrid()->cards().at(1));
    }
    QCOMPARE(moves.size(), 1);
}

void TestExploreView::searchAndCardLookups()
{
    auto view = explore();
    QLineEdit* field = view->searchField();
    QToolButton* clear = view->findChild<QToolButton*>("clearSearch");
    // A lone space shows the clear button, but Return opens nothing and leaves the text as it was.
    QTest::keyClicks(field, " ");
    QVERIFY2(clear->isVisible(), "a lone space shows the clear button");
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(m_openedTabs.isEmpty());
    QCOMPARE(field->text(), QStringLiteral(" "));
    // setText reaches m_lookupText through the setLookupText callback, untrimmed.
    field->setText(QStringLiteral("  Serendipity  "));
    QCOMPARE(m_lookupText, QStringLiteral("  Serendipity  "));
    // Return opens the trimmed word; the window callback clears the lookup text, which empties the
    // field and hides the clear button.
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(m_openedTabs, QStringList{"Serendipity"});
    QCOMPARE(field->text(), QString());
    QVERIFY(!clear->isVisible());

    // " Ephemeral " is trimmed and lower-cased, the two-word "Apple Pie" keeps its case, blank
    // input asks for nothing, and a click on the first Word of the Day card asks for jubilant.
    view->performLookupInPopup(QStringLiteral(" Ephemeral "));
    view->performLookupInPopup(QStringLiteral("Apple Pie"));
    view->performLookupInPopup(QStringLiteral("   "));
    QTest::mouseClick(view->wordsOfTheDayGrid()->cards().first(), Qt::LeftButton, {}, QPoint(100, 100));
    QCOMPARE(m_popups, (QStringList{"ephemeral", "Apple Pie", "jubilant"}));
}

void TestExploreView::dismissingCards()
{
    auto view = explore();
    WordCardGrid* wotd = view->wordsOfTheDayGrid();
    QPointer<WordOfTheDayCard> jubilant = wotd->cards().first();
    QTest::mouseClick(jubilant->removeButton(), Qt::LeftButton);
    // The dismissal is stored in lower case.
    QCOMPARE(m_dismissedWOTD->words(), QSet<QString>{"jubilant"});
    QCOMPARE(cardWords(wotd), QStringList{"Melancholy"});
    WordOfTheDayCard* lone = wotd->cards().first();
    // The one remaining card is centred in its grid.
    QCOMPARE(lone->x(), (wotd->width() - lone->width()) / 2);
    QTRY_VERIFY(jubilant.isNull());

    QTest::mouseClick(lone->removeButton(), Qt::LeftButton);
    // Dismissing both Words of the Day hides the whole section.
    QVERIFY(!view->wordsOfTheDaySection()->isVisible());

    WordOfTheDayCard* first = view->recommendedGrid()->cards().first();
    // The dismissed word leaves the candidates and adds one to the rotation's
    // offset, so the list moves on by two: the third card comes first.
    WordOfTheDayCard* third = view->recommendedGrid()->cards().at(2);
    const QString word = first->entry().word;
    QTest::mouseClick(first->removeButton(), Qt::LeftButton);
    // Recommended dismissals go to the lasting store, also in lower case.
    QCOMPARE(m_dismissed->words(), QSet<QString>{word.toLower()});
    QVERIFY(!cardWords(view->recommendedGrid()).contains(word));
    QCOMPARE(view->recommendedGrid()->cards().first(), third);
}

void TestExploreView::textReadsInEveryPalette_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// Every text of the tab, the search field's placeholder, the "in journal"
// line, the recent words and the section titles included, reaches 4.5:1
// against what is drawn under it, in a light and in a dark palette.
void TestExploreView::textReadsInEveryPalette()
{
    QFETCH(bool, dark);
    const QPalette before = QApplication::palette();
    QApplication::setPalette(TextContrast::palette(dark));
    // The guard restores the palette even when a check fails before the end.
    const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
    m_rig->addSystemEntries({"lantern"});
    QVERIFY(m_rig->lookup("lantern"));
    auto view = explore(900);
    // Waits for the chip, so its text is among the texts checked.
    QTRY_COMPARE(view->recentRow()->findChildren<QWidget*>("recentChip").size(), 1);
    QVERIFY(view->findChild<QLineEdit*>("exploreSearch")->text().isEmpty()); // the placeholder shows
    const QStringList faults = TextContrast::faults(view.get());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

void TestExploreView::cardsAndRecentWordsAreNamedKeyboardStops()
{
    m_rig->addSystemEntries({"lantern", "ember", "quill"});
    // Each literal becomes a QString for the lookup.
    for (const QString word : {"lantern", "ember", "quill"}) {
        QVERIFY(m_rig->lookup(word));
    }
    auto view = explore();
    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view.get()));
    // All three chips must be shown before the walk, or the expected stops would be incomplete.
    QTRY_COMPARE(view->recentRow()->findChildren<QWidget*>("recentChip").size(), 3);

    // What a screen reader finds: every control named, none three times alike.
    const QStringList faults = AccessibilityWalk::faults(view.get());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    QAccessibleInterface* jubilant = AccessibilityWalk::control(view.get(), "jubilant, word of the day");
    QVERIFY2(jubilant, qPrintable(AccessibilityWalk::controlNames(view.get()).join(" | ")));
    QCOMPARE(jubilant->role(), QAccessible::PushButton);
    QVERIFY(AccessibilityWalk::control(
        view.get(), view->recommendedGrid()->cards().first()->entry().word.toLower() + ", recommended for you"));
    QVERIFY(AccessibilityWalk::control(view.get(), "lantern"));
    QVERIFY(AccessibilityWalk::control(view.get(), "Remove lantern from recent lookups"));

    // The keyboard's way: Tab from the search field reaches each recent word
    // and each card, each followed by its remove button, in reading order.
    view->searchField()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(view->searchField()->hasFocus());
    // The Tab walk starts from the focused search field.
    const QList<QWidget*> stops = FocusWalk::walk(60);
    QList<QWidget*> expected;
    for (QWidget* chip : view->recentRow()->findChildren<QWidget*>("recentChip")) {
        expected << chip << chip->findChild<QWidget*>("recentChipRemove");
    }
    for (WordCardGrid* grid : {view->wordsOfTheDayGrid(), view->recommendedGrid()}) {
        for (WordOfTheDayCard* card : grid->cards()) {
            expected << card << card->removeButton();
        }
    }
    QStringList walked;
    for (QWidget* stop : stops) {
        walked << FocusWalk::describe(stop);
    }
    // Expected stops must appear in this order within the walk; other stops may come between them.
    // at counts how many matched.
    qsizetype at = 0;
    for (QWidget* stop : stops) {
        if (at < expected.size() && stop == expected.at(at)) {
            ++at;
        }
    }
    // On failure, the message names the first stop missed and the whole walk.
    QVERIFY2(at == expected.size(), qPrintable(QStringLiteral("missed %1 in %2")
                                                   .arg(FocusWalk::describe(expected.value(at)), walked.join(" > "))));

    // The remove button shows while the keyboard is on its card, named by the word.
    WordOfTheDayCard* card = view->wordsOfTheDayGrid()->cards().first();
    card->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(card->removeButton()->isVisible());
    QVERIFY(FocusWalk::showsFocus(card));
    QCOMPARE(card->removeButton()->accessibleName(), QStringLiteral("Remove jubilant"));
    QVERIFY(AccessibilityWalk::control(view.get(), "Remove jubilant"));

    // Return acts as a click does.
    QTest::keyClick(card, Qt::Key_Return);
    QCOMPARE(m_popups, QStringList{"jubilant"});
    QWidget* chip = view->recentRow()->findChildren<QWidget*>("recentChip").first();
    chip->setFocus(Qt::TabFocusReason);
    QTest::keyClick(chip, Qt::Key_Return);
    // A chip's accessible name is its word, so Return opens a tab for that word.
    QCOMPARE(m_openedTabs, QStringList{chip->accessibleName()});
}

void TestExploreView::aiCacheHitAsksNoProvider()
{
    m_ai->setEnabled(true);
    // The list is stored under the cache key of the empty journal, the key the view looks up on
    // its first run.
    QVERIFY(AIRecommendationCache::store(AIRecommendationCache::cacheKey(m_journal->entries(), {}),
                                         recommendations({"candor", "Jubilant", "dulcet"})));
    auto view = explore();
    // Jubilant, one of today's words, is dropped from the cached list.
    QTRY_COMPARE(cardWords(view->aiGrid()), (QStringList{"candor", "dulcet"}));
    QVERIFY(view->aiSection()->isVisible());
    view->scrollArea()->ensureWidgetVisible(view->aiSection());
    // A screenshot of the section is saved to the artifacts folder.
    QDir().mkpath(TestEnvironment::artifactsDir());
    view->grab().save(TestEnvironment::artifactsDir() + "/explore-ai-section.png");
    QVERIFY(!view->aiRecommendationsLoading());
    QVERIFY(view->refreshButton()->isEnabled());
    // Only encyclopedia probes to /w/api.php may have reached the server, so all requests minus
    // those must be zero.
    QCOMPARE(
        m_ai->server.requests().size() -
            [&] {
                int probes = 0;
                for (const auto& r : m_ai->server.requests())
                    probes += r.path() == "/w/api.php" ? 1 : 0;
                return probes;
            }(),
        0);
}

void TestExploreView::refreshReplacesTheListAndFailureEmptiesIt()
{
    m_ai->setEnabled(true);
    LoopbackHttpServer::Reply reply =
        LoopbackHttpServer::Reply::json(recommendationsReply({"candor", "dulcet"}));
    // A 300 ms delay keeps the first request out long enough for the press that follows.
    reply.delayMs = 300;
    m_ai->server.route("/v1/chat/completions", reply);
    auto view = explore();
    QTRY_VERIFY(view->aiRecommendationsLoading());
    QVERIFY(view->aiEmptyText()->isHidden());
    // A press while the list is on its way asks for nothing more: the list
    // that comes is the one asked for first, not one a second run would bring.
    QTRY_COMPARE(chatRequests(m_ai->server), 1);
    m_ai->server.route("/v1/chat/completions",
                       LoopbackHttpServer::Reply::json(recommendationsReply({"halo"})));
    QTest::mouseClick(view->refreshButton(), Qt::LeftButton);
    QTRY_COMPARE(cardWords(view->aiGrid()), (QStringList{"candor", "dulcet"}));
    QVERIFY(!view->aiRecommendationsLoading());
    QCOMPARE(chatRequests(m_ai->server), 1);

    // A press once the list has come asks again, and the old cards stay while the new list loads.
    reply = LoopbackHttpServer::Reply::json(recommendationsReply({"halo"}));
    reply.delayMs = 300;
    m_ai->server.route("/v1/chat/completions", reply);
    QTest::mouseClick(view->refreshButton(), Qt::LeftButton);
    QTRY_VERIFY(view->aiRecommendationsLoading());
    QCOMPARE(cardWords(view->aiGrid()), (QStringList{"candor", "dulcet"}));
    QTRY_COMPARE(cardWords(view->aiGrid()), QStringList{"halo"});

    // A 500 answer empties the list and shows the empty text.
    m_ai->server.route("/v1/chat/completions", LoopbackHttpServer::Reply::json("{}", 500));
    QTest::mouseClick(view->refreshButton(), Qt::LeftButton);
    QTRY_VERIFY(view->aiRecommendations().isEmpty());
    QVERIFY(!view->aiRecommendationsLoading());
    QVERIFY(view->aiEmptyText()->isVisible());
    QCOMPARE(view->aiEmptyText()->text(), QStringLiteral("No AI suggestions yet. Tap refresh."));
}

// "Get new AI recommendations" pressed from the keyboard: the keyboard
// stays on the button while the list is on its way (a button disabled under
// it would hand it down the page), and a reader is told the new list once it
// shows, once; a request that fails is told as the page shows it.
void TestExploreView::refreshFromTheKeyboardKeepsItsPlaceAndTellsTheList()
{
    m_ai->setEnabled(true);
    m_ai->server.route("/v1/chat/completions",
                       LoopbackHttpServer::Reply::json(recommendationsReply({"candor", "dulcet"})));
    auto view = explore();
    QTRY_COMPARE(cardWords(view->aiGrid()), (QStringList{"candor", "dulcet"}));
    view->activateWindow();
    QTRY_VERIFY(view->isActiveWindow());
    QToolButton* refresh = view->refreshButton();
    refresh->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(refresh));
    // told.words collects the notices given while it lives, so only those from the refreshes below
    // count.
    const NoticesTold told;

    LoopbackHttpServer::Reply reply =
        LoopbackHttpServer::Reply::json(recommendationsReply({"halo", "lucid"}));
    reply.delayMs = 300;
    m_ai->server.route("/v1/chat/completions", reply);
    QTest::keyClick(refresh, Qt::Key_Space);
    QTRY_VERIFY(view->aiRecommendationsLoading());
    // Focus stays on the button while the request is out.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(refresh));
    QTRY_COMPARE(cardWords(view->aiGrid()), (QStringList{"halo", "lucid"}));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(refresh));
    QTRY_COMPARE(told.words, QStringList{"AI Recommended Words: halo, lucid"});
    // Tab goes on from the button to the new list.
    QTest::keyClick(refresh, Qt::Key_Tab);
    // Tab from the button reaches the first card of the new list.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view->aiGrid()->cards().first()));

    m_ai->server.route("/v1/chat/completions", LoopbackHttpServer::Reply::json("{}", 500));
    // The keyboard is put back on the button before the request that fails.
    refresh->setFocus(Qt::BacktabFocusReason);
    QTest::keyClick(refresh, Qt::Key_Space);
    QTRY_COMPARE(told.words,
                 (QStringList{"AI Recommended Words: halo, lucid", "No AI suggestions yet. Tap refresh."}));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(refresh));
    QVERIFY(view->aiEmptyText()->isVisible());
}

void TestExploreView::listIsFiledUnderTheHistoryOfItsRequest()
{
    m_ai->setEnabled(true);
    const QString keyBefore = AIRecommendationCache::cacheKey(m_journal->entries(), {});
    LoopbackHttpServer::Reply reply =
        LoopbackHttpServer::Reply::json(recommendationsReply({"candor", "dulcet"}));
    // A 400 ms delay lets the journal change land while the request is still out.
    reply.delayMs = 400;
    m_ai->server.route("/v1/chat/completions", reply);
    auto view = explore();
    QTRY_VERIFY(view->aiRecommendationsLoading());
    addToJournal(QStringLiteral("petrichor"));
    // keyAfter is the key of the history that includes petrichor.
    const QString keyAfter = AIRecommendationCache::cacheKey(m_journal->entries(), {});
    QTRY_VERIFY(!view->aiRecommendationsLoading());
    QVERIFY2(QFile::exists(AIRecommendationCache::filePath(keyBefore)),
             "filed under the history it was asked for");
    QVERIFY2(!QFile::exists(AIRecommendationCache::filePath(keyAfter)),
             "not under the history that came later");
    // Loading with an empty entry list finds the answer, because the request was made for the
    // empty journal.
    const auto cached = AIRecommendationCache::load(QList<WordEntry>(), {});
    QVERIFY(cached);
    QCOMPARE(recommendationWords(*cached), (QStringList{"candor", "dulcet"}));
}

void TestExploreView::clearingTheCacheOrSwitchingAIOffEmptiesTheList()
{
    m_ai->setEnabled(true);
    m_ai->server.route("/v1/chat/completions", LoopbackHttpServer::Reply::json(recommendationsReply({"halo"})));
    QVERIFY(AIRecommendationCache::store(AIRecommendationCache::cacheKey(m_journal->entries(), {}),
                                         recommendations({"candor", "dulcet"})));
    auto view = explore();
    // The cached list shows first; the provider is not asked for it.
    QTRY_COMPARE_WITH_TIMEOUT(view->aiRecommendations().size(), 2, 30000);
    // clearAll empties the shown list at once, with no wait, and the empty text appears.
    m_recommendationCache.clearAll();
    QVERIFY(view->aiRecommendations().isEmpty());
    QVERIFY(view->aiEmptyText()->isVisible());
    // Once the keyring has answered, nothing is loading and the provider has had no request.
    waitForKeyringAnswers(m_ai->ai.config);
    QVERIFY(!view->aiRecommendationsLoading());
    QCOMPARE(providerRequests(m_ai->server), 0);

    // Switching AI off hides the section; switching it on again reads the newly stored halo from
    // the cache, still without asking the provider.
    QVERIFY(AIRecommendationCache::store(AIRecommendationCache::cacheKey(m_journal->entries(), {}),
                                         recommendations({"halo"})));
    m_ai->setEnabled(false);
    QVERIFY(!view->aiSection()->isVisible());
    m_ai->setEnabled(true);
    QTRY_COMPARE_WITH_TIMEOUT(cardWords(view->aiGrid()), QStringList{"halo"}, 30000);
    QCOMPARE(providerRequests(m_ai->server), 0);
}

// Explore asks the keyring before it reads the cache; a clear that comes in
// between ends that run: no request the user never asked for, nothing shown.
void TestExploreView::keyringAnswerAfterAClearAsksNoProvider()
{
    m_ai->setEnabled(true);
    m_ai->server.route("/v1/chat/completions", LoopbackHttpServer::Reply::json(recommendationsReply({"halo"})));
    QVERIFY(AIRecommendationCache::store(AIRecommendationCache::cacheKey(m_journal->entries(), {}),
                                         recommendations({"candor", "dulcet"})));
    auto view = explore(); // shown: its first run waits on the keyring
    m_recommendationCache.clearAll();
    waitForKeyringAnswers(m_ai->ai.config);
    // The cleared run asked nothing and shows nothing.
    QCOMPARE(providerRequests(m_ai->server), 0);
    QVERIFY(!view->aiRecommendationsLoading());
    QVERIFY(view->aiRecommendations().isEmpty());

    // The refresh still asks.
    QTest::mouseClick(view->refreshButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(cardWords(view->aiGrid()), QStringList{"halo"}, 30000);
    // Exactly one request, the refresh's, reached the provider.
    QCOMPARE(providerRequests(m_ai->server), 1);
}

// Leaving Explore (another tab, a search) destroys it while its AI request is
// out: the request ends with it, and nothing reaches the view going away.
void TestExploreView::leavingWhileRecommendationsLoadDeliversNothing()
{
    m_ai->setEnabled(true);
    LoopbackHttpServer::Reply late =
        LoopbackHttpServer::Reply::json(recommendationsReply({"candor", "dulcet"}));
    late.delayMs = 120000; // never within the test: only the view's end ends the request
    m_ai->server.route("/v1/chat/completions", late);
    // Twenty-five rounds, each destroying its view while that round's request is still out.
    for (int round = 1; round <= 25; ++round) {
        auto view = explore();
        // Waits until this round's request has reached the server, so the view is destroyed
        // mid-request.
        QTRY_COMPARE_WITH_TIMEOUT(providerRequests(m_ai->server), round, 30000);
        QVERIFY(view->aiRecommendationsLoading());
        view.reset();
    }
    // No answer was filed under the journal's history.
    QVERIFY(!AIRecommendationCache::load(m_journal->entries(), {}));
}

void TestExploreView::firstRecommendationsWaitForTheJournal_data()
{
    QTest::addColumn<int>("busyTimeoutMs");
    // A 60 s busy time-out keeps the journal waiting on the lock.
    QTest::newRow("still loading") << 60000;
    // A 50 ms time-out gives up, reports an open failure and needs a reopen once the lock is gone.
    QTest::newRow("held past the time-out") << 50;
}

// Another program holds the journal when Explore first asks: the request is
// built, and its answer filed, only once the journal's words are read, never
// for the empty list that stands in for them meanwhile.
void TestExploreView::firstRecommendationsWaitForTheJournal()
{
    QFETCH(int, busyTimeoutMs);
    addToJournal(QStringLiteral("petrichor"));
    addToJournal(QStringLiteral("sonder"));
    // The journal is closed so that another connection can take the exclusive lock on its file.
    m_journal.reset();
    const QString path = m_journalDir->filePath("journal.db");
    sqlite3* opened = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &opened), SQLITE_OK);
    // Closing lets go of the lock, however the test ends.
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> other(opened, sqlite3_close);
    // BEGIN EXCLUSIVE holds the lock until the connection closes.
    QCOMPARE(sqlite3_exec(other.get(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    JournalStorage::setBusyTimeoutMs(busyTimeoutMs);
    m_journal = std::make_unique<JournalStorage>(path);
    // 1000 ms splits the two rows: the long time-out keeps loading, the short one fails.
    const bool loading = busyTimeoutMs > 1000;
    if (!loading) {
        QTRY_VERIFY(m_journal->openFailure());
    }
    m_ai->setEnabled(true);
    m_ai->server.route("/v1/chat/completions",
                       LoopbackHttpServer::Reply::json(recommendationsReply({"candor", "dulcet"})));
    auto view = explore();
    // Where a run would have asked the provider by now.
    waitForKeyringAnswers(m_ai->ai.config);

    // Closing the other connection lets go of the lock; the failed journal is then reopened.
    other.reset();
    if (!loading) {
        JournalWait::reopen(*m_journal);
    }
    QTRY_COMPARE_WITH_TIMEOUT(cardWords(view->aiGrid()), (QStringList{"candor", "dulcet"}), 30000);
    // Exactly one request reached the provider, once the journal had been read.
    QCOMPARE(providerRequests(m_ai->server), 1);
    for (const LoopbackHttpServer::Request& request : m_ai->server.requests()) {
        if (request.path() == "/v1/chat/completions") {
            // The request body names both journal words, so it was built from the history that was
            // read.
            QVERIFY2(request.body.contains("petrichor") && request.body.contains("sonder"), request.body.constData());
        }
    }
    // The answer is filed under the real history, not under the empty one.
    QVERIFY(AIRecommendationCache::load(m_journal->entries(), {}));
    QVERIFY(!AIRecommendationCache::load(QList<WordEntry>(), {}));
}

QUILLOMARCH_GUITEST_MAIN(TestExploreView)
#include "TestExploreView.moc"
