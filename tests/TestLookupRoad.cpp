#include "AIConfigFixture.h"
#include "TestKeychain.h"
#include "FakeInputRig.h"
#include "FakeWindows.h"
#include "FakeWordLookup.h"
#include "JournalWait.h"
#include "LogCapture.h"
#include "ManualClock.h"
#include "TestEnvironment.h"
#include "app/CardLookupRoad.h"
#include "app/KeyablePanel.h"
#include "services/input/AccessibilityMonitor.h"
#include "services/input/TriggerManager.h"
#include "services/ai/AIConfigStore.h"
#include "services/journal/JournalStorage.h"
#include "utilities/CardPlacement.h"
#include "views/card/DefinitionBuildingBlocks.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QtTest>

// The road from a gesture to the card, with the desktop faked: the selection,
// the global clicks, the pointer and the dictionary's answers are the test's.
class TestLookupRoad : public QObject
{
    Q_OBJECT

private slots:
    void gestureShowsLoadingCardThenResult();
    void noSelectionShowsTheAlert_data();
    void noSelectionShowsTheAlert();
    void repeatedGesturesShowOneAlert();
    void punctuationOnlySelectionDoesNothing();
    void newestLookupOwnsTheCard();
    void failureClosesTheCard();
    void replacedCardsGoAfterTheNewCardsFirstFrame();
    void cardHeightFollowsAI_data();
    void cardHeightFollowsAI();
    void addToJournalStoresOneNOADRow();
    void clickOutsideClosesClickInsideDoesNot();
    void altClickFallsBackToTheCachedSelection();
    void quitClosesCardAndMonitor();
    void autoSelectReadsTheSelectionOnce_data();
    void autoSelectReadsTheSelectionOnce();
    void gestureReachesTheRoadItself();
    void menuLookupAsksForTheWordTab();

private:
    struct Rig : FakeInputRig
    {
        // AI set up with a key but switched off: setEnabled() makes it usable.
        AIConfigFixture ai;
        FakeWindows windows;
        QTemporaryDir journalDir;
        JournalStorage journal{journalDir.filePath(QStringLiteral("journal.db"))};
        QList<CardLookupRoad::CardContent> cards;
        // Each lookup waits here for the test to answer it.
        FakeWordLookup dictionary;
        QList<FakeWordLookup::Call>& lookups = dictionary.calls;
        QPoint pointer{300, 200};
        std::unique_ptr<CardLookupRoad> road;

        Rig() : FakeInputRig(77, QStringLiteral("Reader"))
        {
            CardLookupRoad::Dependencies deps;
            deps.triggers = &manager;
            deps.reader = &reader;
            deps.input = &input;
            deps.dictionary = &dictionary;
            deps.aiConfig = &ai.ai.config;
            deps.journal = &journal;
            deps.activation = &windows.activation;
            deps.pointer = [this] { return pointer; };
            deps.buildCard = [this](const CardLookupRoad::CardContent& content) {
                cards.append(content);
                auto* view = new QWidget();
                view->setObjectName(QStringLiteral("card:") + content.word);
                return CardLookupRoad::CardView{view, 0, {}, {}};
            };
            road = std::make_unique<CardLookupRoad>(deps);
        }
        KeyablePanel* card() const { return road->popupWindow(); }
        static DictionaryResult result(const QString& word)
        {
            DictionaryResult r;
            r.word = word;
            return r;
        }
    };
};

