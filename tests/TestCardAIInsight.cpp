/*
 * Tests how a definition card gets its AI insight, with a loopback HTTP server standing in for the
 * provider and a fake keyring holding the key. The card first looks in the on-disk AIInsightCache
 * and otherwise sends one chat-completions request, passing through loading, insight or error
 * states. init wipes the cache directory, routes the default reply for "run" and switches AI on,
 * and cleanup switches it off, so each test starts with no cached insight and a valid config. The
 * card helper builds and shows a view bound to the shared config and road, counting its loaded
 * callback. The checks read request counts, cache files, accessibility and tab order, layout
 * geometry and journal drafts, and cover a key with a line break, an over-long reply and a cache
 * entry that is a link.
 */
#include "TestSpeakers.h"
#include "AIConfigFixture.h"
#include "AccessibilityWalk.h"
#include "DefinitionFixtures.h"
#include "FakeGlobalInputMonitor.h"
#include "FakeWindows.h"
#include "FakeWordLookup.h"
#include "TestEnvironment.h"

#include "app/CardLookupRoad.h"
#include "app/DefinitionCardBuilder.h"
#include "app/KeyablePanel.h"

#include "services/ai/AIConfigStore.h"
#include "services/ai/AIInsightCache.h"
#include "services/ai/AIInsightRoad.h"
#include "services/ai/AIInsightService.h"
#include "services/ai/KeychainStorage.h"
#include "utilities/CardPlacement.h"
#include "views/card/AddToJournalButton.h"
#include "views/card/DefinitionPopupView.h"
#include "views/widgets/AccessibleRoles.h"
#include "views/widgets/GradientLabel.h"
#include "views/widgets/ReaderNotice.h"
#include "views/widgets/Symbols.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>

namespace {
QString labelText(const QWidget& root, const QString& name)
{
    const QLabel* label = root.findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<none>");
}

AIWordInsight cachedInsight()
{
    // A fixed insight with no example sentence and no antonyms. Its explanation differs from the
    // one in the server's "run" reply, so a test can tell whether a shown insight came from the
    // cache or from the server.
    return AIWordInsight{QStringLiteral("noun"), QStringLiteral("A frozen sweet food."), std::nullopt,
                         {QStringLiteral("gelato")}, {}};
}
} // namespace

// The card's AI insight: cache first, then the provider (the loopback
// server), the states it passes through and what its section hands on.
class TestCardAIInsight : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cardWithoutResultAsksNothing();
    void warmingUpAsksNothingAndLeavesNothing();
    void requestShowsLoadingThenTheInsightAndCachesIt();
    void screenReaderHearsTheCardsHeadingsAndLabels();
    void keyboardReadsTheDefinitionsBeforeTheInsight();
    void cachedInsightShowsAtOnce();
    void unreadableCacheFileIsReplaced();
    void failureShowsItsMessageAndRetryRecovers();
    void everyStateFitsTheCard_data();
    void everyStateFitsTheCard();
    void switchingAIOffAndOn();
    void addingTheInsightPassesItsTexts();
    void builtCardSavesUnderEachButtonsTag();
    void cardWindowGrowsToHoldTheInsight_data();
    void cardWindowGrowsToHoldTheInsight();
    void cardFollowsTheKeyring();
    void storedKeyWithALineBreakInsideIsNeverSent();
    void wordsWithoutLettersKeepTheirOwnInsight();
    void insightPastItsLimitsIsNeitherShownNorCached();
    void cacheEntryThatIsALinkIsNeitherReadNorWrittenThrough();

private:
    // Created once in initTestCase and shared by all tests; it holds the loopback server, the fake
    // keyring, the AI config and the insight road.
    std::unique_ptr<AIConfigFixture> m_ai;
    FakeWindows m_windows;
    // Counts calls of the card's loaded callback; init resets it to zero before each test.
    int m_loadedCalls = 0;
    std::unique_ptr<DefinitionPopupView> card(const QString& word,
                                              const std::optional<DictionaryResult>& result,
                                              AddToJournalCallback onAdd = nullptr);
};

void TestCardAIInsight::initTestCase()
{
    // Done once, before the fixture or any card exists.
    AccessibleRoles::install();
    m_ai = std::make_unique<AIConfigFixture>();
}

void TestCardAIInsight::init()
{
    // Removes every cached insight so no test is answered by a file left behind by an earlier one.
    QDir(AIInsightCache::cacheDirectory()).removeRecursively();
    m_ai->server.clearRoutes();
    m_ai->server.clearRequests();
    // Default route: every test not setting its own reply gets the "run" insight reply from the
    // fixture.
    m_ai->server.route("/v1/chat/completions", LoopbackHttpServer::Reply::json(AIConfigFixture::runReply()));
    m_ai->setEnabled(true);
    m_loadedCalls = 0;
}

