#include "TestSpeakers.h"
#include "AIConfigFixture.h"
#include "DefinitionFixtures.h"
#include "FakeGlobalInputMonitor.h"
#include "FakeWindows.h"
#include "FakeWordLookup.h"
#include "ShownCard.h"
#include "TestEnvironment.h"

#include "app/CardLookupRoad.h"
#include "app/DefinitionCardBuilder.h"
#include "app/KeyablePanel.h"
#include "app/PlatformServices.h"
#include "utilities/CardPlacement.h"

#include "services/ai/AIConfigStore.h"
#include "services/ai/AIInsightCache.h"
#include "services/ai/AIInsightRoad.h"
#include "services/ai/AIInsightService.h"
#include "views/card/DefinitionPopupView.h"
#include "views/card/InlineDefinitionView.h"
#include "views/widgets/ActivitySpinner.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

// Xlib after Qt: its macros break Qt headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

// The definition views on a real X server: the card's title moves its
// window, and what the views put on the screen is checked in their pictures
// (sizes, where the parts are, pixels that must differ). The pictures are also
// left in the test artefacts folder for a person to look at.
class TestDefinitionViewsOnX11 : public QObject
{
    Q_OBJECT

private slots:
    void titleDragMovesTheWindow();
    void cardOnADesktop();
    void cardWithAIInsight();
    void inlineViewInAWindow();
    void grownCardStaysOnTheScreen_data();
    void grownCardStaysOnTheScreen();

private:
    // A widget's picture as it stands on a plain desktop: the window's own
    // pixels (alpha included) and the same laid over the desktop's colour with
    // a border of desktop around it, in device-independent pixels.
    struct Shot
    {
        QImage window;
        QImage overDesktop;
        static constexpr int border = 20;
        // A rectangle of the widget, where it lies in overDesktop.
        QRect onDesktop(const QWidget& top, const QWidget& part) const
        {
            return QRect(part.mapTo(&top, QPoint(0, 0)) + QPoint(border, border), part.size());
        }
    };
    static void shoot(QWidget& widget, const QString& name, const QColor& desktop, Shot& shot);
    // A card as it should look: as wide as the card plus the margin (where the
    // compositing it was made with blends one), with the word written in its
    // title on a surface of its own.
    static void checkCard(const DefinitionPopupView& card, const Shot& shot, const QColor& desktop,
                          const WindowCompositing& compositing);

    // The AI services of the cards shown without AI.
    AIServicesRig m_ai;
};

namespace {
int distance(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

// The colour most of the area has: the surface the area's content is drawn on.
QColor surfaceOf(const QImage& picture, const QRect& area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ++counts[picture.pixel(x, y) | 0xff000000u];
        }
    }
    QRgb most = 0;
    int mostCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > mostCount) {
            most = it.key();
            mostCount = it.value();
        }
    }
    return QColor::fromRgb(most);
}

// How many pixels of the area stand out clearly from its surface: text, a
// symbol, a drawn arc.
int inkIn(const QImage& picture, const QRect& area)
{
    const QColor surface = surfaceOf(picture, area);
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ink += distance(picture.pixelColor(x, y), surface) > 120 ? 1 : 0;
        }
    }
    return ink;
}

QString describe(const QColor& color)
{
    return color.name(QColor::HexArgb);
}
} // namespace

void TestDefinitionViewsOnX11::shoot(QWidget& widget, const QString& name, const QColor& desktop, Shot& shot)
{
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QTest::qWait(50);
    QPixmap pixmap = widget.grab();
    pixmap.setDevicePixelRatio(1.0);
    shot.window = pixmap.toImage()
                      .scaled(widget.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_ARGB32);
    // The translucent margin shows whatever lies below; put a desktop there.
    shot.overDesktop =
        QImage(widget.size() + QSize(2 * Shot::border, 2 * Shot::border), QImage::Format_ARGB32);
    shot.overDesktop.fill(desktop);
    QPainter painter(&shot.overDesktop);
    painter.drawImage(Shot::border, Shot::border, shot.window);
    painter.end();
    QVERIFY(shot.overDesktop.save(QDir(TestEnvironment::artifactsDir()).filePath(name)));
}

