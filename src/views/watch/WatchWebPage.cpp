#include "views/watch/WatchWebPage.h"

#include "utilities/WebAddress.h"
#include "views/watch/ScriptMessageBridge.h"
#include "views/watch/WatchOwnNavigations.h"
#include "views/watch/WatchWebInspector.h"

#include <QChildEvent>
#include <QWebChannel>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace {
// Names each surface the engine puts in a view (one per render process: a
// page that crashed comes back on a new one) as the view is: the surface
// takes the view's keyboard, and a reader would find a Tab stop without a
// name. The engine's widget is built without the type information the
// sanitizers' check of a call's object needs; it is reached as a QWidget only.
class SurfaceNamer : public QObject
{
public:
    explicit SurfaceNamer(QWebEngineView* view) : QObject(view), m_view(view)
    {
        view->installEventFilter(this);
    }

protected:
    __attribute__((no_sanitize("vptr"))) bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_view && event->type() == QEvent::ChildPolished) {
            // The view holds nothing else that is polished.
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType())
                static_cast<QWidget*>(child)->setAccessibleName(m_view->accessibleName());
        }
        return false;
    }

private:
    QWebEngineView* m_view;
};
} // namespace

WatchWebPage::WatchWebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

WatchWebPage* WatchWebPage::installIn(QWebEngineView* view, QWebEngineProfile* profile, Policy policy,
                                      const QString& name)
{
    view->setAccessibleName(name);
    new SurfaceNamer(view);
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
