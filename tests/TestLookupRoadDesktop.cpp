#include "FakeWordLookup.h"
#include "LogCapture.h"
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"
#include "XHelperProcess.h"
#include "XTestInput.h"
#include "app/AppServices.h"
#include "app/AppWiring.h"
#include "app/CardLookupRoad.h"
#include "app/DefinitionCardBuilder.h"
#include "app/KeyablePanel.h"
#include "app/PlatformServices.h"
#include "services/input/TriggerManager.h"
#include "services/ai/AIConfigStore.h"
#include "services/journal/JournalStorage.h"
#include "utilities/Settings.h"
#include "views/card/DefinitionPopupView.h"

#include <QApplication>
#include <QLabel>
#include <QToolButton>
#include <QtTest>
#include <malloc.h>

// Xlib after Qt: its macros break Qt headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// The whole road on a real X server: a word selected in another application,
// the gesture made with injected input, the card window at the pointer with
// the system dictionary's definition, saving from it, and a click outside.
class TestLookupRoadDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void gestureShowsTheCardAtThePointer_data();
    void gestureShowsTheCardAtThePointer();
    void cardsLeaveNothingBehind();
    void clickOnTheCardHandsItTheKeyboard();

private:
    // The road's parts as the app wires them, with the test's gesture manager.
    CardLookupRoad::Dependencies desktopDependencies(TriggerManager& triggers);

    Display* m_display = nullptr;
    // The app's services on the desktop, in the test's private folders.
    std::unique_ptr<AppServices> m_services;
};

void TestLookupRoadDesktop::initTestCase()
{
    m_display = XOpenDisplay(nullptr);
    QVERIFY(m_display);
    // Nothing leaves the machine: the online sources are a closed local port.
    const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(LoopbackHttpServer::closedPort());
    Settings::shared().setValue(SettingsKeys::freeDictionaryBaseURL, closed);
    Settings::shared().setValue(SettingsKeys::wiktionaryBaseURL, closed + QStringLiteral("/wiktionary"));
    m_services = std::make_unique<AppServices>(PlatformServices::desktopParts());
    QTRY_VERIFY(m_services->journal().hasLoaded());
}

void TestLookupRoadDesktop::cleanupTestCase()
{
    m_services.reset();
    if (m_display) {
        XCloseDisplay(m_display);
    }
}

CardLookupRoad::Dependencies TestLookupRoadDesktop::desktopDependencies(TriggerManager& triggers)
{
    CardLookupRoad::Dependencies deps = AppWiring::lookupRoadDependencies(*m_services);
    deps.triggers = &triggers;
    // Cards without an AI section, as the road's tests have them.
    AIConfigStore* config = &m_services->aiConfig();
    const SpeakerFactory* speakers = &m_services->speakers();
    const WindowCompositing* compositing = &m_services->windowCompositing();
    deps.buildCard = [config, speakers, compositing](const CardLookupRoad::CardContent& content) {
        return DefinitionCardBuilder::build(content, *config, *speakers, *compositing);
    };
    return deps;
}

void TestLookupRoadDesktop::gestureShowsTheCardAtThePointer_data()
{
    QTest::addColumn<int>("method");
    QTest::newRow("double-tap Alt") << int(TriggerMethod::doubleOption);
    QTest::newRow("Shift+click") << int(TriggerMethod::shiftClick);
    QTest::newRow("Alt+click") << int(TriggerMethod::optionClick);
    QTest::newRow("auto on select") << int(TriggerMethod::autoSelect);
}