void TestDefinitionViewsOnX11::checkCard(const DefinitionPopupView& card, const Shot& shot, const QColor& desktop,
                                         const WindowCompositing& compositing)
{
    const int margin = card.margin();
    QCOMPARE(margin, compositing.isAvailable() ? DefinitionPopupView::shadowMargin : 0);
    QCOMPARE(card.width(), DefinitionPopupView::cardWidth + 2 * margin);
    QCOMPARE(shot.window.size(), card.size());
    const QRect surface = QRect(QPoint(0, 0), card.size())
                              .adjusted(margin, margin, -margin, -margin)
                              .translated(Shot::border, Shot::border);

    // The card's surface is solid: the desktop shows nowhere inside it.
    const QRect inside = surface.adjusted(20, 20, -20, -20).translated(-Shot::border, -Shot::border);
    for (const QPoint& point :
         {inside.topLeft(), inside.topRight(), inside.bottomLeft(), inside.bottomRight()}) {
        QVERIFY2(shot.window.pixelColor(point).alpha() == 255,
                 qPrintable(QStringLiteral("see-through at %1,%2").arg(point.x()).arg(point.y())));
    }
    // On a dark desktop the card shows as a surface of its own.
    if (desktop.lightness() < 128) {
        const QColor cardColor = surfaceOf(shot.overDesktop, surface);
        QVERIFY2(
            distance(cardColor, desktop) > 48,
            qPrintable(QStringLiteral("card %1 on desktop %2").arg(describe(cardColor), describe(desktop))));
    }

    const QColor corner = shot.window.pixelColor(0, 0);
    if (margin > 0) {
        // See-through at the window's corner, the desktop showing there; a
        // shadow under the card's lower edge, darker than the desktop.
        QVERIFY2(corner.alpha() < 16, qPrintable(describe(corner)));
        const QColor shadow = shot.overDesktop.pixelColor(surface.center().x(), surface.bottom() + 6);
        QVERIFY2(
            shadow.lightness() < desktop.lightness(),
            qPrintable(QStringLiteral("below the card %1 on %2").arg(describe(shadow), describe(desktop))));
    } else {
        // Without a compositor the X server would paint a see-through pixel
        // black: the window is opaque to its corners.
        QCOMPARE(corner.alpha(), 255);
    }

    // The word, written in full in the title.
    const auto* word = card.findChild<QLabel*>(QStringLiteral("word"));
    QVERIFY(word);
    QCOMPARE(word->text(), card.word());
    QVERIFY(word->isVisible());
    const QRect wordArea = shot.onDesktop(card, *word);
    QVERIFY2(surface.contains(wordArea), qPrintable(QStringLiteral("word at %1,%2 %3x%4")
                                                        .arg(wordArea.x())
                                                        .arg(wordArea.y())
                                                        .arg(wordArea.width())
                                                        .arg(wordArea.height())));
    QVERIFY2(word->width() >= word->sizeHint().width(), qPrintable(QString::number(word->width())));
    QVERIFY2(inkIn(shot.overDesktop, wordArea) > 30, qPrintable(card.word()));
}

