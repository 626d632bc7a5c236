#pragma once

#include "views/watch/WatchPageScripts.h"

#include <QHash>
#include <QJsonValue>
#include <QStringList>
#include <QWebEnginePage>

#include <functional>

class QWebEngineView;
class WatchOwnNavigations;

// A page of the Watch tab's web views. It loads web addresses only (http and
// https with a host, which the site's own addresses are; the web engine gives
// every http address a host anyway): an address of another scheme
// (the app's compiled-in resources, local files, data) is refused in every
// frame, whoever asked for it. Web addresses then go to the view's own rule.
class WatchWebPage : public QWebEnginePage
{
    Q_OBJECT

public:
    using Policy = std::function<bool(const QUrl& url, NavigationType type, bool isMainFrame)>;

    // Made on the profile (the Watch tab's, WatchWebProfile), which outlives it.
    WatchWebPage(QWebEngineProfile* profile, QObject* parent);

    // Without a rule every web address loads.
    void setPolicy(Policy policy) { m_policy = std::move(policy); }

    // A Watch view's page: made on the profile under the view's own rule,
    // shown in the view, which opens the developer tools on it. The surface
    // the engine shows the page on, which takes the view's keyboard, is named
    // as the view is (name given: what a reader hears on Tab).
    static WatchWebPage* installIn(QWebEngineView* view, QWebEngineProfile* profile, Policy policy,
                                   const QString& name);

    // What the view's pages may tell it.
    struct Messages
    {
        // The names a page may post, in the order they are registered.
        QStringList names;
        // The names whose bodies have a limit of their own.
        QHash<QString, qsizetype> maxBodyChars;
        // The pages that get the channel's end.
        WatchPageScripts::SitePages site;
        // The names only the app's own scripts may post.
        QStringList appWorldOnly;
        // Whether the page shown now may talk to the view, asked for every message.
        std::function<bool()> gate;
        std::function<void(const QString& name, const QJsonValue& body)> onMessage;
    };
    // The view's message bridge and the record of its pages' own navigations,
    // on one web channel in the app's script world, and the scripts that
    // reach them from the site's pages: the channel's end and the page
    // world's handlers. All are the view's children; the record is returned
    // for the view's navigation rule.
    WatchOwnNavigations* openChannel(const Messages& messages);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    Policy m_policy;
};
