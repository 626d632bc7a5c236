#pragma once

#include "models/CaptionCue.h"
#include "services/watch/CaptionSource.h"
#include "views/watch/CaptionWords.h"
#include "views/watch/WatchAutoCardRule.h"
#include "views/watch/WatchCaptionDownload.h"
#include "views/watch/WatchLearner.h"

#include <QObject>
#include <QPointF>
#include <QString>

#include <optional>

class CEFRSettingsStore;
class JournalEntries;
class WordDifficulty;

// The Watch tab's video session: which video plays, its captions, where
// playback is and which cue that makes current, what the player page last
// said about itself and the video Forward returns to. No widgets: the tab
// feeds it what the player page reports, draws what it holds and follows its
// signals. Main thread only.
//
// Three jobs stand apart and are parts of their own: the caption download
// (which answers count, and the wait while the player's address moves), what
// is known of the learner, and the rule for the automatic card.
class WatchSession : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        // A video's ID and the download of its captions.
        CaptionSource* captions = nullptr;
        // How hard each caption word is.
        const WordDifficulty* difficulty = nullptr;
        // The learner's level.
        const CEFRSettingsStore* learnerLevel = nullptr;
        // The journal, whose words the learner knows.
        const JournalEntries* journal = nullptr;
    };

    // What the player page last said about itself.
    struct Player
    {
        double currentTime = 0;
        // Bumped by every time report.
        int playbackPulse = 0;
        bool error = false;
        // Its process is gone; a reload brings it back.
        bool stopped = false;
        // On the video site (its reports count).
        bool onSite = true;
        // Plays a video (a page of the site may have none).
        bool showsAVideo = true;
    };

    // Each service must outlive the session.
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
    // has been still for WatchCaptionDownload::addressSettleMs, and no line until they come. A page
    // without a video shows no line. An address that comes back to the video
    // the page left before it was still anywhere else (its script moving the
    // address there and back) finds that video's captions as they were.
    void playerShowsVideo(const QString& videoID);
    // A word the page itself proposes while there are no captions of ours.
    void pageProposedWord(const QString& word, QPointF anchor);

    // --- What the automatic cards and the highlights depend on ---------------
    void setWindowFullScreen(bool fullScreen);
    void setAutoPopupsEnabled(bool enabled);
    // The rule for automatic cards, run on every time report.
    void handleCueChangeAutoPopup();

    // --- State --------------------------------------------------------------
    const std::optional<QString>& videoID() const { return m_videoID; }
    const QList<CaptionCue>& captions() const { return m_captions; }
    const std::optional<QString>& captionError() const { return m_captionError; }
    bool isLoadingCaptions() const { return m_isLoadingCaptions; }
    const Player& player() const { return m_player; }
    const std::optional<QString>& watchForwardVideoID() const { return m_watchForwardVideoID; }
    bool isWindowFullScreen() const { return m_autoCard.isWindowFullScreen(); }
    bool autoPopupsEnabled() const { return m_autoCard.enabled(); }
    const WatchAutoCardRule& autoCardRule() const { return m_autoCard; }
    // The cue whose line shows now, or -1.
    int currentCueIndex() const;
    // The known words and the level the lines and cards are judged by; the
    // tab tells it when the journal or the level changed.
    WatchLearner& learner() { return m_learner; }
    const WatchLearner& learner() const { return m_learner; }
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
    void fetch(const QString& videoID, WatchCaptionDownload::Kind kind);
    void addressSettled();
    void captionsArrived(const QString& videoID, WatchCaptionDownload::Kind kind, const CaptionFetchResult& result);
    void forgetVideo();
    void resetAutoCard();

    // What the session held of a video the player's address left and has not
    // been still on another since.
    struct LeftVideo
    {
        QString videoID;
        QList<CaptionCue> captions;
        std::optional<QString> captionError;
    };

    WatchCaptionDownload* m_download;
    WatchLearner m_learner;
    WatchAutoCardRule m_autoCard;
    std::optional<QString> m_videoID;
    QList<CaptionCue> m_captions;
    std::optional<QString> m_captionError;
    bool m_isLoadingCaptions = false;
    Player m_player;
    std::optional<QString> m_watchForwardVideoID;
    // Only a video whose captions had come (or failed) is kept.
    std::optional<LeftVideo> m_left;
};
