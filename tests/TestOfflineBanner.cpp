/*
 * Drives OfflineBannerCoordinator through scripted show and dismiss steps under a ManualClock,
 * then checks the OfflineBannerWindow that mirrors the coordinator. The coordinator holds the
 * showing flag, the current message and the throttle measured from the last showing. The window
 * builds its widget only after the first showing, a turn of the event loop later, and then keeps
 * it, hiding it on dismiss. init gives each test and data row a fresh coordinator, so no throttle
 * carries over.
 */
#include "ManualClock.h"
#include "TestEnvironment.h"

#include "app/OfflineBannerWindow.h"
#include "services/network/OfflineBannerCoordinator.h"
#include "views/mainwindow/OfflineBannerView.h"

#include <QApplication>
#include <QScreen>
#include <QToolButton>
#include <QtTest>

// The offline banner: when the coordinator lets it show, and the window the
// app puts on screen for it.
class TestOfflineBanner : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void throttleCountsFromLastShowing_data();
    void throttleCountsFromLastShowing();
    void windowShowsTheMessageAtTopCentre();
    void closeButtonHidesAndKeepsThrottle();
    void laterShowingUsesLatestMessage();
    void screenshot();

private:
    std::unique_ptr<OfflineBannerCoordinator> m_banner;

    static QString messageOnScreen(OfflineBannerWindow& banner)
    {
        // Returns an empty string when there is no view yet, so a comparison fails instead of
        // dereferencing null.
        auto* view = banner.window()->findChild<OfflineBannerView*>();
        return view ? view->message() : QString();
    }
};

namespace {
// The first data row shows that show called without a message uses this text.
const QString dictionaryText = QStringLiteral("No internet — dictionary lookups may not work.");
const QString pronunciationText = QStringLiteral("No internet — pronunciation may not work.");
} // namespace

void TestOfflineBanner::init()
{
    m_banner = std::make_unique<OfflineBannerCoordinator>();
}

// Steps: "+<seconds>" moves the clock, "show", "show:<p|d>" (pronunciation or
// dictionary text), "dismiss". Expected: how many times the banner came up,
// whether it is up at the end and the message at the end.
void TestOfflineBanner::throttleCountsFromLastShowing_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("showings");
    QTest::addColumn<bool>("showingAtEnd");
    QTest::addColumn<QString>("message");

    QTest::newRow("no message keeps the default") << QStringList{"show"} << 1 << true << dictionaryText;
    // A show during the throttle is dropped but still replaces the stored text, so the final
    // message is the pronunciation text although it never appeared.
    QTest::newRow("second call 10 s later only replaces the message")
        << QStringList{"show:d", "+3", "dismiss", "+7", "show:p"} << 1 << false << pronunciationText;
    QTest::newRow("61 s later shows again") << QStringList{"show:d", "dismiss", "+61", "show"} << 2 << true
                                            << dictionaryText;
    QTest::newRow("closed early, 30 s later still dropped")
        << QStringList{"show:d", "+1", "dismiss", "+29", "show:d"} << 1 << false << dictionaryText;
    // 4 + 56 puts the second show exactly 60 s after the first showing, and it appears. The 59.9 s
    // row below is dropped, so the bound is 60 s counted from the showing.
    QTest::newRow("throttle counts from the showing, not the dismissal")
        << QStringList{"show", "+4", "dismiss", "+56", "show"} << 2 << true << dictionaryText;
    QTest::newRow("59.9 s is still too soon") << QStringList{"show", "dismiss", "+59.9", "show"} << 1 << false
                                              << dictionaryText;
    // A show while the banner is already up is not a new showing: the count stays at 1 and only
    // the stored message changes.
    QTest::newRow("pronunciation then dictionary: first text shown, second kept")
        << QStringList{"show:p", "+20", "show:d"} << 1 << true << dictionaryText;
}

