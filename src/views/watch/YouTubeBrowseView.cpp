#include "views/watch/YouTubeBrowseView.h"

#include "services/watch/VideoSiteAddresses.h"
#include "utilities/WebAddress.h"
#include "views/watch/ScriptMessageBridge.h"
#include "views/watch/WatchOwnNavigations.h"
#include "views/watch/WatchPageScripts.h"
#include "views/watch/WatchUserInput.h"
#include "views/watch/WatchWebNavigator.h"
#include "views/watch/WatchWebPage.h"

#include <QJsonObject>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineScriptCollection>

YouTubeBrowseView::YouTubeBrowseView(QWebEngineProfile* profile, QWidget* parent) : QWebEngineView(parent)
{
    WatchWebPage* page = WatchWebPage::installIn(
        this, profile,
        [this](const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame) {
            return allowNavigation(url, type, isMainFrame);
        },
        QStringLiteral("YouTube"));
    m_input = new WatchUserInput(this);

    WatchWebPage::Messages messages;
    messages.names = {QStringLiteral("browseVideoSelected")};
    messages.site = WatchPageScripts::sitePages(true);
    // A link or a redirect to another host must not pick the video the app plays.
    messages.gate = [this] { return showsBrowsePage(); };
    messages.onMessage = [this](const QString& name, const QJsonValue& body) { handleMessage(name, body); };
    m_ownNavigations = page->openChannel(messages);
    page->scripts().insert(WatchPageScripts::browseLinkInterceptor());

    // No window is ever opened. A web address loads here; a video's address
    // never loads, and only the site's page picks it, at the user's own
    // click ("javascript:" arrives as about:blank#blocked and is refused).
    connect(page, &QWebEnginePage::newWindowRequested, this,
            [this, page](QWebEngineNewWindowRequest& request) {
                const QUrl url = request.requestedUrl();
                if (!isWebAddress(url)) {
                    return;
                }
                if (const std::optional<QString> id = extractVideoID(url)) {
                    if (request.isUserInitiated() && showsBrowsePage()) {
                        reportVideo(*id);
                    }
                    return;
                }
                page->load(url);
            });
    const auto refreshNavigator = [this] {
        if (m_navigator) {
            m_navigator->refresh();
        }
    };
    connect(page, &QWebEnginePage::urlChanged, this, refreshNavigator);
    connect(page, &QWebEnginePage::loadFinished, this, refreshNavigator);
    connect(page, &QWebEnginePage::loadStarted, this, [this] {
        if (m_stopped) {
            m_stopped = false;
            emit renderProcessResumed();
        }
    });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (status != QWebEnginePage::NormalTerminationStatus) {
                    m_stopped = true;
                    emit renderProcessStopped();
                }
            });

    page->load(VideoSiteAddresses::homePage());
}

bool YouTubeBrowseView::showsBrowsePage() const
{
    return ScriptMessageBridge::pageShows(page(), isBrowsePage);
}

bool YouTubeBrowseView::allowNavigation(const QUrl& url, QWebEnginePage::NavigationType type,
                                        bool isMainFrame)
{
    if (url.isEmpty()) {
        return true;
    }
    const bool askedByThePage = isMainFrame && m_ownNavigations->take(url);
    const std::optional<QString> id = extractVideoID(url);
    if (!id) {
        return true;
    }
    // A video's address never loads here. It picks the video at the user's
    // word (Back, Forward, Reload), or when the page shown asked for it: a
    // page of the site tells us its own moves, so one it did not tell was set
    // off by a frame inside it, of whatever host; another host's page counts
    // only right after the user's click or key went to a page of its host,
    // not to the page whose link led there.
    bool chosen = type == QWebEnginePage::NavigationTypeBackForward ||
                  type == QWebEnginePage::NavigationTypeReload;
    if (showsBrowsePage()) {
        chosen = chosen || askedByThePage;
    } else {
        chosen = chosen || m_input->isActiveFor(page()->history()->currentItem().url());
    }
    if (isMainFrame && chosen) {
        reportVideo(*id);
    }
    return false;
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
    return VideoSiteAddresses::isSitePage(url) ||
           (isWebAddress(url) &&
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
