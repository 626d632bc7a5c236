#include "WatchWebFixture.h"

#include "utilities/AppPaths.h"
#include "utilities/Settings.h"
#include "views/watch/WatchWebNavigator.h"
#include "views/watch/WatchWebPage.h"
#include "views/watch/WatchWebProfile.h"
#include "views/watch/YouTubeBrowseView.h"

#include <QAccessible>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QToolButton>
#include <QWebEnginePage>
#include <QtTest>

#include <algorithm>

// Browsing the stand-in video site on 127.0.0.1: what its links and its own
// moves choose, the windows it opens, and where Back leads in the page's history.
class TestWatchBrowsing : public WatchWebFixture
{
    Q_OBJECT

private slots:
    void browseLinks_data();
    void browseLinks();
    void browseNewWindowsAndPolicy();
    void navigatorFollowsHistory();
    void backOnlyWhereItLeadsSomewhere();
    void backAfterAScriptRedirectLeavesThePlayer();
    void watchLinksUnderTheSitePath();
    void pageIsANamedKeyboardStop();
};

void TestWatchBrowsing::browseLinks_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("videoID"); // empty: none reported
    QTest::addColumn<QString>("loadedPath");

    QTest::newRow("watch link: the start time is not passed on") << "#watch"
                                                                 << "abcDEF12345"
                                                                 << "/";
    QTest::newRow("short link with a trailing slash") << "#short"
                                                      << "XYZ98765432"
                                                      << "/";
    QTest::newRow("link inside a shadow root") << "#host"
                                               << "shadow00001"
                                               << "/";
    QTest::newRow("a path that only starts with /watch loads") << "#list"
                                                               << ""
                                                               << "/watch_videos";
    QTest::newRow("a new-window link loads in place") << "#blankPage"
                                                      << ""
                                                      << "/page2";
}

void TestWatchBrowsing::browseLinks()
{
    QFETCH(QString, element);
    QFETCH(QString, videoID);
    QFETCH(QString, loadedPath);

    ShownBrowseView shown;
    auto& [view, loaded, selected] = shown;
    QVERIFY(loaded.wait(pageWaitMs));
    QVERIFY(waitForInput(&view));
    const int watchRequests = m_site->watchRequestCount();

    const QString target =
        element == QStringLiteral("#host")
            ? QStringLiteral("document.getElementById('host').shadowRoot.getElementById('shadow')")
            : QStringLiteral("document.querySelector('%1')").arg(element);
    const QPoint point = centreOf(&view, target);
    QVERIFY(point.x() >= 0);
    QTest::mouseClick(view.focusProxy(), Qt::LeftButton, {}, point);

    if (!videoID.isEmpty()) {
        QTRY_COMPARE(selected.count(), 1);
        QCOMPARE(selected.first().first().toString(), videoID);
    } else {
        QTRY_COMPARE(view.url().path(), loadedPath);
        QCOMPARE(selected.count(), 0);
    }
    QCOMPARE(m_site->watchRequestCount(), watchRequests);
    if (element == QStringLiteral("#watch")) {
        view.grab().save(QDir(TestEnvironment::artifactsDir()).filePath("watch-browse.png"));
    }
}

void TestWatchBrowsing::browseNewWindowsAndPolicy()
{
    ShownBrowseView shown;
    auto& [view, loaded, selected] = shown;
    QVERIFY(loaded.wait(pageWaitMs));
    const int watchRequests = m_site->watchRequestCount();

    // One persistent profile: a desktop browser's User-Agent, storage in the app's folders.
    const QByteArray agent = m_site->server().requests().first().header("user-agent");
    QVERIFY2(agent.contains("Chrome/") && !agent.contains("QtWebEngine"), agent.constData());
    QVERIFY(QDir(AppPaths::applicationSupportDir()).exists(QStringLiteral("WebEngine")));
    QVERIFY(QDir(AppPaths::cachesDir()).exists(QStringLiteral("WebEngine")));

    // A window the page opens by itself chooses no video and loads nothing.
    evalJs(&view, QStringLiteral("window.open('/watch?v=open0000001'); true"));

    // Any navigation of the site's page to a video, not only link clicks.
    evalJs(&view, QStringLiteral("window.location.href = '/watch?v=direct00001'; true"));
    QTRY_COMPARE(selected.count(), 1);
    QCOMPARE(selected.takeFirst().first().toString(), QStringLiteral("direct00001"));
    QCOMPARE(m_site->watchRequestCount(), watchRequests);

    // Script addresses never load as a new window.
    evalJs(&view, QStringLiteral("window.open('javascript:document.title=\"hijacked\"'); true"));
    QTest::qWait(300);
    QCOMPARE(view.url().path(), QStringLiteral("/"));
    QVERIFY(view.title() != QStringLiteral("hijacked"));

    // A post made while the page parses arrives once the channel is up.
    evalJs(&view, QStringLiteral("window.location.href = '/early'; true"));
    QTRY_COMPARE(selected.count(), 1);
    QCOMPARE(selected.takeFirst().first().toString(), QStringLiteral("early000001"));

    // An empty "v" is no video: the page loads.
    evalJs(&view, QStringLiteral("window.location.href = '/watch?v='; true"));
    QTRY_COMPARE(m_site->watchRequestCount(), watchRequests + 1);
    QTRY_COMPARE(view.url().path(), QStringLiteral("/watch"));
    QCOMPARE(selected.count(), 0);
}

