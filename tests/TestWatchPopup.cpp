/*
 * Tests WatchPopupController's state machine against fake services that answer nothing until the
 * test says so. FakeServices owns a FakeWordLookup and an AIInsightRoad whose key, store and fetch
 * steps all go to RoadSteps, which records each insight request together with its completion. Each
 * test builds a fresh FakeServices, passes its services() to a new controller, triggers lookups,
 * then runs the recorded completions in the order it chooses. It then checks popup.state(), the
 * dismiss timer and the pauseRequested signal. Real timers run, so the timer tests wait with qWait
 * and QTRY_*.
 */
#include "FakeWordLookup.h"

#include "services/ai/AIInsightRoad.h"
#include "views/watch/WatchPopupController.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// Builds a result with one meaning and one definition under the given headword, so a test can
// answer a click on "running" with the headword "run" and see which word the popup shows.
DictionaryResult resultFor(const QString& headword)
{
    DictionaryResult result;
    result.word = headword;
    Meaning meaning;
    meaning.partOfSpeech = QStringLiteral("verb");
    Definition definition;
    definition.definition = QStringLiteral("To move fast.");
    meaning.definitions.push_back(definition);
    result.meanings.push_back(meaning);
    return result;
}

// The explanation embeds the word, e.g. "About running", so a test can tell whose insight reached
// the screen.
AIWordInsight insightFor(const QString& word)
{
    AIWordInsight insight;
    insight.plainExplanation = QStringLiteral("About ") + word;
    return insight;
}

// Lookups and AI requests that answer only when the test says so.
struct FakeServices
{
    // One recorded fetchInsight request: the word and definitions sent, and the completion the
    // test calls later, or never.
    struct Insight
    {
        QString word;
        QStringList definitions;
        AIInsightRoad::FetchCompletion completion;
    };
    FakeWordLookup dictionary;
    // Alias for the lookup fake's recorded calls; it is declared after dictionary, so it binds to
    // an already constructed object.
    QList<FakeWordLookup::Call>& lookups = dictionary.calls;
    QList<Insight> insights;
    QStringList stored;
    // Read on every hasValidConfig call, so flipping it mid-test changes what the road does next.
    bool aiValid = true;
    // Handed to each apiKey request; aiSwitch replaces it with blanks to check that such a key
    // starts nothing.
    std::optional<QString> key = QStringLiteral("sk-test");

    // The insight road with every step answered here.
    struct RoadSteps : AIProviderKeys, AIInsightStore, AIInsightSource
    {
        // Back-reference to the owning FakeServices, which contains this object and so always
        // outlives it.
        FakeServices& fake;
        explicit RoadSteps(FakeServices& owner) : fake(owner) {}
        bool hasValidConfig() const override { return fake.aiValid; }
        AIProvider provider() const override { return AIProvider::openAI; }
        // Answers at once, so the key step is never the pending one; only lookups and fetches wait
        // for the test.
        void apiKey(KeyCompletion completion, QObject*) const override { completion(fake.key); }
        // The panel never reads the cache: a cached word would show here otherwise.
        std::optional<AIWordInsight> storedInsight(const QString& word) const override { return insightFor(word); }
        // Records the word each store is made under, which the late-answer test checks against the
        // word on screen.
        void storeInsight(const QString& word, const AIWordInsight&) override { fake.stored.append(word); }
        // Never answers by itself: the request is appended so the test decides whether and when
        // its completion runs.
        void fetchInsight(const QString& word, const QStringList& definitions, AIProvider, const QString&,
                          InsightCompletion completion, QObject*) override
        {
            fake.insights.append({word, definitions, std::move(completion)});
        }
    };
    // Members initialise in declaration order, so steps exists before road takes it for all three
    // of its roles.
    RoadSteps steps{*this};
    AIInsightRoad road{steps, steps, steps};

    // The returned pointers point into this object, so each test declares fake before popup, which
    // destroys the controller first.
    WatchPopupController::Services services()
    {
        WatchPopupController::Services s;
        s.lookup = &dictionary;
        s.aiInsights = &road;
        return s;
    }
};
} // namespace