void TestLookupRoad::gestureShowsLoadingCardThenResult()
{
    Rig rig;
    rig.manager.setTriggerMethod(TriggerMethod::doubleOption);
    rig.source.setSelection(77, QStringLiteral("  Serendipity! "));
    LogCapture log;
    rig.road->handleLookup();
    QVERIFY(!rig.card()); // shown in a later turn, not inside the gesture's handler
    QTRY_VERIFY(log.contains("AppDelegate: Looking up word: 'Serendipity'"));
    QVERIFY(log.contains("AppDelegate: Selected text: '<12 characters>'"));

    QTRY_VERIFY(rig.card() && rig.card()->isVisible());
    QCOMPARE(rig.cards.size(), 1);
    QVERIFY(rig.cards.last().isLoading);
    QCOMPARE(rig.lookups.size(), 1);
    QCOMPARE(rig.lookups.first().word, QStringLiteral("Serendipity"));
    QVERIFY(rig.lookups.first().recordRecentLookup); // the card's words are the recent lookups
    QVERIFY(!rig.card()->testAttribute(Qt::WA_TranslucentBackground)); // no margin, no see-through
    QCOMPARE(rig.card()->size(), QSize(CardPlacement::cardWidth, CardPlacement::fullCardHeight));
    const QRect area = QGuiApplication::screenAt(rig.pointer)->availableGeometry();
    QCOMPARE(rig.card()->pos(), CardPlacement::panelOrigin(rig.pointer, area, CardPlacement::fullCardHeight, 0));

    KeyablePanel* loading = rig.card();
    rig.lookups.first().completion(Rig::result(QStringLiteral("serendipity")));
    QVERIFY(rig.card() == loading); // the answer acts in a turn of its own
    QTRY_VERIFY(rig.card() != loading && rig.card()->isVisible());
    QCOMPARE(rig.cards.size(), 2);
    QVERIFY(!rig.cards.last().isLoading);
    QCOMPARE(rig.cards.last().word, QStringLiteral("Serendipity")); // the cleaned text, not the headword
    QVERIFY(rig.road->hasClickMonitor());
}

void TestLookupRoad::noSelectionShowsTheAlert_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("detail");
    QTest::newRow("auto on select") << int(TriggerMethod::autoSelect) << "Select a word or phrase to look it up";
    QTest::newRow("double-tap Alt") << int(TriggerMethod::doubleOption)
                                    << "Please select a word or phrase first, then Double-tap Alt to look it up";
}

void TestLookupRoad::noSelectionShowsTheAlert()
{
    QFETCH(int, method);
    QFETCH(QString, detail);
    Rig rig;
    rig.manager.setTriggerMethod(TriggerMethod(method));
    LogCapture log;
    rig.road->handleLookup();
    QTRY_VERIFY(log.contains("AppDelegate: No text selected, showing alert"));
    auto shownAlert = [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "noTextSelectedAlert" && w->isVisible()) {
                return qobject_cast<QMessageBox*>(w);
            }
        }
        return static_cast<QMessageBox*>(nullptr);
    };
    QTRY_VERIFY(shownAlert());
    QMessageBox* alert = shownAlert();
    QCOMPARE(alert->text(), QStringLiteral("No Text Selected"));
    QCOMPARE(alert->informativeText(), detail);
    alert->close();
    QVERIFY(!rig.card());
}

// Gesture after gesture with nothing selected: the alert showing is brought
// forward (with the text of the gesture chosen now), never a second one stacked.
void TestLookupRoad::repeatedGesturesShowOneAlert()
{
    Rig rig;
    rig.manager.setTriggerMethod(TriggerMethod::doubleOption);
    auto shownAlerts = [] {
        QList<QMessageBox*> alerts;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "noTextSelectedAlert" && w->isVisible()) {
                alerts.append(qobject_cast<QMessageBox*>(w));
            }
        }
        return alerts;
    };
    LogCapture log;
    for (int gesture = 0; gesture < 5; ++gesture) {
        if (gesture == 4) {
            rig.manager.setTriggerMethod(TriggerMethod::shiftClick);
        }
        rig.road->handleLookup();
        QTRY_COMPARE(log.lines().filter("AppDelegate: No text selected, showing alert").size(), gesture + 1);
        QTRY_COMPARE(shownAlerts().size(), 1);
    }
    QTest::qWait(50);
    QCOMPARE(shownAlerts().size(), 1);
    QMessageBox* alert = shownAlerts().first();
    QCOMPARE(alert->informativeText(),
             QStringLiteral("Please select a word or phrase first, then Shift + Click to look it up"));

    // Once it is closed, the next gesture shows it again.
    alert->close();
    QTRY_COMPARE(shownAlerts().size(), 0);
    rig.road->handleLookup();
    QTRY_COMPARE(shownAlerts().size(), 1);
    shownAlerts().first()->close();
}