void TestWatchBrowsing::navigatorFollowsHistory()
{
    WatchWebNavigator navigator;
    QSignalSpy back(&navigator, &WatchWebNavigator::canGoBackChanged);
    YouTubeBrowseView view(WatchWebProfile::shared());
    QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
    view.setNavigator(&navigator);
    view.setNavigator(&navigator);
    view.resize(800, 600);
    view.show();
    QVERIFY(loaded.wait(pageWaitMs));
    QVERIFY(!navigator.canGoBack());

    // A click, not a script: the engine skips entries made without a user's action on Back.
    QVERIFY(waitForInput(&view));
    QTest::mouseClick(view.focusProxy(), Qt::LeftButton, {},
                      centreOf(&view, QStringLiteral("document.getElementById('page2')")));
    QTRY_VERIFY(navigator.canGoBack());
    QVERIFY(!navigator.canGoForward());
    navigator.goBack();
    QTRY_COMPARE(view.url().path(), QStringLiteral("/"));
    QTRY_VERIFY(navigator.canGoForward());
    QTRY_VERIFY(!navigator.canGoBack());
    QCOMPARE(view.url().path(), QStringLiteral("/"));

    navigator.attach(nullptr);
    QTRY_VERIFY(!navigator.canGoForward());
    navigator.reload(); // nothing to reload; the flags stay false
    QTest::qWait(300);
    QVERIFY(!navigator.canGoBack() && !navigator.canGoForward());
}