// The popup's state machine with lookups and AI requests answered by hand:
// manual and automatic popups, late answers, the card's timer and the three
// ways of closing.
class TestWatchPopup : public QObject
{
    Q_OBJECT

private slots:
    void manualLookupThenInsight();
    void lateAnswersAreDropped_data();
    void lateAnswersAreDropped();
    void automaticTriggers_data();
    void automaticTriggers();
    void cardTimer();
    void expandedCardIsNeverTimedOut();
    void closingClears_data();
    void closingClears();
    void aiSwitch();
    void clickInTheVideoArea();
    void floodOfClicks();
};

void TestWatchPopup::manualLookupThenInsight()
{
    FakeServices fake;
    WatchPopupController popup(fake.services());
    // A word of blanks and a newline opens nothing and starts no lookup.
    popup.lookupWordInPopup(QStringLiteral("  \n"), {0.5, 0.5}, false);
    QVERIFY(!popup.state().isOpen());
    QVERIFY(fake.lookups.isEmpty());

    // The clicked text is trimmed and lowercased: "Running\n" becomes "running" both in the state
    // and in the lookup request.
    popup.lookupWordInPopup(QStringLiteral("Running\n"), {0.3, 0.4}, false);
    QCOMPARE(popup.state().word, std::optional<QString>("running"));
    QVERIFY(popup.state().loading);
    QVERIFY(popup.state().showsPanel());
    QCOMPARE(fake.lookups.size(), 1);
    QCOMPARE(fake.lookups[0].word, QStringLiteral("running"));
    QVERIFY(fake.lookups[0].recordRecentLookup);

    // The answer's headword "run" replaces the clicked word on screen, yet the insight request
    // that follows still uses "running".
    fake.lookups[0].completion(resultFor(QStringLiteral("run")));
    QVERIFY(!popup.state().loading);
    QCOMPARE(popup.state().displayWord(), QStringLiteral("run"));
    // The first request after the lookup uses the clicked word.
    QCOMPARE(fake.insights.size(), 1);
    QCOMPARE(fake.insights[0].word, QStringLiteral("running"));
    QCOMPARE(fake.insights[0].definitions, QStringList{"To move fast."});
    QVERIFY(popup.state().aiLoading);
    fake.insights[0].completion(insightFor(QStringLiteral("running")));
    QVERIFY(!popup.state().aiLoading);
    QCOMPARE(popup.state().aiInsight->plainExplanation, QStringLiteral("About running"));
    // The finished insight is stored under the clicked word, the same word the request used.
    QCOMPARE(fake.stored, QStringList{"running"});

    // A lookup failure shows its text and asks for no insight.
    popup.lookupWordInPopup(QStringLiteral("zzz"), {0.5, 0.5}, false);
    // Answering with a failure puts its text in error, and the insight count stays at one.
    fake.lookups.last().completion(Decoded<DictionaryResult>::failure(QStringLiteral("No definition found")));
    QCOMPARE(popup.state().error, std::optional<QString>("No definition found"));
    QCOMPARE(fake.insights.size(), 1);
}

void TestWatchPopup::lateAnswersAreDropped_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("another word opened") << "other";
    QTest::newRow("same word opened again") << "same";
    QTest::newRow("popup closed") << "close";
}

// Each row leaves alpha's insight and beta's first lookup pending, then moves on by another word,
// the same word again, or closing. In every case both late answers must leave the display empty.
void TestWatchPopup::lateAnswersAreDropped()
{
    QFETCH(QString, then);
    FakeServices fake;
    WatchPopupController popup(fake.services());
    popup.lookupWordInPopup(QStringLiteral("alpha"), {0.5, 0.5}, false);
    fake.lookups[0].completion(resultFor(QStringLiteral("alpha")));
    QCOMPARE(fake.insights.size(), 1);
    popup.lookupWordInPopup(QStringLiteral("beta"), {0.5, 0.5}, false); // its lookup stays pending

    if (then == "other")
        popup.lookupWordInPopup(QStringLiteral("gamma"), {0.5, 0.5}, false);
    else if (then == "same")
        popup.lookupWordInPopup(QStringLiteral("beta"), {0.5, 0.5}, false);
    else
        popup.closeManualDefinitionPopup();

    // alpha's insight and beta's first lookup arrive late.
    fake.insights[0].completion(insightFor(QStringLiteral("alpha")));
    // beta's first lookup is answered only now; in the "same" row even a result for the very word
    // on screen is not shown.
    fake.lookups[1].completion(resultFor(QStringLiteral("beta")));
    QVERIFY(!popup.state().aiInsight);
    QVERIFY(!popup.state().result);
    QVERIFY(popup.state().loading); // closing keeps the fields until the next lookup
    // Kept under its own word, never under the one on screen.
    QCOMPARE(fake.stored, QStringList{"alpha"});
    // The late lookup result asks for no new insight.
    QCOMPARE(fake.insights.size(), 1);
}