void TestCardAIInsight::cleanup()
{
    // Switching AI off here, and back on in init, gives each test the same starting config,
    // including the keyring read that switching on does.
    m_ai->setEnabled(false);
}

std::unique_ptr<DefinitionPopupView> TestCardAIInsight::card(const QString& word,
                                                             const std::optional<DictionaryResult>& result,
                                                             AddToJournalCallback onAdd)
{
    // The sixth argument is true exactly when no dictionary result is given. The callback only
    // counts, so tests can check when and how often the card reports its insight as loaded.
    auto view = std::make_unique<DefinitionPopupView>(
        m_ai->ai.config, testSpeakers(), m_windows.compositing, word, result, !result, std::move(onAdd), nullptr,
        [this] { ++m_loadedCalls; }, &m_ai->ai.road);
    view->show();
    return view;
}

void TestCardAIInsight::cardWithoutResultAsksNothing()
{
    auto view = card("run", std::nullopt);
    // Gives any request that had started time to reach the server before the count is checked.
    QTest::qWait(100);
    QVERIFY(!view->aiLoading());
    QVERIFY(!view->aiInsight());
    QVERIFY(!view->aiError());
    QCOMPARE(m_ai->server.requestCount(), 0);
    // With no dictionary result the AI section is never built, not merely left empty.
    QVERIFY(!view->findChild<QWidget*>("aiSection"));
}

// The cards drawn off screen before the first gesture, with AI on and a key
// set: no request, no keyring read, no window left behind.
void TestCardAIInsight::warmingUpAsksNothingAndLeavesNothing()
{
    // Anything started would be sent or read within a few turns: the
    // keyring read of switching AI on first, then the warm-up's, if any.
    auto settle = [] {
        // Ten turns of the event loop, with no timer, are taken as enough for queued work to run.
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
    };
    settle();
    // Baselines are taken after the first settle, so reads caused by switching AI on in init are
    // not charged to the warm-up.
    const int readsBefore = m_ai->keyring.readCount;
    const QWidgetList before = QApplication::topLevelWidgets();
    DefinitionCardBuilder::warmUp(m_ai->ai.config, testSpeakers(), m_windows.compositing, m_windows.activation);
    // Warming up must not leave any new top-level window behind; the list is compared before the
    // loop runs again.
    QCOMPARE(QApplication::topLevelWidgets(), before);
    settle();
    QCOMPARE(m_ai->server.requestCount(), 0);
    QCOMPARE(m_ai->keyring.readCount, readsBefore);
    // The warm-up leaves the config usable: it neither cleared nor invalidated the key.
    QVERIFY(m_ai->ai.config.hasValidConfig());
}

void TestCardAIInsight::requestShowsLoadingThenTheInsightAndCachesIt()
{
    LoopbackHttpServer::Reply slow = LoopbackHttpServer::Reply::json(AIConfigFixture::runReply());
    // A 300 ms delay keeps the request open long enough for the loading state to be seen.
    slow.delayMs = 300;
    m_ai->server.route("/v1/chat/completions", slow);

    auto view = card("run", DefinitionFixtures::run());
    // Polled, since the fetch starts from the event loop after the view is shown rather than in
    // the constructor.
    QTRY_VERIFY(view->aiLoading());
    QVERIFY(view->findChild<QWidget*>("aiLoading"));
    // Loading alone does not fire the loaded callback; it fires once, when the insight arrives.
    QCOMPARE(m_loadedCalls, 0);
    QTRY_VERIFY_WITH_TIMEOUT(view->aiInsight().has_value(), 10000);
    QVERIFY(!view->aiLoading());
    QCOMPARE(m_loadedCalls, 1);

    QCOMPARE(m_ai->server.requestCount(), 1);
    // The prompt's context is the first two definitions across meanings.
    QVERIFY(m_ai->server.requests().first().body.contains(
        "a score in baseball made by a runner touching all four bases safely the act of testifying"));
    QCOMPARE(labelText(*view, "aiExplanation"), QStringLiteral("To move quickly on foot."));
    // The part-of-speech title is a GradientLabel, not a QLabel, so labelText cannot read it; the
    // reply's part of speech is shown in upper case.
    QCOMPARE(view->findChild<GradientLabel*>("aiPartOfSpeech")->text(), QStringLiteral("VERB"));
    QCOMPARE(labelText(*view, "aiExample"), QStringLiteral("She runs every morning."));
    QCOMPARE(labelText(*view, "aiSynonyms"), QStringLiteral("sprint, jog, dash"));
    QCOMPARE(labelText(*view, "aiAntonyms"), QStringLiteral("walk, crawl"));
    QCOMPARE(labelText(*view, "aiProvider"), QStringLiteral("OpenAI (ChatGPT)"));
    // The fetched insight is written to the cache under the word and reads back equal to what is
    // shown.
    QCOMPARE(AIInsightCache::load("run"), view->aiInsight());

    // The provider line follows the configuration, whoever wrote the insight.
    m_ai->ai.config.setProvider(AIProvider::deepSeek);
    // Only the label changes: the request count below stays at 1, so no new fetch is made.
    QTRY_COMPARE(labelText(*view, "aiProvider"), QStringLiteral("DeepSeek"));
    QCOMPARE(m_ai->server.requestCount(), 1);
    m_ai->ai.config.setProvider(AIProvider::openAI);
    // Switching back to OpenAI is followed by waiting until the config is valid again, so the next
    // test starts with a usable key.
    QTRY_VERIFY(m_ai->ai.config.hasValidConfig());
}