void TestOfflineBanner::throttleCountsFromLastShowing()
{
    QFETCH(QStringList, steps);
    QFETCH(int, showings);
    QFETCH(bool, showingAtEnd);
    QFETCH(QString, message);

    ManualClock clock;
    auto& coordinator = *m_banner;
    int shown = 0;
    // Counts only changes to showing, not hides.
    auto connection = connect(&coordinator, &OfflineBannerCoordinator::isShowingChanged, this,
                              [&shown](bool showing) { shown += showing ? 1 : 0; });
    for (const QString& step : steps) {
        if (step.startsWith('+')) {
            // Fractions are allowed, as in the 59.9 s row.
            clock.advanceSeconds(step.mid(1).toDouble());
        } else if (step == "dismiss") {
            coordinator.dismiss();
        } else if (step == "show") {
            coordinator.show();
        } else {
            coordinator.show(step.endsWith('p') ? pronunciationText : dictionaryText);
        }
    }
    // Cut before returning, because the connection's context is the test object, which outlives
    // the local shown that the lambda writes to.
    disconnect(connection);
    QCOMPARE(shown, showings);
    QCOMPARE(coordinator.isShowing(), showingAtEnd);
    QCOMPARE(coordinator.message(), message);
}

void TestOfflineBanner::windowShowsTheMessageAtTopCentre()
{
    ManualClock clock;
    OfflineBannerWindow banner(*m_banner);
    // Runs the queued work to show that creating the window for a coordinator that is not showing
    // builds no widget.
    QCoreApplication::processEvents();
    QVERIFY(!banner.window());

    m_banner->show(pronunciationText);
    // The window follows one turn later.
    QVERIFY(!banner.window());
    QTRY_VERIFY(banner.window() && banner.window()->isVisible());
    QWidget* window = banner.window();
    QCOMPARE(window->size(), QSize(420, 44));
    QVERIFY(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The window is centred by subtracting half of its 420 px width and sits 20 px below the top
    // of the available area. For example, an area at left 0 and 1920 px wide puts it at x 750.
    QCOMPARE(window->pos(), QPoint(area.left() + area.width() / 2 - 210, area.top() + 20));
    QCOMPARE(messageOnScreen(banner), pronunciationText);

    // A new message while it is up does not change the text on screen.
    m_banner->show(dictionaryText);
    QCoreApplication::processEvents();
    QCOMPARE(messageOnScreen(banner), pronunciationText);

    m_banner->dismiss();
    QTRY_VERIFY(!window->isVisible());
    QCOMPARE(banner.window(), window); // kept, only hidden
}

void TestOfflineBanner::closeButtonHidesAndKeepsThrottle()
{
    ManualClock clock;
    OfflineBannerWindow banner(*m_banner);
    m_banner->show();
    QTRY_VERIFY(banner.window() && banner.window()->isVisible());
    auto* close = banner.window()->findChild<QToolButton*>("offlineBannerClose");
    QVERIFY(close);
    // Clicking close dismisses the coordinator at once, and the window hides on a later turn.
    close->click();
    QVERIFY(!m_banner->isShowing());
    QTRY_VERIFY(!banner.window()->isVisible());
    clock.advanceSeconds(30);
    // 30 s after the showing is inside the throttle, so this show is dropped; the short wait gives
    // a window that wrongly reappeared time to become visible.
    m_banner->show();
    QTest::qWait(20);
    QVERIFY(!banner.window()->isVisible());
}

void TestOfflineBanner::laterShowingUsesLatestMessage()
{
    ManualClock clock;
    OfflineBannerWindow banner(*m_banner);
    m_banner->show(pronunciationText);
    QTRY_VERIFY(banner.window() && banner.window()->isVisible());
    m_banner->dismiss();
    QTRY_VERIFY(!banner.window()->isVisible());
    // At 20 s the show is throttled but stores the dictionary text. At 61 s the bare show is past
    // the limit, and the window displays the coordinator's current message, not the pronunciation
    // text it showed before.
    clock.advanceSeconds(20);
    m_banner->show(dictionaryText);
    clock.advanceSeconds(41);
    m_banner->show();
    QTRY_VERIFY(banner.window()->isVisible());
    QCOMPARE(messageOnScreen(banner), dictionaryText);
}

void TestOfflineBanner::screenshot()
{
    // The view is built on its own with an empty close callback. Waiting until it is exposed
    // before grabbing makes the saved image hold the painted banner.
    OfflineBannerView view(dictionaryText, [] {});
    view.resize(OfflineBannerView::windowSize);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(view.grab().save(TestEnvironment::artifactsDir() + "/offline-banner.png"));
}

QUILLOMARCH_GUITEST_MAIN(TestOfflineBanner)
#include "TestOfflineBanner.moc"