void TestDefinitionViewsOnX11::titleDragMovesTheWindow()
{
    const FakeWindowCompositing noCompositor(false);
    DefinitionPopupView card(m_ai.config, testSpeakers(), noCompositor, "run", DefinitionFixtures::run(), false, nullptr,
                             nullptr, nullptr, nullptr);
    card.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    card.move(200, 150);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QTRY_COMPARE(card.pos(), QPoint(200, 150));

    // No window manager runs here, so the card follows the pointer by hand.
    QWidget* title = card.findChild<QWidget*>("titleGroup");
    QVERIFY(title);
    QTest::mousePress(title, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(title, QPoint(70, 50));
    QTest::mouseRelease(title, Qt::LeftButton, {}, QPoint(70, 50));
    QTRY_COMPARE(card.pos(), QPoint(260, 190));
}

void TestDefinitionViewsOnX11::cardOnADesktop()
{
    const QColor light(0xE8, 0xEC, 0xF1);
    const QColor dark(0x30, 0x34, 0x3A);
    const FakeWindowCompositing compositor(true);
    const FakeWindowCompositing noCompositor(false);
    DefinitionPopupView run(m_ai.config, testSpeakers(), compositor, "run", DefinitionFixtures::run(), false, nullptr, nullptr, nullptr,
                            nullptr);
    run.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    Shot runShot;
    shoot(run, "definition-card-run.png", light, runShot);
    checkCard(run, runShot, light, compositor);
    // Its meanings are listed under the title, inside the card.
    const QList<QLabel*> definitions = run.findChildren<QLabel*>(QStringLiteral("definitionText"));
    QVERIFY(!definitions.isEmpty());
    QVERIFY(definitions.first()->isVisible());
    QVERIFY(definitions.first()->mapTo(&run, QPoint(0, 0)).y() >
            run.findChild<QLabel*>(QStringLiteral("word"))->mapTo(&run, QPoint(0, 0)).y());
    QVERIFY(inkIn(runShot.overDesktop, runShot.onDesktop(run, *definitions.first())) > 30);

    DefinitionPopupView hello(m_ai.config, testSpeakers(), compositor, "hello", DefinitionFixtures::hello(), false, nullptr, nullptr,
                              nullptr, nullptr);
    hello.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    Shot helloShot;
    shoot(hello, "definition-card-hello.png", dark, helloShot);
    checkCard(hello, helloShot, dark, compositor);

    DefinitionPopupView phrase(m_ai.config, testSpeakers(), noCompositor, "ice cream", DefinitionFixtures::iceCream(), false, nullptr,
                               nullptr, nullptr, nullptr);
    phrase.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    Shot phraseShot;
    shoot(phrase, "definition-card-ice-cream-no-compositor.png", light, phraseShot);
    checkCard(phrase, phraseShot, light, noCompositor);

    DefinitionPopupView loading(m_ai.config, testSpeakers(), noCompositor, "serendipity", std::nullopt, true, nullptr, nullptr, nullptr,
                                nullptr);
    loading.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    Shot loadingShot;
    shoot(loading, "definition-card-loading.png", light, loadingShot);
    checkCard(loading, loadingShot, light, noCompositor);
    // While it loads, a turning arc shows in the card.
    const auto* spinner = loading.findChild<ActivitySpinner*>();
    QVERIFY(spinner && spinner->isVisible());
    QVERIFY(inkIn(loadingShot.overDesktop, loadingShot.onDesktop(loading, *spinner)) > 10);
}

namespace {
AIWordInsight runInsight()
{
    return AIWordInsight{QStringLiteral("verb"), QStringLiteral("To move quickly on foot, faster than walking."),
                         QStringLiteral("She runs along the river every morning."),
                         {QStringLiteral("sprint"), QStringLiteral("jog"), QStringLiteral("dash")},
                         {QStringLiteral("walk"), QStringLiteral("crawl")}};
}
} // namespace

void TestDefinitionViewsOnX11::cardWithAIInsight()
{
    AIConfigFixture ai;
    ai.setEnabled(true);
    QVERIFY(AIInsightCache::store("run", runInsight()));
    const FakeWindowCompositing compositor(true);
    AIInsightRoad& insights = ai.ai.road;
    DefinitionPopupView card(
        ai.ai.config, testSpeakers(), compositor, "run", DefinitionFixtures::run(), false,
        [](const JournalDraft&, JournalAddDone done) {
            done({JournalAddResult::stored, {}});
        },
        nullptr, nullptr, &insights);
    card.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    QVERIFY(card.aiInsight());
    Shot shot;
    shoot(card, "definition-card-run-ai.png", QColor(0xE8, 0xEC, 0xF1), shot);

    DefinitionPopupView failed(ai.ai.config, testSpeakers(), compositor, "serendipity", DefinitionFixtures::iceCream(), false, nullptr,
                               nullptr, nullptr, &insights);
    failed.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    QTRY_VERIFY_WITH_TIMEOUT(failed.aiError().has_value(), 10000);
    shoot(failed, "definition-card-ai-error.png", QColor(0xE8, 0xEC, 0xF1), shot);

    // A source footer above the failed section.
    DictionaryResult hello = DefinitionFixtures::hello();
    DefinitionPopupView failedWithFooter(ai.ai.config, testSpeakers(), compositor, "hello", hello, false, nullptr, nullptr, nullptr,
                                         &insights);
    failedWithFooter.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    QTRY_VERIFY_WITH_TIMEOUT(failedWithFooter.aiError().has_value(), 10000);
    shoot(failedWithFooter, "definition-card-ai-error-footer.png", QColor(0xE8, 0xEC, 0xF1), shot);
    ai.setEnabled(false);
}

void TestDefinitionViewsOnX11::inlineViewInAWindow()
{
    AIConfigFixture ai;
    ai.setEnabled(true);
    InlineDefinitionView::Callbacks callbacks;
    callbacks.onAddToJournal = [](const JournalDraft&, JournalAddDone done) {
        done({JournalAddResult::stored, {}});
    };
    callbacks.onAddToJournalWithSource = [](const JournalDraft&, JournalAddDone done) {
        done({JournalAddResult::stored, {}});
    };
    callbacks.onAddAIToJournal = [](const JournalDraft&, JournalAddDone done) {
        done({JournalAddResult::stored, {}});
    };
    callbacks.onRetryAI = [] {};
    InlineDefinitionView view(ai.ai.config, testSpeakers(), callbacks, {});
    InlineDefinitionView::Content content;
    content.word = QStringLiteral("hello");
    content.result = DefinitionFixtures::hello();
    content.wiktionaryResult = DefinitionFixtures::hello();
    content.aiInsight = AIWordInsight{QStringLiteral("exclamation"), QStringLiteral("A word used to greet someone."),
                                      QStringLiteral("Hello, how are you today?"),
                                      {QStringLiteral("hi"), QStringLiteral("greetings")}, {QStringLiteral("goodbye")}};
    view.setContent(content);
    view.resize(560, 900);
    Shot shot;
    shoot(view, "inline-definition-view-hello.png", QColor(0xE8, 0xEC, 0xF1), shot);
    QCOMPARE(shot.window.size(), QSize(560, 900));
    // An ordinary window: opaque everywhere.
    QCOMPARE(shot.window.pixelColor(0, 0).alpha(), 255);
    QCOMPARE(shot.window.pixelColor(559, 899).alpha(), 255);

    // The word on top, written in full; then the dictionary's meanings, the
    // AI's and the second source's, one under the other and each as wide as
    // the view lets it be, none reaching past its right edge.
    const auto* word = view.findChild<QLabel*>(QStringLiteral("word"));
    QVERIFY(word && word->isVisible());
    QCOMPARE(word->text(), QStringLiteral("hello"));
    QVERIFY2(word->width() >= word->sizeHint().width(), qPrintable(QString::number(word->width())));
    QVERIFY(inkIn(shot.overDesktop, shot.onDesktop(view, *word)) > 30);
    int below = word->mapTo(&view, QPoint(0, word->height())).y();
    for (const char* name : {"mainSection", "aiSection", "extraSection"}) {
        const auto* section = view.findChild<QWidget*>(QString::fromLatin1(name));
        QVERIFY2(section && section->isVisible(), name);
        const QRect area(section->mapTo(&view, QPoint(0, 0)), section->size());
        QVERIFY2(
            area.top() >= below,
            qPrintable(QStringLiteral("%1 starts at %2, above %3").arg(name).arg(area.top()).arg(below)));
        QVERIFY2(area.left() >= 0 && area.right() < view.width(),
                 qPrintable(QStringLiteral("%1 spans %2..%3").arg(name).arg(area.left()).arg(area.right())));
        below = area.bottom() + 1;
    }
    const auto* explanation = view.findChild<QLabel*>(QStringLiteral("aiExplanation"));
    QVERIFY(explanation && explanation->isVisible());
    QVERIFY(explanation->text().contains(QStringLiteral("A word used to greet someone.")));

    InlineDefinitionView error(ai.ai.config, testSpeakers(), callbacks, {});
    InlineDefinitionView::Content failed;
    failed.word = QStringLiteral("ice cream");
    failed.errorMessage = QStringLiteral("No definition found for \"ice cream\".");
    error.setContent(failed);
    error.resize(560, 220);
    Shot errorShot;
    shoot(error, "inline-definition-view-error.png", QColor(0xE8, 0xEC, 0xF1), errorShot);
    QCOMPARE(errorShot.window.size(), QSize(560, 220));
    // The message, whole inside the view and drawn.
    const auto* message = error.findChild<QLabel*>(QStringLiteral("errorText"));
    QVERIFY(message && message->isVisible());
    QCOMPARE(message->text(), *failed.errorMessage);
    const QRect messageArea(message->mapTo(&error, QPoint(0, 0)), message->size());
    QVERIFY(QRect(QPoint(0, 0), error.size()).contains(messageArea));
    QVERIFY(message->height() >= message->heightForWidth(message->width()));
    QVERIFY(inkIn(errorShot.overDesktop, errorShot.onDesktop(error, *message)) > 30);
    ai.setEnabled(false);
}

namespace {
// The work area a window manager publishes for panels and trays that reserve
// space (_NET_WORKAREA on the root window); put back as it was when done.
class ReservedWorkArea
{
public:
    explicit ReservedWorkArea(const QRect& area) : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display) {
            return;
        }
        m_atom = XInternAtom(m_display, "_NET_WORKAREA", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), m_atom, 0, 1024, False, XA_CARDINAL, &type,
                               &format, &count, &after, &data) == Success &&
            type == XA_CARDINAL && format == 32) {
            const long* values = reinterpret_cast<const long*>(data);
            m_previous.assign(values, values + count);
        }
        if (data) {
            XFree(data);
        }
        long values[4] = {area.x(), area.y(), area.width(), area.height()};
        XChangeProperty(m_display, DefaultRootWindow(m_display), m_atom, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(values), 4);
        XSync(m_display, False);
    }
    ~ReservedWorkArea()
    {
        if (!m_display) {
            return;
        }
        if (m_previous.empty()) {
            XDeleteProperty(m_display, DefaultRootWindow(m_display), m_atom);
        } else {
            XChangeProperty(m_display, DefaultRootWindow(m_display), m_atom, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(m_previous.data()), int(m_previous.size()));
        }
        XSync(m_display, False);
        XCloseDisplay(m_display);
    }
    Display* display() const { return m_display; }

