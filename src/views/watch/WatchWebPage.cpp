#include "views/watch/WatchWebPage.h"

#include "utilities/WebAddress.h"
#include "views/watch/WatchPageScripts.h"
#include "views/watch/WatchWebInspector.h"

#include <QWebChannel>
#include <QWebEngineView>

WatchWebPage::WatchWebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

WatchWebPage* WatchWebPage::installIn(QWebEngineView* view, QWebEngineProfile* profile, Policy policy)
{
    auto* page = new WatchWebPage(profile, view);
    page->setPolicy(std::move(policy));
    view->setPage(page);
    WatchWebInspector::enable(view);
    return page;
}

QWebChannel* WatchWebPage::openChannel(QObject* bridge, QObject* ownNavigations)
{
    auto* channel = new QWebChannel(parent());
    channel->registerObject(QStringLiteral("qmBridge"), bridge);
    channel->registerObject(QStringLiteral("qmNavigations"), ownNavigations);
    setWebChannel(channel, WatchPageScripts::channelWorld);
    return channel;
}

bool WatchWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (!isWebAddress(url)) {
        return false;
    }
    return !m_policy || m_policy(url, type, isMainFrame);
}
