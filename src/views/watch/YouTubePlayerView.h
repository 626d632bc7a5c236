#pragma once

#include "models/CEFRLevel.h"
#include "models/CaptionCue.h"
#include "views/watch/WatchPageScripts.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <optional>

class QWebEngineProfile;
class WatchOwnNavigations;
class WatchUserInput;
class WatchWebNavigator;
class WordHighlightData;
class QWebEngineScript;

// Plays one video: the site's own watch page with our style sheet and
// scripts injected. Its main frame goes to another video only when the page
// itself asked (its links, its scripts), at the user's word, or as the tab
// loads it; a frame of another host inside the page moves it to no video,
// nor does another host's page right after the user's click led there. The page's messages come out as signals; the tab's state
// goes in through update(), which pushes into the page only what changed.
class YouTubePlayerView : public QWebEngineView
{
    Q_OBJECT

public:
    // What the tab hands in, on creation and on every change.
    struct State
    {
        bool isWindowFullScreen = false;
        // Counters: each increase pauses (plays) the video once.
        int pauseTrigger = 0;
        int playTrigger = 0;
        // Lower-case, trimmed journal words; their tint is removed in the page.
        QSet<QString> knownJournalWords;
        CEFRLevel cefrUserLevel = CEFRLevel::b1;
    };

    // Starts loading the video's watch page. The trigger counters of the
    // state are taken as already handled. Word levels come from levels
    // (the app's), read only while the view is made.
    // Its page is made on the profile (the Watch tab's, WatchWebProfile), which outlives it.
    YouTubePlayerView(const QString& videoID, const State& state, WordHighlightData& levels,
                      QWebEngineProfile* profile, QWidget* parent = nullptr);
    ~YouTubePlayerView() override;

    QString videoID() const { return m_videoID; }

    void setNavigator(WatchWebNavigator* navigator);
    // Pushes what differs from what the current page last received.
    void update(const State& state);
    // While true, the page's automatic proposals are dropped.
    void setSuppressWebViewAutoHighlight(bool suppress) { m_suppressAutoHighlight = suppress; }

    // The names the page may post, in the order they are registered.
    static const QStringList& messageNames();
    // The longest caption list the page may post, in characters of its JSON
    // text: at some 75 characters a cue, over 13,000 cues, half a day of
    // speech. A longer one is refused unread.
    static constexpr qsizetype maxCaptionsChars = 1024 * 1024;

    // The main frame shows a page of the video site. Only then are its
    // messages taken and values pushed into it.
    bool showsSitePage() const;

signals:
    void timeUpdated(double seconds);
    // The player's own control bar, top and bottom as fractions of the view's
    // height, as the time reports place it; both 0 while it is out of sight.
    void controlsMoved(double top, double bottom);
    void playerReady();
    // detail is a null QString when the page gave no text.
    void playerError(int code, const QString& detail);
    void captionsLoaded(const QList<CaptionCue>& cues);
    // point: the word's centre as fractions of the page viewport.
    void wordClicked(const QString& word, const QPointF& point);
    void videoAreaClicked();
    // The app's own script in the page (the player's full-screen button, a
    // double click on the picture) asked for the window's full screen right
    // after the user's own click or key in this view (WatchUserInput);
    // without such an input the request is dropped. The page's own scripts
    // cannot ask for it.
    void toggleNativeFullScreenRequested();
    void autoHighlightedWord(const QString& word, const QPointF& point);
    // The main frame went to another host (false) or came back to the site.
    void siteChanged(bool onSite);
    // The main frame moved to another page of the site (a link, the site's
    // own script, history): the video its address names, empty for none.
    void videoShown(const QString& videoID);
    // The render process ended other than normally: the page shows nothing
    // and reports nothing until it is reloaded.
    void renderProcessStopped();
    // A new load began after a stop: the page runs again.
    void renderProcessResumed();

private:
    bool allowNavigation(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame);
    void handleMessage(const QString& name, const QJsonValue& body);
    void followControls(const QJsonValue& band);
    void pushChanges();
    void followSite();
    void forgetPushedValues();
    void pushAllToReadyDocument();
    void applyChromeBackground(bool fullScreen);
    void installRootClassScript(bool fullScreen);
    // In the caption world unless told otherwise.
    void evaluate(const QString& script, quint32 world = WatchPageScripts::captionWorld);

    QString m_videoID;
    State m_state;
    QPointer<WatchWebNavigator> m_navigator;
    WatchUserInput* m_input = nullptr;
    WatchOwnNavigations* m_ownNavigations = nullptr;
    bool m_suppressAutoHighlight = false;
    bool m_stopped = false;
    // A page is ready for pushes once its scripts report the player or its
    // load finished; a new load forgets what the previous document received.
    bool m_documentReady = false;
    bool m_onSite = true;
    // Where the time reports last placed the player's controls.
    std::pair<double, double> m_controls{0, 0};
    // The video of the site page the main frame shows, empty for none.
    QString m_shownVideoID;

    int m_lastHandledPauseTrigger = 0;
    int m_lastHandledPlayTrigger = 0;
    std::optional<bool> m_lastAppliedWindowFullScreen;
    std::optional<QString> m_lastKnownJournalSignature;
    std::optional<QString> m_lastCefrSignature;
    std::optional<bool> m_lastAutoPopupAllowed;
};