void TestLookupRoad::punctuationOnlySelectionDoesNothing()
{
    Rig rig;
    rig.source.setSelection(77, QStringLiteral("?!…"));
    LogCapture log;
    rig.road->handleLookup();
    QTRY_VERIFY(log.contains("AppDelegate: Word is empty after cleanup"));
    QTest::qWait(20);
    QVERIFY(!rig.card());
    QVERIFY(rig.lookups.isEmpty());
}

void TestLookupRoad::newestLookupOwnsTheCard()
{
    Rig rig;
    rig.road->lookupWordAndShowPopup(QStringLiteral("first"));
    QTRY_COMPARE(rig.lookups.size(), 1);
    rig.road->lookupWordAndShowPopup(QStringLiteral("second phrase"));
    QTRY_COMPARE(rig.lookups.size(), 2);

    rig.lookups.at(1).completion(Rig::result(QStringLiteral("second phrase")));
    QTRY_VERIFY(rig.card() && rig.card()->contentView()->objectName() == "card:second phrase" &&
                !rig.cards.last().isLoading);
    KeyablePanel* newest = rig.card();

    // The older lookup answers late, with a result and then (say) a failure:
    // neither touches the newer card.
    LogCapture log;
    rig.lookups.at(0).completion(Rig::result(QStringLiteral("first")));
    rig.lookups.at(0).completion(Decoded<DictionaryResult>::failure(QStringLiteral("No definitions found")));
    QTest::qWait(30);
    QCOMPARE(rig.card(), newest);
    QVERIFY(newest->isVisible());
    QVERIFY(log.contains("AppDelegate: Ignoring the result for 'first': a newer lookup owns the card"));
}

void TestLookupRoad::failureClosesTheCard()
{
    Rig rig;
    rig.road->lookupWordAndShowPopup(QStringLiteral("zzxq"));
    QTRY_COMPARE(rig.lookups.size(), 1);
    QVERIFY(rig.card()->isVisible());
    rig.lookups.first().completion(Decoded<DictionaryResult>::failure(QStringLiteral("No definitions found")));
    QTRY_VERIFY(!rig.card()->isVisible());
}

// Taking a card with every row built apart costs milliseconds: the new card
// must not wait for that before it is on screen.
void TestLookupRoad::replacedCardsGoAfterTheNewCardsFirstFrame()
{
    Rig rig;
    auto exposed = [](KeyablePanel* card) { return card && card->windowHandle() && card->windowHandle()->isExposed(); };
    rig.road->lookupWordAndShowPopup(QStringLiteral("first"));
    QTRY_COMPARE(rig.lookups.size(), 1);
    rig.lookups.first().completion(Rig::result(QStringLiteral("first")));
    QTRY_VERIFY(!rig.cards.last().isLoading && exposed(rig.card()));
    const QPointer<KeyablePanel> first = rig.card();

    rig.road->lookupWordAndShowPopup(QStringLiteral("second"));
    QTRY_COMPARE(rig.lookups.size(), 2);
    QTRY_VERIFY(rig.card() != first && exposed(rig.card()));
    const QPointer<KeyablePanel> loading = rig.card();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(first, "the replaced card was taken apart while the new one was on its way");
    QVERIFY(!first->isVisible());

    // Both replaced cards are still there when the result card draws, and go after.
    struct FirstDraw : QObject
    {
        std::function<void()> seen;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && watched->objectName() == QStringLiteral("card:second") && seen) {
                seen();
                seen = nullptr;
            }
            return false;
        }
    } firstDraw;
    bool bothThereAtFirstDraw = false;
    firstDraw.seen = [&] { bothThereAtFirstDraw = first && loading; };
    qApp->installEventFilter(&firstDraw);
    rig.lookups.at(1).completion(Rig::result(QStringLiteral("second")));
    QTRY_VERIFY(rig.card() != loading);
    KeyablePanel* second = rig.card();
    QTRY_VERIFY(!first && !loading);
    qApp->removeEventFilter(&firstDraw);
    QVERIFY(!firstDraw.seen);
    QVERIFY(bothThereAtFirstDraw);
    QVERIFY(exposed(second));

    // Closed with nothing on its way, a card replaced before goes at once.
    rig.road->lookupWordAndShowPopup(QStringLiteral("third"));
    QTRY_COMPARE(rig.lookups.size(), 3);
    QTRY_VERIFY(rig.card() != second);
    const QPointer<KeyablePanel> replaced = second;
    rig.road->closeCard(false);
    QTRY_VERIFY(!replaced);
}