private:
    Display* m_display = nullptr;
    Atom m_atom = None;
    std::vector<long> m_previous;
};

// Where the X server has the window (no window manager here: a child of the root).
QRect serverFrame(Display* display, const QWidget& window)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, Window(window.winId()), &attributes)) {
        return {};
    }
    int x = 0;
    int y = 0;
    Window child = None;
    XTranslateCoordinates(display, Window(window.winId()), attributes.root, 0, 0, &x, &y, &child);
    return QRect(x, y, attributes.width, attributes.height);
}

QString describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4 (bottom %5)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(r.y() + r.height());
}
} // namespace

void TestDefinitionViewsOnX11::grownCardStaysOnTheScreen_data()
{
    // Space reserved by panels and trays (left, top, right, bottom), and the
    // pointer's place in the area that leaves.
    QTest::addColumn<QMargins>("reserved");
    QTest::addColumn<QString>("place");
    QTest::newRow("bottom edge, a tray below") << QMargins(0, 0, 0, 40) << "bottom";
    QTest::newRow("bottom-right corner") << QMargins(0, 0, 0, 0) << "bottom-right";
    QTest::newRow("bottom-left corner, a dock at the left") << QMargins(64, 0, 0, 30) << "bottom-left";
    QTest::newRow("top-right corner, a panel at the top") << QMargins(0, 32, 0, 0) << "top-right";
    QTest::newRow("left edge, low down") << QMargins(0, 0, 0, 0) << "left";
    QTest::newRow("an area shorter than the card") << QMargins(0, 200, 0, 0) << "short";
}

