#include "AccessibilityWalk.h"
#include "DefinitionFixtures.h"
#include "TestEnvironment.h"
#include "WatchTabFixture.h"

#include "views/watch/SubtitleBar.h"
#include "views/watch/WatchPopupViews.h"
#include "views/watch/WatchVideoArea.h"
#include "views/watch/WatchWarningCard.h"
#include "views/watch/YouTubeTabView.h"
#include "views/widgets/AccessibleRoles.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QtTest>

using WatchTabFixture::cue;
using WatchTabFixture::Rig;

// The Watch tab over fake web pages: its modes and navigation, full screen,
// pages that stop, opening a video in the browser, and what leaving the tab
// or closing the window releases.
class TestWatchTab : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void navigation();
    void invalidAddressKeepsTheMode();
    void fullScreen();
    void fullScreenKeysAndLeavingTheSite();
    void stoppedPagesComeBack();
    void leavingWithWorkPending();
    void closingTheWindowReleasesThePlayer();
    void withoutWebPagesTheTabSaysWhy();
    void openInBrowser_data();
    void openInBrowser();
};

void TestWatchTab::init()
{
    AccessibleRoles::install();
    WatchTabFixture::resetSettings();
}

void TestWatchTab::navigation()
{
    Rig rig;
    auto tab = rig.make();
    QCOMPARE(rig.pages.browsePagesMade, 1);
    QVERIFY(!tab->backEnabled());
    QCOMPARE(tab->backHelp(), QStringLiteral("Back"));
    rig.pages.browse->back = true;
    emit rig.pages.browse->navigationChanged();
    QVERIFY(tab->backButton()->isEnabled());
    QCOMPARE(tab->backButton()->toolTip(), QStringLiteral("Back"));
    tab->goBack();
    QCOMPARE(rig.pages.browse->backCalls, 1);

    // A video picked in the page plays in a new player.
    rig.pages.browse->onVideoSelected(QStringLiteral("vid1"));
    QCOMPARE(rig.pages.playersMade, QStringList{"vid1"});
    QCOMPARE(tab->session().videoID(), std::optional<QString>("vid1"));
    QVERIFY(tab->session().isLoadingCaptions());
    QCOMPARE(tab->backHelp(), QStringLiteral("Back to YouTube home"));
    QCOMPARE(tab->forwardHelp(), QStringLiteral("Forward"));
    tab->reload();
    QCOMPARE(rig.pages.player->record.reloads, 1);

    // No history in the player: Back returns to the site's home page.
    tab->goBack();
    QVERIFY(!tab->session().videoID());
    QCOMPARE(rig.pages.browsePagesMade, 2);
    QVERIFY(tab->forwardEnabled());
    QCOMPARE(tab->forwardHelp(), QStringLiteral("Forward to video"));
    QCOMPARE(tab->forwardButton()->toolTip(), QStringLiteral("Forward to video"));
    tab->goForward();
    QCOMPARE(rig.pages.playersMade, (QStringList{"vid1", "vid1"}));
    QVERIFY(!tab->session().watchForwardVideoID());

    // A new video clears what Forward remembered.
    tab->goBack();
    QVERIFY(tab->session().watchForwardVideoID());
    rig.pages.browse->onVideoSelected(QStringLiteral("vid2"));
    QVERIFY(!tab->session().watchForwardVideoID());
    QCOMPARE(tab->session().videoID(), std::optional<QString>("vid2"));

    // The player's page says it can go back, yet Back leads nowhere (its only
    // earlier entry is one the engine skips): Back leaves the player.
    QPointer<FakePlayer> player = rig.pages.player;
    player->record.back = true;
    player->record.backMoves = false;
    emit player->navigationChanged();
    QCOMPARE(tab->backHelp(), QStringLiteral("Back"));
    tab->goBack();
    QVERIFY(!player);
    QVERIFY(!tab->session().videoID());
    QCOMPARE(tab->session().watchForwardVideoID(), std::optional<QString>("vid2"));
    QCOMPARE(rig.pages.browsePagesMade, 4);
}