void TestLookupRoad::cardHeightFollowsAI_data()
{
    QTest::addColumn<bool>("aiUsable");
    QTest::addColumn<int>("resultHeight");
    QTest::addColumn<bool>("grows");
    QTest::addColumn<int>("pointerFromBottom");
    QTest::newRow("AI usable") << true << CardPlacement::compactCardHeight << true << 0;
    QTest::newRow("no AI") << false << CardPlacement::fullCardHeight << false << 0;
    QTest::newRow("AI usable, near the bottom edge") << true << CardPlacement::compactCardHeight << true << 20;
}

// The loading card and a card without AI are full height from the start; one
// with AI starts compact and grows when its insight comes, the whole card
// staying inside the visible area and off the selected word (near the
// bottom edge it is above the pointer and grows upwards).
void TestLookupRoad::cardHeightFollowsAI()
{
    QFETCH(bool, aiUsable);
    QFETCH(int, resultHeight);
    QFETCH(bool, grows);
    QFETCH(int, pointerFromBottom);
    Rig rig;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(area.height() >= CardPlacement::fullCardHeight + 2 * CardPlacement::gap, "the screen holds a card");
    rig.pointer = pointerFromBottom ? QPoint(area.center().x(), area.bottom() + 1 - pointerFromBottom)
                                    : QPoint(area.x() + 10, area.y() + 10);
    rig.ai.setEnabled(aiUsable);
    rig.road->lookupWordAndShowPopup(QStringLiteral("lucid"));
    QTRY_COMPARE(rig.lookups.size(), 1);
    QCOMPARE(rig.card()->height(), CardPlacement::fullCardHeight); // loading is always full height
    QVERIFY(!rig.cards.last().onAIInsightLoaded);

    rig.lookups.first().completion(Rig::result(QStringLiteral("lucid")));
    QTRY_COMPARE(rig.cards.size(), 2);
    QCOMPARE(rig.card()->height(), resultHeight);
    QCOMPARE(bool(rig.cards.last().onAIInsightLoaded), grows);
    if (grows) {
        const int top = rig.card()->y();
        rig.cards.last().onAIInsightLoaded();
        QTRY_COMPARE(rig.card()->height(), CardPlacement::fullCardHeight);
        const QRect grown = rig.card()->frameGeometry();
        QVERIFY2(area.contains(grown),
                 qPrintable(QStringLiteral("card %1..%2 in %3..%4")
                                .arg(grown.top())
                                .arg(grown.bottom())
                                .arg(area.top())
                                .arg(area.bottom())));
        if (pointerFromBottom) {
            // Placed above the pointer, it grew upwards: still 8 above the
            // selected word, which stays in sight.
            QCOMPARE(grown.bottom() + 1, rig.pointer.y() - CardPlacement::gap);
        } else {
            QCOMPARE(grown.top(), top); // room below: the top edge stays
        }
    }
}