// The card grows when its AI insight comes, on a real X server, near each
// edge and corner of the work area panels leave: its frame, as the server
// has it, stays inside that area with 8 pixels to spare, and the insight's
// add button with it. An area too short for the grown card gets a card of its
// height whose definitions scroll.
void TestDefinitionViewsOnX11::grownCardStaysOnTheScreen()
{
    QFETCH(QMargins, reserved);
    QFETCH(QString, place);
    QScreen* screen = QGuiApplication::primaryScreen();
    QRect area = screen->geometry().marginsRemoved(reserved);
    if (place == "short") {
        area.setHeight(CardPlacement::fullCardHeight - 100);
    }
    ReservedWorkArea workArea(area);
    QVERIFY(workArea.display());
    QTRY_COMPARE(screen->availableGeometry(), area);

    AIConfigFixture ai;
    ai.setEnabled(true);
    QDir(AIInsightCache::cacheDirectory()).removeRecursively();
    LoopbackHttpServer::Reply reply = LoopbackHttpServer::Reply::json(AIConfigFixture::longRunReply());
    reply.delayMs = 300; // the card is placed compact first, then grows
    ai.server.route("/v1/chat/completions", reply);

    QPoint pointer;
    const int inset = 12;
    if (place == "bottom" || place == "short") {
        pointer = QPoint(area.center().x(), area.y() + area.height() - inset);
    } else if (place == "bottom-right") {
        pointer = QPoint(area.x() + area.width() - inset, area.y() + area.height() - inset);
    } else if (place == "bottom-left") {
        pointer = QPoint(area.x() + inset, area.y() + area.height() - inset);
    } else if (place == "top-right") {
        pointer = QPoint(area.x() + area.width() - inset, area.y() + inset);
    } else {
        pointer = QPoint(area.x() + inset, area.y() + area.height() * 3 / 4);
    }

    const FakeWindowCompositing compositor(true);
    // The desktop's own window manager requests, as the app makes them.
    const std::unique_ptr<WindowActivation> activation = PlatformServices::windowActivation();
    const std::unique_ptr<WindowFrame> frames = PlatformServices::windowFrame();
    FakeGlobalInputMonitor input;
    CardLookupRoad::Dependencies deps;
    deps.input = &input;
    deps.activation = activation.get();
    FakeWordLookup dictionary([](const QString&) -> Decoded<DictionaryResult> { return DefinitionFixtures::run(); });
    deps.dictionary = &dictionary;
    deps.aiConfig = &ai.ai.config;
    deps.pointer = [pointer] { return pointer; };
    deps.buildCard = DefinitionCardBuilder::withInsights(ai.ai.config, ai.ai.road, testSpeakers(), compositor);
    CardLookupRoad road(deps);
    road.lookupWordAndShowPopup(QStringLiteral("run"));

    auto card = [&road] { return shownResultCard(road); };
    QTRY_VERIFY_WITH_TIMEOUT(card(), 30000);
    KeyablePanel* panel = road.popupWindow();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    QVERIFY2(!card()->aiInsight(), "placed before its insight came");
    const int margin = card()->margin();
    QCOMPARE(margin, DefinitionPopupView::shadowMargin);
    const int placedHeight = panel->height() - 2 * margin;
    QTRY_VERIFY_WITH_TIMEOUT(card()->aiInsight(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isResizing(), 30000);
    // The server has the frame Qt asked for once it has caught up.
    QTRY_COMPARE_WITH_TIMEOUT(serverFrame(workArea.display(), *panel), panel->geometry(), 10000);

    const QRect frame = serverFrame(workArea.display(), *panel);
    const QRect cardRect = frame.adjusted(margin, margin, -margin, -margin);
    const QRect inside = area.adjusted(CardPlacement::gap, CardPlacement::gap, -CardPlacement::gap, -CardPlacement::gap);
    QVERIFY2(inside.contains(cardRect),
             qPrintable(QStringLiteral("card %1 in %2").arg(describe(cardRect), describe(inside))));
    if (place == "short") {
        QCOMPARE(cardRect.height(), area.height() - 2 * CardPlacement::gap);
        // The definitions gave way: they scroll in a shorter area.
        auto* definitions = card()->findChild<QScrollArea*>(QStringLiteral("definitionsArea"));
        QVERIFY(definitions);
        QVERIFY(definitions->verticalScrollBar()->maximum() > 0);
    } else {
        QVERIFY2(cardRect.height() > placedHeight,
                 qPrintable(QStringLiteral("%1 after %2").arg(cardRect.height()).arg(placedHeight)));
    }
    // The insight and its add button are on the screen, inside the card, and
    // no row of it is cut.
    for (const char* name : {"aiExplanation", "aiAddButton", "aiExample", "aiSynonyms", "aiAntonyms", "aiProvider"}) {
        const QWidget* part = card()->findChild<QWidget*>(QString::fromLatin1(name));
        QVERIFY2(part && part->isVisible(), name);
        const QRect onScreen(part->mapToGlobal(QPoint(0, 0)), part->size());
        QVERIFY2(cardRect.contains(onScreen),
                 qPrintable(QStringLiteral("%1 at %2, card %3").arg(name, describe(onScreen), describe(cardRect))));
        if (const auto* label = qobject_cast<const QLabel*>(part); label && label->wordWrap()) {
            QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                     qPrintable(QStringLiteral("%1 cut: %2 of %3 px")
                                    .arg(name)
                                    .arg(label->height())
                                    .arg(label->heightForWidth(label->width()))));
        }
    }
    panel->grab().save(QDir(TestEnvironment::artifactsDir())
                           .filePath(QStringLiteral("card-grown-%1.png").arg(place)));
    road.closeCard(false);
    ai.setEnabled(false);
}

QUILLOMARCH_GUITEST_MAIN(TestDefinitionViewsOnX11)
#include "TestDefinitionViewsOnX11.moc"