// Columns: window state, the auto-popup switch, how the first lookup ends ("none" means nothing
// opens), the lookup count after the same word triggers again, and whether that repeat leaves the
// dismiss timer running.
void TestWatchPopup::automaticTriggers_data()
{
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("firstOutcome"); // pending, result, failure
    QTest::addColumn<int>("lookups");          // after the second trigger of the same word
    QTest::addColumn<bool>("timerRuns");
    QTest::newRow("windowed: nothing") << false << true << "none" << 0 << false;
    QTest::newRow("switched off: nothing") << true << false << "none" << 0 << false;
    QTest::newRow("repeat while looking up: nothing") << true << true << "pending" << 1 << false;
    QTest::newRow("repeat after a result: timer only") << true << true << "result" << 1 << true;
    QTest::newRow("repeat after a failure: looked up again") << true << true << "failure" << 2 << false;
}

void TestWatchPopup::automaticTriggers()
{
    QFETCH(bool, fullScreen);
    QFETCH(bool, enabled);
    QFETCH(QString, firstOutcome);
    QFETCH(int, lookups);
    QFETCH(bool, timerRuns);
    FakeServices fake;
    WatchPopupController popup(fake.services());
    popup.setWindowFullScreen(fullScreen);
    popup.setAutoPopupsEnabled(enabled);
    // The automatic flag is set and the anchor sits near the bottom-right corner; this opens the
    // card rather than the panel.
    popup.lookupWordInPopup(QStringLiteral("Ephemeral"), {0.98, 0.98}, true);
    if (firstOutcome == "none") {
        QVERIFY(!popup.state().isOpen());
        QVERIFY(fake.lookups.isEmpty());
        return;
    }
    QVERIFY(popup.state().showsCard());
    QVERIFY(!popup.state().showsPanel());
    QVERIFY(!fake.lookups[0].recordRecentLookup); // automatic words stay out of the recent lookups
    if (firstOutcome == "result")
        fake.lookups[0].completion(resultFor(QStringLiteral("ephemeral")));
    else if (firstOutcome == "failure")
        fake.lookups[0].completion(Decoded<DictionaryResult>::failure(QStringLiteral("offline")));
    // Stopping the timer first makes the final timer check reflect only what the repeated trigger
    // does.
    popup.cancelAutoPopupDismissTimer();
    popup.lookupWordInPopup(QStringLiteral("ephemeral"), {0.98, 0.98}, true);
    // Traced by row: pending keeps one lookup and no timer, result keeps one lookup and restarts
    // the timer, and failure makes a second lookup.
    QCOMPARE(fake.lookups.size(), lookups);
    QCOMPARE(popup.isDismissTimerActive(), timerRuns);
    // An automatic card never asks for AI.
    QVERIFY(fake.insights.isEmpty());
}

void TestWatchPopup::cardTimer()
{
    FakeServices fake;
    WatchPopupController popup(fake.services());
    // A 100 ms delay keeps the hover wait below short.
    popup.setDismissDelayMs(100);
    popup.setWindowFullScreen(true);
    popup.lookupWordInPopup(QStringLiteral("ephemeral"), {0.98, 0.98}, true);
    QVERIFY(!popup.isDismissTimerActive()); // not timed while it looks up
    fake.lookups[0].completion(resultFor(QStringLiteral("ephemeral")));
    QVERIFY(popup.isDismissTimerActive());

    popup.setAutoPopupHovered(true);
    QVERIFY(!popup.isDismissTimerActive());
    // Waiting twice the delay while hovered proves the timer is really stopped and not just
    // restarted.
    QTest::qWait(200);
    QVERIFY(popup.state().showsCard());
    popup.setAutoPopupHovered(false);
    QVERIFY(popup.isDismissTimerActive());

    QSignalSpy pauses(&popup, &WatchPopupController::pauseRequested);
    // Expanding emits one pause request, shows the panel over the card and stops the timer.
    popup.expandManualDefinitionOverAuto();
    QCOMPARE(pauses.count(), 1);
    QVERIFY(popup.state().showsCard() && popup.state().showsPanel());
    QVERIFY(!popup.isDismissTimerActive());
    // Expanding is when the card's insight is first asked for, with the headword.
    QCOMPARE(fake.insights.size(), 1);
    popup.closeManualDefinitionPopup(); // collapses back to the card
    QVERIFY(popup.state().showsCard() && !popup.state().showsPanel());
    // Collapsing restarts the timer, which then closes the card within QTRY_VERIFY's default
    // timeout.
    QVERIFY(popup.isDismissTimerActive());
    QTRY_VERIFY(!popup.state().isOpen());
    // A card closed by its timer also drops its result.
    QVERIFY(!popup.state().result);
}