// What a screen reader reads between the definitions: which part of speech
// they belong to and what each small label says, as headings and named text
// in the order they are shown.
void TestCardAIInsight::screenReaderHearsTheCardsHeadingsAndLabels()
{
    auto view = card("run", DefinitionFixtures::run());
    QTRY_VERIFY_WITH_TIMEOUT(view->aiInsight().has_value(), 10000);
    QStringList headings;
    QStringList texts;
    // Walks only the accessible nodes that are showing, in the order they appear on screen.
    for (const AccessibilityWalk::Node& node : AccessibilityWalk::showing(view.get())) {
        if (node.role == QAccessible::Heading) {
            headings << node.name;
        } else if (node.role == QAccessible::StaticText) {
            texts << node.name;
        }
        // A GradientLabel must never show up as a plain client node, which would be read without a
        // name.
        QVERIFY2(node.role != QAccessible::Client || !node.object->object() ||
                     !node.object->object()->inherits("GradientLabel"),
                 qPrintable(AccessibilityWalk::describe(node.object) + " is a nameless filler"));
    }
    // The parts of speech of the two meanings in the "run" fixture, then the section title, then
    // the insight's own part of speech.
    QCOMPARE(headings, QStringList({"NOUN", "VERB", "AI Insights", "VERB"}));
    // Each text of the insight is read with its label, as the keyboard stops on it.
    for (const char* label : {"Example", "Synonyms", "Antonyms"}) {
        QVERIFY2(std::any_of(texts.cbegin(), texts.cend(),
                             [label](const QString& text) { return text.startsWith(QLatin1String(label) + ": "); }),
                 qPrintable(texts.join(" | ")));
    }
}

// Tab goes through every definition of a long result and its add button,
// also the rows built once the card was first drawn, before it reaches the
// insight's texts, in the order they are shown.
void TestCardAIInsight::keyboardReadsTheDefinitionsBeforeTheInsight()
{
    DictionaryResult result = DefinitionFixtures::run();
    // The first meaning is copied four more times, making six meanings, so some rows are built
    // only after the first draw.
    Meaning more = result.meanings.front();
    for (int i = 0; i < 4; ++i)
        result.meanings.push_back(more);
    auto view = card("run", result);
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QTRY_VERIFY_WITH_TIMEOUT(view->aiInsight().has_value(), 10000);
    // Waits for the rows built after the first draw, so the focus chain below includes them.
    QTRY_VERIFY(view->findChild<QWidget*>(QStringLiteral("laterRows")));

    QStringList order;
    // Follows the focus chain once around, from the view back to itself, keeping only visible
    // widgets that take tab focus.
    for (QWidget* w = view->nextInFocusChain(); w != view.get(); w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(view.get()))
            order << w->objectName();
    }
    QStringList wanted{"pronounceButton", "closeButton"};
    // The test expects each of the six meanings to give three definition rows, each followed by
    // its add button: 18 pairs.
    for (int row = 0; row < 6 * 3; ++row)
        wanted << "definitionBlock" << "addButton";
    // The four insight blocks come after every definition, in the order they are shown.
    wanted << "aiExplanationBlock" << "aiExampleBlock" << "aiSynonymsBlock" << "aiAntonymsBlock";
    QVERIFY2(order == wanted, qPrintable(order.join(", ")));
}

