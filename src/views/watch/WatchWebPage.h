#pragma once

#include <QWebEnginePage>

#include <functional>

class QWebChannel;
class QWebEngineView;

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
    // shown in the view, which opens the developer tools on it.
    static WatchWebPage* installIn(QWebEngineView* view, QWebEngineProfile* profile, Policy policy);
    // The view's message bridge and record of its own navigations, on one
    // web channel in the app's script world; the channel is the view's.
    QWebChannel* openChannel(QObject* bridge, QObject* ownNavigations);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    Policy m_policy;
};