void TestWatchPopup::expandedCardIsNeverTimedOut()
{
    FakeServices fake;
    WatchPopupController popup(fake.services());
    popup.setWindowFullScreen(true);
    popup.lookupWordInPopup(QStringLiteral("ephemeral"), {0.98, 0.98}, true);
    popup.expandManualDefinitionOverAuto();
    QVERIFY(fake.insights.isEmpty()); // no result yet: no AI on expanding
    fake.lookups[0].completion(resultFor(QStringLiteral("ephemeral")));
    // An expanded card is not timed even when its lookup ends after the expansion.
    QVERIFY(!popup.isDismissTimerActive());
    QVERIFY(fake.insights.isEmpty()); // nor when the lookup ends after it
    QVERIFY(popup.state().showsPanel());
}

void TestWatchPopup::closingClears_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("resultKept");
    QTest::newRow("close button") << "button" << true;
    QTest::newRow("timer") << "timer" << false;
    QTest::newRow("line without a word") << "dismissOnly" << false;
}

void TestWatchPopup::closingClears()
{
    QFETCH(QString, how);
    QFETCH(bool, resultKept);
    FakeServices fake;
    WatchPopupController popup(fake.services());
    // A short delay lets the timer row finish quickly.
    popup.setDismissDelayMs(20);
    popup.setWindowFullScreen(true);
    popup.lookupWordInPopup(QStringLiteral("ephemeral"), {0.98, 0.98}, true);
    fake.lookups[0].completion(resultFor(QStringLiteral("ephemeral")));
    // A non-zero offset is set so the checks below can see each close path reset it.
    popup.setAutoDragOffset({-40, -30});
    QCOMPARE(popup.state().autoDragOffset, QPointF(-40, -30));
    if (how == "button")
        popup.closeAutoCard();
    else if (how == "timer")
        QTRY_VERIFY(!popup.state().isOpen());
    else
        popup.dismissAutoCaptionPopupOnly();
    QVERIFY(!popup.state().isOpen());
    QVERIFY(!popup.state().isAutoCaptionPopup);
    QVERIFY(!popup.state().showManualDefinitionOverAuto);
    QCOMPARE(popup.state().autoDragOffset, QPointF());
    QCOMPARE(popup.state().contentHeight, 0);
    // Only the close button keeps the result; the timer and the dismissal for a line without a
    // word clear it.
    QCOMPARE(popup.state().result.has_value(), resultKept);
    QVERIFY(!popup.isDismissTimerActive());

    // A manual panel is never closed by the automatic-only dismissal.
    popup.lookupWordInPopup(QStringLiteral("serene"), {0.5, 0.5}, false);
    popup.dismissAutoCaptionPopupOnly();
    QVERIFY(popup.state().showsPanel());
}