void TestWatchTab::invalidAddressKeepsTheMode()
{
    Rig rig;
    auto tab = rig.make();
    tab->loadVideo(QStringLiteral("  not a video \t"));
    QCOMPARE(tab->session().captionError(), std::optional<QString>("Invalid YouTube URL"));
    QVERIFY(!tab->session().isLoadingCaptions());
    QVERIFY(!tab->session().videoID());
    QVERIFY(rig.pages.playersMade.isEmpty());
    QVERIFY(!tab->captionErrorRow()->isHidden());
    QCOMPARE(tab->captionErrorRow()->findChild<QLabel*>("captionErrorText")->text(),
             QStringLiteral("Invalid YouTube URL"));
    tab->loadVideo(QStringLiteral(" \t "));
    QCOMPARE(tab->session().captionError(), std::optional<QString>("Invalid YouTube URL"));
}

void TestWatchTab::fullScreen()
{
    Rig rig;
    auto tab = rig.make();
    tab->show();
    // Browsing in full screen keeps the bar and the window colour.
    tab->setWindowFullScreen(true);
    QVERIFY(tab->navigationBar()->isVisible());
    tab->setWindowFullScreen(false);

    tab->loadVideo(QStringLiteral("id:v"));
    QVERIFY(rig.pages.player->record.suppressAutoHighlight);
    rig.captionRequests[0].completion(YouTubeCaptionError{YouTubeCaptionError::Kind::noCaptions, {}});
    tab->setWindowFullScreen(true);
    QVERIFY(!tab->navigationBar()->isVisible());
    QCOMPARE(tab->palette().color(QPalette::Window), QColor(Qt::black));
    QVERIFY(rig.pages.player->record.fullScreen);
    // No captions and no download: exactly one reload; the page proposes words meanwhile.
    QCOMPARE(rig.captionRequests.size(), 2);
    QVERIFY(!rig.pages.player->record.suppressAutoHighlight);
    tab->setWindowFullScreen(false);
    tab->setWindowFullScreen(true); // a download runs: none more
    QCOMPARE(rig.captionRequests.size(), 2);
    // A failed reload shows nothing and keeps what was there.
    rig.captionRequests[1].completion(
        YouTubeCaptionError{YouTubeCaptionError::Kind::fetchFailed, QStringLiteral("HTTP 500")});
    QVERIFY(!tab->session().captionError());
    QVERIFY(!tab->session().isLoadingCaptions());

    emit rig.pages.player->toggleNativeFullScreen();
    QCOMPARE(rig.fullScreenToggles, 1);
}

void TestWatchTab::fullScreenKeysAndLeavingTheSite()
{
    Rig rig;
    auto tab = rig.make();
    tab->show();
    QApplication::setActiveWindow(tab.get());
    QVERIFY(QTest::qWaitForWindowActive(tab.get()));
    tab->loadVideo(QStringLiteral("id:v"));
    // The keys reach the tab whatever inside it has the focus (in the app, the web page).
    QPointer<FakePlayer> player = rig.pages.player;
    player->setFocusPolicy(Qt::StrongFocus);
    player->setFocus();
    QTRY_VERIFY(player->hasFocus());

    // Out of full screen Escape is the page's; F11 asks for full screen.
    QTest::keyClick(player, Qt::Key_Escape);
    QCOMPARE(rig.fullScreenLeaves, 0);
    QTest::keyClick(player, Qt::Key_F11);
    QCOMPARE(rig.fullScreenToggles, 1);

    // In full screen Escape always leaves it, and F11 switches it.
    tab->setWindowFullScreen(true);
    QTest::keyClick(player, Qt::Key_Escape);
    QCOMPARE(rig.fullScreenLeaves, 1);
    QTest::keyClick(player, Qt::Key_F11);
    QCOMPARE(rig.fullScreenToggles, 2);

    // The player leaving the site leaves full screen; out of it, nothing to leave.
    emit player->siteChanged(false);
    QCOMPARE(rig.fullScreenLeaves, 2);
    tab->setWindowFullScreen(false);
    emit player->siteChanged(true);
    emit player->siteChanged(false);
    QCOMPARE(rig.fullScreenLeaves, 2);
    QTest::keyClick(player, Qt::Key_Escape);
    QCOMPARE(rig.fullScreenLeaves, 2);
}

