#include "views/watch/WatchWebPage.h"

#include "utilities/WebAddress.h"
#include "views/watch/ScriptMessageBridge.h"
#include "views/watch/WatchOwnNavigations.h"
#include "views/watch/WatchWebInspector.h"

#include <QWebChannel>
#include <QWebEngineScriptCollection>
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

WatchOwnNavigations* WatchWebPage::openChannel(const Messages& messages)
{
    QObject* view = parent();
    auto* bridge = new ScriptMessageBridge(messages.names, view);
    for (auto limit = messages.maxBodyChars.cbegin(); limit != messages.maxBodyChars.cend(); ++limit) {
        bridge->setMaxBodyChars(limit.key(), limit.value());
    }
    bridge->setGate(messages.gate);
    QObject::connect(bridge, &ScriptMessageBridge::messageReceived, view, messages.onMessage);
    auto* ownNavigations = new WatchOwnNavigations(view);
    auto* channel = new QWebChannel(view);
    channel->registerObject(QStringLiteral("qmBridge"), bridge);
    channel->registerObject(QStringLiteral("qmNavigations"), ownNavigations);
    setWebChannel(channel, WatchPageScripts::channelWorld);
    scripts().insert(WatchPageScripts::messageChannel(bridge->names(), bridge->maxBodyChars(), messages.site,
                                                      messages.appWorldOnly));
    scripts().insert(WatchPageScripts::messageShim(bridge->names(), messages.site, messages.appWorldOnly));
    return ownNavigations;
}

bool WatchWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (!isWebAddress(url)) {
        return false;
    }
    return !m_policy || m_policy(url, type, isMainFrame);
}
