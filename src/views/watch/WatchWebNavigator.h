#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <optional>

class QWebEngineView;

// Back, forward and reload for the Watch tab's navigation bar, following
// whichever of its two web views is on screen. Holds the view weakly. Main
// thread only.
class WatchWebNavigator : public QObject
{
    Q_OBJECT

public:
    explicit WatchWebNavigator(QObject* parent = nullptr);

    // False also where the engine says it can go back and Back was found to lead nowhere.
    bool canGoBack() const { return m_canGoBack; }
    bool canGoForward() const { return m_canGoForward; }

    // Follows this view (or none); the same view again changes nothing.
    void attach(QWebEngineView* view);
    // Re-reads the back and forward state after pending work has run.
    void refresh();

    // Whether the view set off for an earlier entry.
    bool goBack();
    void goForward();
    void reload();

signals:
    // Emitted only when a flag changed.
    void canGoBackChanged(bool canGoBack);
    void canGoForwardChanged(bool canGoForward);

private:
    // Where the view's history stands.
    struct HistoryPlace
    {
        const QWebEngineView* view = nullptr;
        int index = -1;
        int count = 0;
        QUrl url;
        bool operator==(const HistoryPlace&) const = default;
    };

    void scheduleRefreshAfterNavigation();
    void applyBackForwardFromWebView();
    HistoryPlace place() const;
    bool backLeadsNowhere() const;

    QPointer<QWebEngineView> m_webView;
    bool m_canGoBack = false;
    bool m_canGoForward = false;
    // The place where Back went nowhere: the engine skips the entries behind
    // it that a script left without the user's action.
    std::optional<HistoryPlace> m_deadBack;
};