void TestWatchPopup::aiSwitch()
{
    FakeServices fake;
    // With AI invalid from the start, the finished lookup asks for no insight and shows no AI
    // loading.
    fake.aiValid = false;
    WatchPopupController popup(fake.services());
    popup.lookupWordInPopup(QStringLiteral("running"), {0.5, 0.5}, false);
    fake.lookups[0].completion(resultFor(QStringLiteral("run")));
    QVERIFY(fake.insights.isEmpty());
    QVERIFY(!popup.state().aiLoading);

    fake.aiValid = true;
    // Switching AI on asks for the result's headword "run", unlike the first insight after a
    // lookup, which used the clicked word.
    popup.aiConfigChanged(true);
    QCOMPARE(fake.insights.size(), 1);
    QCOMPARE(fake.insights[0].word, QStringLiteral("run")); // the result's word
    QVERIFY(popup.state().aiLoading);

    fake.aiValid = false;
    // Switching off clears aiLoading at once, and the answer that arrives afterwards is dropped.
    popup.aiConfigChanged(false);
    QVERIFY(!popup.state().aiLoading);
    fake.insights[0].completion(insightFor(QStringLiteral("run")));
    QVERIFY(!popup.state().aiInsight); // switched off meanwhile

    // A key that is only white space starts nothing.
    fake.aiValid = true;
    fake.key = QStringLiteral("  ");
    // A direct fetch with a blank key starts no request and leaves aiLoading false.
    popup.fetchAIInsight(QStringLiteral("run"));
    QCOMPARE(fake.insights.size(), 1);
    QVERIFY(!popup.state().aiLoading);
}

void TestWatchPopup::clickInTheVideoArea()
{
    FakeServices fake;
    WatchPopupController popup(fake.services());
    QSignalSpy pauses(&popup, &WatchPopupController::pauseRequested);
    // With nothing open, the click is not consumed and no pause is requested.
    QVERIFY(!popup.closeForVideoAreaClick());
    QCOMPARE(pauses.count(), 0);
    popup.lookupWordInPopup(QStringLiteral("serene"), {0.5, 0.5}, false);
    QVERIFY(popup.closeForVideoAreaClick());
    QVERIFY(!popup.state().isOpen());
    QCOMPARE(pauses.count(), 1);
}

void TestWatchPopup::floodOfClicks()
{
    FakeServices fake;
    WatchPopupController popup(fake.services());
    // A 50 ms settle delay: a shown word only asks for an insight once it has stayed on screen
    // that long.
    popup.setAISettleDelayMs(50);

    // Sixty clicks while the first lookup runs: one lookup at a time, the newest word next.
    for (int i = 0; i < 60; ++i)
        popup.lookupWordInPopup(QStringLiteral("word%1").arg(i), {0.5, 0.5}, false);
    QCOMPARE(popup.state().word, std::optional<QString>("word59"));
    QCOMPARE(fake.lookups.size(), 1);
    // Answering the stale first lookup shows nothing and starts the lookup for the newest word,
    // word59.
    fake.lookups[0].completion(resultFor(QStringLiteral("word0")));
    QCOMPARE(fake.lookups.size(), 2);
    QCOMPARE(fake.lookups[1].word, QStringLiteral("word59"));
    QVERIFY(!popup.state().result);

    // Words that show a result and are replaced before they settle ask no insight.
    fake.lookups[1].completion(resultFor(QStringLiteral("word59")));
    QCOMPARE(popup.state().displayWord(), QStringLiteral("word59"));
    for (int i = 60; i < 120; ++i) {
        popup.lookupWordInPopup(QStringLiteral("word%1").arg(i), {0.5, 0.5}, false);
        fake.lookups.last().completion(resultFor(QStringLiteral("word%1").arg(i)));
    }
    // 62 lookups: the two from the flood plus one for each of the sixty words in the loop.
    QCOMPARE(fake.lookups.size(), 62);
    QVERIFY(fake.insights.isEmpty());
    // The word the panel keeps showing gets its one insight.
    QTRY_COMPARE(fake.insights.size(), 1);
    QCOMPARE(fake.insights[0].word, QStringLiteral("word119"));
    // Waiting twice the settle delay more shows no second request for the same word.
    QTest::qWait(100);
    QCOMPARE(fake.insights.size(), 1);

    // A closed popup starts no word that waited for the lookup.
    popup.lookupWordInPopup(QStringLiteral("alpha"), {0.5, 0.5}, false);
    popup.lookupWordInPopup(QStringLiteral("beta"), {0.5, 0.5}, false);
    popup.closeManualDefinitionPopup();
    fake.lookups.last().completion(resultFor(QStringLiteral("alpha")));
    // alpha's answer after the close starts no lookup for beta, so the last recorded call is still
    // alpha's.
    QCOMPARE(fake.lookups.last().word, QStringLiteral("alpha"));
}

// The controller uses timers and signals, so the tests run inside a QCoreApplication event loop
// without a GUI.
QTEST_GUILESS_MAIN(TestWatchPopup)
#include "TestWatchPopup.moc"