void TestLookupRoad::addToJournalStoresOneNOADRow()
{
    Rig rig;
    QTRY_VERIFY(rig.journal.hasLoaded());
    rig.road->showDefinitionPopup(QStringLiteral("serendipity"), Rig::result(QStringLiteral("serendipity")), false);
    const auto& card = rig.cards.last();
    LogCapture log;
    const QString definition = QStringLiteral("the occurrence and development of events by chance in a happy way");
    // What the card's buttons hand on: their texts and tag, no word.
    const AddButtonCallbacks buttons = AddButtonCallbacks::through(card.onAddToJournal);
    const auto& definitionButton = buttons.mainResult;
    const auto& insightButton = buttons.aiInsight;
    JournalDraft draft;
    draft.definition = definition;
    draft.partOfSpeech = QStringLiteral("noun");
    const auto add = [](const auto& callback, const JournalDraft& draft) {
        return JournalWait::firstNews([&](JournalAddDone done) { callback(draft, std::move(done)); });
    };
    QCOMPARE(add(definitionButton, draft), JournalAddResult::stored);
    QCOMPARE(add(definitionButton, draft), JournalAddResult::duplicate);
    QVERIFY(log.contains("AppDelegate: 'Add to Journal' clicked for definition: '" + definition.left(50) + "...'"));

    int rows = 0;
    for (const WordEntry& entry : rig.journal.entries()) {
        if (entry.word == "serendipity") {
            ++rows;
            QCOMPARE(entry.source, std::optional<QString>(QStringLiteral("NOAD")));
            QCOMPARE(entry.definition, definition);
        }
    }
    QCOMPARE(rows, 1);

    JournalDraft insight;
    insight.definition = QStringLiteral("a happy accident");
    insight.partOfSpeech = QStringLiteral("noun");
    insight.notes = QStringLiteral("Synonyms: fluke");
    QCOMPARE(add(insightButton, insight), JournalAddResult::stored);
    QCOMPARE(rig.journal.entries().first().source, std::optional<QString>(QStringLiteral("AI")));
}

void TestLookupRoad::clickOutsideClosesClickInsideDoesNot()
{
    Rig rig;
    rig.road->showDefinitionPopup(QStringLiteral("lucid"), Rig::result(QStringLiteral("lucid")), false);
    KeyablePanel* card = rig.card();
    QVERIFY(card->isVisible());

    rig.pointer = card->frameGeometry().center();
    rig.input.sendClick(InputEventType::leftMouseDown, {});
    QTest::qWait(260);
    QVERIFY(card->isVisible());
    QVERIFY(rig.road->hasClickMonitor());

    rig.pointer = card->frameGeometry().bottomRight() + QPoint(20, 20);
    rig.input.sendClick(InputEventType::rightMouseDown, {});
    QVERIFY(!rig.road->hasClickMonitor());
    QTRY_VERIFY(!card->isVisible());

    // Closed by its own close control: the monitor stays until the next outside click.
    rig.road->showDefinitionPopup(QStringLiteral("lucid"), Rig::result(QStringLiteral("lucid")), false);
    rig.cards.last().onDismiss();
    QTRY_VERIFY(!rig.card()->isVisible());
    QVERIFY(rig.road->hasClickMonitor());
    rig.input.sendClick(InputEventType::leftMouseDown, {});
    QVERIFY(!rig.road->hasClickMonitor());
}

void TestLookupRoad::altClickFallsBackToTheCachedSelection()
{
    Rig rig;
    rig.manager.setTriggerMethod(TriggerMethod::optionClick);
    rig.source.setSelection(77, QStringLiteral("quixotic"));
    rig.reader.pollSelectedText();
    rig.source.setSelection(77, std::nullopt); // the click cleared it
    LogCapture log;
    rig.road->handleLookup();
    QVERIFY(log.contains("AppDelegate: Using cached selection for Alt+Click: '<8 characters>'"));
    QVERIFY(log.contains("AppDelegate: Looking up word: 'quixotic'"));
}

