#pragma once

#include "models/CaptionCue.h"

#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>

// What the video tab needs of the web page it shows, browsing or playing:
// its history for the navigation bar. The web views themselves live in
// their own library; the app hands the tab a factory for them.
class WatchPage : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    // Whether the page set off for an earlier entry: it may say it can go
    // back and still have nowhere to go.
    virtual bool goBack() = 0;
    virtual void goForward() = 0;
    virtual void reload() = 0;

signals:
    // canGoBack or canGoForward may have changed.
    void navigationChanged();
    // The page's process ended (crashed or killed); a reload starts it again.
    void pageStopped();
    // A new load began after pageStopped (Reload, Back, Forward, a link): the page runs again.
    void pageResumed();
};

// The player page of one video: what the tab pushes into it and the
// messages it reports.
class WatchPlayerPage : public WatchPage
{
    Q_OBJECT

public:
    using WatchPage::WatchPage;

    // Pauses the video once.
    virtual void pause() = 0;
    virtual void setKnownWords(const QSet<QString>& words) = 0;
    // The learner's level, A1 = 1 .. C2 = 6.
    virtual void setLearnerOrdinal(int ordinal) = 0;
    // The page proposes automatic words only while this is false.
    virtual void setSuppressAutoHighlight(bool suppress) = 0;
    virtual void setWindowFullScreen(bool fullScreen) = 0;

signals:
    void timeUpdate(double seconds);
    // The player's own control bar, top and bottom as fractions of the page's
    // height; both 0 while it is out of sight.
    void controlsMoved(double top, double bottom);
    void playerError();
    void captionsLoaded(const QList<CaptionCue>& cues);
    // The word as cleaned by the page and its centre as fractions of the video area.
    void wordClicked(const QString& word, QPointF point);
    void videoAreaClicked();
    void toggleNativeFullScreen();
    void autoHighlightedWord(const QString& word, QPointF point);
    // The page left the video site (false) or came back to it (true). Away
    // from the site it sends nothing, so what the tab drew from its last
    // report is stale.
    void siteChanged(bool onSite);
    // The page moved by itself to another page of the site: the video it
    // plays there (its main-frame address says which), empty for none.
    void videoShown(const QString& videoID);
};

struct WatchPageFactory
{
    // Set when no web page can run in this process; the tab shows it instead
    // of pages and makes none.
    QString unavailableReason;
    // The site's home page; a chosen video's ID goes to the callback.
    std::function<WatchPage*(std::function<void(const QString& videoID)> onVideoSelected)> makeBrowsePage;
    std::function<WatchPlayerPage*(const QString& videoID)> makePlayerPage;
};
