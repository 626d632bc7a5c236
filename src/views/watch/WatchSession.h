#pragma once

#include "models/CaptionCue.h"
#include "models/WordEntry.h"
#include "services/watch/YouTubeCaptionService.h"
#include "views/watch/CaptionWords.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

// The Watch tab's video session: which video plays, its captions and their
// download, where playback is and which cue that makes current, what the
// player page last said about itself, the video Forward returns to, and when
// a caption line brings up an automatic word card. No widgets: the tab feeds
// it what the player page reports, draws what it holds and follows its
// signals. Main thread only.
//
// A caption download answers late, perhaps after the video changed, or after
// the same video was opened anew: each download carries the session's
// generation, bumped with every change of video, and an answer for another
// generation is dropped. A download no longer wanted is stopped as well: each
// belongs to an object of its own, deleted when the video changes.
//
// The player's page may move its address through many videos in a moment
// (its own script calling history.pushState in a loop): the captions follow
// the video it stays on, downloaded once its address has been still for
// addressSettleMs (on the shared Clock).
class WatchSession : public QObject
{
    Q_OBJECT

public:
    using CaptionsCompletion = std::function<void(const CaptionFetchResult&)>;

    struct Services
    {
        // The video ID of a watch address, short link or bare ID; nothing when there is none.
        std::function<std::optional<QString>(const QString& text)> extractVideoID;
        // Completes once, later, on the main thread, unless download (the
        // download's own object, which the session deletes when it no longer
        // wants the answer) is gone first: the transfer then stops.
        std::function<void(const QString& videoID, QObject* download, CaptionsCompletion)> fetchCaptions;
        CaptionWords::OrdinalFunction difficultyOrdinal;
        std::function<int()> learnerOrdinal;
        std::function<QList<WordEntry>()> journalEntries;
    };

    // Where an automatic card for a caption line points: the video area's bottom right.
    static constexpr QPointF captionAutoAnchor{0.98, 0.98};
    // How long the player's address stays on another video before its
    // captions are downloaded: longer than a page's script takes to move on,
    // short beside the wait for the download itself.
    static constexpr qint64 addressSettleMs = 400;

    WatchSession(Services services, bool isWindowFullScreen, bool autoPopupsEnabled,
                 QObject* parent = nullptr);

    // --- The video --------------------------------------------------------
    // Forgets the video's captions and the player's reports and reads the
    // address: the new video's ID, or nothing when the text names none (the
    // caption error then says so, and the video on screen stays). Nothing
    // changes for blank text. The caller makes the player, then downloads.
    std::optional<QString> open(const QString& text);
    // The first download of the video opened last; a failure is shown.
    void downloadCaptions();
    // Another try while the video plays; a failure shows nothing and keeps what is there.
    void refetchCaptions(const QString& videoID);
    // The player is left: the video is forgotten and Forward returns to it.
    void leaveForBrowse();
    // Everything about the video forgotten, Forward's video too.
    void release();
    // The video Forward returns to, taken (Forward then has none).
    std::optional<QString> takeForwardVideo();

    // --- What the player page reports ---------------------------------------
    void timeUpdate(double seconds);
    void pageCaptionsLoaded(const QList<CaptionCue>& cues);
    void pageFailed();
    void pageStopped();
    // A reload after a stop: the page starts the video afresh.
    void restartAfterStop();
    void setPlayerOnSite(bool onSite);
    // The player's page moved by itself to another page of the site (its
    // "Next" or related-video links, its own script, Back inside the player):
    // the video that page plays, empty for a page without one. Another video
    // is a new video here: its own captions, downloaded anew once the address
    // has been still for addressSettleMs, and no line until they come. A page
    // without a video shows no line.
    void playerShowsVideo(const QString& videoID);
    // A word the page itself proposes while there are no captions of ours.
    void pageProposedWord(const QString& word, QPointF anchor);

    // --- What the automatic cards and the highlights depend on ---------------
    void setWindowFullScreen(bool fullScreen);
    void setAutoPopupsEnabled(bool enabled);
    // Each returns whether anything changed.
    bool journalChanged();
    bool learnerLevelChanged();
    // The rule for automatic cards, run on every time report.
    void handleCueChangeAutoPopup();

    // --- State --------------------------------------------------------------
    const std::optional<QString>& videoID() const { return m_videoID; }
    const QList<CaptionCue>& captions() const { return m_captions; }
    const std::optional<QString>& captionError() const { return m_captionError; }
    bool isLoadingCaptions() const { return m_isLoadingCaptions; }
    double currentTime() const { return m_currentTime; }
    int playbackPulse() const { return m_playbackPulse; }
    bool playerError() const { return m_playerError; }
    bool playerStopped() const { return m_playerStopped; }
    // The player's page is on the video site (its reports count).
    bool playerOnSite() const { return m_playerOnSite; }
    // The player's page plays a video (a page of the site may have none).
    bool playerShowsAVideo() const { return m_playerShowsAVideo; }
    const QString& lastAutoPopupCueSignature() const { return m_lastAutoPopupCueSignature; }
    const std::optional<QString>& watchForwardVideoID() const { return m_watchForwardVideoID; }
    bool isWindowFullScreen() const { return m_fullScreen; }
    bool autoPopupsEnabled() const { return m_autoPopupsEnabled; }
    // The cue whose line shows now, or -1.
    int currentCueIndex() const;
    const QSet<QString>& knownJournalWords() const { return m_known.words(); }
    int learnerOrdinal() const { return m_learnerOrdinal; }
    // Bumped whenever the known words change, so a drawn line knows it is stale.
    quint64 knownGeneration() const { return m_knownGeneration; }
    CaptionWords::Learner learner() const;
    // The page proposes words only in full screen with cards on and no captions of ours.
    bool suppressWebViewAutoHighlight() const;

signals:
    // The captions, their error or their loading changed (a download began or answered).
    void captionsChanged();
    // A word for the automatic card; the anchor is in fractions of the video area.
    void autoCardWanted(const QString& word, QPointF anchor);
    // The automatic card (only it) should go.
    void autoCardWithdrawn();

private:
    enum class Download
    {
        first,
        retry
    };

    void fetch(const QString& videoID, Download download);
    // The download under way is not wanted any more: it stops and answers nothing.
    void cancelDownload();
    void addressMaybeSettled();
    void captionsArrived(quint64 generation, const QString& videoID, Download download,
                         const CaptionFetchResult& result);
    void forgetVideo();
    void resetAutoCard();

    Services m_services;
    std::optional<QString> m_videoID;
    QList<CaptionCue> m_captions;
    std::optional<QString> m_captionError;
    bool m_isLoadingCaptions = false;
    double m_currentTime = 0;
    int m_playbackPulse = 0;
    bool m_playerError = false;
    bool m_playerOnSite = true;
    bool m_playerShowsAVideo = true;
    bool m_playerStopped = false;
    QString m_lastAutoPopupCueSignature;
    std::optional<QString> m_watchForwardVideoID;
    bool m_fullScreen = false;
    bool m_autoPopupsEnabled = true;
    quint64 m_generation = 0;
    QPointer<QObject> m_download;
    QTimer m_settle;
    qint64 m_addressMovedAtMs = 0;

    CaptionWords::KnownWordSet m_known;
    int m_learnerOrdinal = 3;
    quint64 m_knownGeneration = 0;
};