void TestLookupRoad::quitClosesCardAndMonitor()
{
    Rig rig;
    rig.road->showDefinitionPopup(QStringLiteral("lucid"), std::nullopt, true);
    QVERIFY(rig.card()->isVisible());
    rig.road->closeCard(false);
    QVERIFY(!rig.card()->isVisible());
    QVERIFY(!rig.road->hasClickMonitor());
}

// The automatic gesture's own check reads the selection, and the card looks
// up the text it read: one read for one gesture, and where the application
// fills only the clipboard, one copy chord sent to it.
void TestLookupRoad::autoSelectReadsTheSelectionOnce_data()
{
    QTest::addColumn<bool>("copied");
    QTest::newRow("selection") << false;
    QTest::newRow("copy fallback") << true;
}

void TestLookupRoad::autoSelectReadsTheSelectionOnce()
{
    QFETCH(bool, copied);
    ManualClock clock;
    Rig rig;
    rig.manager.setTriggerMethod(TriggerMethod::autoSelect);
    rig.road->listenForGestures();
    if (copied) {
        rig.copy.textToCopy = QStringLiteral("  Lucid, ");
    } else {
        rig.source.setSelection(77, QStringLiteral("  Lucid, "));
    }
    // A drag across the word: the mouse-up can have selected it.
    InputEvent press;
    press.type = InputEventType::leftMouseDown;
    press.button = 1;
    press.rootPosition = QPoint(100, 100);
    press.serverTimeMs = 1000;
    InputEvent release = press;
    release.type = InputEventType::leftMouseUp;
    release.rootPosition = QPoint(220, 100);
    release.serverTimeMs = 1400;
    LogCapture log;
    rig.input.send(press);
    rig.input.send(release);
    clock.advance(300);
    rig.manager.runAutoSelectCheckIfDue();

    QTRY_COMPARE(rig.lookups.size(), 1);
    QCOMPARE(rig.lookups.first().word, QStringLiteral("Lucid"));
    QVERIFY(log.contains("QuillomarchApp: Activation handler called!"));
    QTRY_VERIFY(!rig.reader.isReadingSelection());
    QCOMPARE(rig.source.selectedTextCalls(), 1);
    QCOMPARE(rig.copy.sentTo.size(), copied ? 1 : 0);
}

// The road hands the gesture manager its own lookup: a gesture reaches it
// with no one in between.
void TestLookupRoad::gestureReachesTheRoadItself()
{
    Rig rig;
    rig.manager.setTriggerMethod(TriggerMethod::shiftClick);
    rig.road->listenForGestures();
    QVERIFY(rig.manager.monitorActive());
    rig.source.setSelection(77, QStringLiteral("serendipity"));
    LogCapture log;
    rig.input.sendClick(InputEventType::leftMouseDown, ModifierFlag::shift);
    QTRY_COMPARE(rig.lookups.size(), 1);
    QCOMPARE(rig.lookups.first().word, QStringLiteral("serendipity"));
    QVERIFY(log.contains("QuillomarchApp: Activation handler called!"));
}

// A word from the menu or the main window is not the road's to show: it asks
// its owner for the word's tab, with the text cleaned, in a later turn.
void TestLookupRoad::menuLookupAsksForTheWordTab()
{
    Rig rig;
    QSignalSpy asked(rig.road.get(), &CardLookupRoad::wordTabRequested);
    rig.road->lookupWord(QStringLiteral("  ephemeral. "));
    QCOMPARE(asked.size(), 0);
    QTRY_COMPARE(asked.size(), 1);
    QCOMPARE(asked.first().first().toString(), QStringLiteral("ephemeral"));
    QVERIFY(!rig.card());
}

QUILLOMARCH_GUITEST_MAIN(TestLookupRoad)
#include "TestLookupRoad.moc"
