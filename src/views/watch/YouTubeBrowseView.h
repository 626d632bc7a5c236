#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <optional>

class WatchOwnNavigations;
class WatchUserInput;
class WatchWebNavigator;
class QWebEngineProfile;

// The video site for browsing. It never opens a video itself: a click on a
// video link or a navigation of its main frame to a video's address, set off
// by the site's page itself or by the user, is stopped, and the video's ID is
// reported through videoSelected; frames (of any host), windows and other
// hosts' pages choose no video, nor does the user's input to one page credit
// the next host's page it led to. Loads the site's home page when made.
class YouTubeBrowseView : public QWebEngineView
{
    Q_OBJECT

public:
    // Its page is made on the profile (the Watch tab's, WatchWebProfile), which outlives it.
    explicit YouTubeBrowseView(QWebEngineProfile* profile, QWidget* parent = nullptr);
    ~YouTubeBrowseView() override;

    // The tab's navigator follows this view while it is shown.
    void setNavigator(WatchWebNavigator* navigator);

    // The video of an address, as the navigation policy sees it.
    static std::optional<QString> extractVideoID(const QUrl& url);
    // The pages whose messages count: the site's and the short-link host's.
    static bool isBrowsePage(const QUrl& url);

signals:
    // Never emitted with an empty ID; queued, so a receiver may delete the view.
    void videoSelected(const QString& videoID);
    // The render process ended other than normally; the page shows nothing until reloaded.
    void renderProcessStopped();
    // A new load began after a stop: the page runs again.
    void renderProcessResumed();

private:
    bool showsBrowsePage() const;
    bool allowNavigation(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame);
    void handleMessage(const QString& name, const QJsonValue& body);
    void reportVideo(const QString& videoID);

    QPointer<WatchWebNavigator> m_navigator;
    WatchUserInput* m_input = nullptr;
    WatchOwnNavigations* m_ownNavigations = nullptr;
    bool m_stopped = false;
};