void TestWatchBrowsing::backAfterAScriptRedirectLeavesThePlayer()
{
    // The watch page moves itself on by script: the engine says it can go
    // back, and its Back skips the entry the script left.
    auto tab = makeTab(false, {});
    tab->loadVideo(VideoSiteAddresses::watchPage(m_site->server().baseUrl(),
                                                 QString::fromLatin1(WatchFixtureSite::redirectVideoID), false)
                       .toString());
    auto* web = tab->page()->findChild<QWebEngineView*>();
    QVERIFY(web);
    QTRY_COMPARE_WITH_TIMEOUT(web->url().path(), QStringLiteral("/page2"), pageWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(tab->backHelp(), QStringLiteral("Back"), pageWaitMs); // the engine's own history
    QVERIFY(tab->backButton()->isEnabled());

    QTest::mouseClick(tab->backButton(), Qt::LeftButton);
    QTRY_VERIFY(!tab->session().videoID());
    QCOMPARE(tab->page()->objectName(), QStringLiteral("watchBrowsePage"));
    QCOMPARE(tab->session().watchForwardVideoID(), std::optional<QString>(WatchFixtureSite::redirectVideoID));
    QCOMPARE(tab->forwardHelp(), QStringLiteral("Forward to video"));
}

void TestWatchBrowsing::watchLinksUnderTheSitePath()
{
    Settings& settings = Settings::shared();
    const QString base = settings.value(SettingsKeys::videoSiteBaseURL);
    settings.setValue(SettingsKeys::videoSiteBaseURL, base + QStringLiteral("/s"));
    const auto restore = qScopeGuard([&] { settings.setValue(SettingsKeys::videoSiteBaseURL, base); });
    m_site->server().route("/s/",
                           LoopbackHttpServer::Reply{200,
                                                     {{"Content-Type", "text/html"}},
                                                     "<html><body><a id=\"watch\" style=\"font-size: 24px\""
                                                     " href=\"/s/watch?v=path0000001\">A video</a>"
                                                     "</body></html>"});
    QCOMPARE(VideoSiteAddresses::videoIDOfNavigation(QUrl(base + QStringLiteral("/s/watch?v=path0000003"))),
             std::optional<QString>(QStringLiteral("path0000003")));

    ShownBrowseView shown;
    auto& [view, loaded, selected] = shown;
    QVERIFY(loaded.wait(pageWaitMs));
    QCOMPARE(view.url().path(), QStringLiteral("/s/"));
    QVERIFY(waitForInput(&view));
    const auto watchRequests = [this] {
        const QList<LoopbackHttpServer::Request> requests = m_site->server().requests();
        return std::count_if(requests.cbegin(), requests.cend(),
                             [](const LoopbackHttpServer::Request& r) { return r.path() == "/s/watch"; });
    };

    // The page's link and the page's own move to a watch page under the path.
    QTest::mouseClick(view.focusProxy(), Qt::LeftButton, {},
                      centreOf(&view, QStringLiteral("document.getElementById('watch')")));
    QTRY_COMPARE(selected.count(), 1);
    QCOMPARE(selected.takeFirst().first().toString(), QStringLiteral("path0000001"));
    evalJs(&view, QStringLiteral("location.href = '/s/watch?v=path0000002'; true"));
    QTRY_COMPARE(selected.count(), 1);
    QCOMPARE(selected.takeFirst().first().toString(), QStringLiteral("path0000002"));
    QCOMPARE(watchRequests(), 0);
    QCOMPARE(view.url().path(), QStringLiteral("/s/"));
}

void TestWatchBrowsing::backOnlyWhereItLeadsSomewhere()
{
    auto tab = makeTab(false, {});
    auto* web = tab->page()->findChild<QWebEngineView*>();
    QVERIFY(web);
    QSignalSpy loaded(web->page(), &QWebEnginePage::loadFinished);
    QVERIFY(loaded.wait(pageWaitMs));
    QVERIFY(!tab->backButton()->isEnabled());
    // The page moves on by itself: the engine would skip the entry it left, so Back leads nowhere.
    evalJs(web, QStringLiteral("location.href = '/page2'; true"));
    QTRY_COMPARE_WITH_TIMEOUT(web->url().path(), QStringLiteral("/page2"), 15000);
    // The engine says it can go back, and does not; once tried, Back is off.
    QTRY_VERIFY(tab->backButton()->isEnabled());
    QTest::mouseClick(tab->backButton(), Qt::LeftButton);
    QTRY_VERIFY(!tab->backButton()->isEnabled());
    QVERIFY(!tab->backEnabled());
    QCOMPARE(web->url().path(), QStringLiteral("/page2"));
    // The user's own click leaves an entry Back returns to.
    QVERIFY(waitForInput(web));
    evalJs(web,
           QStringLiteral(
               "var a = document.createElement('a'); a.id = 'home'; a.href = '/';"
               " a.textContent = 'Home'; a.style.fontSize = '24px'; document.body.appendChild(a); true"));
    QTest::mouseClick(web->focusProxy(), Qt::LeftButton, {},
                      centreOf(web, QStringLiteral("document.getElementById('home')")));
    QTRY_COMPARE_WITH_TIMEOUT(web->url().path(), QStringLiteral("/"), 15000);
    QTRY_VERIFY(tab->backButton()->isEnabled());
    tab->goBack();
    QTRY_COMPARE_WITH_TIMEOUT(web->url().path(), QStringLiteral("/page2"), 15000);
}

// The page takes the keyboard from Tab, and a reader hears the site's name
// there, on whatever the engine shows the page on.
void TestWatchBrowsing::pageIsANamedKeyboardStop()
{
    ShownBrowseView shown;
    QVERIFY(shown.loaded.wait(pageWaitMs));
    QWidget* surface = shown.view.focusProxy();
    QVERIFY(surface);
    QVERIFY(surface->focusPolicy() & Qt::TabFocus);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(surface);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("YouTube"));
}

WATCH_WEB_TEST_MAIN(TestWatchBrowsing)

#include "TestWatchBrowsing.moc"
