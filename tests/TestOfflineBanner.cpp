#include "ManualClock.h"
#include "TestEnvironment.h"

#include "app/AppDelegate.h"
#include "services/AIConfigStore.h"
#include "services/MenuBarPopoverCoordinator.h"
#include "services/OfflineBannerCoordinator.h"
#include "views/mainwindow/OfflineBannerView.h"

#include <QApplication>
#include <QScreen>
#include <QToolButton>
#include <QtTest>

// The offline banner: when the coordinator lets it show, and the window the
// app delegate puts on screen for it.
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
    static QString messageOnScreen(AppDelegate& delegate)
    {
        auto* view = delegate.offlineBannerWindow()->findChild<OfflineBannerView*>();
        return view ? view->message() : QString();
    }
};

namespace {
const QString dictionaryText = QStringLiteral("No internet — dictionary lookups may not work.");
const QString pronunciationText = QStringLiteral("No internet — pronunciation may not work.");
} // namespace

void TestOfflineBanner::init()
{
    OfflineBannerCoordinator::shared().reset();
    OfflineBannerCoordinator::shared().show(dictionaryText);
    OfflineBannerCoordinator::shared().reset();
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
    QTest::newRow("second call 10 s later only replaces the message")
        << QStringList{"show:d", "+3", "dismiss", "+7", "show:p"} << 1 << false << pronunciationText;
    QTest::newRow("61 s later shows again") << QStringList{"show:d", "dismiss", "+61", "show"} << 2 << true
                                            << dictionaryText;
    QTest::newRow("closed early, 30 s later still dropped")
        << QStringList{"show:d", "+1", "dismiss", "+29", "show:d"} << 1 << false << dictionaryText;
    QTest::newRow("throttle counts from the showing, not the dismissal")
        << QStringList{"show", "+4", "dismiss", "+56", "show"} << 2 << true << dictionaryText;
    QTest::newRow("59.9 s is still too soon") << QStringList{"show", "dismiss", "+59.9", "show"} << 1 << false
                                              << dictionaryText;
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
    auto& coordinator = OfflineBannerCoordinator::shared();
    int shown = 0;
    auto connection = connect(&coordinator, &OfflineBannerCoordinator::isShowingChanged, this,
                              [&shown](bool showing) { shown += showing ? 1 : 0; });
    for (const QString& step : steps) {
        if (step.startsWith('+')) {
            clock.advanceSeconds(step.mid(1).toDouble());
        } else if (step == "dismiss") {
            coordinator.dismiss();
        } else if (step == "show") {
            coordinator.show();
        } else {
            coordinator.show(step.endsWith('p') ? pronunciationText : dictionaryText);
        }
    }
    disconnect(connection);
    QCOMPARE(shown, showings);
    QCOMPARE(coordinator.isShowing(), showingAtEnd);
    QCOMPARE(coordinator.message(), message);
}

void TestOfflineBanner::windowShowsTheMessageAtTopCentre()
{
    ManualClock clock;
    MenuBarPopoverCoordinator menuBarPopover;
    AIConfigStore aiConfig;
    AppDelegate delegate(menuBarPopover, aiConfig);
    delegate.setupOfflineBanner();
    QCoreApplication::processEvents();
    QVERIFY(!delegate.offlineBannerWindow());

    OfflineBannerCoordinator::shared().show(pronunciationText);
    // The window follows one turn later.
    QVERIFY(!delegate.offlineBannerWindow());
    QTRY_VERIFY(delegate.offlineBannerWindow() && delegate.offlineBannerWindow()->isVisible());
    QWidget* window = delegate.offlineBannerWindow();
    QCOMPARE(window->size(), QSize(420, 44));
    QVERIFY(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(window->pos(), QPoint(area.left() + area.width() / 2 - 210, area.top() + 20));
    QCOMPARE(messageOnScreen(delegate), pronunciationText);

    // A new message while it is up does not change the text on screen.
    OfflineBannerCoordinator::shared().show(dictionaryText);
    QCoreApplication::processEvents();
    QCOMPARE(messageOnScreen(delegate), pronunciationText);

    OfflineBannerCoordinator::shared().dismiss();
    QTRY_VERIFY(!window->isVisible());
    QCOMPARE(delegate.offlineBannerWindow(), window); // kept, only hidden
}

void TestOfflineBanner::closeButtonHidesAndKeepsThrottle()
{
    ManualClock clock;
    MenuBarPopoverCoordinator menuBarPopover;
    AIConfigStore aiConfig;
    AppDelegate delegate(menuBarPopover, aiConfig);
    delegate.setupOfflineBanner();
    OfflineBannerCoordinator::shared().show();
    QTRY_VERIFY(delegate.offlineBannerWindow() && delegate.offlineBannerWindow()->isVisible());
    auto* close = delegate.offlineBannerWindow()->findChild<QToolButton*>("offlineBannerClose");
    QVERIFY(close);
    close->click();
    QVERIFY(!OfflineBannerCoordinator::shared().isShowing());
    QTRY_VERIFY(!delegate.offlineBannerWindow()->isVisible());
    clock.advanceSeconds(30);
    OfflineBannerCoordinator::shared().show();
    QTest::qWait(20);
    QVERIFY(!delegate.offlineBannerWindow()->isVisible());
}

void TestOfflineBanner::laterShowingUsesLatestMessage()
{
    ManualClock clock;
    MenuBarPopoverCoordinator menuBarPopover;
    AIConfigStore aiConfig;
    AppDelegate delegate(menuBarPopover, aiConfig);
    delegate.setupOfflineBanner();
    OfflineBannerCoordinator::shared().show(pronunciationText);
    QTRY_VERIFY(delegate.offlineBannerWindow() && delegate.offlineBannerWindow()->isVisible());
    OfflineBannerCoordinator::shared().dismiss();
    QTRY_VERIFY(!delegate.offlineBannerWindow()->isVisible());
    clock.advanceSeconds(20);
    OfflineBannerCoordinator::shared().show(dictionaryText);
    clock.advanceSeconds(41);
    OfflineBannerCoordinator::shared().show();
    QTRY_VERIFY(delegate.offlineBannerWindow()->isVisible());
    QCOMPARE(messageOnScreen(delegate), dictionaryText);
}

void TestOfflineBanner::screenshot()
{
    OfflineBannerView view(dictionaryText, [] {});
    view.resize(OfflineBannerView::windowSize);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(view.grab().save(TestEnvironment::artifactsDir() + "/offline-banner.png"));
}

QUILLOMARCH_GUITEST_MAIN(TestOfflineBanner)
#include "TestOfflineBanner.moc"