void TestLookupRoadDesktop::gestureShowsTheCardAtThePointer()
{
    QFETCH(int, method);
    XHelperProcess helper;
    QVERIFY(helper.start(QStringLiteral("Reader")));
    QVERIFY(!helper.command("primary serendipity", "primary-owned").isEmpty());

    TriggerManager triggers(&m_services->input(), &m_services->reader(), &m_services->selection());
    CardLookupRoad::Dependencies deps = desktopDependencies(triggers);
    CardLookupRoad road(deps);
    triggers.setTriggerMethod(TriggerMethod(method));
    road.listenForGestures();

    const QPoint pointer(200, 180); // inside the helper's window
    XTestFakeMotionEvent(m_display, -1, pointer.x(), pointer.y(), CurrentTime);
    XSync(m_display, False);
    switch (TriggerMethod(method)) {
    case TriggerMethod::doubleOption:
        XTestInput::key(m_display, XK_Alt_L, true);
        XTestInput::key(m_display, XK_Alt_L, false);
        XTestInput::key(m_display, XK_Alt_L, true);
        XTestInput::key(m_display, XK_Alt_L, false);
        break;
    case TriggerMethod::shiftClick:
        XTestInput::key(m_display, XK_Shift_L, true);
        XTestInput::click(m_display, pointer);
        XTestInput::key(m_display, XK_Shift_L, false);
        break;
    case TriggerMethod::optionClick:
        XTestInput::key(m_display, XK_Alt_L, true);
        XTestInput::click(m_display, pointer);
        XTestInput::key(m_display, XK_Alt_L, false);
        break;
    case TriggerMethod::autoSelect:
        XTestInput::click(m_display, pointer);
        break;
    }

    auto card = [&road]() -> DefinitionPopupView* {
        KeyablePanel* panel = road.popupWindow();
        return panel && panel->isVisible() ? qobject_cast<DefinitionPopupView*>(panel->contentView()) : nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT(card() && !card()->isLoading(), 10000);
    QVERIFY(card()->result().has_value());
    QCOMPARE(card()->word(), QStringLiteral("serendipity"));
    KeyablePanel* panel = road.popupWindow();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    // Beside the pointer: the card's left edge 8 to its right, its top 8 below.
    const QRect cardRect = panel->frameGeometry().adjusted(card()->margin(), card()->margin(), -card()->margin(),
                                                           -card()->margin());
    QCOMPARE(cardRect.left(), pointer.x() + 8);
    QCOMPARE(cardRect.top(), pointer.y() + 8);
    // The card does not take the focus from the application the user reads in.
    QVERIFY(!QGuiApplication::focusWindow());
    QTest::qWait(250); // past the fade-in
    QImage shot = panel->grab().toImage();
    shot.save(TestEnvironment::artifactsDir() + QStringLiteral("/lookup-card-%1.png").arg(method));

    if (TriggerMethod(method) == TriggerMethod::doubleOption) {
        // "Add to Journal" on the first definition, clicked for real: a click
        // on our own window is no click outside.
        QList<QToolButton*> adds;
        for (QToolButton* button : card()->findChildren<QToolButton*>()) {
            if (button->inherits("AddToJournalButton") && button->isVisible()) {
                adds.append(button);
            }
        }
        QVERIFY(!adds.isEmpty());
        XTestInput::click(m_display, adds.first()->mapToGlobal(adds.first()->rect().center()));
        QTRY_VERIFY(std::any_of(m_services->journal().entries().begin(),
                                m_services->journal().entries().end(),
                                [](const WordEntry& e) { return e.word == "serendipity"; }));
        int rows = 0;
        for (const WordEntry& entry : m_services->journal().entries()) {
            if (entry.word == "serendipity") {
                ++rows;
                QCOMPARE(entry.source, std::optional<QString>(QStringLiteral("NOAD")));
            }
        }
        QCOMPARE(rows, 1);
        QVERIFY(panel->isVisible());

        XTestInput::click(m_display, QPoint(80, 80)); // in the helper's window, outside the card
        QTRY_VERIFY(!panel->isVisible());
        QVERIFY(!road.hasClickMonitor());
    }
    road.unregisterTriggers();
    road.closeCard(false);
}

// The card opens without the focus, so the user goes on reading; a click on
// it hands it the keyboard (its first definition has the focus), Tab then
// walks its definitions and their buttons in reading order, and Escape
// closes it (fading out).
void TestLookupRoadDesktop::clickOnTheCardHandsItTheKeyboard()
{
    XHelperProcess helper;
    QVERIFY(helper.start(QStringLiteral("Reader")));

    TriggerManager triggers(&m_services->input(), &m_services->reader(), &m_services->selection());
    CardLookupRoad::Dependencies deps = desktopDependencies(triggers);
    deps.pointer = [] { return QPoint(200, 180); };
    FakeWordLookup dictionary([](const QString& word) -> Decoded<DictionaryResult> {
        DictionaryResult result;
        result.word = word;
        Meaning meaning;
        meaning.partOfSpeech = QStringLiteral("noun");
        for (int i = 0; i < 2; ++i) {
            meaning.definitions.push_back(Definition{QStringLiteral("a sense of %1, number %2").arg(word).arg(i),
                                                     std::nullopt, std::nullopt, std::nullopt});
        }
        result.meanings.push_back(meaning);
        return result;
    });
    deps.dictionary = &dictionary;
    CardLookupRoad road(deps);
    road.lookupWordAndShowPopup(QStringLiteral("serendipity"));
    auto card = [&road]() -> DefinitionPopupView* {
        KeyablePanel* panel = road.popupWindow();
        return panel && panel->isVisible() ? qobject_cast<DefinitionPopupView*>(panel->contentView()) : nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT(card() && !card()->isLoading(), 10000);
    KeyablePanel* panel = road.popupWindow();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    QVERIFY(!QGuiApplication::focusWindow());

    // A click on the part-of-speech heading, away from every button and text.
    auto* heading = card()->findChild<QWidget*>(QStringLiteral("partOfSpeech"));
    QVERIFY(heading);
    XTestInput::click(m_display, heading->mapToGlobal(QPoint(4, heading->height() / 2)));
    QTRY_COMPARE(QGuiApplication::focusWindow(), panel->windowHandle());
    QVERIFY(panel->isVisible());

    // The card's first definition takes the keyboard with the window.
    QTRY_VERIFY(QApplication::focusWidget());
    QStringList walked{QApplication::focusWidget()->objectName()};
    QList<QWidget*> stops{QApplication::focusWidget()};
    for (int step = 0; step < 3; ++step) {
        QWidget* before = QApplication::focusWidget();
        XTestInput::key(m_display, XK_Tab, true);
        XTestInput::key(m_display, XK_Tab, false);
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != before);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(card()->isAncestorOf(focused));
        walked << focused->objectName();
        stops << focused;
    }
    QCOMPARE(walked, (QStringList{"definitionBlock", "addButton", "definitionBlock", "addButton"}));
    QVERIFY(stops[0] != stops[2] && stops[1] != stops[3]);

    XTestInput::key(m_display, XK_Escape, true);
    XTestInput::key(m_display, XK_Escape, false);
    QTRY_VERIFY(!panel->isVisible());
    QCOMPARE(panel->windowOpacity(), 1.0); // faded out, then made opaque again for its next showing
    QCOMPARE(road.popupWindow(), panel);
    road.closeCard(false);
}

// Card after card on the real X server: once the first rounds have filled
// the caches, what each card allocates is returned when it goes.
void TestLookupRoadDesktop::cardsLeaveNothingBehind()
{
    TriggerManager triggers(&m_services->input(), &m_services->reader(), &m_services->selection());
    CardLookupRoad::Dependencies deps = desktopDependencies(triggers);
    deps.pointer = [] { return QPoint(300, 200); };
    FakeWordLookup dictionary([](const QString& word) -> Decoded<DictionaryResult> {
        DictionaryResult result;
        result.word = word;
        result.sourceUrls = QStringList{QStringLiteral("macOS Dictionary")};
        for (const QString& pos : {QStringLiteral("noun"), QStringLiteral("verb")}) {
            Meaning meaning;
            meaning.partOfSpeech = pos;
            for (int i = 0; i < 4; ++i) {
                meaning.definitions.push_back(
                    Definition{QStringLiteral("a sense of %1, number %2").arg(word).arg(i),
                               QStringLiteral("an example of %1").arg(word), std::nullopt, std::nullopt});
            }
            result.meanings.push_back(meaning);
        }
        return result;
    });
    deps.dictionary = &dictionary;
    CardLookupRoad road(deps);

    auto showCards = [&road](int count) {
        for (int i = 0; i < count; ++i) {
            const QString word = QStringLiteral("word%1").arg(i % 50);
            road.lookupWordAndShowPopup(word);
            QTRY_VERIFY(road.popupWindow() && road.popupWindow()->isVisible() &&
                        !qobject_cast<DefinitionPopupView*>(road.popupWindow()->contentView())->isLoading() &&
                        qobject_cast<DefinitionPopupView*>(road.popupWindow()->contentView())->word() ==
                            word);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        road.closeCard(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    };
    showCards(100); // fonts, glyphs, icons and style caches fill up here
    const size_t before = mallinfo2().uordblks;
    const int widgetsBefore = QApplication::allWidgets().size();
    showCards(300);
    const size_t after = mallinfo2().uordblks;
    QCOMPARE(QApplication::allWidgets().size(), widgetsBefore);
    const double perCard = (double(after) - double(before)) / 300.0;
    qInfo("%.0f bytes kept per card", perCard);
    QVERIFY2(perCard < 1024, qPrintable(QStringLiteral("%1 bytes kept per card").arg(perCard)));
}

QUILLOMARCH_GUITEST_MAIN(TestLookupRoadDesktop)
#include "TestLookupRoadDesktop.moc"