void TestCardAIInsight::cachedInsightShowsAtOnce()
{
    QVERIFY(AIInsightCache::store("ice cream", cachedInsight()));
    QFile file(AIInsightCache::fileURL("ice cream"));
    // The file's modification time is taken before the card exists, to prove later that showing it
    // did not rewrite the file.
    const QDateTime written = QFileInfo(file).lastModified();
    auto view = card("ice cream", DefinitionFixtures::iceCream());
    // Compared without polling: a cached insight is in place as soon as the card is built.
    QCOMPARE(view->aiInsight(), std::optional(cachedInsight()));
    QVERIFY(!view->aiLoading());
    QTest::qWait(100);
    QCOMPARE(m_ai->server.requestCount(), 0);
    // The cache file is left untouched when the insight comes from it.
    QCOMPARE(QFileInfo(file).lastModified(), written);
    // No example and no antonyms: no rows for them.
    QCOMPARE(labelText(*view, "aiExample"), QStringLiteral("<none>"));
    QCOMPARE(labelText(*view, "aiAntonyms"), QStringLiteral("<none>"));
}

void TestCardAIInsight::unreadableCacheFileIsReplaced()
{
    QFile file(AIInsightCache::fileURL("run"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Not valid JSON, so loading it must fail and the card falls back to asking the server.
    file.write("{ not json");
    file.close();
    auto view = card("run", DefinitionFixtures::run());
    QTRY_VERIFY_WITH_TIMEOUT(view->aiInsight().has_value(), 10000);
    // One request replaces the bad file, after which the cache reads back the fresh insight.
    QCOMPARE(m_ai->server.requestCount(), 1);
    QCOMPARE(AIInsightCache::load("run"), view->aiInsight());
}

void TestCardAIInsight::failureShowsItsMessageAndRetryRecovers()
{
    auto view = card("run", DefinitionFixtures::run());
    QTRY_VERIFY_WITH_TIMEOUT(view->aiInsight().has_value(), 10000);
    // The cache written by the first fetch is removed, so the refetch below must go to the server
    // and meet the bad reply.
    QDir(AIInsightCache::cacheDirectory()).removeRecursively();

    // A reply with no explanation in it cannot be read; the insight shown before goes.
    m_ai->server.route("/v1/chat/completions",
                       LoopbackHttpServer::Reply::json(AIConfigFixture::chatReply("Synonyms: a, b")));
    // Asks again on the same card; the insight already shown is cleared when this fetch fails.
    view->fetchAIInsightIfNeeded();
    QTRY_VERIFY_WITH_TIMEOUT(view->aiError().has_value(), 10000);
    QCOMPARE(*view->aiError(), QStringLiteral("Could not parse AI response"));
    QVERIFY(!view->aiInsight());
    QCOMPARE(labelText(*view, "aiErrorText"), QStringLiteral("Could not parse AI response"));
    auto* retry = view->findChild<QPushButton*>("aiRetryButton");
    QVERIFY(retry);

    // The good reply is routed before the retry, so the retry's own request gets it.
    m_ai->server.route("/v1/chat/completions", LoopbackHttpServer::Reply::json(AIConfigFixture::runReply()));
    retry->click();
    QTRY_VERIFY_WITH_TIMEOUT(view->aiInsight().has_value(), 10000);
    QVERIFY(!view->aiError());
    // After a successful retry the error widget is removed from the tree, not only hidden.
    QVERIFY(!view->findChild<QWidget*>("aiError"));
}

void TestCardAIInsight::everyStateFitsTheCard_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QByteArray>("reply");
    // Each row gives the object name of the widget that marks the state the reply leads to.
    QTest::newRow("insight") << "aiInsight" << AIConfigFixture::runReply();
    QTest::newRow("error") << "aiError" << AIConfigFixture::chatReply("Synonyms: a, b");
    // A raw body that is not JSON, long enough that the error message wraps onto more lines.
    QTest::newRow("long error") << "aiError" << QByteArray("not json at all, and long enough to wrap over a line or two");
}

void TestCardAIInsight::everyStateFitsTheCard()
{
    // The card's window is sized for the card as it is built and
    // grows only for an insight; a taller state must not cut what is above
    // the section: the definitions scroll instead, the footer included.
    QFETCH(QString, state);
    QFETCH(QByteArray, reply);
    // The row's reply is routed before the card is built, so the card's first request gets it.
    m_ai->server.route("/v1/chat/completions", LoopbackHttpServer::Reply::json(reply));
    DictionaryResult result = DefinitionFixtures::iceCream();
    // A source URL gives the card its footer label, which the scroll check below looks for.
    result.sourceUrls = QStringList{QStringLiteral("https://example.org/ice_cream")};
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new DefinitionPopupView(m_ai->ai.config, testSpeakers(), m_windows.compositing, "ice cream", result, false, nullptr,
                                         nullptr, nullptr, &m_ai->ai.road);
    // The window is sized to the card's hint before the section has a state, as it would be when
    // the card is first built.
    window.resize(view->sizeHint());
    layout->addWidget(view);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(view->findChild<QWidget*>(state), 10000);
    QTest::qWait(50);

    auto* area = view->findChild<QScrollArea*>("definitionsArea");
    const QWidget* footer = view->findChild<QLabel*>("sourceLabel");
    // Bottom of the footer in viewport coordinates, to compare with the visible height of the
    // scroll area.
    const int footerBottom = footer->mapTo(area->viewport(), QPoint(0, footer->height())).y();
    // Either the footer fits in the viewport, or the area can scroll down to it.
    QVERIFY2(footerBottom <= area->viewport()->height() || area->verticalScrollBar()->maximum() > 0,
             qPrintable(QString("footer ends at %1 in an area %2 high").arg(footerBottom).arg(area->height())));
    // Equal heights mean no frame or horizontal scroll bar takes height from the viewport.
    QCOMPARE(area->height(), area->viewport()->height());

    // 10 px above the section's header, whatever its state, and nothing of
    // the section below the card's edge.
    const QWidget* section = view->findChild<QWidget*>("aiSection");
    const QWidget* title = section->findChild<GradientLabel*>();
    QVERIFY(title);
    // Offset of the section's title from the section's top; it must stay between 10 and 12 px in
    // every state.
    const int gap = title->mapTo(section, QPoint()).y();
    QVERIFY2(gap >= 10 && gap <= 12, qPrintable(QString::number(gap)));
    QVERIFY(section->geometry().top() > area->geometry().bottom());
    // The lowest widget differs by state: the retry button under an error, the provider line under
    // an insight.
    const QWidget* last = state == "aiError" ? static_cast<QWidget*>(view->findChild<QPushButton*>("aiRetryButton"))
                                             : view->findChild<QWidget*>("aiProvider");
    QVERIFY(last);
    // Its bottom edge must lie inside the card, above the bottom margin.
    QVERIFY(last->mapTo(view, QPoint(0, last->height())).y() <= view->height() - view->margin());
}

void TestCardAIInsight::switchingAIOffAndOn()
{
    auto view = card("run", DefinitionFixtures::run());
    QTRY_VERIFY_WITH_TIMEOUT(view->aiInsight().has_value(), 10000);
    m_ai->setEnabled(false);
    // Switching off clears insight, loading and section at once, without waiting on the event
    // loop.
    QVERIFY(!view->aiInsight());
    QVERIFY(!view->aiLoading());
    QVERIFY(!view->findChild<QWidget*>("aiSection"));

    m_ai->setEnabled(true);
    // The section is rebuilt as soon as AI is switched back on.
    QVERIFY(view->findChild<QWidget*>("aiSection"));
    // The file written by the first run answers the new one.
    QTRY_VERIFY(view->aiInsight().has_value());
    // Still one request: the second insight came from the cache file.
    QCOMPARE(m_ai->server.requestCount(), 1);
}

void TestCardAIInsight::addingTheInsightPassesItsTexts()
{
    QStringList call;
    auto view = card("run", DefinitionFixtures::run(), [&call](const JournalDraft& draft, JournalAddDone done) {
        // Records the four texts of the draft in a fixed order for the comparison below.
        call = {draft.definition, draft.partOfSpeech, draft.example, draft.notes};
        // Reports the draft as stored, which the button then shows as done.
        done({JournalAddResult::stored, {}});
    });
    QTRY_VERIFY_WITH_TIMEOUT(view->aiInsight().has_value(), 10000);
    auto* add = view->findChild<AddToJournalButton*>("aiAddButton");
    QVERIFY(add);
    QCOMPARE(add->toolTip(), QStringLiteral("Add AI insight to Journal"));
    add->click();
    // The part of speech reaches the draft in lower case, as the reply gives it, and synonyms and
    // antonyms are joined into the notes.
    QCOMPARE(call, (QStringList{"To move quickly on foot.", "verb", "She runs every morning.",
                                "Synonyms: sprint, jog, dash. Antonyms: walk, crawl"}));
    QCOMPARE(add->property(Symbols::propertyName).toString(), QStringLiteral("checkmark.circle.fill"));
    // Once stored, the button is disabled and shows a check mark, so the same insight cannot be
    // added twice.
    QVERIFY(!add->isEnabled());
    QCOMPARE(add->toolTip(), QStringLiteral("Added to Journal"));
    // What a reader hears of it, as of a definition's add.
    auto* notice = view->findChild<ReaderNotice*>(QStringLiteral("cardNotice"));
    QVERIFY(notice && notice->isVisible());
    // The notice names the word the card is for.
    QCOMPARE(notice->accessibleName(), QStringLiteral("run added to Journal"));
}

// The card as the app builds it over the road's one journal save: a
// definition's draft reaches that save under the system dictionary's tag, the
// insight's under the AI's.
void TestCardAIInsight::builtCardSavesUnderEachButtonsTag()
{
    QStringList sources;
    CardLookupRoad::CardContent content;
    content.word = QStringLiteral("run");
    content.result = DefinitionFixtures::run();
    content.onAddToJournal = [&sources](const JournalDraft& draft, JournalAddDone done) {
        sources.append(draft.source);
        done({JournalAddResult::stored, {}});
    };
    // withInsights returns a builder; calling it with the content yields the built card.
    const CardLookupRoad::CardView built = DefinitionCardBuilder::withInsights(
        m_ai->ai.config, m_ai->ai.road, testSpeakers(), m_windows.compositing)(content);
    // The builder hands back a raw widget pointer; owning it here deletes the card when the test
    // ends.
    const std::unique_ptr<QWidget> owner(built.widget);
    auto* view = qobject_cast<DefinitionPopupView*>(built.widget);
    QVERIFY(view);
    view->show();
    QTRY_VERIFY_WITH_TIMEOUT(view->aiInsight().has_value(), 10000);
    auto* definitionAdd = view->findChild<AddToJournalButton*>(QStringLiteral("addButton"));
    auto* insightAdd = view->findChild<AddToJournalButton*>(QStringLiteral("aiAddButton"));
    QVERIFY(definitionAdd && insightAdd);
    // findChild returns a definition's add button, not the insight's one, whose object name
    // differs.
    definitionAdd->click();
    insightAdd->click();
    // The draft's source tag depends on the button used: "NOAD" for a definition, "AI" for the
    // insight.
    QCOMPARE(sources, (QStringList{QStringLiteral("NOAD"), QStringLiteral("AI")}));
}

void TestCardAIInsight::cardWindowGrowsToHoldTheInsight_data()
{
    QTest::addColumn<bool>("cached");
    QTest::addColumn<QString>("word");
    QTest::newRow("insight arrives after the card is shown") << false << "ice cream";
    QTest::newRow("insight cached from an earlier lookup") << true << "ice cream";
    // Definitions that fill their area and a long insight are more than the
    // tallest card: the definitions give way, the insight stays whole.
    QTest::newRow("more than the tallest card holds") << false << "run";
}

// The card window on the road: it grows (top edge fixed where the screen has
// room below, else moving up) to hold every row of a long insight (nothing
// overlapped, nothing cut), and a cached insight, known before the window is
// placed, leaves it beside the pointer at its width.
void TestCardAIInsight::cardWindowGrowsToHoldTheInsight()
{
    QFETCH(bool, cached);
    QFETCH(QString, word);
    const AIWordInsight insight{
        QStringLiteral("noun"),
        QStringLiteral("A sweet frozen food made of milk or cream, sugar and flavourings, churned while it "
                       "freezes so that it stays smooth; eaten as a dessert or a snack, in a cone or a bowl, "
                       "and sold in many flavours."),
        QStringLiteral("We bought two scoops of ice cream at the beach and ate them before they melted."),
        {QStringLiteral("gelato"), QStringLiteral("sorbet"), QStringLiteral("frozen dessert")},
        {QStringLiteral("hot soup")}};
    if (cached) {
        // Stored before the lookup, so the insight is known when the road places the window.
        QVERIFY(AIInsightCache::store(word, insight));
    } else {
        // The reply lays the insight out as labelled lines, one per field, so the card parses back
        // the same insight.
        LoopbackHttpServer::Reply reply = LoopbackHttpServer::Reply::json(AIConfigFixture::chatReply(
            QStringLiteral(
                "Part of speech: noun\nExplanation: %1\nExample sentence: %2\nSynonyms: %3\nAntonyms: %4")
                .arg(insight.plainExplanation, *insight.exampleSentence, insight.synonyms.join(", "),
                     insight.antonyms.join(", "))));
        // A 200 ms delay makes the insight arrive after the card has been shown.
        reply.delayMs = 200;
        m_ai->server.route("/v1/chat/completions", reply);
    }

    FakeGlobalInputMonitor input;
    CardLookupRoad::Dependencies deps;
    deps.input = &input;
    deps.activation = &m_windows.activation;
    FakeWordLookup dictionary([](const QString& asked) -> Decoded<DictionaryResult> {
        // "run" gets its own fixture; every other word is answered with the ice cream result.
        return asked == "run" ? DefinitionFixtures::run() : DefinitionFixtures::iceCream();
    });
    deps.dictionary = &dictionary;
    deps.aiConfig = &m_ai->ai.config;
    const QPoint pointer(200, 120);
    // A fixed pointer makes the window's expected position computable.
    deps.pointer = [pointer] { return pointer; };
    deps.buildCard = DefinitionCardBuilder::withInsights(m_ai->ai.config, m_ai->ai.road, testSpeakers(),
                                                         m_windows.compositing);
    CardLookupRoad road(deps);
    road.lookupWordAndShowPopup(word);

    auto card = [&road]() -> DefinitionPopupView* {
        KeyablePanel* panel = road.popupWindow();
        auto* view =
            panel && panel->isVisible() ? qobject_cast<DefinitionPopupView*>(panel->contentView()) : nullptr;
        // Yields null while the road's card is still loading, so polls wait for the finished card.
        return view && !view->isLoading() ? view : nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT(card() && card()->aiInsight(), 30000);
    KeyablePanel* panel = road.popupWindow();
    const int margin = card()->margin();
    // What the card needs, measured as it is now; the test reads it on every
    // try, since the card is laid out in turns of the event loop.
    auto wanted = [&card, margin] {
        // The card's own hint, capped at the tallest card plus the margin on both sides; the "run"
        // row hits the cap.
        return std::min(card()->sizeHint().height(), CardPlacement::fullCardHeight + 2 * margin);
    };
    if (cached) {
        // Known before the window was placed: the card is placed at its grown
        // height, not shown cut and grown a moment later.
        QCOMPARE(panel->height(), wanted());
    }
    // The card's content starts 8 px right of and below the pointer; with a margin of 10 the panel
    // sits at (198, 118).
    QCOMPARE(panel->pos(), pointer + QPoint(8, 8) - QPoint(margin, margin));
    QCOMPARE(panel->width(), CardPlacement::cardWidth + 2 * margin);

    // Each row whole, below the one before, all inside the card: the first
    // fault found, or nothing once the card has grown.
    auto cutRow = [&card, margin]() -> QString {
        // The card's content rectangle, excluding the margin on each side.
        const QRect inside = card()->rect().adjusted(margin, margin, -margin, -margin);
        int previousBottom = -1;
        for (const char* name : {"aiExplanation", "aiExample", "aiSynonyms", "aiAntonyms", "aiProvider"}) {
            const QLabel* label = card()->findChild<QLabel*>(name);
            if (!label || !label->isVisible()) {
                return QString("%1 not shown").arg(name);
            }
            const QRect area(label->mapTo(card(), QPoint(0, 0)), label->size());
            if (area.top() <= previousBottom) {
                return QString("%1 overlaps the row above").arg(name);
            }
            if (!inside.contains(area)) {
                return QString("%1 reaches past the card").arg(name);
            }
            // A wrapped label shorter than the height it needs at its width is showing only part
            // of its text.
            if (label->wordWrap() && label->height() < label->heightForWidth(label->width())) {
                return QString("%1 cut: %2 of %3 px").arg(name).arg(label->height()).arg(label->heightForWidth(label->width()));
            }
            previousBottom = area.bottom();
        }
        return QString();
    };
    // Waits first for the panel to reach its wanted height, then for every row to lay out whole.
    QTRY_COMPARE_WITH_TIMEOUT(panel->height(), wanted(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(cutRow(), QString(), 30000);
    // Checked once more so that height is not changed again by the rows being laid out.
    QCOMPARE(panel->height(), wanted());
    // The top edge stays where the grown card still fits below it; otherwise
    // the card moves up, 8 from the bottom of the visible area.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect grown = panel->geometry().adjusted(margin, margin, -margin, -margin);
    QVERIFY(area.contains(grown));
    QCOMPARE(grown.left(), pointer.x() + 8);
    // Example: with an available area from 0 to 800, a grown height of 600 gives 128 + 600 = 728 ≤
    // 800 and the top stays at 128; a height of 700 gives 828, so the bottom is put at 792.
    if (pointer.y() + 8 + grown.height() <= area.y() + area.height()) {
        QCOMPARE(grown.top(), pointer.y() + 8);
    } else {
        QCOMPARE(grown.y() + grown.height(), area.y() + area.height() - 8);
    }
    QVERIFY(panel->height() <= CardPlacement::fullCardHeight + 2 * margin);
    // A picture of the grown card is kept for inspection, named after the row.
    panel->grab().save(TestEnvironment::artifactsDir() +
                       QStringLiteral("/card-grown-%1-%2.png").arg(cached ? "cached" : "fetched", word));
    // Closes the card so its window does not outlive this data row.
    road.closeCard(false);
}

// The keyring is shared with other programs: each card asks it again.
void TestCardAIInsight::cardFollowsTheKeyring()
{
    // The OpenAI key as the fake keyring stores it: service and provider account.
    const FakeSecretStore::Key openAIKey{KeychainStorage::service(), KeychainStorage::account(AIProvider::openAI)};
    const QByteArray key = m_ai->keyring.items.value(openAIKey);

    m_ai->keyring.items.remove(openAIKey); // removed by another program
    {
        auto view = card("run", DefinitionFixtures::run());
        // The card reads the keyring again and, finding no key, the config turns invalid.
        QTRY_VERIFY(!m_ai->ai.config.hasValidConfig());
        QTRY_VERIFY(!view->findChild<QWidget*>("aiSection"));
        QVERIFY(!view->aiLoading());
    }
    QCOMPARE(m_ai->server.requestCount(), 0);

    m_ai->keyring.items.insert(openAIKey, key); // added back by another program
    auto view = card("run", DefinitionFixtures::run());
    QTRY_VERIFY_WITH_TIMEOUT(view->aiInsight().has_value(), 10000);
    QVERIFY(view->findChild<QWidget*>("aiSection"));
    QCOMPARE(m_ai->server.requestCount(), 1);
}

void TestCardAIInsight::storedKeyWithALineBreakInsideIsNeverSent()
{
    const FakeSecretStore::Key openAIKey{KeychainStorage::service(), KeychainStorage::account(AIProvider::openAI)};
    const QByteArray key = m_ai->keyring.items.value(openAIKey);
    // A key with a line break in it must make the config invalid rather than be sent.
    m_ai->keyring.items.insert(openAIKey, "sk-test\r\nX-Injected: yes");
    {
        auto view = card("run", DefinitionFixtures::run());
        QTRY_VERIFY(!m_ai->ai.config.hasValidConfig());
        QTRY_VERIFY(!view->findChild<QWidget*>("aiSection"));
        // Leaves time for a request to start if one were going to.
        QTest::qWait(100);
        QVERIFY(!view->aiLoading());
    }
    QCOMPARE(m_ai->server.requestCount(), 0);
    m_ai->keyring.items.insert(openAIKey, key);
    // The good key is put back and read again, so later tests start with a valid config.
    m_ai->ai.config.refreshKey();
    QTRY_VERIFY(m_ai->ai.config.hasValidConfig());
}

void TestCardAIInsight::wordsWithoutLettersKeepTheirOwnInsight()
{
    const QString smiley = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");
    DictionaryResult result = DefinitionFixtures::run();
    for (const QString& word : {smiley, flag}) {
        result.word = word;
        auto view = card(word, result);
        // Each word gets its own fetch; neither is answered by the other's cache file.
        QTRY_VERIFY_WITH_TIMEOUT(view->aiInsight().has_value(), 10000);
    }
    QCOMPARE(m_ai->server.requestCount(), 2);
    // Distinct words must map to distinct cache files, so two requests are made and both files
    // exist.
    QVERIFY(AIInsightCache::fileURL(smiley) != AIInsightCache::fileURL(flag));
    QVERIFY(QFile::exists(AIInsightCache::fileURL(smiley)));
    QVERIFY(QFile::exists(AIInsightCache::fileURL(flag)));
}

void TestCardAIInsight::insightPastItsLimitsIsNeitherShownNorCached()
{
    m_ai->server.route("/v1/chat/completions",
                       LoopbackHttpServer::Reply::json(AIConfigFixture::chatReply(
                           "Explanation: " + QString(AIWordInsight::maxTextLength + 1, 'x'))));
    auto view = card("run", DefinitionFixtures::run());
    QTRY_VERIFY_WITH_TIMEOUT(view->aiError().has_value(), 10000);
    QCOMPARE(*view->aiError(), QStringLiteral("Invalid response from AI"));
    QVERIFY(!view->aiInsight());
    // An insight refused for length is not written to the cache either.
    QVERIFY(!QFile::exists(AIInsightCache::fileURL("run")));
}

void TestCardAIInsight::cacheEntryThatIsALinkIsNeitherReadNorWrittenThrough()
{
    QTemporaryDir outside;
    const QString target = outside.filePath("insight.json");
    // The JSON of a valid cached insight, so reading through the link would succeed if the card
    // followed it.
    const QByteArray planted = cachedInsight().toJson();
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(planted);
    }
    // The cache entry for "run" is made a link to the file outside the cache directory.
    QVERIFY(QFile::link(target, AIInsightCache::fileURL("run")));
    auto view = card("run", DefinitionFixtures::run());
    QTRY_VERIFY_WITH_TIMEOUT(view->aiInsight().has_value(), 10000);
    // The server's explanation, not the planted one, so the linked file was not read as the cache.
    QCOMPARE(view->aiInsight()->plainExplanation, QStringLiteral("To move quickly on foot."));
    QCOMPARE(m_ai->server.requestCount(), 1);
    // The fresh insight replaced the link with a regular file.
    QVERIFY(!QFileInfo(AIInsightCache::fileURL("run")).isSymLink());
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file the link pointed to is byte for byte what was planted: nothing was written through
    // the link.
    QCOMPARE(file.readAll(), planted);
}

QUILLOMARCH_GUITEST_MAIN(TestCardAIInsight)
#include "TestCardAIInsight.moc"
