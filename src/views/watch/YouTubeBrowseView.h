#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEngineView>

#include <optional>

class ScriptMessageBridge;
class WatchWebNavigator;
class QWebChannel;
class QWebEngineProfile;

// The video site for browsing. It never opens a video itself: a click on a
// video link or any navigation to a video's address is stopped, and the
// video's ID is reported through videoSelected. Loads the site's home page
// when made.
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

private:
    void handleMessage(const QString& name, const QJsonValue& body);
    void reportVideo(const QString& videoID);

    ScriptMessageBridge* m_bridge = nullptr;
    QWebChannel* m_channel = nullptr;
    QPointer<WatchWebNavigator> m_navigator;
};