void TestWatchTab::stoppedPagesComeBack()
{
    Rig rig;
    auto tab = rig.make();
    tab->show();
    const auto title = [&tab] {
        return tab->videoRegion()->errorCard()->findChild<QLabel*>("playerErrorTitle")->text();
    };

    // The browse page's process ended: the same card, with Reload.
    QVERIFY(!tab->videoRegion()->errorCard()->isVisible());
    emit rig.pages.browse->pageStopped();
    QVERIFY(tab->browseStopped());
    QVERIFY(tab->videoRegion()->errorCard()->isVisible());
    QCOMPARE(title(), QStringLiteral("This page stopped"));
    QVERIFY(tab->videoRegion()->reloadButton()->isVisible());
    QVERIFY(!tab->videoRegion()->openInBrowserButton()->isVisible());
    QTest::mouseClick(tab->videoRegion()->reloadButton(), Qt::LeftButton);
    QCOMPARE(rig.pages.browse->reloads, 1);
    QVERIFY(!tab->videoRegion()->errorCard()->isVisible());
    // Any new load after a stop (here Back) brings the page back.
    emit rig.pages.browse->pageStopped();
    QVERIFY(tab->videoRegion()->errorCard()->isVisible());
    emit rig.pages.browse->pageResumed();
    QVERIFY(!tab->browseStopped());
    QVERIFY(!tab->videoRegion()->errorCard()->isVisible());

    // The player's process ended; Back loads a working page: card gone, the line back.
    tab->loadVideo(QStringLiteral("id:v"));
    rig.captionRequests[0].completion(QList<CaptionCue>{cue(0, 30, "The ephemeral nature")});
    emit rig.pages.player->timeUpdate(1.0);
    QVERIFY(tab->videoRegion()->subtitleBar()->isVisible());
    emit rig.pages.player->pageStopped();
    QVERIFY(tab->videoRegion()->errorCard()->isVisible());
    QCOMPARE(title(), QStringLiteral("This video stopped"));
    QVERIFY(!tab->videoRegion()->subtitleBar()->isVisible());
    rig.pages.player->record.back = true;
    emit rig.pages.player->navigationChanged();
    tab->goBack();
    QCOMPARE(rig.pages.player->record.backCalls, 1);
    emit rig.pages.player->pageResumed();
    QVERIFY(!tab->session().player().stopped);
    QVERIFY(!tab->videoRegion()->errorCard()->isVisible());
    emit rig.pages.player->timeUpdate(2.0);
    QVERIFY(tab->videoRegion()->subtitleBar()->isVisible());
}

void TestWatchTab::leavingWithWorkPending()
{
    Rig rig;
    auto tab = rig.make(true);
    tab->show();
    tab->loadVideo(QStringLiteral("id:v"));
    tab->session().refetchCaptions(QStringLiteral("v"));
    emit rig.pages.player->wordClicked(QStringLiteral("serene"), QPointF(0.5, 0.5));
    tab.reset();
    // Answers for the gone tab land nowhere.
    rig.captionRequests[0].completion(QList<CaptionCue>{cue(0, 1, "late")});
    rig.captionRequests[1].completion(QList<CaptionCue>{cue(0, 1, "late")});
    rig.lookups[0].completion(DefinitionFixtures::run());

    // A new tab starts at the home page with nothing remembered.
    auto next = rig.make();
    QVERIFY(!next->session().videoID());
    QVERIFY(!next->session().watchForwardVideoID());
    QVERIFY(!next->popup().state().isOpen());
}

