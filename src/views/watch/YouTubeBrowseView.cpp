#include "views/watch/YouTubeBrowseView.h"

#include "services/watch/VideoSiteAddresses.h"
#include "views/watch/ScriptMessageBridge.h"
#include "views/watch/WatchPageScripts.h"
#include "views/watch/WatchWebInspector.h"
#include "views/watch/WatchWebNavigator.h"

#include <QJsonObject>
#include <QWebChannel>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineScriptCollection>

#include <functional>

namespace {
// Stops every navigation that leads to a video, in any frame.
class BrowsePage : public QWebEnginePage
{
public:
    BrowsePage(QWebEngineProfile* profile, std::function<bool(const QUrl&)> policy, QObject* parent)
        : QWebEnginePage(profile, parent), m_policy(std::move(policy))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override { return m_policy(url); }

private:
    std::function<bool(const QUrl&)> m_policy;
};
} // namespace

YouTubeBrowseView::YouTubeBrowseView(QWebEngineProfile* profile, QWidget* parent) : QWebEngineView(parent)
{
    auto* page = new BrowsePage(
        profile,
        [this](const QUrl& url) {
            if (url.isEmpty()) {
                return true;
            }
            if (const std::optional<QString> id = extractVideoID(url)) {
                reportVideo(*id);
                return false;
            }
            return true;
        },
        this);
    setPage(page);
    WatchWebInspector::enable(this);

    m_bridge = new ScriptMessageBridge({QStringLiteral("browseVideoSelected")}, this);
    // A link or a redirect to another host must not pick the video the app plays.
    m_bridge->setGate([this] { return ScriptMessageBridge::pageShows(this->page(), isBrowsePage); });
    connect(m_bridge, &ScriptMessageBridge::messageReceived, this, &YouTubeBrowseView::handleMessage);
    m_channel = new QWebChannel(this);
    m_channel->registerObject(QStringLiteral("qmBridge"), m_bridge);
    page->setWebChannel(m_channel, WatchPageScripts::channelWorld);
    const WatchPageScripts::SitePages site = WatchPageScripts::sitePages(true);
    page->scripts().insert(WatchPageScripts::messageChannel(m_bridge->names(), site));
    page->scripts().insert(WatchPageScripts::messageShim(m_bridge->names(), site));
    page->scripts().insert(WatchPageScripts::browseLinkInterceptor());

    // New windows load here; only web addresses ("javascript:" arrives as about:blank#blocked).
    connect(page, &QWebEnginePage::newWindowRequested, this, [page](QWebEngineNewWindowRequest& request) {
        const QUrl url = request.requestedUrl();
        const QString scheme = url.scheme().toLower();
        if (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) {
            page->load(url);
        }
    });
    const auto refreshNavigator = [this] {
        if (m_navigator) {
            m_navigator->refresh();
        }
    };
    connect(page, &QWebEnginePage::urlChanged, this, refreshNavigator);
    connect(page, &QWebEnginePage::loadFinished, this, refreshNavigator);

    page->load(VideoSiteAddresses::homePage());
}

YouTubeBrowseView::~YouTubeBrowseView() = default;

void YouTubeBrowseView::setNavigator(WatchWebNavigator* navigator)
{
    m_navigator = navigator;
    if (navigator) {
        navigator->attach(this);
    }
}

bool YouTubeBrowseView::isBrowsePage(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return VideoSiteAddresses::isSitePage(url) ||
           ((scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) &&
            VideoSiteAddresses::isHostOrSubdomain(url.host(), VideoSiteAddresses::shortLinkHost()));
}

std::optional<QString> YouTubeBrowseView::extractVideoID(const QUrl& url)
{
    return VideoSiteAddresses::videoIDOfNavigation(url);
}

void YouTubeBrowseView::handleMessage(const QString& name, const QJsonValue& body)
{
    if (name != QStringLiteral("browseVideoSelected") || !body.isObject()) {
        return;
    }
    const QJsonValue id = body.toObject().value(QStringLiteral("videoID"));
    if (id.isString() && !id.toString().isEmpty()) {
        reportVideo(id.toString());
    }
}

void YouTubeBrowseView::reportVideo(const QString& videoID)
{
    // Later, so the receiver can replace this view from its slot.
    QMetaObject::invokeMethod(
        this, [this, videoID] { emit videoSelected(videoID); }, Qt::QueuedConnection);
}