void TestWatchTab::closingTheWindowReleasesThePlayer()
{
    Rig rig;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* tab = new YouTubeTabView(rig.services(), rig.callbacks(), false);
    layout->addWidget(tab);
    window.resize(900, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    tab->loadVideo(QStringLiteral("id:v"));
    QPointer<FakePlayer> player = rig.pages.player;
    QVERIFY(player);
    // Minimising keeps playing.
    window.showMinimized();
    QVERIFY(player);
    window.showNormal();
    window.close();
    QVERIFY(!player);
    QVERIFY(!tab->session().videoID());
    window.show();
    QTRY_VERIFY(tab->page());
    QCOMPARE(rig.pages.browsePagesMade, 2);
}

void TestWatchTab::withoutWebPagesTheTabSaysWhy()
{
    Rig rig;
    YouTubeTabView::Services services = rig.services();
    services.pages = WatchPageFactory{};
    services.pages.unavailableReason = QStringLiteral("No pages here.");
    YouTubeTabView tab(services, rig.callbacks(), false);
    tab.resize(900, 600);
    tab.show();
    QVERIFY(tab.videoRegion()->unavailableNotice()->isVisible());
    QCOMPARE(tab.videoRegion()->unavailableNotice()->findChild<QLabel*>(QStringLiteral("watchUnavailableReason"))->text(),
             QStringLiteral("No pages here."));
    QVERIFY(tab.videoRegion()->rect().contains(tab.videoRegion()->unavailableNotice()->geometry()));
    QVERIFY(!tab.page());
    QVERIFY(!tab.backEnabled() && !tab.forwardEnabled());
    // From the keyboard: Reload (Back and Forward, which cannot act, are
    // passed over), then what the notice says, read whole.
    QStringList stops;
    for (QWidget* w = tab.nextInFocusChain(); w != &tab; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(&tab) && w->isEnabled()) {
            stops << w->objectName();
        }
    }
    QCOMPARE(stops, (QStringList{"watchReload", "watchUnavailableTexts"}));
    QAccessibleInterface* notice = QAccessible::queryAccessibleInterface(
        tab.videoRegion()->unavailableNotice()->findChild<QWidget*>(QStringLiteral("watchUnavailableTexts")));
    QCOMPARE(notice->role(), QAccessible::StaticText);
    QCOMPARE(notice->text(QAccessible::Name),
             QStringLiteral("The Watch tab can't run as root. No pages here."));
    QCOMPARE(notice->childCount(), 0);
    tab.loadVideo(QStringLiteral("id:v"));
    QVERIFY(!tab.session().videoID());
    QVERIFY(rig.captionRequests.isEmpty());
    tab.reload();

    // With pages, no notice; Back, Forward and Reload are named and
    // described by no more than their names.
    auto normal = rig.make();
    normal->show();
    QVERIFY(!normal->videoRegion()->unavailableNotice()->isVisible());
    for (QToolButton* button : {normal->backButton(), normal->forwardButton(), normal->reloadButton()}) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(), qPrintable(button->objectName()));
        QVERIFY2(!AccessibilityWalk::repeatsName(accessible->text(QAccessible::Description),
                                                 accessible->text(QAccessible::Name)),
                 qPrintable(accessible->text(QAccessible::Name) + " / " +
                            accessible->text(QAccessible::Description)));
    }
}

void TestWatchTab::openInBrowser_data()
{
    QTest::addColumn<QString>("siteBase");
    QTest::addColumn<QString>("path");
    QTest::newRow("site at the root") << "http://127.0.0.1:8123" << "/watch";
    QTest::newRow("site under a path: the path stays") << "http://127.0.0.1:8123/mirror/" << "/mirror/watch";
}

void TestWatchTab::openInBrowser()
{
    QFETCH(QString, siteBase);
    QFETCH(QString, path);
    Rig rig;
    rig.siteBase = QUrl(siteBase);
    auto tab = rig.make();
    tab->show();
    tab->loadVideo(QStringLiteral("id:a&b=c"));
    QVERIFY(!tab->videoRegion()->errorCard()->isVisible());
    emit rig.pages.player->playerError();
    QVERIFY(tab->videoRegion()->errorCard()->isVisible());
    QTest::mouseClick(tab->videoRegion()->openInBrowserButton(), Qt::LeftButton);
    QCOMPARE(rig.opener.opened.size(), 1);
    const QUrl opened = rig.opener.opened[0];
    QCOMPARE(opened.path(), path);
    QCOMPARE(opened.host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(QUrlQuery(opened).queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded),
             QStringLiteral("a&b=c"));
    tab->goBack();
    QVERIFY(!tab->videoRegion()->errorCard()->isVisible());
}

QUILLOMARCH_GUITEST_MAIN(TestWatchTab)
#include "TestWatchTab.moc"
